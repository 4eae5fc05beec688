// What the desk shows of the last frame: only what changed since the last display frame is written.
import { renderChart } from "./cab_chart.js";
import { cab, h, text } from "./cab_context.js";
import { slotTitle } from "./cab_desk.js";
import { rotate } from "./cab_dial.js";
import { views } from "./cab_drive.js";
import { PANEL, STATE } from "./cab_layout.js";

// The ATO lamp's and display's colours by value; the system display's words by value; a sound
// slot's command in words; an event's source (railcabDriveEvents) as a class.
export const ATO_COLOURS = { 1: "white", 2: "red", 3: "orange", 4: "blue" };
export const SYSTEM_NAMES = { 1: "none", 2: "ATS-SN", 4: "ATC" };
export const SOUND_WORDS = { 1: "start", 0: "loop", "-10000": "stop", 2: "" };
export const SOURCE_CLASS = ["host", "driver", "beacon", "signal", "doors", "ato"];
// Writes to the desk only where the value differs from what it shows.
export const set = (node, key, value, apply) => {
  if (cab.drive.shown[key] === value) return;
  cab.drive.shown[key] = value;
  apply(node, value);
};
export const setText = (node, key, value) =>
  set(node, key, value, (n, v) => {
    n.textContent = v;
  });

export function render() {
  if (!cab.drive) return;
  const { state, panel, sound, starts } = views();
  const speed = state[STATE.speed];
  rotate(cab.el.needle, Math.abs(speed));
  setText(cab.el.speedText, "speed", Math.abs(speed).toFixed(1));
  const atc = panel[PANEL.LAMP_ATC_SPEED];
  set(cab.el.atcMark, "atcMark", atc, (n, v) => {
    n.style.display = v > 0 ? "" : "none";
    if (v > 0) rotate(n, v);
  });
  const curve = state[STATE.atcCurve];
  set(cab.el.curveMark, "curve", Number.isNaN(curve) ? -1 : Math.round(curve * 2) / 2, (n, v) => {
    n.style.display = v >= 0 ? "" : "none";
    if (v >= 0) rotate(n, v);
  });
  // The display is dark (0) while ATC is not in charge, and shows no speed (-1) where none is given.
  setText(cab.el.atc, "atcText", panel[PANEL.DISPLAY_SYSTEM] !== 4 ? "—" : atc >= 0 ? String(atc) : "none");
  setText(cab.el.system, "system", SYSTEM_NAMES[panel[PANEL.DISPLAY_SYSTEM]] || "—");
  setText(cab.el.position, "position", state[STATE.position].toFixed(1));
  const next = cab.drive.stops.find((s) => s.at + s.tolerance >= state[STATE.position] - 0.005);
  setText(cab.el.nextStop, "next", next ? next.name + " in " + (next.at - state[STATE.position]).toFixed(2) + " m" : "—");
  const t = state[STATE.runSeconds];
  setText(cab.el.runTime, "runTime", t.toFixed(1));
  setText(cab.el.doors, "doors", state[STATE.doors] ? "open" : "closed");
  // Standing: what holds the train, as the run's list of stands names it.
  const hold = speed === 0 && state[STATE.frames] > 0 ? text("railcabDriveHold") : "";
  set(cab.el.hold, "hold", hold, (n, v) => {
    n.textContent = v;
    n.parentElement.hidden = v === "";
  });
  setText(
    cab.el.clock,
    "clock",
    "t " +
      t.toFixed(2) +
      " s · frame " +
      state[STATE.frames] +
      (cab.drive.paused ? " · paused" : cab.drive.rate !== 1 ? " · " + cab.el.rate.selectedOptions[0].text : ""),
  );

  // Lamps: only those whose slot changed.
  for (const [slot, lamp] of cab.el.lamps) {
    if (panel[slot] !== cab.drive.lastPanel[slot]) lamp.classList.toggle("cab-lit", panel[slot] !== 0);
  }
  set(cab.el.ato, "ato", panel[PANEL.LAMP_ATO], (n, v) => {
    n.dataset.colour = ATO_COLOURS[v] || "";
    n.classList.toggle("cab-lit", v !== 0);
  });
  set(cab.el.atoDisplay, "atoDisplay", panel[PANEL.DISPLAY_ATO], (n, v) => {
    n.dataset.colour = ATO_COLOURS[v] || "";
    n.classList.toggle("cab-lit", v > 1);
  });
  set(cab.el.tascDisplay, "tascDisplay", panel[PANEL.DISPLAY_TASC], (n, v) => {
    n.dataset.colour = "green";
    n.classList.toggle("cab-lit", v === 2);
  });
  const terminus = cab.drive.stops.length ? cab.drive.stops[cab.drive.stops.length - 1].name : "";
  setText(cab.el.blind, "blind", panel[PANEL.DESTINATIONBLIND] !== 0 ? terminus || "destination " + panel[PANEL.DESTINATIONBLIND] : "");
  setText(cab.el.cctv, "cctv", panel[PANEL.CCTV_SCREEN] ? "CCTV: tube" : panel[PANEL.CCTV_SCREEN2] ? "CCTV: surface" : "CCTV off");
  cab.drive.lastPanel.set(panel);

  renderHandles(state);
  // Before the first frame the host's sound array is all 0, which no sound is asked to be.
  if (state[STATE.frames] > 0) renderSounds(sound, starts, t);
  renderEvents(state);
  renderGrid(cab.el.panelGrid, panel);
  renderGrid(cab.el.soundGrid, sound);
  renderChart(state, panel);
  if (!state[STATE.goesOn]) {
    set(cab.el.end, "end", text("railcabDriveEnd"), (n, v) => {
      n.hidden = false;
      n.textContent = "railcab sim would end the run here: " + v + ". You can drive on; the downloads hold everything so far.";
    });
  }
}

