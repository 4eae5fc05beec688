// The page's worker: it runs and checks scenarios off the page's thread, so the page stays live
// and can stop a long run. The page makes it from the module's script (railcab.js, which defines
// createRailcab) followed by this one, joined; a job comes in as a message and its outcome goes
// back as one, with the run's progress on the way.
/* global createRailcab */

const ready = createRailcab({
  // Called by the module every 500 frames of a run.
  railcabProgress: (frames, of, position) => postMessage({ progress: { frames, of, position } }),
});

const outText = (wasm, name) => wasm.UTF8ToString(wasm.ccall(name, "number", [], []));
function outBytes(wasm, name) {
  const at = wasm.ccall(name, "number", [], []);
  return wasm.HEAPU8.slice(at, wasm.HEAPU8.indexOf(0, at));
}

// Calls `fn` with the scenario's bytes, their length (a NUL byte in the file does not end it) and
// its path in the module.
function withScenario(wasm, { bytes, path }, fn) {
  const at = wasm._malloc(bytes.length + 1 + path.length * 3 + 1);
  wasm.HEAPU8.set(bytes, at);
  wasm.HEAPU8[at + bytes.length] = 0;
  const pathAt = at + bytes.length + 1;
  wasm.stringToUTF8(path, pathAt, path.length * 3 + 1);
  try {
    return fn(at, bytes.length, pathAt);
  } finally {
    wasm._free(at);
  }
}

const jobs = {
  // As railcab check: its status, what it prints, and the findings for the page's list.
  check(wasm, scenario) {
    const status = withScenario(wasm, scenario, (text, length, path) =>
      wasm.ccall("railcabCheck", "number", ["number", "number", "number"], [text, length, path]),
    );
    return { status, printed: outText(wasm, "railcabCheckPrinted"), findings: outText(wasm, "railcabFindings") };
  },
  // As railcab sim: its status, its messages, and where it ran, what it prints and its files.
  run(wasm, scenario) {
    const status = withScenario(wasm, scenario, (text, length, path) =>
      wasm.ccall("railcabRunScenario", "number", ["number", "number", "number", "number"], [text, length, path, scenario.frameMs]),
    );
    const messages = outText(wasm, "railcabMessages");
    if (status === 2) return { status, messages };
    return {
      status,
      messages,
      printed: outText(wasm, "railcabPrinted"),
      trace: outBytes(wasm, "railcabTrace"),
      summary: outBytes(wasm, "railcabSummary"),
      report: outBytes(wasm, "railcabReport"),
    };
  },
};

self.onmessage = async (e) => {
  try {
    const wasm = await ready;
    const done = jobs[e.data.job](wasm, e.data);
    const files = ["trace", "summary", "report"].filter((k) => done[k]).map((k) => done[k].buffer);
    postMessage({ done }, files);
  } catch (error) {
    postMessage({ failed: String(error) });
  }
};
