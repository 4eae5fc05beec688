// The report page of `railcab sim`: draws the charts and the cab panel timeline from the run's
// data, which railcab writes into the page. Needs uPlot, which railcab inlines before this script.
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("run-data").textContent);
  const body = document.body;

  if (typeof uPlot === "undefined") {
    body.dataset.ready = "no-chart-library";
    return;
  }

  const colours = {
    speed: "#1f5fbf",
    atc: "#c62828",
    display: "#ef8f00",
    tasc: "#2e7d32",
    power: "#1f5fbf",
    brake: "#c62828",
    grid: "#e4e8ee",
  };
  const widthOf = (el) => Math.max(640, Math.floor(el.getBoundingClientRect().width));
  const num = (d) => (u, v) => (v == null ? "–" : v.toFixed(d));

  // Dotted lines at the stopping points, with their names, on the charts against distance.
  function stopMarks(u) {
    const ctx = u.ctx;
    ctx.save();
    ctx.setLineDash([2, 3]);
    ctx.strokeStyle = "#6b7686";
    ctx.fillStyle = "#4a5363";
    ctx.lineWidth = 1;
    ctx.font = 11 * devicePixelRatio + "px system-ui, sans-serif";
    for (const s of data.stops) {
      const x = Math.round(u.valToPos(s.at, "x", true));
      if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) continue;
      ctx.beginPath();
      ctx.moveTo(x, u.bbox.top);
      ctx.lineTo(x, u.bbox.top + u.bbox.height);
      ctx.stroke();
      ctx.fillText(s.name, x + 4, u.bbox.top + 12 * devicePixelRatio);
    }
    ctx.restore();
  }

  const stepped = uPlot.paths.stepped({ align: 1 });

  function speedChart(id, xs, xLabel, xDecimals, byDistance) {
    const el = document.getElementById(id);
    const opts = {
      width: widthOf(el),
      height: 300,
      scales: { x: { time: false }, y: { range: (u, min, max) => [0, Math.max(10, Math.ceil((max + 5) / 10) * 10)] } },
      cursor: { sync: { key: byDistance ? "distance" : "time" } },
      axes: [
        { label: xLabel, grid: { stroke: colours.grid } },
        { label: "km/h", grid: { stroke: colours.grid } },
      ],
      series: [
        { label: xLabel, value: num(xDecimals) },
        { label: "speed", stroke: colours.speed, width: 2, value: num(1) },
        { label: "ATC braking curve", stroke: colours.atc, width: 1.5, dash: [6, 3], value: num(1) },
        { label: "ATC speed display", stroke: colours.display, width: 1.5, paths: stepped, value: num(0) },
        { label: "TASC pattern", stroke: colours.tasc, width: 1.5, value: num(1) },
      ],
      hooks: byDistance ? { draw: [stopMarks] } : {},
    };
    return new uPlot(opts, [xs, data.v, data.atc, data.disp, data.tasc], el);
  }

  function notchChart(id, xs, xLabel, xDecimals, byDistance) {
    const el = document.getElementById(id);
    const top = data.powerNotches + 0.5;
    const bottom = -data.emergencyNotch - 0.5;
    const notchName = (v) => (v > 0 ? "P" + v : v < 0 ? "B" + -v : "N");
    const opts = {
      width: widthOf(el),
      height: 260,
      scales: { x: { time: false }, y: { range: [bottom, top] } },
      cursor: { sync: { key: byDistance ? "distance" : "time" } },
      axes: [
        { label: xLabel, grid: { stroke: colours.grid } },
        {
          label: "notch",
          grid: { stroke: colours.grid },
          incrs: [1, 2, 5],
          space: 15,
          values: (u, vals) => vals.map((v) => (Number.isInteger(v) ? notchName(v) : "")),
        },
      ],
      series: [
        { label: xLabel, value: num(xDecimals) },
        { label: "power", stroke: colours.power, width: 2, paths: stepped, value: (u, v) => (v == null ? "–" : "P" + v) },
        { label: "brake", stroke: colours.brake, width: 2, paths: stepped, value: (u, v) => (v == null ? "–" : "B" + -v) },
        { label: "driver's power", stroke: colours.power, width: 1, dash: [4, 3], paths: stepped, value: (u, v) => (v == null ? "–" : "P" + v) },
        { label: "driver's brake", stroke: colours.brake, width: 1, dash: [4, 3], paths: stepped, value: (u, v) => (v == null ? "–" : "B" + -v) },
      ],
      hooks: byDistance ? { draw: [stopMarks] } : {},
    };
    return new uPlot(opts, [xs, data.power, data.brake, data.dpower, data.dbrake], el);
  }

  // Lamp colours by function, and the ATO lamp's own colours by value.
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

  function niceStep(span, pixels) {
    const rough = span / Math.max(1, pixels / 90);
    const p = Math.pow(10, Math.floor(Math.log10(rough)));
    for (const m of [1, 2, 5, 10]) if (m * p >= rough) return m * p;
    return 10 * p;
  }

  function lampChart(id) {
    const box = document.getElementById(id);
    const canvas = box.querySelector("canvas");
    const doors = { name: "doors open (host)", slot: -1, spans: data.doors, sound: false };
    const rows = [doors]
      .concat(data.lamps.map((l) => ({ ...l, sound: false })))
      .concat(data.sounds.map((s) => ({ ...s, sound: true })));
    const dpr = window.devicePixelRatio || 1;
    const width = widthOf(box);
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
    const t1 = Math.max(data.runTime, 1);
    const X = (t) => labelW + (t / t1) * plotW;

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
      for (const [a, b, v] of r.spans) {
        const xa = X(a);
        const w = Math.max(r.sound && v === 1 ? 2 : 1, X(b) - xa);
        ctx.fillStyle = r.sound ? (v === 1 ? "#6b5b95" : "#a99bd0") : lampColour(r.slot, v);
        ctx.fillRect(xa, y + 2, w, rowH - 4);
        if (!r.sound && v !== 1 && w > 7 * String(v).length + 6) {
          ctx.fillStyle = "#ffffff";
          ctx.fillText(String(v), xa + 3, y + rowH / 2);
        }
      }
    });
    // Time axis.
    const yAxis = 4 + rows.length * rowH + 2;
    ctx.strokeStyle = "#9aa3b0";
    ctx.beginPath();
    ctx.moveTo(labelW, yAxis);
    ctx.lineTo(labelW + plotW, yAxis);
    ctx.stroke();
    ctx.fillStyle = "#5b6575";
    ctx.font = "11px system-ui, sans-serif";
    ctx.textBaseline = "top";
    const step = niceStep(t1, plotW);
    for (let t = 0; t <= t1 + 1e-9; t += step) {
      const x = X(t);
      ctx.fillRect(x, yAxis, 1, 4);
      ctx.fillText(String(Math.round(t * 10) / 10), x - 6, yAxis + 6);
    }
    ctx.fillText("s", labelW + plotW - 8, yAxis + 6);
  }

  speedChart("chart-speed-distance", data.x, "position (m)", 1, true);
  speedChart("chart-speed-time", data.t, "time (s)", 2, false);
  notchChart("chart-notch-distance", data.x, "position (m)", 1, true);
  notchChart("chart-notch-time", data.t, "time (s)", 2, false);
  lampChart("chart-lamps");
  body.dataset.ready = "yes";
})();
