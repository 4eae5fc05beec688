// The charts' data: the ATC profile as steps over the route, the route's ends on the distance
// axis, and a series as the path the pictures draw.
import { clamp } from "./format.js";

// The asked and applied profiles as steps over the route: [xs, asked, applied], and the stretches
// where the applied lies below the asked.
export function profileSteps(profile, route) {
  const xs = [];
  const asked = [];
  const applied = [];
  const lowered = [];
  const push = (x, a, p) => {
    xs.push(x);
    asked.push(a);
    applied.push(p);
  };
  const at = (p, i) => (p.applied ? p.applied[i] : null);
  profile.forEach((p) => {
    const pieces = [[p.at, p.asked[0], at(p, 0)]];
    if (p.sectionEnd > p.at && p.sectionEnd < p.to) pieces.push([p.sectionEnd, p.asked[1], at(p, 1)]);
    pieces.forEach((piece, k) => {
      const to = k + 1 < pieces.length ? pieces[k + 1][0] : p.to;
      push(piece[0], piece[1], piece[2]);
      if (piece[1] != null && piece[2] != null && piece[2] < piece[1] - 0.05 && to > piece[0])
        lowered.push({ from: piece[0], to, asked: piece[1], applied: piece[2] });
    });
  });
  if (profile.length > 0) {
    const last = profile[profile.length - 1];
    const end = Math.max(route.to, last.to);
    if (end > xs[xs.length - 1]) push(end, asked[asked.length - 1], applied[applied.length - 1]);
  }
  // uPlot takes one value per x: of two rows at one place the later stands.
  const keep = [];
  for (let i = 0; i < xs.length; i++) {
    if (keep.length && xs[keep[keep.length - 1]] === xs[i]) keep[keep.length - 1] = i;
    else keep.push(i);
  }
  return { xs: keep.map((i) => xs[i]), asked: keep.map((i) => asked[i]), applied: keep.map((i) => applied[i]), lowered };
}

// The route with a little room at its ends, so marks at the ends stay whole.
export function padded(route) {
  // A train that hardly moved on a route of nothing still gets an axis to read.
  const to = Math.max(route.to, route.from + 100);
  const len = to - route.from;
  return { from: route.from - len * 0.01, to: to + len * 0.025 };
}

// Puts the route's ends on a chart's distance axis, so stops the train never reached show.
export function withRouteEnds(xs, series, route) {
  const x = xs.slice();
  const ys = series.map((s) => s.slice());
  if (x.length === 0 || route.from < x[0]) {
    x.unshift(route.from);
    ys.forEach((s) => s.unshift(null));
  }
  if (route.to > x[x.length - 1]) {
    x.push(route.to);
    ys.forEach((s) => s.push(null));
  }
  return [x].concat(ys);
}

// A path through the points of one series in pixels: of the points in one pixel column the
// first, the lowest, the highest and the last; of a step series only the points where it steps.
export function seriesPath(xs, ys, X, Y, width, step) {
  const path = penPath(step);
  let col = null;
  const flush = () => {
    if (!col) return;
    path.to(col.x0, col.first);
    if (col.min !== col.first && col.min !== col.last) path.to(col.x0, col.min);
    if (col.max !== col.first && col.max !== col.last && col.max !== col.min) path.to(col.x0, col.max);
    if (col.last !== col.first || col.x1 !== col.x0) path.to(col.x1, col.last);
    col = null;
  };
  let lastX = null;
  for (let i = 0; i < xs.length; i++) {
    const y = ys[i];
    if (y === undefined) continue;
    if (y === null) {
      flush();
      if (step && path.pen && lastX != null) path.to(lastX, path.prevY);
      path.lift();
      continue;
    }
    const px = clamp(X(xs[i]), -20, width + 20);
    const py = Y(y);
    if (step) {
      lastX = X(xs[i + 1] === undefined ? xs[i] : xs[i + 1]);
      if (path.pen && py === path.prevY) continue;
      path.to(px, py);
      continue;
    }
    const c = Math.round(px);
    if (col && c === col.c) {
      col.min = Math.max(col.min, py);
      col.max = Math.min(col.max, py);
      col.last = py;
      col.x1 = px;
      continue;
    }
    flush();
    col = { c, x0: px, x1: px, first: py, last: py, min: py, max: py };
  }
  flush();
  if (step && path.pen && xs.length) path.to(clamp(X(xs[xs.length - 1]), -20, width + 20), path.prevY);
  return path.d;
}

// An SVG path drawn by a pen: moved to the first point, then lines (a step series across, then
// up or down); lifted at a gap.
function penPath(step) {
  const p = {
    d: "",
    pen: false,
    prevY: null,
    to(px, py) {
      if (!p.pen) {
        p.d += `M${px.toFixed(1)},${py.toFixed(1)}`;
        p.pen = true;
      } else {
        if (step) p.d += `H${px.toFixed(1)}`;
        p.d += `L${px.toFixed(1)},${py.toFixed(1)}`;
      }
      p.prevY = py;
    },
    lift() {
      p.pen = false;
      p.prevY = null;
    },
  };
  return p;
}
