// The browser build runs a scenario as `railcab sim` does: each example run by the WebAssembly
// module of the web preset (railcab.js, under node) and by the native tool gives the same
// trace.csv byte for byte and the same summary.json, the lines naming the plug-in and the
// version aside (the page has no plug-in file, and the two builds may describe the tree apart).
// usage: node sim_identity_test.mjs RAILCAB_JS RAILCAB SOURCE_DIR OUTDIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [railcabJs, railcab, sourceDir, outDir] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const createRailcab = require(path.resolve(railcabJs));
const wasm = await createRailcab();
const run = (toml, name, frameMs) =>
  wasm.ccall("railcabRunScenario", "number", ["string", "string", "number"], [toml, name, frameMs]);
const text = (name) => wasm.UTF8ToString(wasm.ccall(name, "number", [], []));
const comparable = (summary) =>
  summary
    .split("\n")
    .filter((line) => !/^  "(plugin|railcab_version)": /.test(line))
    .join("\n");

let failed = 0;
const examples = fs.readdirSync(path.join(sourceDir, "examples")).filter((f) => f.endsWith(".toml"));
for (const file of examples.sort()) {
  const scenario = "examples/" + file;
  const dir = path.join(outDir, path.basename(file, ".toml"));
  for (const frameMs of [20, 50]) {
    try {
      execFileSync(railcab, ["sim", scenario, "--out", dir, "--frame-ms", String(frameMs)], {
        cwd: sourceDir,
        stdio: "pipe",
      });
    } catch (e) {
      if (e.status !== 1) throw e;  // a failed expectation is an outcome like any other
    }
    const status = run(fs.readFileSync(path.join(sourceDir, scenario), "utf8"), scenario, frameMs);
    const what = scenario + " at " + frameMs + " ms";
    if (status === 2) {
      failed++;
      console.log("FAIL " + what + ": did not run in the module: " + text("railcabMessages"));
      continue;
    }
    const trace = text("railcabTrace");
    const summary = text("railcabSummary");
    fs.writeFileSync(path.join(dir, "web_trace.csv"), trace);
    fs.writeFileSync(path.join(dir, "web_summary.json"), summary);
    if (trace !== fs.readFileSync(path.join(dir, "trace.csv"), "utf8")) {
      failed++;
      console.log("FAIL " + what + ": the traces differ (" + dir + ")");
    }
    if (comparable(summary) !== comparable(fs.readFileSync(path.join(dir, "summary.json"), "utf8"))) {
      failed++;
      console.log("FAIL " + what + ": the summaries differ (" + dir + ")");
    }
    if (trace.length === 0 || !summary.startsWith("{")) {
      failed++;
      console.log("FAIL " + what + ": an empty output");
    }
  }
}
console.log(failed === 0 ? "all " + examples.length * 2 + " runs identical" : failed + " differences");
process.exit(failed === 0 ? 0 : 1);
