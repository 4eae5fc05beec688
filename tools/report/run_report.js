// The report of one run: the route strip, speed and notches against distance and time, the lamp
// timeline and the event list, zoomed together.
import { distanceAxis, loweredHatch, makeChart, selection, selectionMark, speedAxis, stopLines, timeAxis } from "./chart.js";
import { colours } from "./colours.js";
import { byId } from "./dom.js";
import { body, exportKind, hasCharts, widthOf } from "./env.js";
import { eventList } from "./events.js";
import { lampChart } from "./lamps.js";
import { offerPictures, picture } from "./picture.js";
import { followPrinting } from "./print.js";
import { padded, profileSteps, withRouteEnds } from "./series.js";
import { routeStrip } from "./strip.js";
import { groups, redrawAll, zoomed, zoomOut, zoomTo } from "./zoom.js";

function speedSpecs(withProfile) {
  const specs = [
    { label: "speed", colour: colours.speed, width: 2 },
    { label: "ATC braking curve", colour: colours.atc, width: 1.5, dash: [6, 3] },
    { label: "ATC speed display", colour: colours.display, width: 1.5, step: true, decimals: 0 },
    { label: "TASC pattern", colour: colours.tasc, width: 1.5 },
  ];
  if (withProfile) {
    specs.push({ label: "asked by route and signal", colour: colours.asked, width: 3, step: true, alpha: 0.75 });
    specs.push({ label: "ATC profile applied", colour: colours.applied, width: 1.25, step: true, dash: [2, 2] });
  }
  return specs;
}

function notchSpecs() {
  const p = (u, v) => (v == null ? "–" : "P" + v);
  const b = (u, v) => (v == null ? "–" : "B" + -v);
  return [
    { label: "power", colour: colours.power, width: 2, step: true, value: p },
    { label: "brake", colour: colours.brake, width: 2, step: true, value: b },
    { label: "driver's power", colour: colours.power, width: 1, dash: [4, 3], step: true, value: p },
    { label: "driver's brake", colour: colours.brake, width: 1, dash: [4, 3], step: true, value: b },
  ];
}

export function notchName(v) {
  return v > 0 ? "P" + v : v < 0 ? "B" + -v : "N";
}

// The notch charts' y axis: from the emergency brake to the top power notch, each notch named.
export function notchAxis(run) {
  return {
    range: [-run.emergencyNotch - 0.5, run.powerNotches + 0.5],
    axis: { incrs: [1, 2, 5], space: 15, values: (u, vals) => vals.map((v) => (Number.isInteger(v) ? notchName(v) : "")) },
    ticks: (a, b) => {
      const out = [];
      const step = b - a > 12 ? 2 : 1;
      for (let v = Math.ceil(a); v <= b; v += 1) if (v % step === 0) out.push(v);
      return out;
    },
    text: notchName,
  };
}

// An event picked in the list: the charts zoom to its spell (with room around it) and mark it.
function showEvent(e) {
  selection.event = e;
  const xa = Math.min(e.x, e.ux == null ? e.x : e.ux);
  const xb = Math.max(e.x, e.ux == null ? e.x : e.ux);
  const xw = Math.max(300, (xb - xa) * 1.6);
  const ta = e.t;
  const tb = e.u == null ? e.t : e.u;
  const tw = Math.max(40, (tb - ta) * 1.6);
  zoomTo("distance", (xa + xb) / 2 - xw / 2, (xa + xb) / 2 + xw / 2);
  zoomTo("time", (ta + tb) / 2 - tw / 2, (ta + tb) / 2 + tw / 2);
  redrawAll();
  const box = byId("chart-speed-distance");
  const r = box.getBoundingClientRect();
  if (r.bottom < 0 || r.top > window.innerHeight) box.scrollIntoView({ block: "start" });
}

// Speed against distance (with the ATC profile) and against time.
function speedCharts(run, steps, ends) {
  const stops = run.route.stops;
  const joined = uPlot.join([
    [run.x, run.v, run.atc, run.disp, run.tasc],
    [steps.xs, steps.asked, steps.applied],
  ]);
  const speedDistance = makeChart(byId("chart-speed-distance"), {
    height: 320,
    ...distanceAxis,
    ...speedAxis,
    specs: speedSpecs(true),
    data: withRouteEnds(joined[0], joined.slice(1), ends),
    stops,
    lowered: steps.lowered,
    marks: (u) => {
      loweredHatch(u, steps);
      stopLines(u, stops);
      selectionMark(u, true);
    },
    onScale: (u) => zoomed("distance", u),
  });
  const speedTime = makeChart(byId("chart-speed-time"), {
    height: 300,
    ...timeAxis,
    ...speedAxis,
    specs: speedSpecs(false),
    data: [run.t, run.v, run.atc, run.disp, run.tasc],
    marks: (u) => selectionMark(u, false),
    onScale: (u) => zoomed("time", u),
  });
  return { speedDistance, speedTime };
}

