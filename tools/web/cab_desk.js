// The desk of a drive: its bar, the instruments, the lamps, the handles, the keys, the lists of
// sounds and events, and the table of every slot.
import { download } from "./cab.js";
import { cab, h, keyLabel } from "./cab_context.js";
import { speedDial } from "./cab_dial.js";
import { setPaused, stepOne, stop } from "./cab_drive.js";
import { HOST_KEYS, PLUGIN_KEYS, hostControl, pluginKey } from "./cab_keys.js";
import { PANEL } from "./cab_layout.js";

// The rates of time the desk offers.
export const RATES = [0.1, 0.25, 1, 2, 4];

// The lamps of the desk: slot, label, colour when lit (values other than 0 light them).
export const LAMP_GROUPS = [
  [
    "ATC",
    [
      [PANEL.LAMP_ATC_POWER, "ATC power", "green"],
      [PANEL.LAMP_ATC, "ATC", "green"],
      [PANEL.LAMP_ATC_SRV, "ATC brake", "orange"],
      [PANEL.LAMP_ATC_EMG, "ATC emerg.", "red"],
      [PANEL.LAMP_ATC_P, "ATC stop", "red"],
      [PANEL.LAMP_ATC_ADVANCE, "Advance", "orange"],
    ],
  ],
  [
    "TASC",
    [
      [PANEL.LAMP_TASC_POWER, "TASC power", "green"],
      [PANEL.LAMP_TASC_PATTERN, "Pattern", "green"],
      [PANEL.LAMP_TASC_SRV, "TASC brake", "orange"],
    ],
  ],
  [
    "Train",
    [
      [PANEL.LAMP_BUREEKI, "Brake", "orange"],
      [PANEL.LAMP_RIKKOU, "Powering", "green"],
      [PANEL.LAMP_EB, "EB", "red"],
      [PANEL.TRAINHELD, "Train held", "red"],
      [PANEL.DMI_DOORS, "Door ind.", "orange"],
      [PANEL.MASTER, "Cab off", "white"],
      [PANEL.DIRECTION, "Forward", "green"],
      [PANEL.CABLIGHT, "Cab light", "white"],
    ],
  ],
  [
    "ATS",
    [
      [PANEL.LAMP_SN_POWER, "SN power", "green"],
      [PANEL.LAMP_SN, "ATS-SN", "green"],
      [PANEL.LAMP_P_POWER, "P power", "green"],
    ],
  ],
  [
    "Comms",
    [
      [PANEL.LAMP_RADIO, "Radio", "orange"],
      [PANEL.LAMP_PA, "PA", "orange"],
    ],
  ],
];
// The departure countdown row, from 20 s down, then its held lamp.
export const COUNTDOWN = [
  [PANEL.COUNTDOWN_20, "20"],
  [PANEL.COUNTDOWN_17, "17"],
  [PANEL.COUNTDOWN_14, "14"],
  [PANEL.COUNTDOWN_11, "11"],
  [PANEL.COUNTDOWN_08, "8"],
  [PANEL.COUNTDOWN_05, "5"],
  [PANEL.COUNTDOWN_03, "3"],
  [PANEL.COUNTDOWN_60, "held"],
];
// The bar over the desk: the drive's title and clock, pause, step, the rate, the downloads.
export function deskBar() {
  const bar = h(
    "div",
    { class: "cab-bar" },
    (cab.el.title = h("span", { class: "cab-title" })),
    (cab.el.clock = h("span", { class: "cab-clock" })),
    (cab.el.pause = h("button", { title: "pause / resume (P)", onclick: () => setPaused(!cab.drive.paused) }, "Pause")),
    h("button", { title: "one frame, paused (N)", onclick: () => stepOne() }, "Step"),
    (cab.el.rate = h("select", {
      title: "time: slow motion or faster",
      onchange: () => {
        cab.drive.rate = Number(cab.el.rate.value);
        cab.el.rate.blur();
      },
    })),
    h("button", { title: "every frame so far as trace.csv", onclick: () => download("trace") }, "Trace CSV"),
    h("button", { title: "every host call so far, for railcab replay", onclick: () => download("seq") }, ".seq"),
    h("button", { title: "leave the cab", onclick: () => stop() }, "Leave"),
  );
  for (const r of RATES)
    cab.el.rate.add(new Option(r === 1 ? "real time" : r < 1 ? "1/" + Math.round(1 / r) + " speed" : r + "× speed", String(r)));
  cab.el.rate.value = "1";
  cab.el.end = h("div", { class: "cab-end", hidden: "" });
  return bar;
}

