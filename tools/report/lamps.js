// The cab panel and sound timeline, against time or distance: a row for the host's doors, for
// each lamp the plug-in lit and for each sound it played, on a canvas of its own.
import { lampColour } from "./colours.js";
import { widthOf } from "./env.js";
import { tickText } from "./format.js";
import { ticks } from "./scale.js";

const rowH = 15;
const labelW = 210;
const axisH = 26;

// One row: its name, and its spans [from s, to s, value, from m, to m] between r0 and r1.
function drawRow(ctx, r, i, rows, view) {
  const { width, plotW, distance, r0, r1, X } = view;
  const y = 4 + i * rowH;
  if (i % 2 === 0) {
    ctx.fillStyle = "#f6f8fb";
    ctx.fillRect(0, y, width, rowH);
  }
  if (r.sound && (i === 0 || !rows[i - 1].sound)) {
    ctx.fillStyle = "#c3cad5";
    ctx.fillRect(0, y, width, 1);
  }
  ctx.fillStyle = r.sound ? "#6b5b95" : "#3a4350";
  ctx.fillText(r.slot >= 0 ? r.name + " (" + r.slot + ")" : r.name, 6, y + rowH / 2);
  ctx.save();
  ctx.beginPath();
  ctx.rect(labelW, y, plotW, rowH);
  ctx.clip();
  for (const s of r.spans) {
    const v = s[2];
    const a = distance ? Math.min(s[3], s[4]) : s[0];
    const b = distance ? Math.max(s[3], s[4]) : s[1];
    if (b < r0 || a > r1) continue;
    const xa = X(a);
    const w = Math.max(r.sound && v === 1 ? 2 : distance ? 2 : 1, X(b) - xa);
    ctx.fillStyle = r.sound ? (v === 1 ? "#6b5b95" : "#a99bd0") : lampColour(r.slot, v);
    ctx.fillRect(xa, y + 2, w, rowH - 4);
    if (!r.sound && v !== 1 && w > 7 * String(v).length + 6) {
      ctx.fillStyle = "#ffffff";
      ctx.fillText(String(v), xa + 3, y + rowH / 2);
    }
  }
  ctx.restore();
}

// The axis under the rows, in s or m.
function drawAxis(ctx, rowCount, view) {
  const { plotW, distance, r0, r1, X } = view;
  const yAxis = 4 + rowCount * rowH + 2;
  ctx.strokeStyle = "#9aa3b0";
  ctx.beginPath();
  ctx.moveTo(labelW, yAxis);
  ctx.lineTo(labelW + plotW, yAxis);
  ctx.stroke();
  ctx.fillStyle = "#5b6575";
  ctx.font = "11px system-ui, sans-serif";
  ctx.textBaseline = "top";
  for (const t of ticks(r0, r1, plotW)) {
    const x = X(t);
    ctx.fillRect(x, yAxis, 1, 4);
    ctx.fillText(tickText(t), x - 6, yAxis + 6);
  }
  ctx.fillText(distance ? "m" : "s", labelW + plotW - 8, yAxis + 14);
}

export function lampChart(box, run, route) {
  const canvas = box.querySelector("canvas");
  const doors = { name: "doors open (host)", slot: -1, spans: run.doors, sound: false };
  const rows = [doors].concat(run.lamps.map((l) => ({ ...l, sound: false }))).concat(run.sounds.map((s) => ({ ...s, sound: true })));
  const state = { axis: "time", range: { time: [0, Math.max(run.runTime, 1)], distance: [route.from, route.to] }, width: null };
  function draw() {
    const dpr = window.devicePixelRatio || 1;
    const width = state.width || widthOf(box);
    const height = Math.max(1, rows.length) * rowH + axisH + 8;
    canvas.width = Math.round(width * dpr);
    canvas.height = Math.round(height * dpr);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    const ctx = canvas.getContext("2d");
    ctx.scale(dpr, dpr);
    const plotW = width - labelW - 12;
    const [r0, r1] = state.range[state.axis];
    const span = Math.max(r1 - r0, 1e-9);
    const view = { width, plotW, distance: state.axis === "distance", r0, r1, X: (v) => labelW + ((v - r0) / span) * plotW };
    ctx.font = "11px ui-monospace, 'DejaVu Sans Mono', monospace";
    ctx.textBaseline = "middle";
    rows.forEach((r, i) => drawRow(ctx, r, i, rows, view));
    drawAxis(ctx, rows.length, view);
    box.dataset.axis = state.axis;
  }
  return {
    draw,
    setRange(axis, min, max) {
      state.range[axis] = [min, max];
      if (state.axis === axis) draw();
    },
    setAxis(axis) {
      state.axis = axis;
      draw();
    },
    // Paper has its own width; null gives the box's again.
    setWidth(w) {
      state.width = w;
      draw();
    },
  };
}
