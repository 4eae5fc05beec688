// The simulator's time per frame in railcab.html, in headless Chromium, against the native Linux
// build, on the ATO example at 20 ms frames: the simulation alone, and with every output gathered
// (trace, summary, report). The page's figures come from the module run inside the page; the
// native ones from sim_bench (BM_AtoLine_SimulationOnly and BM_AtoLine_WithOutputs on one line,
// the same route) of a Release tree; each side's best of RUNS. It measures and prints; it does not judge (the goal is the
// page within 2x of native), and it says how big the page is (the goal is under 2 MB) and what a
// display frame of the cab desk costs while the ATO drives the train at real time and at 4x.
// usage: node web_frame_bench.mjs RAILCAB_HTML SIM_BENCH SOURCE_DIR [RUNS]   (RUNS 20; under 10, the
// cab desk is watched for 1 s instead of 4, for a brief run that only keeps the script working)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { needWebBuild } from "../tests/tools/web/web_build.mjs";
import { findChromium } from "../tests/browser.mjs";

const [page, simBench, sourceDir, runsArg] = process.argv.slice(2);
if (!sourceDir) {
  console.log("usage: node web_frame_bench.mjs RAILCAB_HTML SIM_BENCH SOURCE_DIR [RUNS]");
  process.exit(2);
}
const runs = Number(runsArg || 20);
needWebBuild(page);
const { chromium, browserPath } = findChromium(path.join(sourceDir, "tools", "report"));

// In the page: a module of its own (the page's createRailcab), the bundled example, the best of
// `runs` batches of runs, each batch long enough for the page's coarse clock.
const browser = await chromium.launch({
  executablePath: browserPath,
  headless: true,
  args: process.env.BENCH_JS_FLAGS ? ["--js-flags=" + process.env.BENCH_JS_FLAGS] : [],
});
const tab = await browser.newPage();
await tab.goto(pathToFileURL(path.resolve(page)).href);
const inPage = await tab.evaluate(async (runs) => {
  const w = await createRailcab();
  const toml = document.querySelector('textarea[data-example="ato_two_stations"]').value;
  const simulate = (n) => w.ccall("railcabSimulateFrames", "number", ["string", "number", "number"], [toml, 20, n]);
  const bytes = new TextEncoder().encode(toml);
  const at = w._malloc(bytes.length + 1);
  w.HEAPU8.set(bytes, at);
  const withOutputs = () =>
    w.ccall(
      "railcabRunScenario",
      "number",
      ["number", "number", "string", "number"],
      [at, bytes.length, "examples/ato_two_stations.toml", 20],
    );
  const framesPerRun = simulate(1);
  const best = (batch, body) => {
    for (let i = 0; i < 10; i++) body(); // warm up: the engine compiles the hot code again, optimised, as it runs
    let least = Infinity;
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      for (let k = 0; k < batch; k++) body();
      least = Math.min(least, (performance.now() - t0) / batch);
    }
    return least;
  };
  return {
    framesPerRun,
    simulationOnly: best(1, () => simulate(10)) / (10 * framesPerRun),
    withOutputs: best(3, withOutputs) / framesPerRun,
  };
}, runs);
const userAgent = await tab.evaluate(() => navigator.userAgent);

// The cab desk: the cab brought up and the ATO started, then 4 s of driving at each rate.
const cab = await browser.newPage({ viewport: { width: 1280, height: 1200 } });
await cab.goto(pathToFileURL(path.resolve(page)).href + "#drive=ato_two_stations&paused");
await cab.waitForSelector(".cab-desk", { timeout: 30000 });
for (const k of ["ArrowUp", "m", "e", "e", "e", "s"]) {
  await cab.keyboard.press(k);
  await cab.keyboard.press("n");
}
const display = [];
for (const rate of ["1", "4"]) {
  await cab.selectOption(".cab-bar select", rate);
  await cab.keyboard.press("p"); // go
  const before = await cab.evaluate(() => railcab.cab.ticks());
  const t0 = Date.now();
  await cab.waitForTimeout(runs >= 10 ? 4000 : 1000);
  const after = await cab.evaluate(() => railcab.cab.ticks());
  const wall = Date.now() - t0;
  await cab.keyboard.press("p"); // pause
  const n = after.count - before.count;
  display.push({ rate, perSecond: (n * 1000) / wall, mean: (after.total - before.total) / n, longest: after.longest });
}
await browser.close();

// Native: sim_bench's per_frame counters (seconds).
const json = JSON.parse(
  execFileSync(
    simBench,
    [
      "--benchmark_filter=BM_AtoLine_(SimulationOnly|WithOutputs)/lines:1$",
      "--benchmark_format=json",
      "--benchmark_repetitions=" + Math.min(runs, 10),
    ],
    { encoding: "utf8", maxBuffer: 1 << 26 },
  ),
);
// The best repetition, as the page's figure is its best batch: on a shared machine the least
// time is the one least disturbed.
const native = { simulationOnly: Infinity, withOutputs: Infinity };
for (const b of json.benchmarks) {
  if (b.run_type !== "iteration") continue;
  const what = /SimulationOnly/.test(b.name) ? "simulationOnly" : "withOutputs";
  native[what] = Math.min(native[what], b.per_frame * 1000); // ms
}

const us = (ms) => (ms * 1000).toFixed(3).padStart(8) + " µs";
console.log("ATO example (examples/ato_two_stations.toml), 20 ms frames, " + inPage.framesPerRun + " frames a run");
console.log("page: " + path.resolve(page) + ", " + (fs.statSync(page).size / 1e6).toFixed(2) + " MB (goal: under 2 MB)");
console.log("browser: " + userAgent);
console.log("per frame            in the page      native    page/native (goal: within 2x)");
for (const [what, label] of [
  ["simulationOnly", "simulation alone "],
  ["withOutputs", "with the outputs "],
]) {
  console.log(label + "   " + us(inPage[what]) + " " + us(native[what]) + "    " + (inPage[what] / native[what]).toFixed(2) + "x");
}
console.log("cab desk, ATO driving (headless: the display rate is Chromium's own)");
for (const d of display) {
  console.log(
    "  " +
      (d.rate === "1" ? "real time" : d.rate + "x speed ") +
      ": " +
      d.perSecond.toFixed(0) +
      " display frames/s, " +
      d.mean.toFixed(3) +
      " ms each on average, the longest " +
      d.longest.toFixed(2) +
      " ms (a 60 Hz frame is 16.7 ms)",
  );
}
