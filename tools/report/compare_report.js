// The comparison of two runs of one route (railcab compare): the runs, their figures and their
// stopping errors side by side, and their speeds overlaid on one route strip.
import { distanceAxis, makeChart, speedAxis, stopLines, timeAxis } from "./chart.js";
import { colours } from "./colours.js";
import { byId, el } from "./dom.js";
import { body, exportKind, hasCharts, widthOf } from "./env.js";
import { fmt } from "./format.js";
import { offerPictures, picture } from "./picture.js";
import { followPrinting } from "./print.js";
import { padded, withRouteEnds } from "./series.js";
import { routeStrip } from "./strip.js";
import { groups, zoomed, zoomOut } from "./zoom.js";

// Two routes are one where their beacons, signal sections and stops are.
export function sameRoute(a, b) {
  const key = (r) =>
    JSON.stringify([
      r.beacons.map((x) => [x.at, x.type, x.data]),
      r.sections.map((x) => [x.from, x.aspect]),
      r.stops.map((x) => [x.name, x.at, x.tolerance]),
    ]);
  return key(a) === key(b);
}

// A table with its head row; rows go into the tbody it gives back.
function gridTable(id, heads) {
  const table = el("table", { class: "grid", id });
  const head = el("tr");
  heads.forEach((h) => head.appendChild(el("th", {}, h)));
  table.appendChild(el("thead")).appendChild(head);
  return { table, tbody: table.appendChild(el("tbody")) };
}

// A row: its heading cell, then cells of [text, attributes].
function addRow(tbody, label, cells) {
  const tr = el("tr");
  tr.appendChild(el("th", {}, label));
  for (const [text, attrs] of cells) tr.appendChild(el("td", attrs || {}, text));
  tbody.appendChild(tr);
}

function runsTable(a, b, names) {
  const { table, tbody } = gridTable("compare-runs", ["", "run A", "run B"]);
  const row = (label, va, vb) => addRow(tbody, label, [[va], [vb]]);
  row("report", names[0], names[1]);
  row("title", a.title, b.title);
  row("scenario", a.scenario, b.scenario);
  row("plug-in", a.plugin, b.plugin);
  row("frame (ms)", String(a.frame_ms), String(b.frame_ms));
  row("end", a.end, b.end);
  return table;
}

const figures = [
  ["run time (s)", (s) => s.run_time_s, 2],
  ["distance (m)", (s) => s.distance_m, 2],
  ["top speed (km/h)", (s) => s.max_speed_kmh, 2],
  ["ATC brake interventions", (s) => s.atc_brake && s.atc_brake.count, 0],
  ["ATC braking time (s)", (s) => s.atc_brake && s.atc_brake.duration_s, 2],
  ["TASC braking time (s)", (s) => s.tasc_brake && s.tasc_brake.duration_s, 2],
  ["emergency brakes", (s) => s.emergency_brake && s.emergency_brake.count, 0],
  ["vigilance alarms", (s) => s.vigilance_alarm && s.vigilance_alarm.count, 0],
  ["ATO starts completed", (s) => s.ato_starts && s.ato_starts.completed, 0],
];

function figuresTable(a, b) {
  const { table, tbody } = gridTable("compare-figures", ["figure", "A", "B", "B − A"]);
  for (const [label, get, d] of figures) {
    const va = get(a);
    const vb = get(b);
    addRow(tbody, label, [[fmt(va, d)], [fmt(vb, d)], [va == null || vb == null ? "–" : fmt(vb - va, d), { class: "diff" }]]);
  }
  return table;
}

// Every stop of either run, in the order A then B first names them.
function stopsTable(a, b) {
  const heads = ["stop", "at (m)", "tolerance (m)", "A error (m)", "B error (m)", "B − A (m)", "A doors", "B doors"];
  const { table, tbody } = gridTable("compare-stops", heads);
  // The first stop of each name, looked up once for every name: linear in the stops.
  const firstByName = (stops) => {
    const byName = new Map();
    for (const s of stops) if (!byName.has(s.name)) byName.set(s.name, s);
    return byName;
  };
  const stopsA = firstByName(a.stops);
  const stopsB = firstByName(b.stops);
  const names = [...new Set([...stopsA.keys(), ...stopsB.keys()])];
  const err = (s) => (s && s.reached ? s.stop_error_m : null);
  const errorText = (s) => (s ? (s.reached ? fmt(err(s), 3) : "not reached") : "–");
  const doors = (s) => (s ? (s.served ? "opened" : "shut") : "–");
  for (const name of names) {
    const sa = stopsA.get(name);
    const sb = stopsB.get(name);
    const any = sa || sb;
    const diff = err(sa) != null && err(sb) != null ? fmt(err(sb) - err(sa), 3) : "–";
    addRow(tbody, name, [
      [fmt(any.at_m, 2)],
      [fmt(any.tolerance_m, 2)],
      [errorText(sa), { "data-run": "A" }],
      [errorText(sb), { "data-run": "B" }],
      [diff, { class: "diff" }],
      [doors(sa)],
      [doors(sb)],
    ]);
  }
  return table;
}

