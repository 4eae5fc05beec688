// Charts that zoom together: the distance charts with the route strip, the time charts, and the
// lamp timeline with whichever axis it shows.
import { clamp } from "./format.js";

// Each group: its charts, the extent it zooms out to, and what follows its zoom.
export const groups = { distance: { charts: [], extent: null, after: [] }, time: { charts: [], extent: null, after: [] } };
let syncing = false;

export function zoomed(group, u) {
  // uPlot sets the scales while it builds a chart: the group follows once the chart is in it.
  if (syncing || !groups[group].charts.includes(u)) return;
  syncing = true;
  const min = u.scales.x.min;
  const max = u.scales.x.max;
  for (const other of groups[group].charts) if (other !== u) other.setScale("x", { min, max });
  for (const f of groups[group].after) f(min, max);
  syncing = false;
}

export function zoomTo(group, min, max) {
  const g = groups[group];
  if (!g.charts.length) return;
  const [a, b] = g.extent;
  const lo = clamp(min, a, b);
  const hi = clamp(max, a, b);
  g.charts[0].setScale("x", { min: lo, max: hi > lo ? hi : lo + 1 });
}

export function zoomOut() {
  for (const key in groups) if (groups[key].extent) zoomTo(key, groups[key].extent[0], groups[key].extent[1]);
}

export function redrawAll() {
  for (const key in groups) for (const u of groups[key].charts) u.redraw(false, false);
}