// The handles returned and the driver's, against distance and against time.
function notchCharts(run, ends) {
  const stops = run.route.stops;
  const notch = notchAxis(run);
  const notchData = [run.power, run.brake, run.dpower, run.dbrake];
  const common = { height: 260, yLabel: "notch", yRange: notch.range, yAxis: notch.axis, yTicks: notch.ticks, yTickText: notch.text };
  const notchDistance = makeChart(byId("chart-notch-distance"), {
    ...common,
    ...distanceAxis,
    specs: notchSpecs(),
    data: withRouteEnds(run.x, notchData, ends),
    stops,
    marks: (u) => {
      stopLines(u, stops);
      selectionMark(u, true);
    },
    onScale: (u) => zoomed("distance", u),
  });
  const notchTime = makeChart(byId("chart-notch-time"), {
    ...common,
    ...timeAxis,
    specs: notchSpecs(),
    data: [run.t].concat(notchData),
    marks: (u) => selectionMark(u, false),
    onScale: (u) => zoomed("time", u),
  });
  return { notchDistance, notchTime };
}

// The lamp timeline's axis buttons, and the zoom reset.
function wireButtons(lamps) {
  document.querySelectorAll("#lamp-axis button").forEach((b) =>
    b.addEventListener("click", () => {
      document.querySelectorAll("#lamp-axis button").forEach((o) => o.classList.toggle("on", o === b));
      lamps.setAxis(b.dataset.axis);
    }),
  );
  byId("zoom-reset").addEventListener("click", () => {
    selection.event = null;
    zoomOut();
    redrawAll();
  });
}

// The charts at the paper's width for print, and at the window's as it changes.
function followResizes(charts, strip, lamps, list) {
  followPrinting((w) => {
    const all = Object.values(charts);
    const sizes = all.map((u) => ({ width: u.width, height: u.height }));
    all.forEach((u) => u.setSize({ width: w, height: u.height }));
    strip.layout(charts.speedDistance);
    lamps.setWidth(w);
    list.render();
    return () => {
      all.forEach((u, i) => u.setSize(sizes[i]));
      strip.layout(charts.speedDistance);
      lamps.setWidth(null);
      list.render();
    };
  });
  window.addEventListener("resize", () => {
    if (exportKind) return;
    for (const u of Object.values(charts)) u.setSize({ width: widthOf(u.root.parentElement), height: u.height });
    strip.layout(charts.speedDistance);
    lamps.draw();
  });
}

export function reportPage(run) {
  const route = run.route;
  const list = eventList(run, showEvent);
  // For a reader's console and for the browser tests: the charts, the strip, the events.
  window.railcabReport = { events: list.events, groups };
  if (!hasCharts) {
    body.dataset.ready = "no-chart-library";
    return;
  }
  const steps = profileSteps(run.profile, route);
  const ends = padded(route);
  const strip = routeStrip(byId("route-strip"), route, run.profile);
  const lamps = lampChart(byId("chart-lamps"), run, route);
  const charts = {};
  groups.distance.extent = [ends.from, ends.to];
  groups.time.extent = [0, Math.max(run.runTime, run.t.length ? run.t[run.t.length - 1] : 0)];
  groups.distance.after.push(() => strip.layout(charts.speedDistance));
  groups.distance.after.push((a, b) => lamps.setRange("distance", a, b));
  groups.time.after.push((a, b) => lamps.setRange("time", a, b));
  const { speedDistance, speedTime } = speedCharts(run, steps, ends);
  const { notchDistance, notchTime } = notchCharts(run, ends);
  Object.assign(charts, { speedDistance, speedTime, notchDistance, notchTime });
  groups.distance.charts.push(speedDistance, notchDistance);
  groups.time.charts.push(speedTime, notchTime);
  // The scales settle a moment later (uPlot commits them together); the strip follows then.
  zoomOut();
  lamps.draw();
  wireButtons(lamps);
  Object.assign(window.railcabReport, { charts, strip, lamps });
  const s = run.summary;
  const heading = s.title || s.scenario;
  const sub = `railcab sim · ${s.scenario} · frame ${s.frame_ms} ms · ${s.end}`;
  offerPictures(
    () =>
      picture(heading, sub, strip, [
        { u: speedDistance, title: "Speed against distance", strip: true },
        { u: speedTime, title: "Speed against time" },
      ]),
    "railcab-charts",
  );
  followResizes(charts, strip, lamps, list);
  body.dataset.ready = "yes";
}
