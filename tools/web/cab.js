// The cab desk of railcab.html: a scenario's line and train driven by the person at the page, in
// real time. The module's drive (web_session.cpp) plays the host's frames; this desk hands it the
// driver's handles and keys, steps it with the wall clock, and shows what the plug-in returned:
// the handles, the lamps and displays of the panel, the sounds it commands, all 256 slots of
// each. RailcabCab.mount(section, module) builds the desk into the section;
// RailcabCab.drive(text, path, frameMs) starts a drive. On a page that says "railcab:ready" on
// document (with window.railcab.scenario the scenario shown), the desk mounts itself into
// <section id="cab"> and the button #drive drives the scenario shown at the frame time in #frame.
"use strict";
const RailcabCab = (() => {
  // Fields of railcabDriveState, in its order.
  const F = {
    runSeconds: 0, clock: 1, position: 2, speed: 3, brake: 4, power: 5, reverser: 6, reserved: 7,
    driverPower: 8, driverBrake: 9, driverReverser: 10, doors: 11, atcCurve: 12, tascPattern: 13,
    frames: 14, goesOn: 15, emergencyNotch: 16, powerNotches: 17, brakeNotches: 18, frameMs: 19,
    eventsWaiting: 20,
  };
  const STATE_FIELDS = 21;
  // What the driver hands in (railcabDriveAct's kinds).
  const ACT = { power: 0, brake: 1, reverser: 2, keyDown: 3, keyUp: 4, horn: 5, doorsOpen: 6, doorsClose: 7, atoStart: 8 };

  // The plug-in's keys by their codes, each on a keyboard key and a button. A key goes down when
  // the keyboard key or the button is pressed and up when it is let go, as a host reports it.
  // The button's tooltip is the plug-in's own word on the key.
  const PLUGIN_KEYS = [
    { code: 2, key: "m", label: "Master switch" },
    { code: 6, key: "e", label: "Mode ▲" },
    { code: 5, key: "d", label: "Mode ▼" },
    { code: 0, key: "t", label: "Controller key" },
    { code: 10, key: "1", label: "ATO start 1" },
    { code: 13, key: "2", label: "ATO start 2" },
    { code: 9, key: "u", label: "PA" },
    { code: 11, key: "v", label: "Air cond." },
    { code: 12, key: "l", label: "Cab light" },
  ];
  // The host's own controls: the handles, the horn, the doors, the ATO start helper, the clock.
  const HOST_KEYS = {
    z: "powerUp", a: "powerDown", ".": "brakeUp", ",": "brakeDown", "/": "emergency",
    arrowup: "reverserForward", arrowdown: "reverserBackward", h: "horn", o: "doorsOpen", c: "doorsClose",
    s: "atoStart", p: "pause", n: "step",
  };
  const RATES = [0.1, 0.25, 1, 2, 4];

  // The lamps of the desk: slot, label, colour when lit (values other than 0 light them).
  const LAMP_GROUPS = [
    ["ATC", [[8, "ATC power", "green"], [9, "ATC", "green"], [10, "ATC brake", "orange"], [11, "ATC emerg.", "red"],
             [18, "ATC stop", "red"], [19, "Advance", "orange"]]],
    ["TASC", [[12, "TASC power", "green"], [13, "Pattern", "green"], [14, "TASC brake", "orange"]]],
    ["Train", [[30, "Brake", "orange"], [31, "Powering", "green"], [17, "EB", "red"], [40, "Train held", "red"],
               [42, "Door ind.", "orange"], [61, "Cab off", "white"], [65, "Forward", "green"], [60, "Cab light", "white"]]],
    ["ATS", [[0, "SN power", "green"], [1, "ATS-SN", "green"], [3, "P power", "green"]]],
    ["Comms", [[34, "Radio", "orange"], [35, "PA", "orange"]]],
  ];
  // The departure countdown row, from 20 s down, then its held lamp.
  const COUNTDOWN = [[120, "20"], [117, "17"], [114, "14"], [111, "11"], [108, "8"], [105, "5"], [103, "3"], [160, "held"]];
  const ATO_COLOURS = { 1: "white", 2: "red", 3: "orange", 4: "blue" };
  const SYSTEM_NAMES = { 1: "none", 2: "ATS-SN", 4: "ATC" };
  const SOUND_WORDS = { 1: "start", 0: "loop", "-10000": "stop", 2: "" };
  const SOURCE_CLASS = ["host", "driver", "beacon", "signal", "doors", "ato"];

  let wasm = null;
  let root = null;
  let el = {};
  let slotNames = null;  // 256 panel slots, then 256 sound slots
  let slotWords = null;  // [what it is, what the train writes there] for each, where named
  let keyWords = null;   // by key code: [role, what it does]
  let drive = null;  // the drive going on: its name, state, what the desk last showed

  const call = (name, ret, types, args) => wasm.ccall(name, ret, types || [], args || []);
  const text = (name) => wasm.UTF8ToString(call(name, "number"));
  const act = (kind, value) => call("railcabDriveAct", null, ["number", "number"], [kind, value | 0]);

  function h(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === "class") e.className = v;
      else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
      else e.setAttribute(k, v);
    }
    for (const c of children) e.append(c);
    return e;
  }
  const keyLabel = (k) => ({ arrowup: "↑", arrowdown: "↓", " ": "Space" }[k] || k.toUpperCase());

  // ---- the desk ------------------------------------------------------------------------------

  function build() {
    root.replaceChildren();
    el = {};
    const bar = h("div", { class: "cab-bar" },
      el.title = h("span", { class: "cab-title" }),
      el.clock = h("span", { class: "cab-clock" }),
      el.pause = h("button", { title: "pause / resume (P)", onclick: () => setPaused(!drive.paused) }, "Pause"),
      h("button", { title: "one frame, paused (N)", onclick: () => stepOne() }, "Step"),
      el.rate = h("select", { title: "time: slow motion or faster", onchange: () => { drive.rate = Number(el.rate.value); el.rate.blur(); } }),
      h("button", { title: "every frame so far as trace.csv", onclick: () => download("trace") }, "Trace CSV"),
      h("button", { title: "every host call so far, for railcab replay", onclick: () => download("seq") }, ".seq"),
      h("button", { title: "leave the cab", onclick: () => stop() }, "Leave"));
    for (const r of RATES) el.rate.add(new Option(r === 1 ? "real time" : r < 1 ? "1/" + Math.round(1 / r) + " speed" : r + "× speed", String(r)));
    el.rate.value = "1";
    el.end = h("div", { class: "cab-end", hidden: "" });

    // The driver's instruments: speed, ATC speed, the line.
    el.speedSvg = speedDial();
    const instruments = h("div", { class: "cab-instruments" },
      el.speedSvg,
      h("div", { class: "cab-readouts" },
        readout("ATC", "atc", "km/h"),
        readout("System", "system", ""),
        readout("Position", "position", "m"),
        readout("Time", "runTime", "s"),
        readout("Doors", "doors", ""),
        readout("Next stop", "nextStop", ""),
        readout("Standing, held by", "hold", "")));

    // The lamps.
    el.lamps = new Map();
    const lampBox = h("div", { class: "cab-lamps" });
    for (const [group, lamps] of LAMP_GROUPS) {
      const row = h("div", { class: "cab-lamp-group" }, h("span", { class: "cab-group-name" }, group));
      for (const [slot, label, colour] of lamps) {
        const lamp = h("span", { class: "cab-lamp", "data-colour": colour, title: slotTitle(slot) }, label);
        el.lamps.set(slot, lamp);
        row.append(lamp);
      }
      lampBox.append(row);
    }
    el.ato = h("span", { class: "cab-lamp cab-ato", title: slotTitle(15) }, "ATO");
    el.atoDisplay = h("span", { class: "cab-lamp cab-ato", title: slotTitle(23) }, "ATO mode");
    el.tascDisplay = h("span", { class: "cab-lamp", title: slotTitle(22) }, "TASC on");
    lampBox.append(h("div", { class: "cab-lamp-group" }, h("span", { class: "cab-group-name" }, "ATO"), el.ato, el.atoDisplay, el.tascDisplay));
    const countdown = h("div", { class: "cab-lamp-group cab-countdown", title: "departure countdown (panel 103-160)" }, h("span", { class: "cab-group-name" }, "Depart"));
    for (const [slot, label] of COUNTDOWN) {
      const lamp = h("span", { class: "cab-lamp cab-count", "data-colour": slot === 160 ? "red" : "orange", title: slotTitle(slot) }, label);
      el.lamps.set(slot, lamp);
      countdown.append(lamp);
    }
    lampBox.append(countdown);
    el.blind = h("div", { class: "cab-blind", title: slotTitle(43) + " (shown as the line's last stop)" });
    el.cctv = h("div", { class: "cab-cctv", title: slotTitle(36) + "\n" + slotTitle(37) });
    lampBox.append(h("div", { class: "cab-lamp-group" }, h("span", { class: "cab-group-name" }, "Blind"), el.blind, el.cctv));

    // The handles: where the driver put them and what the plug-in returned.
    el.notches = h("div", { class: "cab-notches" });
    el.reverser = h("div", { class: "cab-reverser" });
    const handles = h("div", { class: "cab-handles" },
      h("div", { class: "cab-handle-head" }, h("span", {}, "handle"), h("span", {}, "returned")),
      el.notches,
      el.reverser,
      h("div", { class: "cab-buttons" },
        hostButton("powerUp", "Power +"), hostButton("powerDown", "Power −"),
        hostButton("brakeUp", "Brake +"), hostButton("brakeDown", "Brake −"),
        hostButton("emergency", "Emergency"),
        hostButton("reverserForward", "Rev. fwd"), hostButton("reverserBackward", "Rev. back")));

    // The plug-in's keys and the host's.
    const keys = h("div", { class: "cab-keys" });
    el.keyButtons = new Map();
    for (const k of PLUGIN_KEYS) {
      const [role, does] = keyWords.get(k.code) || ["key " + k.code, ""];
      const b = h("button", { class: "cab-key", title: "key " + k.code + ", " + role + " [" + keyLabel(k.key) + "]: " + does }, k.label, h("kbd", {}, keyLabel(k.key)));
      b.addEventListener("pointerdown", (e) => { e.preventDefault(); pluginKey(k, true); });
      for (const ev of ["pointerup", "pointerleave", "pointercancel"]) b.addEventListener(ev, () => pluginKey(k, false));
      el.keyButtons.set(k.code, b);
      keys.append(b);
    }
    keys.append(hostButton("atoStart", "ATO start", "both ATO start buttons, held until the start completes"),
      hostButton("horn", "Horn"), hostButton("doorsOpen", "Doors open"), hostButton("doorsClose", "Doors close"));

    // What the plug-in asks the sound to do, and what happened on the line.
    el.sounds = h("ul", { class: "cab-sounds" }, h("li", { class: "cab-muted" }, "silence"));
    el.events = h("ol", { class: "cab-events" });
    el.panelGrid = slotGrid("panel");
    el.soundGrid = slotGrid("sound");

    root.append(bar, el.end,
      h("div", { class: "cab-desk" }, instruments, lampBox, handles),
      el.chart = h("canvas", { class: "cab-chart", title: "the last 1500 m: the train's speed, the ATC braking curve, the TASC pattern, the ATC speed shown, and the stops" }),
      keys,
      h("p", { class: "cab-hint" },
        "To start: reverser forward (↑), master switch (M), mode selector up three times (E E E: cab on, ATC, ATO), " +
        "then hold both ATO start buttons (S) with the doors closed. To drive by hand: stop at ATC (two presses of E), " +
        "set the brake beyond B2 (.) and turn the controller key (T); then power with Z/A and brake with . and ,."),
      h("div", { class: "cab-lists" },
        h("div", {}, h("h3", {}, "Sounds"), el.sounds),
        h("div", {}, h("h3", {}, "On the line"), el.events)),
      h("details", { class: "cab-slots" }, h("summary", {}, "All 256 panel and sound slots"),
        h("h3", {}, "Panel"), el.panelGrid.table, h("h3", {}, "Sound"), el.soundGrid.table));
  }

  function slotTitle(i) {
    const words = slotWords[i];
    const where = (i < 256 ? "panel " : "sound ") + (i % 256);
    return slotNames[i] + " (" + where + ")" + (words ? ": " + words[0] + ". " + words[1] : ", not used by the train");
  }

  function readout(label, id, unit) {
    el[id] = h("span", { class: "cab-value" });
    return h("div", { class: "cab-readout" + (id === "nextStop" || id === "hold" ? " cab-wide" : "") + (id === "hold" ? " cab-hold" : "") }, h("span", { class: "cab-label" }, label), el[id], h("span", { class: "cab-unit" }, unit));
  }

  function hostButton(what, label, title) {
    const k = Object.keys(HOST_KEYS).find((key) => HOST_KEYS[key] === what);
    const b = h("button", { class: "cab-key", title: (title || label) + " [" + keyLabel(k) + "]" }, label, h("kbd", {}, keyLabel(k)));
    b.addEventListener("pointerdown", (e) => { e.preventDefault(); hostControl(what); });
    return b;
  }

  // A round speedometer to 120 km/h: the needle, the ATC speed as a marker on the rim, the speed
  // in figures in the middle.
  const DIAL_MAX = 120;
  const angle = (v) => (-225 + 270 * Math.min(Math.max(v, 0), DIAL_MAX) / DIAL_MAX) * Math.PI / 180;
  function speedDial() {
    const ns = "http://www.w3.org/2000/svg";
    const s = (tag, attrs) => {
      const e = document.createElementNS(ns, tag);
      for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
      return e;
    };
    const svg = s("svg", { viewBox: "-104 -104 208 208", class: "cab-dial" });
    svg.append(s("circle", { r: 100, class: "cab-dial-face" }));
    const labels = [];  // drawn over the needle, so that it never hides a figure
    for (let v = 0; v <= DIAL_MAX; v += 10) {
      const a = angle(v);
      const r0 = v % 20 === 0 ? 82 : 88;
      svg.append(s("line", { x1: r0 * Math.cos(a), y1: r0 * Math.sin(a), x2: 95 * Math.cos(a), y2: 95 * Math.sin(a), class: "cab-tick" }));
      if (v % 20 === 0) {
        const t = s("text", { x: 70 * Math.cos(a), y: 70 * Math.sin(a) + 5, class: "cab-tick-label" });
        t.textContent = v;
        labels.push(t);
      }
    }
    el.atcMark = s("path", { d: "M 0 -100 L -7 -86 L 7 -86 Z", class: "cab-atc-mark" });
    el.curveMark = s("path", { d: "M 0 -100 L -4 -90 L 4 -90 Z", class: "cab-curve-mark" });
    el.needle = s("line", { x1: 0, y1: 0, x2: 0, y2: -80, class: "cab-needle" });
    el.speedText = s("text", { x: 0, y: 42, class: "cab-speed-text" });
    const unit = s("text", { x: 0, y: 60, class: "cab-speed-unit" });
    unit.textContent = "km/h";
    svg.append(el.atcMark, el.curveMark, el.needle, s("circle", { r: 5, class: "cab-hub" }), ...labels, el.speedText, unit);
    return svg;
  }
  const rotate = (node, v) => node.setAttribute("transform", "rotate(" + (angle(v) * 180 / Math.PI + 90) + ")");

  // A 16 × 16 table of one array's slots; only cells whose value changed are written.
  function slotGrid(kind) {
    const table = h("table", { class: "cab-grid" });
    const cells = [];
    const head = h("tr", {}, h("th", {}));
    for (let c = 0; c < 16; c++) head.append(h("th", {}, "+" + c));
    table.append(head);
    for (let r = 0; r < 16; r++) {
      const tr = h("tr", {}, h("th", {}, String(r * 16)));
      for (let c = 0; c < 16; c++) {
        const i = r * 16 + c;
        const td = h("td", { title: slotTitle((kind === "sound" ? 256 : 0) + i) });
        cells.push(td);
        tr.append(td);
      }
      table.append(tr);
    }
    return { table, cells, last: new Int32Array(256).fill(0x7fffffff), kind };
  }

  // ---- the drive -----------------------------------------------------------------------------

  function drive_(toml, path, frameMs, options) {
    // The text goes in with its length: a NUL byte in it is refused, not taken as its end.
    const bytes = new TextEncoder().encode(toml);
    const at = wasm._malloc(bytes.length + 1);
    wasm.HEAPU8.set(bytes, at);
    let status;
    try {
      status = call("railcabDriveStart", "number", ["number", "number", "string", "number"], [at, bytes.length, path, frameMs]);
    } finally {
      wasm._free(at);
    }
    const messages = text("railcabDriveMessages");
    if (status !== 0) return { ok: false, messages };
    const stops = text("railcabDriveStops").split("\n").filter((l) => l).map((l) => {
      const [name, at, tolerance] = l.split("\t");
      return { name, at: Number(at), tolerance: Number(tolerance) };
    });
    const title = (/^title\s*=\s*"([^"]*)"/m.exec(toml) || [])[1] || path;
    drive = {
      path, name: path.replace(/^.*\//, "").replace(/\.toml$/, ""), title, stops, frameMs,
      paused: !!(options && options.paused), rate: 1, carry: 0, lastWall: null,
      log: options && options.log ? [] : null, held: new Set(), sounds: new Map(), events: [],
      ticks: { count: 0, total: 0, longest: 0 }, shown: {}, seenStarts: new Int32Array(256).fill(-1), lastPanel: new Int32Array(256).fill(0x7fffffff), notchCount: -1,
      chart: { pos: [], speed: [], curve: [], pattern: [], atc: [], lastFrame: -1 },
    };
    drive.frameMs = views().state[F.frameMs];  // as the run took it
    build();
    el.title.textContent = title;
    root.hidden = false;
    setPaused(drive.paused);
    render();
    // One display loop per drive: the loop of a drive given up ends with it.
    const mine = drive;
    const loop = (now) => {
      if (drive !== mine) return;
      tick(now);
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
    return { ok: true, messages };
  }

  function stop() {
    releaseHeld();
    drive = null;
    root.hidden = true;
    root.replaceChildren();
  }

  function setPaused(p) {
    drive.paused = p;
    drive.lastWall = null;
    drive.carry = 0;
    el.pause.textContent = p ? "Resume" : "Pause";
    el.pause.classList.toggle("cab-paused", p);
  }

  function stepOne() {
    if (!drive) return;
    if (!drive.paused) setPaused(true);
    step(1);
    render();
  }

  // Frames as the wall clock (times the rate) asks for them; a tab that was away for long does
  // not make up for more than a quarter second.
  function tick(now) {
    const began = performance.now();
    if (!drive.paused) {
      if (drive.lastWall !== null) {
        drive.carry += Math.min(now - drive.lastWall, 250) * drive.rate;
        const n = Math.floor(drive.carry / drive.frameMs);
        if (n > 0) {
          drive.carry -= n * drive.frameMs;
          step(n);
        }
      }
      drive.lastWall = now;
    }
    render();
    // What a display frame costs the page, for the benchmark.
    const took = performance.now() - began;
    const ticks = drive.ticks;
    ticks.count++;
    ticks.total += took;
    ticks.longest = Math.max(ticks.longest, took);
  }

  function step(n) {
    if (drive.log) {
      for (let i = 0; i < n; i++) {
        call("railcabDriveStep", "number", ["number"], [1]);
        drive.log.push(replayLine());
      }
    } else {
      call("railcabDriveStep", "number", ["number"], [n]);
    }
    drive.pending = null;
  }

  const views = () => {
    const state = call("railcabDriveState", "number") / 8;
    const panel = call("railcabDrivePanel", "number") / 4;
    const sound = call("railcabDriveSound", "number") / 4;
    const starts = call("railcabDriveSoundStarts", "number") / 4;
    return {
      starts: wasm.HEAP32.subarray(starts, starts + 256),
      state: wasm.HEAPF64.subarray(state, state + STATE_FIELDS),
      panel: wasm.HEAP32.subarray(panel, panel + 256),
      sound: wasm.HEAP32.subarray(sound, sound + 256),
    };
  };

  // The last frame as `railcab replay` prints it, for the tests.
  function replayLine() {
    const { state, panel, sound } = views();
    let line = "frame " + state[F.frames] + " time " + state[F.clock] + " handles " + state[F.brake] + " " +
      state[F.power] + " " + state[F.reverser] + " " + state[F.reserved] + " panel";
    for (let i = 0; i < 256; i++) if (panel[i] !== 0) line += " " + i + "=" + panel[i];
    line += " sound";
    for (let i = 0; i < 256; i++) if (sound[i] !== 2) line += " " + i + "=" + sound[i];
    return line;
  }

  // ---- the driver's hands --------------------------------------------------------------------

  function hostControl(what) {
    if (!drive) return;
    const { state } = views();
    const power = state[F.driverPower], brake = state[F.driverBrake], rev = state[F.driverReverser];
    const pending = drive.pending || (drive.pending = {});
    // Handles moved twice between two frames move on from where the first move left them.
    const p = pending.power ?? power, b = pending.brake ?? brake, r = pending.reverser ?? rev;
    const maxPower = state[F.powerNotches], emergency = state[F.emergencyNotch];
    switch (what) {
      case "powerUp": if (p < maxPower) act(ACT.power, pending.power = p + 1); break;
      case "powerDown": if (p > 0) act(ACT.power, pending.power = p - 1); break;
      case "brakeUp": if (b < emergency) act(ACT.brake, pending.brake = b + 1); break;
      case "brakeDown": if (b > 0) act(ACT.brake, pending.brake = b - 1); break;
      case "emergency": if (b !== emergency) act(ACT.brake, pending.brake = emergency); break;
      case "reverserForward": if (r < 1) act(ACT.reverser, pending.reverser = r + 1); break;
      case "reverserBackward": if (r > -1) act(ACT.reverser, pending.reverser = r - 1); break;
      case "horn": act(ACT.horn, 1); break;
      case "doorsOpen": act(ACT.doorsOpen, 0); break;
      case "doorsClose": act(ACT.doorsClose, 0); break;
      case "atoStart": act(ACT.atoStart, 0); break;
      case "pause": setPaused(!drive.paused); break;
      case "step": stepOne(); break;
    }
  }

  function pluginKey(k, down) {
    if (!drive) return;
    if (down === drive.held.has(k.code)) return;
    if (down) drive.held.add(k.code);
    else drive.held.delete(k.code);
    act(down ? ACT.keyDown : ACT.keyUp, k.code);
    el.keyButtons.get(k.code).classList.toggle("cab-held", down);
  }

  function releaseHeld() {
    if (!drive) return;
    for (const code of [...drive.held]) pluginKey(PLUGIN_KEYS.find((k) => k.code === code), false);
  }

  function typing(target) {
    return target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName));
  }

  function onKey(e, down) {
    if (!drive || e.ctrlKey || e.metaKey || e.altKey || typing(e.target)) return;
    const key = e.key.toLowerCase();
    const k = PLUGIN_KEYS.find((p) => p.key === key);
    if (k) {
      e.preventDefault();
      if (!e.repeat) pluginKey(k, down);
    } else if (HOST_KEYS[key]) {
      e.preventDefault();
      if (down && !e.repeat) hostControl(HOST_KEYS[key]);
    }
  }

  // ---- what the desk shows -------------------------------------------------------------------

  const set = (node, key, value, apply) => {
    if (drive.shown[key] === value) return;
    drive.shown[key] = value;
    apply(node, value);
  };
  const setText = (node, key, value) => set(node, key, value, (n, v) => { n.textContent = v; });

  function render() {
    if (!drive) return;
    const { state, panel, sound, starts } = views();
    const speed = state[F.speed];
    rotate(el.needle, Math.abs(speed));
    setText(el.speedText, "speed", Math.abs(speed).toFixed(1));
    const atc = panel[16];
    set(el.atcMark, "atcMark", atc, (n, v) => { n.style.display = v > 0 ? "" : "none"; if (v > 0) rotate(n, v); });
    const curve = state[F.atcCurve];
    set(el.curveMark, "curve", Number.isNaN(curve) ? -1 : Math.round(curve * 2) / 2, (n, v) => {
      n.style.display = v >= 0 ? "" : "none";
      if (v >= 0) rotate(n, v);
    });
    // The display is dark (0) while ATC is not in charge, and shows no speed (-1) where none is given.
    setText(el.atc, "atcText", panel[21] !== 4 ? "—" : atc >= 0 ? String(atc) : "none");
    setText(el.system, "system", SYSTEM_NAMES[panel[21]] || "—");
    setText(el.position, "position", state[F.position].toFixed(1));
    const next = drive.stops.find((s) => s.at + s.tolerance >= state[F.position] - 0.005);
    setText(el.nextStop, "next", next ? next.name + " in " + (next.at - state[F.position]).toFixed(2) + " m" : "—");
    const t = state[F.runSeconds];
    setText(el.runTime, "runTime", t.toFixed(1));
    setText(el.doors, "doors", state[F.doors] ? "open" : "closed");
    // Standing: what holds the train, as the run's list of stands names it.
    const hold = speed === 0 && state[F.frames] > 0 ? text("railcabDriveHold") : "";
    set(el.hold, "hold", hold, (n, v) => {
      n.textContent = v;
      n.parentElement.hidden = v === "";
    });
    setText(el.clock, "clock", "t " + t.toFixed(2) + " s · frame " + state[F.frames] + (drive.paused ? " · paused" : drive.rate !== 1 ? " · " + el.rate.selectedOptions[0].text : ""));

    // Lamps: only those whose slot changed.
    for (const [slot, lamp] of el.lamps) {
      if (panel[slot] !== drive.lastPanel[slot]) lamp.classList.toggle("cab-lit", panel[slot] !== 0);
    }
    set(el.ato, "ato", panel[15], (n, v) => { n.dataset.colour = ATO_COLOURS[v] || ""; n.classList.toggle("cab-lit", v !== 0); });
    set(el.atoDisplay, "atoDisplay", panel[23], (n, v) => { n.dataset.colour = ATO_COLOURS[v] || ""; n.classList.toggle("cab-lit", v > 1); });
    set(el.tascDisplay, "tascDisplay", panel[22], (n, v) => { n.dataset.colour = "green"; n.classList.toggle("cab-lit", v === 2); });
    const terminus = drive.stops.length ? drive.stops[drive.stops.length - 1].name : "";
    setText(el.blind, "blind", panel[43] !== 0 ? (terminus || "destination " + panel[43]) : "");
    setText(el.cctv, "cctv", panel[36] ? "CCTV: tube" : panel[37] ? "CCTV: surface" : "CCTV off");
    drive.lastPanel.set(panel);

    renderHandles(state);
    // Before the first frame the host's sound array is all 0, which no sound is asked to be.
    if (state[F.frames] > 0) renderSounds(sound, starts, t);
    renderEvents(state);
    renderGrid(el.panelGrid, panel);
    renderGrid(el.soundGrid, sound);
    renderChart(state, panel);
    if (!state[F.goesOn]) {
      set(el.end, "end", text("railcabDriveEnd"), (n, v) => {
        n.hidden = false;
        n.textContent = "railcab sim would end the run here: " + v + ". You can drive on; the downloads hold everything so far.";
      });
    }
  }

  // The run so far over the line, as the report charts it: speed against position, with the
  // curves the train is held to. One point a display frame; the last 1500 m are drawn.
  const CHART_BEHIND = 1200, CHART_AHEAD = 300, CHART_POINTS = 40000;
  function renderChart(state, panel) {
    const c = drive.chart;
    const frames = state[F.frames];
    if (frames !== c.lastFrame) {
      c.lastFrame = frames;
      if (c.pos.length >= CHART_POINTS) {
        // Thin the oldest half to every other point: a long drive stays cheap to draw.
        for (const k of ["pos", "speed", "curve", "pattern", "atc"]) {
          const a = c[k], half = a.length >> 1;
          c[k] = a.filter((_, i) => i >= half || i % 2 === 0);
        }
      }
      c.pos.push(state[F.position]);
      c.speed.push(Math.abs(state[F.speed]));
      c.curve.push(state[F.atcCurve]);
      c.pattern.push(state[F.tascPattern]);
      c.atc.push(panel[21] === 4 && panel[16] >= 0 ? panel[16] : NaN);
    }
    const canvas = el.chart;
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.clientWidth, hgt = canvas.clientHeight;
    if (!w || !hgt) return;
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(hgt * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(hgt * ratio);
    }
    const g = canvas.getContext("2d");
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, hgt);
    const here = state[F.position];
    // The window follows the train, but starts no earlier than where the drive began.
    const x0 = Math.max(here - CHART_BEHIND, Math.min(c.pos[0], here));
    const x1 = Math.max(x0 + CHART_BEHIND + CHART_AHEAD, here + CHART_AHEAD);
    let top = 40;
    for (let i = 0; i < c.pos.length; i++) {
      if (c.pos[i] < x0 || c.pos[i] > x1) continue;
      for (const k of ["speed", "curve", "pattern", "atc"]) if (c[k][i] > top && c[k][i] < 400) top = c[k][i];
    }
    top = Math.ceil(top * 1.1 / 10) * 10;
    const left = 34, right = 8, above = 16, below = 18;
    const X = (p) => left + (p - x0) / (x1 - x0) * (w - left - right);
    const Y = (v) => above + (1 - v / top) * (hgt - above - below);
    g.font = "11px system-ui, sans-serif";
    g.fillStyle = "#8a919c";
    g.strokeStyle = "#3a404a";
    g.lineWidth = 1;
    for (let v = 0; v <= top; v += top > 100 ? 20 : 10) {
      g.beginPath(); g.moveTo(left, Y(v)); g.lineTo(w - right, Y(v)); g.stroke();
      g.fillText(String(v), 4, Y(v) + 4);
    }
    const step = (x1 - x0) > 1000 ? 250 : 100;
    for (let p = Math.ceil(x0 / step) * step; p <= x1; p += step) {
      const label = p + " m", lw = g.measureText(label).width;
      g.fillText(label, Math.min(X(p) - lw / 2, w - right - lw), hgt - 4);
    }
    // The stops, where TASC should bring the train to a stand.
    g.setLineDash([4, 4]);
    for (const s of drive.stops) {
      if (s.at < x0 || s.at > x1) continue;
      g.strokeStyle = "#4aa3ff";
      g.beginPath(); g.moveTo(X(s.at), above); g.lineTo(X(s.at), hgt - below); g.stroke();
      g.fillStyle = "#4aa3ff";
      g.fillText(s.name, X(s.at) + 3, above + 10);
    }
    g.setLineDash([]);
    const line = (k, colour, width) => {
      g.strokeStyle = colour;
      g.lineWidth = width;
      g.beginPath();
      let pen = false;
      for (let i = 0; i < c.pos.length; i++) {
        const p = c.pos[i], v = c[k][i];
        if (p < x0 || p > x1 || !(v >= 0) || v > 400) { pen = false; continue; }
        if (pen) g.lineTo(X(p), Y(v)); else g.moveTo(X(p), Y(v));
        pen = true;
      }
      g.stroke();
    };
    line("atc", "#ffa629", 1);
    line("curve", "#ff4b3e", 1.5);
    line("pattern", "#39d353", 1.5);
    line("speed", "#f4f4f4", 2);
    // Where the train is now.
    g.strokeStyle = "#f4f4f4";
    g.lineWidth = 1;
    g.beginPath(); g.moveTo(X(here), above); g.lineTo(X(here), hgt - below); g.stroke();
    const legend = [["speed", "#f4f4f4"], ["ATC braking curve", "#ff4b3e"], ["TASC pattern", "#39d353"], ["ATC speed shown", "#ffa629"]];
    let lx = left + 6;
    for (const [name, colour] of legend) {
      g.fillStyle = colour;
      g.fillRect(lx, 4, 10, 3);
      g.fillStyle = "#8a919c";
      g.fillText(name, lx + 14, 10);
      lx += g.measureText(name).width + 30;
    }
    g.fillText("km/h", 4, 10);
  }

  function renderHandles(state) {
    const maxPower = state[F.powerNotches], emergency = state[F.emergencyNotch];
    if (drive.notchCount !== maxPower + emergency) {
      drive.notchCount = maxPower + emergency;
      el.notches.replaceChildren();
      el.notchRows = new Map();
      const row = (id, label) => {
        const r = h("div", { class: "cab-notch" }, h("span", { class: "cab-notch-driver" }), h("span", { class: "cab-notch-name" }, label), h("span", { class: "cab-notch-returned" }));
        el.notchRows.set(id, r);
        el.notches.append(r);
      };
      for (let p = maxPower; p >= 1; p--) row("P" + p, "P" + p);
      row("N", "N");
      for (let b = 1; b < emergency; b++) row("B" + b, "B" + b);
      row("B" + emergency, "EB");
    }
    const at = (power, brake) => (brake > 0 ? "B" + brake : power > 0 ? "P" + power : "N");
    const driver = at(state[F.driverPower], state[F.driverBrake]);
    const returned = state[F.frames] > 0 ? at(state[F.power], state[F.brake]) : "";
    // A driver may hold power and brake at once: both show on the handle column.
    set(el.notches, "notches", driver + "/" + returned + "/" + state[F.driverPower], () => {
      for (const [id, r] of el.notchRows) {
        r.classList.toggle("cab-at-driver", id === driver || (state[F.driverPower] > 0 && id === "P" + state[F.driverPower]));
        r.classList.toggle("cab-at-returned", id === returned);
        r.classList.toggle("cab-power-notch", id.startsWith("P"));
        r.classList.toggle("cab-neutral-notch", id === "N");
      }
    });
    const revName = (v) => (v > 0 ? "F" : v < 0 ? "R" : "N");
    set(el.reverser, "rev", state[F.driverReverser] + "/" + state[F.reverser], () => {
      el.reverser.replaceChildren(h("span", { class: "cab-label" }, "Reverser"),
        ...["F", "N", "R"].map((p) => h("span", {
          class: "cab-rev" + (p === revName(state[F.driverReverser]) ? " cab-at-driver" : "") +
            (p === revName(state[F.reverser]) ? " cab-at-returned" : ""),
        }, p)));
    });
  }

  // The sounds: a loop sounds while the plug-in writes 0 every frame; a start (1, on one frame
  // only, which the desk may not have shown) is listed for 3 s from the frame it came on.
  function renderSounds(sound, starts, t) {
    let changed = false;
    for (let i = 0; i < 256; i++) {
      if (starts[i] !== drive.seenStarts[i]) {
        drive.seenStarts[i] = starts[i];
        drive.sounds.set(i, { kind: "start", at: starts[i] / 1000 });
        changed = true;
      }
      const v = sound[i];
      const had = drive.sounds.get(i);
      if (v === 0 && (!had || had.kind !== "loop")) {
        drive.sounds.set(i, { kind: "loop", at: t });
        changed = true;
      } else if (v === -10000 && had && had.kind === "loop") {
        drive.sounds.delete(i);
        changed = true;
      }
    }
    for (const [i, s] of drive.sounds) {
      if (s.kind === "start" && t - s.at > 3) {
        drive.sounds.delete(i);
        changed = true;
      }
    }
    if (!changed) return;
    const items = [...drive.sounds].sort((a, b) => b[1].at - a[1].at).map(([i, s]) =>
      h("li", { class: "cab-sound-" + s.kind, title: slotTitle(256 + i) }, s.kind === "loop" ? "♪ " : "▶ ",
        slotWords[256 + i] ? slotWords[256 + i][0] : slotNames[256 + i], h("span", { class: "cab-muted" }, " " + slotNames[256 + i]),
        h("span", { class: "cab-muted" }, s.kind === "loop" ? " sounding since " + s.at.toFixed(1) + " s" : " started at " + s.at.toFixed(2) + " s")));
    el.sounds.replaceChildren(...(items.length ? items : [h("li", { class: "cab-muted" }, "silence")]));
  }

  function renderEvents(state) {
    if (!state[F.eventsWaiting]) return;
    const lines = text("railcabDriveEvents").split("\n").filter((l) => l);
    for (const l of lines) {
      const [t, at, source, what] = l.split("\t");
      drive.events.unshift(h("li", { class: "cab-ev-" + SOURCE_CLASS[Number(source)] }, h("span", { class: "cab-muted" }, Number(t).toFixed(1) + " s · " + at + " m "), what));
    }
    drive.events.length = Math.min(drive.events.length, 14);
    el.events.replaceChildren(...drive.events);
  }

  function renderGrid(grid, values) {
    for (let i = 0; i < 256; i++) {
      const v = values[i];
      if (v === grid.last[i]) continue;
      grid.last[i] = v;
      const td = grid.cells[i];
      td.textContent = grid.kind === "sound" ? (SOUND_WORDS[v] ?? String(v)) : v === 0 ? "" : String(v);
      td.className = grid.kind === "sound" ? (v === 1 ? "cab-cell-start" : v === 0 ? "cab-cell-loop" : "") : v !== 0 ? "cab-cell-lit" : "";
    }
  }

  function download(what) {
    if (!drive) return;
    const body = what === "seq" ? text("railcabDriveSeq") : text("railcabDriveTrace");
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([body], { type: what === "seq" ? "text/plain" : "text/csv" }));
    a.download = drive.name + (what === "seq" ? "_drive.seq" : "_drive_trace.csv");
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  // A drive that cannot start says why in the desk's place.
  function refuse(messages) {
    stop();
    root.hidden = false;
    root.append(h("div", { class: "cab-bar" }, h("span", { class: "cab-title" }, "This scenario cannot be driven"),
      h("button", { onclick: () => stop() }, "Close")), h("pre", { class: "cab-refused" }, messages));
  }

  function driveShown() {
    const s = window.railcab && window.railcab.scenario;
    const frameField = document.getElementById("frame");
    const frameMs = frameField ? Number(frameField.value) : 20;
    if (!s) return refuse("Pick an example or open a scenario file first.");
    if (!Number.isInteger(frameMs) || frameMs < 1 || frameMs > 1000) {
      return refuse("The frame time must be a whole number of milliseconds from 1 to 1000; got \"" + frameField.value + "\".");
    }
    const started = drive_(s.text, s.path, frameMs);
    if (!started.ok) return refuse(started.messages);
    root.scrollIntoView({ behavior: "smooth", block: "start" });
  }

  document.addEventListener("railcab:ready", (e) => {
    const section = document.getElementById("cab");
    if (!section || wasm) return;
    mount(section, e.detail);
    const button = document.getElementById("drive");
    if (button) {
      button.disabled = false;
      button.addEventListener("click", driveShown);
    }
  });

  function mount(section, module) {
    wasm = module;
    root = section;
    root.classList.add("cab");
    const slots = text("railcabSlotNames").split("\n").map((l) => l.split("\t"));
    slotNames = slots.map((f) => f[0]);
    slotWords = slots.map((f) => (f.length > 1 ? [f[1], f[2]] : null));
    keyWords = new Map(text("railcabKeyMeanings").split("\n").filter((l) => l).map((l) => {
      const [code, role, does] = l.split("\t");
      return [Number(code), [role, does]];
    }));
    document.addEventListener("keydown", (e) => onKey(e, true));
    document.addEventListener("keyup", (e) => onKey(e, false));
    window.addEventListener("blur", releaseHeld);
    // railcab.html#drive=NAME opens the cab on a bundled example (&paused: stopped at its first
    // frame; &log: every frame kept as `railcab replay` prints it, for the tests).
    const linked = /^#drive=([\w.-]+)((?:&\w+)*)$/.exec(location.hash);
    const area = linked && document.querySelector('textarea[data-example="' + linked[1] + '"]');
    if (area) {
      const flags = linked[2].split("&");
      drive_(area.value, "examples/" + linked[1] + ".toml", 20, { paused: flags.includes("paused"), log: flags.includes("log") });
    }
  }

  return {
    mount,
    driveShown,
    drive: drive_,
    stop,
    // For the tests: the drive's frames as `railcab replay` prints them, and its outputs.
    frameLog: () => (drive && drive.log ? drive.log.slice() : null),
    seq: () => text("railcabDriveSeq"),
    trace: () => text("railcabDriveTrace"),
    state: () => { const { state } = views(); return Object.fromEntries(Object.entries(F).map(([k, i]) => [k, state[i]])); },
    slotNames: () => slotNames,
    // For the benchmark: display frames drawn, and the time they took (ms) in all and at most.
    ticks: () => (drive ? { ...drive.ticks } : null),
  };
})();
