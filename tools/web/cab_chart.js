// The run so far over the line, as the report charts it: speed against position, with the
// curves the train is held to. One point a display frame; the last 1500 m are drawn.
import { cab } from "./cab_context.js";
import { CHART_POINTS, chartWindow, thinOldestHalf } from "./cab_series.js";
import { PANEL, STATE } from "./cab_layout.js";
// Adds the last frame to the chart's data, once a frame.
function followFrame(c, state, panel) {
  const frames = state[STATE.frames];
  if (frames === c.lastFrame) return;
  c.lastFrame = frames;
  if (c.pos.length >= CHART_POINTS) {
    // A long drive stays cheap to draw.
    for (const k of ["pos", "speed", "curve", "pattern", "atc"]) c[k] = thinOldestHalf(c[k]);
  }
  c.pos.push(state[STATE.position]);
  c.speed.push(Math.abs(state[STATE.speed]));
  c.curve.push(state[STATE.atcCurve]);
  c.pattern.push(state[STATE.tascPattern]);
  c.atc.push(panel[PANEL.DISPLAY_SYSTEM] === 4 && panel[PANEL.LAMP_ATC_SPEED] >= 0 ? panel[PANEL.LAMP_ATC_SPEED] : NaN);
}

// The speed lines (km/h) and the position labels (m).
function chartAxes(g, view) {
  const { x0, x1, top, w, hgt, left, right, X, Y } = view;
  g.font = "11px system-ui, sans-serif";
  g.fillStyle = "#8a919c";
  g.strokeStyle = "#3a404a";
  g.lineWidth = 1;
  for (let v = 0; v <= top; v += top > 100 ? 20 : 10) {
    g.beginPath();
    g.moveTo(left, Y(v));
    g.lineTo(w - right, Y(v));
    g.stroke();
    g.fillText(String(v), 4, Y(v) + 4);
  }
  const step = x1 - x0 > 1000 ? 250 : 100;
  for (let p = Math.ceil(x0 / step) * step; p <= x1; p += step) {
    const label = p + " m";
    const lw = g.measureText(label).width;
    g.fillText(label, Math.min(X(p) - lw / 2, w - right - lw), hgt - 4);
  }
}

// The stops, where TASC should bring the train to a stand.
function chartStops(g, view) {
  const { x0, x1, hgt, above, below, X } = view;
  g.setLineDash([4, 4]);
  for (const s of cab.drive.stops) {
    if (s.at < x0 || s.at > x1) continue;
    g.strokeStyle = "#4aa3ff";
    g.beginPath();
    g.moveTo(X(s.at), above);
    g.lineTo(X(s.at), hgt - below);
    g.stroke();
    g.fillStyle = "#4aa3ff";
    g.fillText(s.name, X(s.at) + 3, above + 10);
  }
  g.setLineDash([]);
}

// One series of the chart's data as a line, broken where it has no value.
function chartLine(g, c, k, colour, width, view) {
  const { x0, x1, X, Y } = view;
  g.strokeStyle = colour;
  g.lineWidth = width;
  g.beginPath();
  let pen = false;
  for (let i = 0; i < c.pos.length; i++) {
    const p = c.pos[i];
    const v = c[k][i];
    if (p < x0 || p > x1 || !(v >= 0) || v > 400) {
      pen = false;
      continue;
    }
    if (pen) g.lineTo(X(p), Y(v));
    else g.moveTo(X(p), Y(v));
    pen = true;
  }
  g.stroke();
}

export function renderChart(state, panel) {
  const c = cab.drive.chart;
  followFrame(c, state, panel);
  const canvas = cab.el.chart;
  const ratio = window.devicePixelRatio || 1;
  const w = canvas.clientWidth;
  const hgt = canvas.clientHeight;
  if (!w || !hgt) return;
  if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(hgt * ratio)) {
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(hgt * ratio);
  }
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, w, hgt);
  const here = state[STATE.position];
  const { x0, x1, top } = chartWindow(c, here);
  const [left, right, above, below] = [34, 8, 16, 18];
  const X = (p) => left + ((p - x0) / (x1 - x0)) * (w - left - right);
  const Y = (v) => above + (1 - v / top) * (hgt - above - below);
  const view = { x0, x1, top, w, hgt, left, right, above, below, X, Y };
  chartAxes(g, view);
  chartStops(g, view);
  chartLine(g, c, "atc", "#ffa629", 1, view);
  chartLine(g, c, "curve", "#ff4b3e", 1.5, view);
  chartLine(g, c, "pattern", "#39d353", 1.5, view);
  chartLine(g, c, "speed", "#f4f4f4", 2, view);
  // Where the train is now.
  g.strokeStyle = "#f4f4f4";
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(X(here), above);
  g.lineTo(X(here), hgt - below);
  g.stroke();
  chartLegend(g, left);
}

// What each line of the chart is.
export function chartLegend(g, left) {
  const legend = [
    ["speed", "#f4f4f4"],
    ["ATC braking curve", "#ff4b3e"],
    ["TASC pattern", "#39d353"],
    ["ATC speed shown", "#ffa629"],
  ];
  let lx = left + 6;
  for (const [name, colour] of legend) {
    g.fillStyle = colour;
    g.fillRect(lx, 4, 10, 3);
    g.fillStyle = "#8a919c";
    g.fillText(name, lx + 14, 10);
    lx += g.measureText(name).width + 30;
  }
  g.fillText("km/h", 4, 10);
}
