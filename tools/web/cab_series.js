// The desk's chart data, kept cheap on a long drive.

// Every other point of the oldest half, the newer half whole.
export function thinOldestHalf(a) {
  const half = a.length >> 1;
  return a.filter((_, i) => i >= half || i % 2 === 0);
}

// The chart shows up to this far behind the train and ahead of it (m), and keeps up to this many
// points.
export const CHART_BEHIND = 1200;
export const CHART_AHEAD = 300;
export const CHART_POINTS = 40000;

// The stretch of line the chart shows with the train at `here`, and the top of its speed scale:
// the window follows the train but starts no earlier than where the drive began; the scale holds
// every value shown below 400 km/h, at least 40 km/h, with a tenth to spare.
export function chartWindow(c, here) {
  const x0 = Math.max(here - CHART_BEHIND, Math.min(c.pos[0], here));
  const x1 = Math.max(x0 + CHART_BEHIND + CHART_AHEAD, here + CHART_AHEAD);
  let top = 40;
  for (let i = 0; i < c.pos.length; i++) {
    if (c.pos[i] < x0 || c.pos[i] > x1) continue;
    for (const k of ["speed", "curve", "pattern", "atc"]) if (c[k][i] > top && c[k][i] < 400) top = c[k][i];
  }
  return { x0, x1, top: Math.ceil((top * 1.1) / 10) * 10 };
}
