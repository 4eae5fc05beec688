// The route strip: signal sections, ATC sections, power-rail gaps, beacons, stops and TASC
// targets, on the x axis of the chart below it. Every item is an element of its own, with its
// meaning in a tooltip.
import { aspectColour, beaconColours, colours } from "./colours.js";
import { svg } from "./dom.js";
import { fmt, speedText } from "./format.js";

// The strip's look, in the page and in the pictures; every rule under .strip, so a picture's
// own text keeps its look.
const stripStyle = [
  "text{font:10px system-ui,sans-serif;fill:#3a4350}",
  ".lane-labels text{fill:#5b6575}",
  ".in{fill:#1d2430;font-weight:600}",
  ".atc-section rect{fill:#eef1f6;stroke:#b6bfcc;stroke-width:1}",
  ".atc-section.lowered rect{fill:#fde7e7;stroke:#c62828}",
  ".atc-section.lowered .in{fill:#b3261e}",
  ".section rect{stroke:#fff;stroke-width:1}",
  ".unpassed{opacity:.45}",
  ".stop .name{font-weight:600;fill:#1e7b45}",
  ".target .diamond{fill:#2e7d32;stroke:#fff;stroke-width:1}",
  ".target .reach{stroke:#2e7d32;stroke-width:1;stroke-dasharray:3 2}",
  ".target.missed .diamond{fill:#d32f2f}",
  ".target.missed .reach{stroke:#d32f2f}",
  ".target .miss{fill:#b3261e;font-weight:700}",
  ".target.other-train .diamond{fill:#fff;stroke:#9aa3b0}",
  ".target.other-train .reach{stroke:#9aa3b0}",
  ".beacon path{stroke:#fff;stroke-width:.8}",
]
  .map((rule) => ".strip " + rule)
  .join("");

// The lanes from top to bottom, each at its height `y`; and the strip's height.
function stripLanes() {
  const lanes = [
    { key: "signal", label: "signal", h: 16 },
    { key: "atc", label: "ATC", h: 16 },
    { key: "rail", label: "rail", h: 9 },
    { key: "beacon", label: "beacons", h: 22 },
    { key: "stop", label: "stops", h: 30 },
  ];
  let y = 2;
  for (const l of lanes) {
    l.y = y;
    y += l.h + 3;
  }
  return { lanes, height: y + 2 };
}

// The strip's SVG with its style, the power-rail hatch, the lane labels and the clipped plot.
function stripFrame(lanes, height) {
  const root = svg("svg", { class: "strip", height: String(height), role: "img", "aria-label": "the route" });
  // The strip's look goes with it into the pictures.
  root.appendChild(svg("style", {}, stripStyle));
  const defs = svg("defs");
  const hatch = svg("pattern", {
    id: "hatch-gap",
    width: "6",
    height: "6",
    patternUnits: "userSpaceOnUse",
    patternTransform: "rotate(45)",
  });
  hatch.appendChild(svg("rect", { width: "6", height: "6", fill: "#f1f1f1" }));
  hatch.appendChild(svg("line", { x1: "0", y1: "0", x2: "0", y2: "6", stroke: "#424242", "stroke-width": "3" }));
  defs.appendChild(hatch);
  const clip = svg("clipPath", { id: "strip-clip" });
  const clipRect = svg("rect", { x: "0", y: "0", width: "10", height: String(height) });
  clip.appendChild(clipRect);
  defs.appendChild(clip);
  root.appendChild(defs);
  const labels = svg("g", { class: "lane-labels" });
  for (const l of lanes) {
    labels.appendChild(svg("text", { x: "0", y: String(l.y + l.h / 2 + 3.5) }, l.label));
  }
  root.appendChild(labels);
  const plot = svg("g", { "clip-path": "url(#strip-clip)" });
  root.appendChild(plot);
  return { root, labels, plot, clipRect };
}

const titled = (node, text) => {
  node.appendChild(svg("title", {}, text));
  return node;
};

// Each adds its items to the plot and to `items`: [element, from m, to m (null: a mark), min width
// px] to lay out on every zoom.

function addSections({ plot, lane, items }, route) {
  for (const s of route.sections) {
    const g = svg("g", { class: "section" + (s.passed ? "" : " unpassed") });
    const r = svg("rect", { y: String(lane.signal.y), height: String(lane.signal.h), fill: aspectColour(s.aspect, s.speeds) });
    const t = svg("text", { y: String(lane.signal.y + lane.signal.h - 4), class: "in" }, String(s.aspect));
    g.appendChild(r);
    g.appendChild(t);
    titled(
      g,
      `signal section from ${fmt(s.from, 1)} m: aspect ${s.aspect}, ${s.speeds.map(speedText).join("/")} km/h ` +
        `(start/end/advance/advance-two windows)${s.passed ? "" : "; not passed in this run"}`,
    );
    plot.appendChild(g);
    items.push({ node: r, from: s.from, to: s.to, text: t });
  }
}

