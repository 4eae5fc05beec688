// The browser build runs a scenario as `railcab sim` does: each example run by the WebAssembly
// module of the web preset (railcab.js, under node) and by the native tool gives the same
// trace.csv byte for byte and the same summary.json, the lines naming the plug-in and the
// version aside (the page has no plug-in file, and the two builds may describe the tree apart);
// and checks each example and each route with mistakes as `railcab check` does: the same exit
// status and the same findings, word for word.
// usage: node sim_identity_test.mjs RAILCAB_JS RAILCAB SOURCE_DIR OUTDIR
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { needWebBuild } from "./web_build.mjs";

const [railcabJs, railcab, sourceDir, outDir] = process.argv.slice(2);
needWebBuild(railcabJs);
const require = createRequire(import.meta.url);
const createRailcab = require(path.resolve(railcabJs));
const wasm = await createRailcab();
// A scenario goes in as its bytes and their length, as the native tool reads a file.
const withBytes = (bytes, fn) => {
  const at = wasm._malloc(bytes.length + 1);
  wasm.HEAPU8.set(bytes, at);
  try {
    return fn(at, bytes.length);
  } finally {
    wasm._free(at);
  }
};
const run = (bytes, name, frameMs) =>
  withBytes(bytes, (at, n) => wasm.ccall("railcabRunScenario", "number", ["number", "number", "string", "number"], [at, n, name, frameMs]));
const check = (bytes, name) =>
  withBytes(bytes, (at, n) => wasm.ccall("railcabCheck", "number", ["number", "number", "string"], [at, n, name]));
const text = (name) => wasm.UTF8ToString(wasm.ccall(name, "number", [], []));
const comparable = (summary) =>
  summary
    .split("\n")
    .filter((line) => !/^ {2}"(plugin|railcab_version)": /.test(line))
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
      if (e.status !== 1) throw e; // a failed expectation is an outcome like any other
    }
    const status = run(fs.readFileSync(path.join(sourceDir, scenario)), scenario, frameMs);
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
// A NUL byte in a file is refused where it stands, by the module as by the native tool: it does
// not end the file early, so what comes before it cannot pass for the whole scenario.
{
  const example = fs.readFileSync(path.join(sourceDir, "examples", examples[0]));
  const cut = example.indexOf(0x0a) + 1;
  const withNul = Buffer.concat([example.subarray(0, cut), Buffer.from("# a NUL \0 in a comment\n"), example.subarray(cut)]);
  const file = path.join(outDir, "with_nul.toml");
  fs.writeFileSync(file, withNul);
  const native = spawnSync(path.resolve(railcab), ["sim", file, "--out", path.join(outDir, "with_nul")], { encoding: "utf8" });
  const status = run(withNul, file, 20);
  if (status !== native.status || text("railcabMessages") !== native.stderr || status !== 2) {
    failed++;
    console.log(
      "FAIL a NUL byte: status " +
        status +
        " in the module, " +
        native.status +
        " native; the module said:\n" +
        text("railcabMessages") +
        "native:\n" +
        native.stderr,
    );
  }
  const nativeCheck = spawnSync(path.resolve(railcab), ["check", file], { encoding: "utf8" });
  if (check(withNul, file) !== nativeCheck.status || text("railcabCheckPrinted") !== nativeCheck.stderr) {
    failed++;
    console.log("FAIL a NUL byte: railcab check differs:\n" + text("railcabCheckPrinted") + "native:\n" + nativeCheck.stderr);
  }
}
// The checks, on the examples and on routes written wrong (a fault the reader refuses, a route
// full of the checks' findings), each named as the user named it on the command line.
const checked = [
  ...examples.map((f) => "examples/" + f),
  "docs/examples/two-station-line.toml",
  "tests/tools/check/data/worst_route.toml",
  "tests/tools/sim/data/bad_beacon.toml",
];
for (const file of checked) {
  const native = spawnSync(path.resolve(railcab), ["check", file], { cwd: sourceDir, encoding: "utf8" });
  const status = check(fs.readFileSync(path.join(sourceDir, file)), file);
  if (status !== native.status) {
    failed++;
    console.log("FAIL railcab check " + file + ": status " + status + " in the module, " + native.status + " native");
  }
  if (text("railcabCheckPrinted") !== native.stderr) {
    failed++;
    console.log("FAIL railcab check " + file + ": the findings differ:\n" + text("railcabCheckPrinted"));
  }
  const findings = JSON.parse(text("railcabFindings"));
  if (findings.map((f) => f.printed).join("") + native.stderr.trimEnd().split("\n").pop() + "\n" !== native.stderr) {
    failed++;
    console.log("FAIL railcab check " + file + ": the list of findings is not what the command prints");
  }
}
console.log(failed === 0 ? "all " + examples.length * 2 + " runs and " + checked.length + " checks identical" : failed + " differences");
process.exit(failed === 0 ? 0 : 1);