// The run so far over the line, as the report charts it: speed against position, with the
export function renderHandles(state) {
  const maxPower = state[STATE.powerNotches],
    emergency = state[STATE.emergencyNotch];
  if (cab.drive.notchCount !== maxPower + emergency) {
    cab.drive.notchCount = maxPower + emergency;
    cab.el.notches.replaceChildren();
    cab.el.notchRows = new Map();
    const row = (id, label) => {
      const r = h(
        "div",
        { class: "cab-notch" },
        h("span", { class: "cab-notch-driver" }),
        h("span", { class: "cab-notch-name" }, label),
        h("span", { class: "cab-notch-returned" }),
      );
      cab.el.notchRows.set(id, r);
      cab.el.notches.append(r);
    };
    for (let p = maxPower; p >= 1; p--) row("P" + p, "P" + p);
    row("N", "N");
    for (let b = 1; b < emergency; b++) row("B" + b, "B" + b);
    row("B" + emergency, "EB");
  }
  const at = (power, brake) => (brake > 0 ? "B" + brake : power > 0 ? "P" + power : "N");
  const driver = at(state[STATE.driverPower], state[STATE.driverBrake]);
  const returned = state[STATE.frames] > 0 ? at(state[STATE.power], state[STATE.brake]) : "";
  // A driver may hold power and brake at once: both show on the handle column.
  set(cab.el.notches, "notches", driver + "/" + returned + "/" + state[STATE.driverPower], () => {
    for (const [id, r] of cab.el.notchRows) {
      r.classList.toggle("cab-at-driver", id === driver || (state[STATE.driverPower] > 0 && id === "P" + state[STATE.driverPower]));
      r.classList.toggle("cab-at-returned", id === returned);
      r.classList.toggle("cab-power-notch", id.startsWith("P"));
      r.classList.toggle("cab-neutral-notch", id === "N");
    }
  });
  const revName = (v) => (v > 0 ? "F" : v < 0 ? "R" : "N");
  set(cab.el.reverser, "rev", state[STATE.driverReverser] + "/" + state[STATE.reverser], () => {
    cab.el.reverser.replaceChildren(
      h("span", { class: "cab-label" }, "Reverser"),
      ...["F", "N", "R"].map((p) =>
        h(
          "span",
          {
            class:
              "cab-rev" +
              (p === revName(state[STATE.driverReverser]) ? " cab-at-driver" : "") +
              (p === revName(state[STATE.reverser]) ? " cab-at-returned" : ""),
          },
          p,
        ),
      ),
    );
  });
}

// The sounds: a loop sounds while the plug-in writes 0 every frame; a start (1, on one frame
// only, which the desk may not have shown) is listed for 3 s from the frame it came on.
export function renderSounds(sound, starts, t) {
  let changed = false;
  for (let i = 0; i < 256; i++) {
    if (starts[i] !== cab.drive.seenStarts[i]) {
      cab.drive.seenStarts[i] = starts[i];
      cab.drive.sounds.set(i, { kind: "start", at: starts[i] / 1000 });
      changed = true;
    }
    const v = sound[i];
    const had = cab.drive.sounds.get(i);
    if (v === 0 && (!had || had.kind !== "loop")) {
      cab.drive.sounds.set(i, { kind: "loop", at: t });
      changed = true;
    } else if (v === -10000 && had && had.kind === "loop") {
      cab.drive.sounds.delete(i);
      changed = true;
    }
  }
  for (const [i, s] of cab.drive.sounds) {
    if (s.kind === "start" && t - s.at > 3) {
      cab.drive.sounds.delete(i);
      changed = true;
    }
  }
  if (!changed) return;
  const items = [...cab.drive.sounds]
    .sort((a, b) => b[1].at - a[1].at)
    .map(([i, s]) =>
      h(
        "li",
        { class: "cab-sound-" + s.kind, title: slotTitle(256 + i) },
        s.kind === "loop" ? "♪ " : "▶ ",
        cab.slotWords[256 + i] ? cab.slotWords[256 + i][0] : cab.slotNames[256 + i],
        h("span", { class: "cab-muted" }, " " + cab.slotNames[256 + i]),
        h(
          "span",
          { class: "cab-muted" },
          s.kind === "loop" ? " sounding since " + s.at.toFixed(1) + " s" : " started at " + s.at.toFixed(2) + " s",
        ),
      ),
    );
  cab.el.sounds.replaceChildren(...(items.length ? items : [h("li", { class: "cab-muted" }, "silence")]));
}

export function renderEvents(state) {
  if (!state[STATE.eventsWaiting]) return;
  const lines = text("railcabDriveEvents")
    .split("\n")
    .filter((l) => l);
  for (const l of lines) {
    const [t, at, source, what] = l.split("\t");
    cab.drive.events.unshift(
      h(
        "li",
        { class: "cab-ev-" + SOURCE_CLASS[Number(source)] },
        h("span", { class: "cab-muted" }, Number(t).toFixed(1) + " s · " + at + " m "),
        what,
      ),
    );
  }
  cab.drive.events.length = Math.min(cab.drive.events.length, 14);
  cab.el.events.replaceChildren(...cab.drive.events);
}

export function renderGrid(grid, values) {
  for (let i = 0; i < 256; i++) {
    const v = values[i];
    if (v === grid.last[i]) continue;
    grid.last[i] = v;
    const td = grid.cells[i];
    td.textContent = grid.kind === "sound" ? (SOUND_WORDS[v] ?? String(v)) : v === 0 ? "" : String(v);
    td.className = grid.kind === "sound" ? (v === 1 ? "cab-cell-start" : v === 0 ? "cab-cell-loop" : "") : v !== 0 ? "cab-cell-lit" : "";
  }
}
