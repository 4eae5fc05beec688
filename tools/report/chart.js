// The uPlot charts: series described once for uPlot and for the picture, and what draws on top
// of them (the stops, the selected event, the hatch where ATC applies less than is asked).
import { colours } from "./colours.js";
import { exportKind, hasCharts, widthOf } from "./env.js";
import { num } from "./format.js";

const stepped = hasCharts ? uPlot.paths.stepped({ align: 1 }) : null;

function seriesOptions(spec) {
  const s = {
    label: spec.label,
    stroke: spec.colour,
    width: spec.width,
    value: spec.value || num(spec.decimals == null ? 1 : spec.decimals),
  };
  if (spec.dash) s.dash = spec.dash;
  if (spec.step) s.paths = stepped;
  if (spec.span) s.spanGaps = true;
  if (spec.alpha) s.alpha = spec.alpha;
  return s;
}

// A uPlot chart from series specs; `marks` draw on top (stops, the selected event, hatches).
export function makeChart(box, opts) {
  const o = {
    width: widthOf(box),
    height: opts.height,
    scales: { x: { time: false }, y: { range: opts.yRange } },
    cursor: { sync: { key: opts.group } },
    legend: { live: !exportKind },
    axes: [
      { label: opts.xLabel, grid: { stroke: colours.grid } },
      Object.assign({ label: opts.yLabel, grid: { stroke: colours.grid } }, opts.yAxis || {}),
    ],
    series: [{ label: opts.xLabel, value: num(opts.xDecimals) }].concat(opts.specs.map(seriesOptions)),
    hooks: { draw: [(u) => opts.marks && opts.marks(u)], setScale: [(u, key) => key === "x" && opts.onScale && opts.onScale(u)] },
  };
  const u = new uPlot(o, opts.data, box);
  u.railcab = opts;
  return u;
}

export const speedRange = (u, min, max) => [0, Math.max(10, Math.ceil(((max || 0) + 5) / 10) * 10)];

// The charts' axes: against distance or time, of speed.
export const distanceAxis = { group: "distance", xLabel: "position (m)", xDecimals: 1 };
export const timeAxis = { group: "time", xLabel: "time (s)", xDecimals: 2 };
export const speedAxis = { yLabel: "km/h", yRange: speedRange };

// Dotted lines at the stopping points, with their names.
export function stopLines(u, stops) {
  const ctx = u.ctx;
  const dpr = uPlot.pxRatio;
  ctx.save();
  ctx.setLineDash([2 * dpr, 3 * dpr]);
  ctx.strokeStyle = "#6b7686";
  ctx.fillStyle = "#4a5363";
  ctx.lineWidth = dpr;
  ctx.font = 11 * dpr + "px system-ui, sans-serif";
  for (const s of stops) {
    const x = Math.round(u.valToPos(s.at, "x", true));
    if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) continue;
    ctx.beginPath();
    ctx.moveTo(x, u.bbox.top);
    ctx.lineTo(x, u.bbox.top + u.bbox.height);
    ctx.stroke();
    // A name by the right edge reads leftwards.
    const w = ctx.measureText(s.name).width;
    const right = x + 4 * dpr + w > u.bbox.left + u.bbox.width;
    ctx.fillText(s.name, right ? x - 4 * dpr - w : x + 4 * dpr, u.bbox.top + 12 * dpr);
  }
  ctx.restore();
}

// The event picked in the list, which the charts mark; null for none.
export const selection = { event: null };

// The selected event: a band over its spell, a line at its start.
export function selectionMark(u, byDistance) {
  const selected = selection.event;
  if (!selected) return;
  const a = byDistance ? selected.x : selected.t;
  const b = byDistance ? (selected.ux == null ? selected.x : selected.ux) : selected.u == null ? selected.t : selected.u;
  const ctx = u.ctx;
  const dpr = uPlot.pxRatio;
  const xa = u.valToPos(Math.min(a, b), "x", true);
  const xb = u.valToPos(Math.max(a, b), "x", true);
  ctx.save();
  ctx.beginPath();
  ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
  ctx.clip();
  ctx.fillStyle = "rgba(255, 196, 0, 0.18)";
  if (xb - xa >= 1) ctx.fillRect(xa, u.bbox.top, xb - xa, u.bbox.height);
  ctx.strokeStyle = "#e0a100";
  ctx.lineWidth = 2 * dpr;
  ctx.beginPath();
  ctx.moveTo(u.valToPos(a, "x", true), u.bbox.top);
  ctx.lineTo(u.valToPos(a, "x", true), u.bbox.top + u.bbox.height);
  ctx.stroke();
  ctx.restore();
}

// Hatches where the ATC profile applied lies below what the line asks for.
export function loweredHatch(u, steps) {
  const ctx = u.ctx;
  const dpr = uPlot.pxRatio;
  ctx.save();
  ctx.beginPath();
  ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
  ctx.clip();
  const pattern = document.createElement("canvas");
  pattern.width = pattern.height = 8 * dpr;
  const p = pattern.getContext("2d");
  p.strokeStyle = "rgba(198, 40, 40, 0.55)";
  p.lineWidth = 1.5 * dpr;
  p.beginPath();
  p.moveTo(0, 8 * dpr);
  p.lineTo(8 * dpr, 0);
  p.stroke();
  ctx.fillStyle = ctx.createPattern(pattern, "repeat");
  for (const r of steps.lowered) {
    const xa = u.valToPos(r.from, "x", true);
    const xb = u.valToPos(r.to, "x", true);
    const ya = u.valToPos(r.asked, "y", true);
    const yb = u.valToPos(r.applied, "y", true);
    ctx.fillRect(xa, ya, xb - xa, yb - ya);
  }
  ctx.restore();
}
