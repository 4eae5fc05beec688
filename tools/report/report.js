// The report page of `railcab sim`, and the comparison page of `railcab compare`: the route strip,
// the charts, the cab panel timeline, the event list and the pictures of the main charts, all drawn
// from the run data that railcab writes into the page. Needs uPlot, inlined before this script;
// without it the page keeps its tables and the event list.
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("run-data").textContent);
  const body = document.body;
  const hasCharts = typeof uPlot !== "undefined";
  // railcab sim --png/--svg load the page with #export=png or #export=svg and read the picture back.
  const exportKind = (/^#export=(png|svg)$/.exec(location.hash) || [])[1] || null;
  const exportWidth = 1400;

  const colours = {
    speed: "#1f5fbf",
    atc: "#c62828",
    display: "#ef8f00",
    tasc: "#2e7d32",
    asked: "#8e63d6",
    applied: "#6d1111",
    power: "#1f5fbf",
    brake: "#c62828",
    grid: "#e4e8ee",
    other: "#e07b00",
    otherAtc: "#8d6e63",
    ink: "#1d2430",
    muted: "#5b6575",
  };

  // ---------------------------------------------------------------------------------------------
  // Small helpers.

  const fmt = (v, d) => (v == null || Number.isNaN(v) ? "–" : v.toFixed(d));
  const num = (d) => (u, v) => fmt(v, d);
  const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
  const byId = (id) => document.getElementById(id);
  const SVG_NS = "http://www.w3.org/2000/svg";

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text != null) e.textContent = text;
    return e;
  }
  function svg(tag, attrs, text) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text != null) e.textContent = text;
    return e;
  }
  function xmlEscape(s) {
    return String(s).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
  }
  function niceStep(span, pixels, spacing) {
    const rough = span / Math.max(1, pixels / (spacing || 90));
    const p = Math.pow(10, Math.floor(Math.log10(rough)));
    for (const m of [1, 2, 5, 10]) if (m * p >= rough) return m * p;
    return 10 * p;
  }
  function ticks(min, max, pixels, spacing) {
    if (!(max > min)) return [];
    const step = niceStep(max - min, pixels, spacing);
    const out = [];
    for (let v = Math.ceil(min / step) * step; v <= max + step * 1e-9; v += step) out.push(Math.round(v / step) * step);
    return out;
  }
  const tickText = (v) => {
    const a = Math.abs(v);
    return a >= 1000 ? v.toLocaleString("en") : String(Math.round(v * 1000) / 1000);
  };
  const widthOf = (box) => (exportKind ? exportWidth : Math.max(640, Math.floor(box.getBoundingClientRect().width)));
  const speedText = (v) => (v == null ? "–" : Math.abs(v - Math.round(v)) < 0.05 ? String(Math.round(v)) : v.toFixed(1));

  // ---------------------------------------------------------------------------------------------
  // The route strip: signal sections, ATC sections, power-rail gaps, beacons, stops and TASC
  // targets, on the x axis of the chart below it. Every item is an element of its own, with its
  // meaning in a tooltip.

  function aspectColour(aspect, speeds) {
    const s = speeds && speeds[0];
    if (s == null) return "#b0b7c3";
    if (s <= 0) return "#d32f2f";
    if (s <= 25) return "#f57c00";
    if (s <= 55) return "#fbc02d";
    if (s <= 75) return "#9ccc65";
    return "#43a047";
  }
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
  ].map((rule) => ".strip " + rule).join("");
  const beaconColours = { 1: "#00838f", 2: "#6d4c41", 3: "#424242", 4: "#1565c0", 6: "#2e7d32", 7: "#c62828", 8: "#8e24aa", 9: "#7b4fc9" };

  function routeStrip(box, route, profile) {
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
    const height = y + 2;
    const root = svg("svg", { class: "strip", height: String(height), role: "img", "aria-label": "the route" });
    // The strip's look goes with it into the pictures.
    root.appendChild(svg("style", {}, stripStyle));
    const defs = svg("defs");
    const hatch = svg("pattern", { id: "hatch-gap", width: "6", height: "6", patternUnits: "userSpaceOnUse", patternTransform: "rotate(45)" });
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
    const lane = Object.fromEntries(lanes.map((l) => [l.key, l]));
    // [element, from m, to m (null: a mark), min width px] to lay out on every zoom.
    const items = [];
    const titled = (node, text) => {
      node.appendChild(svg("title", {}, text));
      return node;
    };

    for (const s of route.sections) {
      const g = svg("g", { class: "section" + (s.passed ? "" : " unpassed") });
      const r = svg("rect", { y: String(lane.signal.y), height: String(lane.signal.h), fill: aspectColour(s.aspect, s.speeds) });
      const t = svg("text", { y: String(lane.signal.y + lane.signal.h - 4), class: "in" }, String(s.aspect));
      g.appendChild(r);
      g.appendChild(t);
      titled(g, `signal section from ${fmt(s.from, 1)} m: aspect ${s.aspect}, ${s.speeds.map(speedText).join("/")} km/h ` +
        `(start/end/advance/advance-two windows)${s.passed ? "" : "; not passed in this run"}`);
      plot.appendChild(g);
      items.push({ node: r, from: s.from, to: s.to, text: t });
    }
    for (const p of profile) {
      if (!p.beacon) continue;
      const lowered = p.applied && p.applied[0] != null && p.asked[0] != null && p.applied[0] < p.asked[0] - 0.05;
      const g = svg("g", { class: "atc-section" + (lowered ? " lowered" : "") + (p.reached ? "" : " unpassed") });
      const r = svg("rect", { y: String(lane.atc.y), height: String(lane.atc.h) });
      const label = `${speedText(p.route[0])}→${speedText(p.route[1])}` + (lowered ? ` (got ${speedText(p.applied[0])})` : "");
      const t = svg("text", { y: String(lane.atc.y + lane.atc.h - 4), class: "in" }, label);
      g.appendChild(r);
      g.appendChild(t);
      titled(g, `${p.cause}\nasked ${p.asked.map(speedText).join("/")} km/h, ATC applied ` +
        `${p.applied ? p.applied.map(speedText).join("/") : "–"}: ${p.why}`);
      plot.appendChild(g);
      items.push({ node: r, from: p.at, to: Math.max(p.at, Math.min(p.sectionEnd, p.to)), text: t });
    }
    for (const gap of route.gaps) {
      const r = svg("rect", { class: "gap", y: String(lane.rail.y), height: String(lane.rail.h), fill: "url(#hatch-gap)" });
      titled(r, `no power rail from ${fmt(gap.from, 1)} m${gap.open ? " on" : " to " + fmt(gap.to, 1) + " m"}: a train that ` +
        "enters the gap below 30 km/h loses its traction until the rail is live again");
      plot.appendChild(r);
      items.push({ node: r, from: gap.from, to: gap.to, min: 2 });
    }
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
    route.targets.forEach((t) => {
      const b = route.beacons[t.beacon];
      const stop = t.stop >= 0 ? route.stops[t.stop] : null;
      const cls = "target" + (t.missed ? " missed" : "") + (t.applies ? "" : " other-train");
      const g = svg("g", { class: cls });
      const line = svg("line", { y1: String(lane.stop.y + 4), y2: String(lane.stop.y + 4), class: "reach" });
      const mark = svg("path", { class: "diamond" });
      g.appendChild(line);
      g.appendChild(mark);
      let words = `the stopping-point beacon at ${fmt(b.at, 1)} m sends TASC to ${fmt(t.target, 2)} m`;
      if (!t.applies) words += `; it is not for a train of ${route.cars} cars`;
      else if (!stop) words += "; no stop follows it";
      else if (t.missed) words += `, which misses the stop ${stop.name} (${fmt(stop.at, 2)} m) by ${fmt(Math.abs(t.miss), 2)} m, more than its ±${fmt(stop.tolerance, 2)} m`;
      else words += `: the stop ${stop.name}` + (Math.abs(t.miss) > 0.005 ? `, ${fmt(t.miss, 2)} m off` : "");
      titled(g, words);
      if (t.missed) {
        const note = svg("text", { y: String(lane.stop.y + 8), class: "miss" }, stop ? `misses ${stop.name} by ${fmt(Math.abs(t.miss), 1)} m` : "no stop");
        g.appendChild(note);
        items.push({ node: note, at: t.target, label: true });
      }
      plot.appendChild(g);
      items.push({ node: line, from: Math.min(b.at, t.target), to: Math.max(b.at, t.target), line: true });
      items.push({ node: mark, at: t.target, diamond: lane.stop.y + 4 });
    });
    // Where the train's front stood when the run ended.
    const train = svg("g", { class: "train-end" });
    const trainMark = svg("path", { fill: colours.speed });
    train.appendChild(trainMark);
    titled(train, `the train's front at the end of the run: ${fmt(route.end, 1)} m`);
    plot.appendChild(train);
    items.push({ node: trainMark, at: route.end, train: lane.stop.y + 12 });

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
        if (it.at != null) {
          const x = X(it.at);
          if (it.diamond != null) it.node.setAttribute("d", `M${x},${it.diamond - 5} L${x + 5},${it.diamond} L${x},${it.diamond + 5} L${x - 5},${it.diamond} Z`);
          else if (it.train != null) it.node.setAttribute("d", `M${x},${it.train} L${x - 6},${it.train + 8} L${x + 6},${it.train + 8} Z`);
          else if (it.label) it.node.setAttribute("x", String(x + 7));
          else it.node.setAttribute("transform", `translate(${x},0)`);
          continue;
        }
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
          continue;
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
    }
    // On the chart's own scale.
    function layout(u) {
      const dpr = uPlot.pxRatio;
      layoutWith((v) => u.valToPos(v, "x"), u.bbox.left / dpr, u.bbox.width / dpr, u.width);
    }
    return { layout, layoutWith, node: root, height };
  }

  // ---------------------------------------------------------------------------------------------
  // Chart series, described once for uPlot and for the picture.

  const stepped = hasCharts ? uPlot.paths.stepped({ align: 1 }) : null;

  function seriesOptions(spec) {
    const s = { label: spec.label, stroke: spec.colour, width: spec.width, value: spec.value || num(spec.decimals == null ? 1 : spec.decimals) };
    if (spec.dash) s.dash = spec.dash;
    if (spec.step) s.paths = stepped;
    if (spec.span) s.spanGaps = true;
    if (spec.alpha) s.alpha = spec.alpha;
    return s;
  }

  // A uPlot chart from series specs; `marks` draw on top (stops, the selected event, hatches).
  function makeChart(box, opts) {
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

  const speedRange = (u, min, max) => [0, Math.max(10, Math.ceil(((max || 0) + 5) / 10) * 10)];

  // Dotted lines at the stopping points, with their names.
  function stopLines(u, stops) {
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

  // The selected event: a band over its spell, a line at its start.
  let selected = null;
  function selectionMark(u, byDistance) {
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
  function loweredHatch(u, steps) {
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

  // The asked and applied profiles as steps over the route: [xs, asked, applied], and the stretches
  // where the applied lies below the asked.
  function profileSteps(profile, route) {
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
  function padded(route) {
    // A train that hardly moved on a route of nothing still gets an axis to read.
    const to = Math.max(route.to, route.from + 100);
    const len = to - route.from;
    return { from: route.from - len * 0.01, to: to + len * 0.025 };
  }

  // Puts the route's ends on a chart's distance axis, so stops the train never reached show.
  function withRouteEnds(xs, series, route) {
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

  // ---------------------------------------------------------------------------------------------
  // Charts that zoom together: the distance charts with the route strip, the time charts, and the
  // lamp timeline with whichever axis it shows.

  const groups = { distance: { charts: [], extent: null, after: [] }, time: { charts: [], extent: null, after: [] } };
  let syncing = false;
  function zoomed(group, u) {
    // uPlot sets the scales while it builds a chart: the group follows once the chart is in it.
    if (syncing || !groups[group].charts.includes(u)) return;
    syncing = true;
    const min = u.scales.x.min;
    const max = u.scales.x.max;
    for (const other of groups[group].charts) if (other !== u) other.setScale("x", { min, max });
    for (const f of groups[group].after) f(min, max);
    syncing = false;
  }
  function zoomTo(group, min, max) {
    const g = groups[group];
    if (!g.charts.length) return;
    const [a, b] = g.extent;
    const lo = clamp(min, a, b);
    const hi = clamp(max, a, b);
    g.charts[0].setScale("x", { min: lo, max: hi > lo ? hi : lo + 1 });
  }
  function zoomOut() {
    for (const key in groups) if (groups[key].extent) zoomTo(key, groups[key].extent[0], groups[key].extent[1]);
  }
  function redrawAll() {
    for (const key in groups) for (const u of groups[key].charts) u.redraw(false, false);
  }

  // ---------------------------------------------------------------------------------------------
  // The cab panel and sound timeline, against time or distance.

  function lampColour(slot, value) {
    if (slot < 0) return "#2b7a78";
    if (slot === 15 || slot === 23) return ["", "#9aa3b0", "#d32f2f", "#f08c00", "#1e6fd9"][value] || "#6b7686";
    if ((slot >= 8 && slot <= 11) || slot === 16 || slot === 18 || slot === 19) return "#d9534f";
    if ((slot >= 12 && slot <= 14) || slot === 22) return "#3d9a50";
    if (slot === 17) return "#b3261e";
    if (slot >= 100) return "#e0a100";
    if (slot === 40 || slot === 41 || slot === 42) return "#e07b00";
    return "#5f7894";
  }

  function lampChart(box, run, route) {
    const canvas = box.querySelector("canvas");
    const doors = { name: "doors open (host)", slot: -1, spans: run.doors, sound: false };
    const rows = [doors].concat(run.lamps.map((l) => ({ ...l, sound: false }))).concat(run.sounds.map((s) => ({ ...s, sound: true })));
    const state = { axis: "time", range: { time: [0, Math.max(run.runTime, 1)], distance: [route.from, route.to] }, width: null };
    function draw() {
      const dpr = window.devicePixelRatio || 1;
      const width = state.width || widthOf(box);
      const rowH = 15;
      const labelW = 210;
      const axisH = 26;
      const height = Math.max(1, rows.length) * rowH + axisH + 8;
      canvas.width = Math.round(width * dpr);
      canvas.height = Math.round(height * dpr);
      canvas.style.width = width + "px";
      canvas.style.height = height + "px";
      const ctx = canvas.getContext("2d");
      ctx.scale(dpr, dpr);
      const plotW = width - labelW - 12;
      const distance = state.axis === "distance";
      const [r0, r1] = state.range[state.axis];
      const span = Math.max(r1 - r0, 1e-9);
      const X = (v) => labelW + ((v - r0) / span) * plotW;
      ctx.font = "11px ui-monospace, 'DejaVu Sans Mono', monospace";
      ctx.textBaseline = "middle";
      rows.forEach((r, i) => {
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
      });
      const yAxis = 4 + rows.length * rowH + 2;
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

  // ---------------------------------------------------------------------------------------------
  // The event list: one table of every event, sortable and filterable; a click moves the charts.

  function eventList(run, onSelect) {
    const kinds = new Map(run.eventKinds.map((k, i) => [k.id, { ...k, order: i }]));
    const events = run.events.map((e, i) => ({ ...e, i }));
    const counts = new Map();
    for (const e of events) counts.set(e.k, (counts.get(e.k) || 0) + 1);
    const hidden = new Set();
    const state = { key: "t", dir: 1, search: "", limit: 1500 };
    const tbody = document.querySelector("#events-table tbody");
    const chips = byId("event-kinds");
    const count = byId("event-count");
    for (const [id, k] of kinds) {
      if (!counts.get(id)) continue;
      const b = el("button", { type: "button", class: "chip on", "data-kind": id }, `${k.label} ${counts.get(id)}`);
      b.style.setProperty("--c", k.colour);
      b.addEventListener("click", () => {
        if (hidden.has(id)) hidden.delete(id);
        else hidden.add(id);
        b.classList.toggle("on", !hidden.has(id));
        render();
      });
      chips.appendChild(b);
    }
    byId("event-search").addEventListener("input", (ev) => {
      state.search = ev.target.value.trim().toLowerCase();
      render();
    });
    document.querySelectorAll("#events-table th[data-sort]").forEach((th) => {
      th.addEventListener("click", () => {
        const key = th.dataset.sort;
        state.dir = state.key === key ? -state.dir : 1;
        state.key = key;
        render();
      });
    });
    const label = (e) => (kinds.get(e.k) || { label: e.k }).label;
    const compare = {
      t: (a, b) => a.t - b.t || a.i - b.i,
      x: (a, b) => a.x - b.x || a.i - b.i,
      k: (a, b) => (kinds.get(a.k) || { order: 99 }).order - (kinds.get(b.k) || { order: 99 }).order || a.i - b.i,
    };
    let current = null;
    function render() {
      const words = state.search.split(/\s+/).filter(Boolean);
      const shown = events.filter((e) => {
        if (hidden.has(e.k)) return false;
        if (!words.length) return true;
        const hay = (e.s + " " + label(e)).toLowerCase();
        return words.every((w) => hay.includes(w));
      });
      shown.sort((a, b) => state.dir * compare[state.key](a, b));
      document.querySelectorAll("#events-table th[data-sort]").forEach((th) => {
        th.classList.toggle("sorted", th.dataset.sort === state.key);
        th.dataset.dir = th.dataset.sort === state.key ? (state.dir > 0 ? "up" : "down") : "";
      });
      const limit = body.classList.contains("printing") ? Infinity : state.limit;
      const rows = document.createDocumentFragment();
      for (const e of shown.slice(0, limit)) {
        const tr = el("tr", { "data-i": String(e.i), "data-kind": e.k });
        if (current === e.i) tr.classList.add("selected");
        tr.appendChild(el("td", {}, e.u != null ? `${fmt(e.t, 2)}–${fmt(e.u, 2)}` : fmt(e.t, 2)));
        tr.appendChild(el("td", {}, fmt(e.x, 1)));
        const chip = el("span", { class: "chip" }, label(e));
        chip.style.setProperty("--c", (kinds.get(e.k) || { colour: "#666" }).colour);
        const what = el("td");
        what.appendChild(chip);
        what.appendChild(document.createTextNode(" " + e.s));
        tr.appendChild(what);
        rows.appendChild(tr);
      }
      tbody.replaceChildren(rows);
      if (shown.length > limit) {
        const tr = el("tr", { class: "more" });
        const td = el("td", { colspan: "3" });
        const more = el("button", { type: "button" }, `show all ${shown.length} (${shown.length - limit} more)`);
        more.addEventListener("click", () => {
          state.limit = Infinity;
          render();
        });
        td.appendChild(more);
        tr.appendChild(td);
        tbody.appendChild(tr);
      }
      count.textContent = `${shown.length} of ${events.length} events shown`;
    }
    tbody.addEventListener("click", (ev) => {
      const tr = ev.target.closest("tr[data-i]");
      if (!tr) return;
      current = Number(tr.dataset.i);
      tbody.querySelectorAll("tr.selected").forEach((r) => r.classList.remove("selected"));
      tr.classList.add("selected");
      onSelect(events[current]);
    });
    render();
    return { render, events };
  }

  // ---------------------------------------------------------------------------------------------
  // Pictures of the main charts: an SVG drawn from the charts' own scales and data, and a PNG of
  // that SVG.

  // A path through the points of one series in pixels: of the points in one pixel column the
  // first, the lowest, the highest and the last; of a step series only the points where it steps.
  function seriesPath(xs, ys, X, Y, width, step) {
    let d = "";
    let pen = false;
    let col = null;
    let prevY = null;
    const to = (px, py) => {
      if (!pen) {
        d += `M${px.toFixed(1)},${py.toFixed(1)}`;
        pen = true;
      } else {
        if (step) d += `H${px.toFixed(1)}`;
        d += `L${px.toFixed(1)},${py.toFixed(1)}`;
      }
      prevY = py;
    };
    const flush = () => {
      if (!col) return;
      to(col.x0, col.first);
      if (col.min !== col.first && col.min !== col.last) to(col.x0, col.min);
      if (col.max !== col.first && col.max !== col.last && col.max !== col.min) to(col.x0, col.max);
      if (col.last !== col.first || col.x1 !== col.x0) to(col.x1, col.last);
      col = null;
    };
    let lastX = null;
    for (let i = 0; i < xs.length; i++) {
      const y = ys[i];
      if (y === undefined) continue;
      if (y === null) {
        flush();
        if (step && pen && lastX != null) to(lastX, prevY);
        pen = false;
        prevY = null;
        continue;
      }
      const px = clamp(X(xs[i]), -20, width + 20);
      const py = Y(y);
      if (step) {
        lastX = X(xs[i + 1] === undefined ? xs[i] : xs[i + 1]);
        if (pen && py === prevY) continue;
        to(px, py);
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
    if (step && pen && xs.length) to(clamp(X(xs[xs.length - 1]), -20, width + 20), prevY);
    return d;
  }

  function chartSvg(u, title, top, width) {
    const spec = u.railcab;
    const left = 64;
    const right = 16;
    const plotH = spec.height - 70;
    const plotW = width - left - right;
    const [x0, x1] = [u.scales.x.min, u.scales.x.max];
    const [y0, y1] = [u.scales.y.min, u.scales.y.max];
    const X = (v) => left + ((v - x0) / (x1 - x0)) * plotW;
    const Y = (v) => top + 22 + plotH - ((v - y0) / (y1 - y0)) * plotH;
    const ptop = top + 22;
    let out = `<g class="chart">`;
    out += `<text x="${left}" y="${top + 14}" font-size="14" font-weight="600" fill="${colours.ink}">${xmlEscape(title)}</text>`;
    out += `<clipPath id="clip-${top}"><rect x="${left}" y="${ptop}" width="${plotW}" height="${plotH}"/></clipPath>`;
    for (const t of ticks(x0, x1, plotW)) {
      const x = X(t).toFixed(1);
      out += `<line x1="${x}" x2="${x}" y1="${ptop}" y2="${ptop + plotH}" stroke="${colours.grid}"/>`;
      out += `<text x="${x}" y="${ptop + plotH + 14}" font-size="11" text-anchor="middle" fill="${colours.muted}">${tickText(t)}</text>`;
    }
    const yTicks = spec.yTicks ? spec.yTicks(y0, y1) : ticks(y0, y1, plotH, 40);
    for (const t of yTicks) {
      const y = Y(t).toFixed(1);
      out += `<line x1="${left}" x2="${left + plotW}" y1="${y}" y2="${y}" stroke="${colours.grid}"/>`;
      out += `<text x="${left - 6}" y="${(Number(y) + 4).toFixed(1)}" font-size="11" text-anchor="end" fill="${colours.muted}">${xmlEscape(spec.yTickText ? spec.yTickText(t) : tickText(t))}</text>`;
    }
    out += `<rect x="${left}" y="${ptop}" width="${plotW}" height="${plotH}" fill="none" stroke="#9aa3b0"/>`;
    out += `<text x="${left + plotW / 2}" y="${ptop + plotH + 30}" font-size="12" text-anchor="middle" fill="${colours.ink}">${xmlEscape(spec.xLabel)}</text>`;
    out += `<text transform="translate(16,${ptop + plotH / 2}) rotate(-90)" font-size="12" text-anchor="middle" fill="${colours.ink}">${xmlEscape(spec.yLabel)}</text>`;
    out += `<g clip-path="url(#clip-${top})">`;
    if (spec.lowered) {
      for (const r of spec.lowered) {
        const xa = X(r.from);
        const ya = Y(r.asked);
        out += `<rect x="${xa.toFixed(1)}" y="${ya.toFixed(1)}" width="${(X(r.to) - xa).toFixed(1)}" height="${(Y(r.applied) - ya).toFixed(1)}" fill="url(#hatch-lowered)"/>`;
      }
    }
    if (spec.stops) {
      for (const s of spec.stops) {
        const x = X(s.at).toFixed(1);
        out += `<line x1="${x}" x2="${x}" y1="${ptop}" y2="${ptop + plotH}" stroke="#6b7686" stroke-dasharray="2 3"/>`;
        const right = Number(x) + 4 + s.name.length * 6.5 > left + plotW;
        out += `<text x="${(Number(x) + (right ? -4 : 4)).toFixed(1)}" y="${ptop + 12}" font-size="11" fill="#4a5363"${right ? ' text-anchor="end"' : ""}>${xmlEscape(s.name)}</text>`;
      }
    }
    spec.specs.forEach((s, k) => {
      const i = k + 1;
      if (!u.series[i].show) return;
      const d = seriesPath(u.data[0], u.data[i], X, Y, width, s.step);
      if (!d) return;
      out += `<path d="${d}" fill="none" stroke="${s.colour}" stroke-width="${s.width}"${s.dash ? ` stroke-dasharray="${s.dash.join(" ")}"` : ""}${s.alpha ? ` stroke-opacity="${s.alpha}"` : ""} stroke-linejoin="round"/>`;
    });
    out += `</g>`;
    // The legend under the chart.
    let lx = left;
    const ly = ptop + plotH + 48;
    spec.specs.forEach((s, k) => {
      if (!u.series[k + 1].show) return;
      out += `<line x1="${lx}" x2="${lx + 18}" y1="${ly - 4}" y2="${ly - 4}" stroke="${s.colour}" stroke-width="${Math.max(2, s.width)}"${s.dash ? ` stroke-dasharray="${s.dash.join(" ")}"` : ""}/>`;
      out += `<text x="${lx + 24}" y="${ly}" font-size="12" fill="${colours.ink}">${xmlEscape(s.label)}</text>`;
      lx += 24 + s.label.length * 6.6 + 18;
    });
    out += `</g>`;
    return { svg: out, height: spec.height + 10 };
  }

  // The main charts, one picture: a heading, the route strip over the distance chart, the time chart.
  function picture(heading, subheading, strip, charts) {
    const width = exportWidth;
    let y = 8;
    let out = "";
    out += `<text x="16" y="${y + 18}" font-size="18" font-weight="700" fill="${colours.ink}">${xmlEscape(heading)}</text>`;
    y += 26;
    if (subheading) {
      out += `<text x="16" y="${y + 14}" font-size="12" fill="${colours.muted}">${xmlEscape(subheading)}</text>`;
      y += 22;
    }
    for (const c of charts) {
      if (c.strip && strip) {
        // The strip laid out on the picture's plot, copied, and laid out on the page again.
        const plotW = width - 64 - 16;
        const [x0, x1] = [c.u.scales.x.min, c.u.scales.x.max];
        strip.layoutWith((v) => ((v - x0) / (x1 - x0)) * plotW, 64, plotW, width);
        const copy = strip.node.cloneNode(true);
        strip.layout(c.u);
        copy.setAttribute("x", "0");
        copy.setAttribute("y", String(y + 18));
        copy.querySelector("clipPath").id = "strip-clip-picture";
        copy.querySelector("g[clip-path]").setAttribute("clip-path", "url(#strip-clip-picture)");
        out += `<text x="64" y="${y + 12}" font-size="14" font-weight="600" fill="${colours.ink}">The route</text>`;
        out += new XMLSerializer().serializeToString(copy);
        y += strip.height + 24;
      }
      const r = chartSvg(c.u, c.title, y, width);
      out += r.svg;
      y += r.height;
    }
    const defs = `<defs><pattern id="hatch-lowered" width="8" height="8" patternUnits="userSpaceOnUse"><path d="M0,8 L8,0" stroke="rgba(198,40,40,0.55)" stroke-width="1.5"/></pattern></defs>`;
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${y + 8}" viewBox="0 0 ${width} ${y + 8}" font-family="system-ui, -apple-system, 'Segoe UI', Roboto, 'Noto Sans', sans-serif">` +
      `${defs}<rect width="100%" height="100%" fill="#ffffff"/>${out}</svg>`;
  }

  function pngOf(svgText) {
    return new Promise((resolve, reject) => {
      const img = new Image();
      const url = URL.createObjectURL(new Blob([svgText], { type: "image/svg+xml" }));
      img.onload = () => {
        const canvas = document.createElement("canvas");
        canvas.width = img.width * 2;
        canvas.height = img.height * 2;
        const ctx = canvas.getContext("2d");
        ctx.scale(2, 2);
        ctx.drawImage(img, 0, 0);
        URL.revokeObjectURL(url);
        resolve(canvas.toDataURL("image/png"));
      };
      img.onerror = () => reject(new Error("the picture did not draw"));
      img.src = url;
    });
  }

  function base64OfText(text) {
    const bytes = new TextEncoder().encode(text);
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  // Hands the picture to railcab (export mode) or to the reader (a download).
  function offerPictures(make, fileStem) {
    const save = (name, href) => {
      const a = el("a", { href, download: name });
      document.body.appendChild(a);
      a.click();
      a.remove();
    };
    const png = byId("save-png");
    const svgButton = byId("save-svg");
    if (svgButton) svgButton.addEventListener("click", () => save(fileStem + ".svg", URL.createObjectURL(new Blob([make()], { type: "image/svg+xml" }))));
    if (png) png.addEventListener("click", () => pngOf(make()).then((href) => save(fileStem + ".png", href)));
    if (!exportKind) return;
    const out = el("pre", { id: "railcab-export", hidden: "" });
    body.appendChild(out);
    const done = (text) => {
      out.textContent = text;
      body.dataset.exported = "yes";
    };
    // After the charts' scales have settled.
    setTimeout(() => {
      try {
        const text = make();
        if (exportKind === "svg") done("svg:" + base64OfText(text));
        else pngOf(text).then((href) => done("png:" + href.slice(href.indexOf(",") + 1)), (e) => done("error:" + e.message));
      } catch (e) {
        done("error:" + e.message);
      }
    }, 0);
  }

  // ---------------------------------------------------------------------------------------------
  // Print: the charts at the paper's width, every listed event.

  function followPrinting(resize) {
    let before = null;
    window.addEventListener("beforeprint", () => {
      body.classList.add("printing");
      before = resize(1000);
    });
    window.addEventListener("afterprint", () => {
      body.classList.remove("printing");
      if (before) before();
    });
  }

  // ---------------------------------------------------------------------------------------------
  // The report of one run.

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

  function notchAxis(run) {
    const notchName = (v) => (v > 0 ? "P" + v : v < 0 ? "B" + -v : "N");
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

  function reportPage(run) {
    const route = run.route;
    const stops = route.stops;
    const list = eventList(run, (e) => {
      selected = e;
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
    });
    // For a reader's console and for the browser tests: the charts, the strip, the events.
    window.railcabReport = { events: list.events, groups };
    if (!hasCharts) {
      body.dataset.ready = "no-chart-library";
      return;
    }
    const steps = profileSteps(run.profile, route);
    const ends = padded(route);
    const stripBox = byId("route-strip");
    const strip = routeStrip(stripBox, route, run.profile);
    const lamps = lampChart(byId("chart-lamps"), run, route);
    groups.distance.extent = [ends.from, ends.to];
    groups.time.extent = [0, Math.max(run.runTime, run.t.length ? run.t[run.t.length - 1] : 0)];
    groups.distance.after.push(() => strip.layout(speedDistance));
    groups.distance.after.push((a, b) => lamps.setRange("distance", a, b));
    groups.time.after.push((a, b) => lamps.setRange("time", a, b));

    const joined = uPlot.join([
      [run.x, run.v, run.atc, run.disp, run.tasc],
      [steps.xs, steps.asked, steps.applied],
    ]);
    const distanceData = withRouteEnds(joined[0], joined.slice(1), ends);
    const speedDistance = makeChart(byId("chart-speed-distance"), {
      height: 320,
      group: "distance",
      xLabel: "position (m)",
      xDecimals: 1,
      yLabel: "km/h",
      yRange: speedRange,
      specs: speedSpecs(true),
      data: distanceData,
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
      group: "time",
      xLabel: "time (s)",
      xDecimals: 2,
      yLabel: "km/h",
      yRange: speedRange,
      specs: speedSpecs(false),
      data: [run.t, run.v, run.atc, run.disp, run.tasc],
      marks: (u) => selectionMark(u, false),
      onScale: (u) => zoomed("time", u),
    });
    const notch = notchAxis(run);
    const notchData = [run.power, run.brake, run.dpower, run.dbrake];
    const notchDistance = makeChart(byId("chart-notch-distance"), {
      height: 260,
      group: "distance",
      xLabel: "position (m)",
      xDecimals: 1,
      yLabel: "notch",
      yRange: notch.range,
      yAxis: notch.axis,
      yTicks: notch.ticks,
      yTickText: notch.text,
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
      height: 260,
      group: "time",
      xLabel: "time (s)",
      xDecimals: 2,
      yLabel: "notch",
      yRange: notch.range,
      yAxis: notch.axis,
      yTicks: notch.ticks,
      yTickText: notch.text,
      specs: notchSpecs(),
      data: [run.t].concat(notchData),
      marks: (u) => selectionMark(u, false),
      onScale: (u) => zoomed("time", u),
    });
    groups.distance.charts.push(speedDistance, notchDistance);
    groups.time.charts.push(speedTime, notchTime);
    // The scales settle a moment later (uPlot commits them together); the strip follows then.
    zoomOut();
    lamps.draw();

    document.querySelectorAll("#lamp-axis button").forEach((b) =>
      b.addEventListener("click", () => {
        document.querySelectorAll("#lamp-axis button").forEach((o) => o.classList.toggle("on", o === b));
        lamps.setAxis(b.dataset.axis);
      })
    );
    byId("zoom-reset").addEventListener("click", () => {
      selected = null;
      zoomOut();
      redrawAll();
    });

    const charts = { speedDistance, speedTime, notchDistance, notchTime };
    Object.assign(window.railcabReport, { charts, strip, lamps });
    const s = run.summary;
    const heading = s.title || s.scenario;
    const sub = `railcab sim · ${s.scenario} · frame ${s.frame_ms} ms · ${s.end}`;
    offerPictures(
      () => picture(heading, sub, strip, [
        { u: speedDistance, title: "Speed against distance", strip: true },
        { u: speedTime, title: "Speed against time" },
      ]),
      "railcab-charts"
    );
    followPrinting((w) => {
      const all = Object.values(charts);
      const sizes = all.map((u) => ({ width: u.width, height: u.height }));
      all.forEach((u) => u.setSize({ width: w, height: u.height }));
      strip.layout(speedDistance);
      lamps.setWidth(w);
      list.render();
      return () => {
        all.forEach((u, i) => u.setSize(sizes[i]));
        strip.layout(speedDistance);
        lamps.setWidth(null);
        list.render();
      };
    });
    window.addEventListener("resize", () => {
      if (exportKind) return;
      for (const u of Object.values(charts)) u.setSize({ width: widthOf(u.root.parentElement), height: u.height });
      strip.layout(speedDistance);
      lamps.draw();
    });
    body.dataset.ready = "yes";
  }

  // ---------------------------------------------------------------------------------------------
  // The comparison of two runs of one route.

  function sameRoute(a, b) {
    const key = (r) =>
      JSON.stringify([r.beacons.map((x) => [x.at, x.type, x.data]), r.sections.map((x) => [x.from, x.aspect]), r.stops.map((x) => [x.name, x.at, x.tolerance])]);
    return key(a) === key(b);
  }

  function compareTables(runs, names) {
    const [a, b] = runs.map((r) => r.summary);
    const tables = byId("compare-tables");
    const runsTable = el("table", { class: "grid", id: "compare-runs" });
    const head = el("tr");
    ["", "run A", "run B"].forEach((h) => head.appendChild(el("th", {}, h)));
    runsTable.appendChild(el("thead")).appendChild(head);
    const tb = runsTable.appendChild(el("tbody"));
    const row = (label, va, vb, diff) => {
      const tr = el("tr");
      tr.appendChild(el("th", {}, label));
      tr.appendChild(el("td", {}, va));
      tr.appendChild(el("td", {}, vb));
      if (diff !== undefined) tr.appendChild(el("td", { class: "diff" }, diff));
      tb.appendChild(tr);
    };
    row("report", names[0], names[1]);
    row("title", a.title, b.title);
    row("scenario", a.scenario, b.scenario);
    row("plug-in", a.plugin, b.plugin);
    row("frame (ms)", String(a.frame_ms), String(b.frame_ms));
    row("end", a.end, b.end);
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
    const figureTable = el("table", { class: "grid", id: "compare-figures" });
    const fh = el("tr");
    ["figure", "A", "B", "B − A"].forEach((h) => fh.appendChild(el("th", {}, h)));
    figureTable.appendChild(el("thead")).appendChild(fh);
    const fb = figureTable.appendChild(el("tbody"));
    for (const [label, get, d] of figures) {
      const va = get(a);
      const vb = get(b);
      const tr = el("tr");
      tr.appendChild(el("th", {}, label));
      tr.appendChild(el("td", {}, fmt(va, d)));
      tr.appendChild(el("td", {}, fmt(vb, d)));
      tr.appendChild(el("td", { class: "diff" }, va == null || vb == null ? "–" : fmt(vb - va, d)));
      fb.appendChild(tr);
    }
    const stopsTable = el("table", { class: "grid", id: "compare-stops" });
    const sh = el("tr");
    ["stop", "at (m)", "tolerance (m)", "A error (m)", "B error (m)", "B − A (m)", "A doors", "B doors"].forEach((h) => sh.appendChild(el("th", {}, h)));
    stopsTable.appendChild(el("thead")).appendChild(sh);
    const sb = stopsTable.appendChild(el("tbody"));
    const names2 = [];
    for (const s of a.stops.concat(b.stops)) if (!names2.includes(s.name)) names2.push(s.name);
    for (const name of names2) {
      const sa = a.stops.find((s) => s.name === name);
      const sbb = b.stops.find((s) => s.name === name);
      const any = sa || sbb;
      const err = (s) => (s && s.reached ? s.stop_error_m : null);
      const tr = el("tr");
      tr.appendChild(el("th", {}, name));
      tr.appendChild(el("td", {}, fmt(any.at_m, 2)));
      tr.appendChild(el("td", {}, fmt(any.tolerance_m, 2)));
      tr.appendChild(el("td", { "data-run": "A" }, sa ? (sa.reached ? fmt(err(sa), 3) : "not reached") : "–"));
      tr.appendChild(el("td", { "data-run": "B" }, sbb ? (sbb.reached ? fmt(err(sbb), 3) : "not reached") : "–"));
      tr.appendChild(el("td", { class: "diff" }, err(sa) != null && err(sbb) != null ? fmt(err(sbb) - err(sa), 3) : "–"));
      tr.appendChild(el("td", {}, sa ? (sa.served ? "opened" : "shut") : "–"));
      tr.appendChild(el("td", {}, sbb ? (sbb.served ? "opened" : "shut") : "–"));
      sb.appendChild(tr);
    }
    const wrap = (heading, table) => {
      const d = el("div");
      d.appendChild(el("h2", {}, heading));
      d.appendChild(table);
      tables.appendChild(d);
    };
    wrap("The two runs", runsTable);
    wrap("Figures side by side", figureTable);
    wrap("Stopping errors side by side", stopsTable);
  }

  function comparePage(all) {
    const runs = all.runs;
    const names = all.names;
    document.title = `${runs[0].summary.title || names[0]} against ${runs[1].summary.title || names[1]} · railcab compare`;
    byId("compare-heading").textContent = `${runs[0].summary.title || names[0]} · A against B`;
    compareTables(runs, names);
    if (!sameRoute(runs[0].route, runs[1].route)) {
      const w = el("p", { class: "warning", id: "route-differs" }, "The two runs are not on the same route (their beacons, signal sections or stops differ); the route strip shows run A's.");
      byId("compare-tables").before(w);
    }
    if (!hasCharts) {
      body.dataset.ready = "no-chart-library";
      return;
    }
    const [A, B] = runs;
    const route = { ...A.route, from: Math.min(A.route.from, B.route.from), to: Math.max(A.route.to, B.route.to) };
    const strip = routeStrip(byId("route-strip"), route, A.profile);
    const specs = (withCurve) => {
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
    };
    const ends = padded(route);
    groups.distance.extent = [ends.from, ends.to];
    groups.time.extent = [0, Math.max(A.runTime, B.runTime)];
    const joined = (xa, xb, a, b) => uPlot.join([[xa].concat(a), [xb].concat(b)]);
    const stops = route.stops;
    const speedDistance = makeChart(byId("chart-compare-distance"), {
      height: 340,
      group: "distance",
      xLabel: "position (m)",
      xDecimals: 1,
      yLabel: "km/h",
      yRange: speedRange,
      specs: specs(true),
      data: (() => {
        const d = joined(A.x, B.x, [A.v], [B.v]);
        const curves = joined(A.x, B.x, [A.atc], [B.atc]);
        return withRouteEnds(d[0], [d[1], d[2], curves[1], curves[2]], ends);
      })(),
      stops,
      marks: (u) => stopLines(u, stops),
      onScale: (u) => zoomed("distance", u),
    });
    const speedTime = makeChart(byId("chart-compare-time"), {
      height: 300,
      group: "time",
      xLabel: "time (s)",
      xDecimals: 2,
      yLabel: "km/h",
      yRange: speedRange,
      specs: specs(false),
      data: joined(A.t, B.t, [A.v], [B.v]),
      onScale: (u) => zoomed("time", u),
    });
    groups.distance.charts.push(speedDistance);
    groups.time.charts.push(speedTime);
    groups.distance.after.push(() => strip.layout(speedDistance));
    zoomOut();
    byId("zoom-reset").addEventListener("click", zoomOut);
    window.railcabReport = { charts: { speedDistance, speedTime }, strip, groups };
    offerPictures(
      () => picture(`${A.summary.title || names[0]}: run A against run B`, `A: ${names[0]} · B: ${names[1]}`, strip, [
        { u: speedDistance, title: "Speed against distance, A and B", strip: true },
        { u: speedTime, title: "Speed against time, A and B" },
      ]),
      "railcab-compare"
    );
    window.addEventListener("resize", () => {
      if (exportKind) return;
      for (const u of [speedDistance, speedTime]) u.setSize({ width: widthOf(u.root.parentElement), height: u.height });
      strip.layout(speedDistance);
    });
    followPrinting((w) => {
      const all2 = [speedDistance, speedTime];
      const sizes = all2.map((u) => ({ width: u.width, height: u.height }));
      all2.forEach((u) => u.setSize({ width: w, height: u.height }));
      strip.layout(speedDistance);
      return () => {
        all2.forEach((u, i) => u.setSize(sizes[i]));
        strip.layout(speedDistance);
      };
    });
    body.dataset.ready = "yes";
  }

  if (Array.isArray(data.runs)) comparePage(data);
  else reportPage(data);
})();
