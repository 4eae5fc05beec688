// The drive: started from a scenario's text, stepped with the wall clock, read back frame by frame.
import { cab, call, text } from "./cab_context.js";
import { build } from "./cab_desk.js";
import { releaseHeld } from "./cab_keys.js";
import { render } from "./cab_render.js";
import { STATE, STATE_FIELDS } from "./cab_layout.js";

export function drive_(toml, path, frameMs, options) {
  // The text goes in with its length: a NUL byte in it is refused, not taken as its end.
  const bytes = new TextEncoder().encode(toml);
  const at = cab.wasm._malloc(bytes.length + 1);
  cab.wasm.HEAPU8.set(bytes, at);
  let status;
  try {
    status = call("railcabDriveStart", "number", ["number", "number", "string", "number"], [at, bytes.length, path, frameMs]);
  } finally {
    cab.wasm._free(at);
  }
  const messages = text("railcabDriveMessages");
  if (status !== 0) return { ok: false, messages };
  const stops = text("railcabDriveStops")
    .split("\n")
    .filter((l) => l)
    .map((l) => {
      const [name, at, tolerance] = l.split("\t");
      return { name, at: Number(at), tolerance: Number(tolerance) };
    });
  const title = (/^title\s*=\s*"([^"]*)"/m.exec(toml) || [])[1] || path;
  cab.drive = {
    path,
    name: path.replace(/^.*\//, "").replace(/\.toml$/, ""),
    title,
    stops,
    frameMs,
    paused: !!(options && options.paused),
    rate: 1,
    carry: 0,
    lastWall: null,
    log: options && options.log ? [] : null,
    held: new Set(),
    sounds: new Map(),
    events: [],
    ticks: { count: 0, total: 0, longest: 0 },
    shown: {},
    seenStarts: new Int32Array(256).fill(-1),
    lastPanel: new Int32Array(256).fill(0x7fffffff),
    notchCount: -1,
    chart: { pos: [], speed: [], curve: [], pattern: [], atc: [], lastFrame: -1 },
  };
  cab.drive.frameMs = views().state[STATE.frameMs]; // as the run took it
  build();
  cab.el.title.textContent = title;
  cab.root.hidden = false;
  setPaused(cab.drive.paused);
  render();
  // One display loop per drive: the loop of a drive given up ends with it.
  const mine = cab.drive;
  const loop = (now) => {
    if (cab.drive !== mine) return;
    tick(now);
    requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
  return { ok: true, messages };
}

export function stop() {
  releaseHeld();
  cab.drive = null;
  cab.root.hidden = true;
  cab.root.replaceChildren();
}

export function setPaused(p) {
  cab.drive.paused = p;
  cab.drive.lastWall = null;
  cab.drive.carry = 0;
  cab.el.pause.textContent = p ? "Resume" : "Pause";
  cab.el.pause.classList.toggle("cab-paused", p);
}

export function stepOne() {
  if (!cab.drive) return;
  if (!cab.drive.paused) setPaused(true);
  step(1);
  render();
}

// Frames as the wall clock (times the rate) asks for them; a tab that was away for long does
// not make up for more than a quarter second.
export function tick(now) {
  const began = performance.now();
  if (!cab.drive.paused) {
    if (cab.drive.lastWall !== null) {
      cab.drive.carry += Math.min(now - cab.drive.lastWall, 250) * cab.drive.rate;
      const n = Math.floor(cab.drive.carry / cab.drive.frameMs);
      if (n > 0) {
        cab.drive.carry -= n * cab.drive.frameMs;
        step(n);
      }
    }
    cab.drive.lastWall = now;
  }
  render();
  // What a display frame costs the page, for the benchmark.
  const took = performance.now() - began;
  const ticks = cab.drive.ticks;
  ticks.count++;
  ticks.total += took;
  ticks.longest = Math.max(ticks.longest, took);
}

export function step(n) {
  if (cab.drive.log) {
    for (let i = 0; i < n; i++) {
      call("railcabDriveStep", "number", ["number"], [1]);
      cab.drive.log.push(replayLine());
    }
  } else {
    call("railcabDriveStep", "number", ["number"], [n]);
  }
  cab.drive.pending = null;
}

export const views = () => {
  const state = call("railcabDriveState", "number") / 8;
  const panel = call("railcabDrivePanel", "number") / 4;
  const sound = call("railcabDriveSound", "number") / 4;
  const starts = call("railcabDriveSoundStarts", "number") / 4;
  return {
    starts: cab.wasm.HEAP32.subarray(starts, starts + 256),
    state: cab.wasm.HEAPF64.subarray(state, state + STATE_FIELDS),
    panel: cab.wasm.HEAP32.subarray(panel, panel + 256),
    sound: cab.wasm.HEAP32.subarray(sound, sound + 256),
  };
};

// The last frame as `railcab replay` prints it, for the tests.
export function replayLine() {
  const { state, panel, sound } = views();
  let line =
    "frame " +
    state[STATE.frames] +
    " time " +
    state[STATE.clock] +
    " handles " +
    state[STATE.brake] +
    " " +
    state[STATE.power] +
    " " +
    state[STATE.reverser] +
    " " +
    state[STATE.reserved] +
    " panel";
  for (let i = 0; i < 256; i++) if (panel[i] !== 0) line += " " + i + "=" + panel[i];
  line += " sound";
  for (let i = 0; i < 256; i++) if (sound[i] !== 2) line += " " + i + "=" + sound[i];
  return line;
}