// The driver's instruments: speed, ATC speed, the line.
export function deskInstruments() {
  cab.el.speedSvg = speedDial();
  const instruments = h(
    "div",
    { class: "cab-instruments" },
    cab.el.speedSvg,
    h(
      "div",
      { class: "cab-readouts" },
      readout("ATC", "atc", "km/h"),
      readout("System", "system", ""),
      readout("Position", "position", "m"),
      readout("Time", "runTime", "s"),
      readout("Doors", "doors", ""),
      readout("Next stop", "nextStop", ""),
      readout("Standing, held by", "hold", ""),
    ),
  );
  return instruments;
}

// The lamps.
export function deskLamps() {
  cab.el.lamps = new Map();
  const lampBox = h("div", { class: "cab-lamps" });
  for (const [group, lamps] of LAMP_GROUPS) {
    const row = h("div", { class: "cab-lamp-group" }, h("span", { class: "cab-group-name" }, group));
    for (const [slot, label, colour] of lamps) {
      const lamp = h("span", { class: "cab-lamp", "data-colour": colour, title: slotTitle(slot) }, label);
      cab.el.lamps.set(slot, lamp);
      row.append(lamp);
    }
    lampBox.append(row);
  }
  cab.el.ato = h("span", { class: "cab-lamp cab-ato", title: slotTitle(PANEL.LAMP_ATO) }, "ATO");
  cab.el.atoDisplay = h("span", { class: "cab-lamp cab-ato", title: slotTitle(PANEL.DISPLAY_ATO) }, "ATO mode");
  cab.el.tascDisplay = h("span", { class: "cab-lamp", title: slotTitle(PANEL.DISPLAY_TASC) }, "TASC on");
  lampBox.append(
    h("div", { class: "cab-lamp-group" }, h("span", { class: "cab-group-name" }, "ATO"), cab.el.ato, cab.el.atoDisplay, cab.el.tascDisplay),
  );
  const countdown = h(
    "div",
    { class: "cab-lamp-group cab-countdown", title: "departure countdown (panel 103-160)" },
    h("span", { class: "cab-group-name" }, "Depart"),
  );
  for (const [slot, label] of COUNTDOWN) {
    const lamp = h(
      "span",
      { class: "cab-lamp cab-count", "data-colour": slot === PANEL.COUNTDOWN_60 ? "red" : "orange", title: slotTitle(slot) },
      label,
    );
    cab.el.lamps.set(slot, lamp);
    countdown.append(lamp);
  }
  lampBox.append(countdown);
  cab.el.blind = h("div", { class: "cab-blind", title: slotTitle(PANEL.DESTINATIONBLIND) + " (shown as the line's last stop)" });
  cab.el.cctv = h("div", { class: "cab-cctv", title: slotTitle(PANEL.CCTV_SCREEN) + "\n" + slotTitle(PANEL.CCTV_SCREEN2) });
  lampBox.append(h("div", { class: "cab-lamp-group" }, h("span", { class: "cab-group-name" }, "Blind"), cab.el.blind, cab.el.cctv));
  return lampBox;
}

// The handles: where the driver put them and what the plug-in returned.
export function deskHandles() {
  cab.el.notches = h("div", { class: "cab-notches" });
  cab.el.reverser = h("div", { class: "cab-reverser" });
  const handles = h(
    "div",
    { class: "cab-handles" },
    h("div", { class: "cab-handle-head" }, h("span", {}, "handle"), h("span", {}, "returned")),
    cab.el.notches,
    cab.el.reverser,
    h(
      "div",
      { class: "cab-buttons" },
      hostButton("powerUp", "Power +"),
      hostButton("powerDown", "Power −"),
      hostButton("brakeUp", "Brake +"),
      hostButton("brakeDown", "Brake −"),
      hostButton("emergency", "Emergency"),
      hostButton("reverserForward", "Rev. fwd"),
      hostButton("reverserBackward", "Rev. back"),
    ),
  );
  return handles;
}