function addAtcSections({ plot, lane, items }, profile) {
  for (const p of profile) {
    if (!p.beacon) continue;
    const lowered = p.applied && p.applied[0] != null && p.asked[0] != null && p.applied[0] < p.asked[0] - 0.05;
    const g = svg("g", { class: "atc-section" + (lowered ? " lowered" : "") + (p.reached ? "" : " unpassed") });
    const r = svg("rect", { y: String(lane.atc.y), height: String(lane.atc.h) });
    const label = `${speedText(p.route[0])}→${speedText(p.route[1])}` + (lowered ? ` (got ${speedText(p.applied[0])})` : "");
    const t = svg("text", { y: String(lane.atc.y + lane.atc.h - 4), class: "in" }, label);
    g.appendChild(r);
    g.appendChild(t);
    titled(
      g,
      `${p.cause}\nasked ${p.asked.map(speedText).join("/")} km/h, ATC applied ` +
        `${p.applied ? p.applied.map(speedText).join("/") : "–"}: ${p.why}`,
    );
    plot.appendChild(g);
    items.push({ node: r, from: p.at, to: Math.max(p.at, Math.min(p.sectionEnd, p.to)), text: t });
  }
}

function addGaps({ plot, lane, items }, route) {
  for (const gap of route.gaps) {
    const r = svg("rect", { class: "gap", y: String(lane.rail.y), height: String(lane.rail.h), fill: "url(#hatch-gap)" });
    titled(
      r,
      `no power rail from ${fmt(gap.from, 1)} m${gap.open ? " on" : " to " + fmt(gap.to, 1) + " m"}: a train that ` +
        "enters the gap below 30 km/h loses its traction until the rail is live again",
    );
    plot.appendChild(r);
    items.push({ node: r, from: gap.from, to: gap.to, min: 2 });
  }
}

function addBeacons({ plot, lane, items }, route) {
  // Beacons at one place stand on top of each other.
  const stack = new Map();
  route.beacons.forEach((b, i) => {
    const level = stack.get(b.at) || 0;
    stack.set(b.at, level + 1);
    const top = lane.beacon.y + lane.beacon.h - 9 - level * 6;
    const g = svg("g", { class: "beacon" + (b.passed ? "" : " unpassed"), "data-index": String(i), "data-type": String(b.type) });
    const mark = svg("path", { d: `M-4,${top} L4,${top} L0,${top + 8} Z`, fill: beaconColours[b.type] || "#5f7894" });
    g.appendChild(mark);
    titled(g, `${fmt(b.at, 1)} m: ${b.summary}\n${b.description.trim()}${b.passed ? "" : "\n(not passed in this run)"}`);
    plot.appendChild(g);
    items.push({ node: g, at: b.at });
  });
}

function addStops({ plot, lane, items }, route) {
  route.stops.forEach((s, i) => {
    const g = svg("g", { class: "stop", "data-index": String(i) });
    const r = svg("rect", { y: String(lane.stop.y + 12), height: "8", fill: "#1e7b45" });
    const t = svg("text", { y: String(lane.stop.y + 29), class: "name" }, s.name);
    g.appendChild(r);
    g.appendChild(t);
    titled(g, `stop ${s.name} at ${fmt(s.at, 2)} m, tolerance ±${fmt(s.tolerance, 2)} m`);
    plot.appendChild(g);
    items.push({ node: r, from: s.at - s.tolerance, to: s.at + s.tolerance, min: 3, label: t, labelAt: s.at });
  });
}

// What a stopping-point beacon's target means for this train, in words.
function targetWords(t, b, stop, route) {
  let words = `the stopping-point beacon at ${fmt(b.at, 1)} m sends TASC to ${fmt(t.target, 2)} m`;
  if (!t.applies) words += `; it is not for a train of ${route.cars} cars`;
  else if (!stop) words += "; no stop follows it";
  else if (t.missed)
    words += `, which misses the stop ${stop.name} (${fmt(stop.at, 2)} m) by ${fmt(Math.abs(t.miss), 2)} m, more than its ±${fmt(stop.tolerance, 2)} m`;
  else words += `: the stop ${stop.name}` + (Math.abs(t.miss) > 0.005 ? `, ${fmt(t.miss, 2)} m off` : "");
  return words;
}

