// The cab desk of railcab.html: a scenario's line and train driven by the person at the page, in
// real time. The module's drive (web_session.cpp) plays the host's frames; this desk hands it the
// driver's handles and keys, steps it with the wall clock, and shows what the plug-in returned:
// the handles, the lamps and displays of the panel, the sounds it commands, all 256 slots of
// each. When the page says "railcab:ready" on document (with window.railcab.scenario the
// scenario shown), the desk mounts itself into <section id="cab"> and the button #drive drives
// the scenario shown at the frame time in #frame; cabDesk is what the page shows of it in
// window.railcab.cab.
import { cab, h, text } from "./cab_context.js";
import { drive_, stop, views } from "./cab_drive.js";
import { onKey, releaseHeld } from "./cab_keys.js";
import { STATE } from "./cab_layout.js";

export function download(what) {
  if (!cab.drive) return;
  const body = what === "seq" ? text("railcabDriveSeq") : text("railcabDriveTrace");
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([body], { type: what === "seq" ? "text/plain" : "text/csv" }));
  a.download = cab.drive.name + (what === "seq" ? "_drive.seq" : "_drive_trace.csv");
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// A drive that cannot start says why in the desk's place.
export function refuse(messages) {
  stop();
  cab.root.hidden = false;
  cab.root.append(
    h(
      "div",
      { class: "cab-bar" },
      h("span", { class: "cab-title" }, "This scenario cannot be driven"),
      h("button", { onclick: () => stop() }, "Close"),
    ),
    h("pre", { class: "cab-refused" }, messages),
  );
}

export function driveShown() {
  const s = window.railcab && window.railcab.scenario;
  const frameField = document.getElementById("frame");
  const frameMs = frameField ? Number(frameField.value) : 20;
  if (!s) return refuse("Pick an example or open a scenario file first.");
  if (!Number.isInteger(frameMs) || frameMs < 1 || frameMs > 1000) {
    return refuse('The frame time must be a whole number of milliseconds from 1 to 1000; got "' + frameField.value + '".');
  }
  const started = drive_(s.text, s.path, frameMs);
  if (!started.ok) return refuse(started.messages);
  cab.root.scrollIntoView({ behavior: "smooth", block: "start" });
}

document.addEventListener("railcab:ready", (e) => {
  const section = document.getElementById("cab");
  if (!section || cab.wasm) return;
  mount(section, e.detail);
  const button = document.getElementById("drive");
  if (button) {
    button.disabled = false;
    button.addEventListener("click", driveShown);
  }
});

export function mount(section, module) {
  cab.wasm = module;
  cab.root = section;
  cab.root.classList.add("cab");
  const slots = text("railcabSlotNames")
    .split("\n")
    .map((l) => l.split("\t"));
  cab.slotNames = slots.map((f) => f[0]);
  cab.slotWords = slots.map((f) => (f.length > 1 ? [f[1], f[2]] : null));
  cab.keyWords = new Map(
    text("railcabKeyMeanings")
      .split("\n")
      .filter((l) => l)
      .map((l) => {
        const [code, role, does] = l.split("\t");
        return [Number(code), [role, does]];
      }),
  );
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

export const cabDesk = {
  mount,
  driveShown,
  drive: drive_,
  stop,
  // For the tests: the drive's frames as `railcab replay` prints them, and its outputs.
  frameLog: () => (cab.drive && cab.drive.log ? cab.drive.log.slice() : null),
  seq: () => text("railcabDriveSeq"),
  trace: () => text("railcabDriveTrace"),
  state: () => {
    const { state } = views();
    return Object.fromEntries(Object.entries(STATE).map(([k, i]) => [k, state[i]]));
  },
  slotNames: () => cab.slotNames,
  // For the benchmark: display frames drawn, and the time they took (ms) in all and at most.
  ticks: () => (cab.drive ? { ...cab.drive.ticks } : null),
};