// The plug-in's keys and the host's.
export function deskKeys() {
  const keys = h("div", { class: "cab-keys" });
  cab.el.keyButtons = new Map();
  for (const k of PLUGIN_KEYS) {
    const [role, does] = cab.keyWords.get(k.code) || ["key " + k.code, ""];
    const b = h(
      "button",
      { class: "cab-key", title: "key " + k.code + ", " + role + " [" + keyLabel(k.key) + "]: " + does },
      k.label,
      h("kbd", {}, keyLabel(k.key)),
    );
    b.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      pluginKey(k, true);
    });
    for (const ev of ["pointerup", "pointerleave", "pointercancel"]) b.addEventListener(ev, () => pluginKey(k, false));
    cab.el.keyButtons.set(k.code, b);
    keys.append(b);
  }
  keys.append(
    hostButton("atoStart", "ATO start", "both ATO start buttons, held until the start completes"),
    hostButton("horn", "Horn"),
    hostButton("doorsOpen", "Doors open"),
    hostButton("doorsClose", "Doors close"),
  );
  return keys;
}

// The desk of a drive, built anew for each.
export function build() {
  cab.root.replaceChildren();
  cab.el = {};
  const bar = deskBar();
  const instruments = deskInstruments();
  const lampBox = deskLamps();
  const handles = deskHandles();
  const keys = deskKeys();
  // What the plug-in asks the sound to do, and what happened on the line.
  cab.el.sounds = h("ul", { class: "cab-sounds" }, h("li", { class: "cab-muted" }, "silence"));
  cab.el.events = h("ol", { class: "cab-events" });
  cab.el.panelGrid = slotGrid("panel");
  cab.el.soundGrid = slotGrid("sound");

  cab.root.append(
    bar,
    cab.el.end,
    h("div", { class: "cab-desk" }, instruments, lampBox, handles),
    (cab.el.chart = h("canvas", {
      class: "cab-chart",
      title: "the last 1500 m: the train's speed, the ATC braking curve, the TASC pattern, the ATC speed shown, and the stops",
    })),
    keys,
    h(
      "p",
      { class: "cab-hint" },
      "To start: reverser forward (↑), master switch (M), mode selector up three times (E E E: cab on, ATC, ATO), " +
        "then hold both ATO start buttons (S) with the doors closed. To drive by hand: stop at ATC (two presses of E), " +
        "set the brake beyond B2 (.) and turn the controller key (T); then power with Z/A and brake with . and ,.",
    ),
    h(
      "div",
      { class: "cab-lists" },
      h("div", {}, h("h3", {}, "Sounds"), cab.el.sounds),
      h("div", {}, h("h3", {}, "On the line"), cab.el.events),
    ),
    h(
      "details",
      { class: "cab-slots" },
      h("summary", {}, "All 256 panel and sound slots"),
      h("h3", {}, "Panel"),
      cab.el.panelGrid.table,
      h("h3", {}, "Sound"),
      cab.el.soundGrid.table,
    ),
  );
}

export function slotTitle(i) {
  const words = cab.slotWords[i];
  const where = (i < 256 ? "panel " : "sound ") + (i % 256);
  return cab.slotNames[i] + " (" + where + ")" + (words ? ": " + words[0] + ". " + words[1] : ", not used by the train");
}

export function readout(label, id, unit) {
  cab.el[id] = h("span", { class: "cab-value" });
  return h(
    "div",
    { class: "cab-readout" + (id === "nextStop" || id === "hold" ? " cab-wide" : "") + (id === "hold" ? " cab-hold" : "") },
    h("span", { class: "cab-label" }, label),
    cab.el[id],
    h("span", { class: "cab-unit" }, unit),
  );
}

export function hostButton(what, label, title) {
  const k = Object.keys(HOST_KEYS).find((key) => HOST_KEYS[key] === what);
  const b = h("button", { class: "cab-key", title: (title || label) + " [" + keyLabel(k) + "]" }, label, h("kbd", {}, keyLabel(k)));
  b.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    hostControl(what);
  });
  return b;
}

// A round speedometer to 120 km/h: the needle, the ATC speed as a marker on the rim, the speed
// A 16 × 16 table of one array's slots; only cells whose value changed are written.
export function slotGrid(kind) {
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