function addTargets({ plot, lane, items }, route) {
  route.targets.forEach((t) => {
    const b = route.beacons[t.beacon];
    const stop = t.stop >= 0 ? route.stops[t.stop] : null;
    const cls = "target" + (t.missed ? " missed" : "") + (t.applies ? "" : " other-train");
    const g = svg("g", { class: cls });
    const line = svg("line", { y1: String(lane.stop.y + 4), y2: String(lane.stop.y + 4), class: "reach" });
    const mark = svg("path", { class: "diamond" });
    g.appendChild(line);
    g.appendChild(mark);
    titled(g, targetWords(t, b, stop, route));
    if (t.missed) {
      const note = svg(
        "text",
        { y: String(lane.stop.y + 8), class: "miss" },
        stop ? `misses ${stop.name} by ${fmt(Math.abs(t.miss), 1)} m` : "no stop",
      );
      g.appendChild(note);
      items.push({ node: note, at: t.target, label: true });
    }
    plot.appendChild(g);
    items.push({ node: line, from: Math.min(b.at, t.target), to: Math.max(b.at, t.target), line: true });
    items.push({ node: mark, at: t.target, diamond: lane.stop.y + 4 });
  });
}

// Where the train's front stood when the run ended.
function addTrainEnd({ plot, lane, items }, route) {
  const train = svg("g", { class: "train-end" });
  const trainMark = svg("path", { fill: colours.speed });
  train.appendChild(trainMark);
  titled(train, `the train's front at the end of the run: ${fmt(route.end, 1)} m`);
  plot.appendChild(train);
  items.push({ node: trainMark, at: route.end, train: lane.stop.y + 12 });
}

// A mark at one place.
function placeMark(it, x) {
  if (it.diamond != null)
    it.node.setAttribute("d", `M${x},${it.diamond - 5} L${x + 5},${it.diamond} L${x},${it.diamond + 5} L${x - 5},${it.diamond} Z`);
  else if (it.train != null) it.node.setAttribute("d", `M${x},${it.train} L${x - 6},${it.train + 8} L${x + 6},${it.train + 8} Z`);
  else if (it.label) it.node.setAttribute("x", String(x + 7));
  else it.node.setAttribute("transform", `translate(${x},0)`);
}

// An item from one place to another, at least its min width wide; X maps metres to pixels.
function placeSpan(it, X, width) {
  let a = X(it.from);
  let b = X(it.to);
  if (b - a < (it.min || 0)) {
    const mid = (a + b) / 2;
    a = mid - it.min / 2;
    b = mid + it.min / 2;
  }
  if (it.line) {
    it.node.setAttribute("x1", String(a));
    it.node.setAttribute("x2", String(b));
    return;
  }
  it.node.setAttribute("x", String(a));
  it.node.setAttribute("width", String(Math.max(0, b - a)));
  if (it.text) {
    it.text.setAttribute("x", String(Math.max(a, 0) + 3));
    it.text.style.display = b - Math.max(a, 0) > it.text.textContent.length * 6.2 + 6 ? "" : "none";
  }
  if (it.label) {
    // A name at the right edge reads leftwards, so it stays on the strip.
    const lx = X(it.labelAt);
    const rightward = lx < width - it.label.textContent.length * 6.5 - 8;
    it.label.setAttribute("x", String(rightward ? lx + 4 : lx - 4));
    it.label.setAttribute("text-anchor", rightward ? "start" : "end");
  }
}

export function routeStrip(box, route, profile) {
  const { lanes, height } = stripLanes();
  const { root, labels, plot, clipRect } = stripFrame(lanes, height);
  const lane = Object.fromEntries(lanes.map((l) => [l.key, l]));
  const items = [];
  const strip = { plot, lane, items };
  addSections(strip, route);
  addAtcSections(strip, profile);
  addGaps(strip, route);
  addBeacons(strip, route);
  addStops(strip, route);
  addTargets(strip, route);
  addTrainEnd(strip, route);
  box.appendChild(root);

  // Lays the strip out: X maps metres to pixels from the plot's left edge, which stands `left`
  // pixels into a strip `total` pixels wide.
  function layoutWith(X, left, width, total) {
    root.setAttribute("width", String(total));
    root.setAttribute("viewBox", `0 0 ${total} ${height}`);
    labels.setAttribute("transform", "translate(2,0)");
    plot.setAttribute("transform", `translate(${left},0)`);
    clipRect.setAttribute("width", String(width));
    for (const it of items) {
      if (it.at != null) placeMark(it, X(it.at));
      else placeSpan(it, X, width);
    }
  }
  // On the chart's own scale.
  function layout(u) {
    const dpr = uPlot.pxRatio;
    layoutWith((v) => u.valToPos(v, "x"), u.bbox.left / dpr, u.bbox.width / dpr, u.width);
  }
  return { layout, layoutWith, node: root, height };
}