function compareTables(runs, names) {
  const [a, b] = runs.map((r) => r.summary);
  const tables = byId("compare-tables");
  const wrap = (heading, table) => {
    const d = el("div");
    d.appendChild(el("h2", {}, heading));
    d.appendChild(table);
    tables.appendChild(d);
  };
  wrap("The two runs", runsTable(a, b, names));
  wrap("Figures side by side", figuresTable(a, b));
  wrap("Stopping errors side by side", stopsTable(a, b));
}

function compareSpecs(withCurve) {
  const s = [
    // A broad and B narrow on top of it, so two runs that agree still show both.
    { label: "speed A", colour: colours.speed, width: 3.5 },
    { label: "speed B", colour: colours.other, width: 1.5 },
  ];
  if (withCurve) {
    s.push({ label: "ATC braking curve A", colour: colours.atc, width: 1.25, dash: [6, 3] });
    s.push({ label: "ATC braking curve B", colour: colours.otherAtc, width: 1.25, dash: [2, 3] });
  }
  return s;
}

// Both runs' speeds (and ATC braking curves) against distance, and their speeds against time.
function compareCharts(A, B, route, ends) {
  const joined = (xa, xb, a, b) => uPlot.join([[xa].concat(a), [xb].concat(b)]);
  const stops = route.stops;
  const d = joined(A.x, B.x, [A.v], [B.v]);
  const curves = joined(A.x, B.x, [A.atc], [B.atc]);
  const speedDistance = makeChart(byId("chart-compare-distance"), {
    height: 340,
    ...distanceAxis,
    ...speedAxis,
    specs: compareSpecs(true),
    data: withRouteEnds(d[0], [d[1], d[2], curves[1], curves[2]], ends),
    stops,
    marks: (u) => stopLines(u, stops),
    onScale: (u) => zoomed("distance", u),
  });
  const speedTime = makeChart(byId("chart-compare-time"), {
    height: 300,
    ...timeAxis,
    ...speedAxis,
    specs: compareSpecs(false),
    data: joined(A.t, B.t, [A.v], [B.v]),
    onScale: (u) => zoomed("time", u),
  });
  return { speedDistance, speedTime };
}

// The charts at the window's width as it changes, and at the paper's for print.
function followCompareResizes(speedDistance, speedTime, strip) {
  window.addEventListener("resize", () => {
    if (exportKind) return;
    for (const u of [speedDistance, speedTime]) u.setSize({ width: widthOf(u.root.parentElement), height: u.height });
    strip.layout(speedDistance);
  });
  followPrinting((w) => {
    const all = [speedDistance, speedTime];
    const sizes = all.map((u) => ({ width: u.width, height: u.height }));
    all.forEach((u) => u.setSize({ width: w, height: u.height }));
    strip.layout(speedDistance);
    return () => {
      all.forEach((u, i) => u.setSize(sizes[i]));
      strip.layout(speedDistance);
    };
  });
}

export function comparePage(all) {
  const runs = all.runs;
  const names = all.names;
  document.title = `${runs[0].summary.title || names[0]} against ${runs[1].summary.title || names[1]} · railcab compare`;
  byId("compare-heading").textContent = `${runs[0].summary.title || names[0]} · A against B`;
  compareTables(runs, names);
  if (!sameRoute(runs[0].route, runs[1].route)) {
    const w = el(
      "p",
      { class: "warning", id: "route-differs" },
      "The two runs are not on the same route (their beacons, signal sections or stops differ); the route strip shows run A's.",
    );
    byId("compare-tables").before(w);
  }
  if (!hasCharts) {
    body.dataset.ready = "no-chart-library";
    return;
  }
  const [A, B] = runs;
  const route = { ...A.route, from: Math.min(A.route.from, B.route.from), to: Math.max(A.route.to, B.route.to) };
  const strip = routeStrip(byId("route-strip"), route, A.profile);
  const ends = padded(route);
  groups.distance.extent = [ends.from, ends.to];
  groups.time.extent = [0, Math.max(A.runTime, B.runTime)];
  const { speedDistance, speedTime } = compareCharts(A, B, route, ends);
  groups.distance.charts.push(speedDistance);
  groups.time.charts.push(speedTime);
  groups.distance.after.push(() => strip.layout(speedDistance));
  zoomOut();
  byId("zoom-reset").addEventListener("click", zoomOut);
  window.railcabReport = { charts: { speedDistance, speedTime }, strip, groups };
  offerPictures(
    () =>
      picture(`${A.summary.title || names[0]}: run A against run B`, `A: ${names[0]} · B: ${names[1]}`, strip, [
        { u: speedDistance, title: "Speed against distance, A and B", strip: true },
        { u: speedTime, title: "Speed against time, A and B" },
      ]),
    "railcab-compare",
  );
  followCompareResizes(speedDistance, speedTime, strip);
  body.dataset.ready = "yes";
}
