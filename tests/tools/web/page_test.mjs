// railcab.html in a real headless Chromium, opened from disk, used as a route author uses it:
// railcab.html#run=NAME runs the example on load and shows the summary the native tool prints,
// its report draws in the page, and its downloads hold the bytes the native tool writes (the
// plug-in's path and the version aside); an example picked and run at another frame time gives
// the native trace; a route with mistakes, opened through the file picker, lists the findings of
// `railcab check` word for word, marks their lines, and a click on one brings its line into
// view; mended in the page, it is checked again and can be saved; a dropped file the reader
// refuses shows its fault at its line and does not run, with the native tool's words; a link to
// an example that does not exist says so. The page stays under 2 MB.
// usage: node page_test.mjs RAILCAB_HTML RAILCAB SOURCE_DIR OUTDIR
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { needWebBuild } from "./web_build.mjs";
import { findChromium } from "../../browser.mjs";

const [page, railcabArg, sourceDir, outDir] = process.argv.slice(2);
const railcab = path.resolve(railcabArg);
needWebBuild(page);
const { chromium, browserPath } = findChromium(path.join(sourceDir, "tools", "report"));

let failed = 0;
const check = (ok, what) => {
  if (!ok) {
    failed++;
    console.log("FAIL " + what);
  }
};

// The native tool on the same file: its exit status, what it printed and the files it wrote.
function nativeSim(scenario, cwd, frameMs, name) {
  const dir = path.join(outDir, name);
  const r = spawnSync(railcab, ["sim", scenario, "--out", dir, "--frame-ms", String(frameMs)], { cwd, encoding: "utf8" });
  const file = (f) => (fs.existsSync(path.join(dir, f)) ? fs.readFileSync(path.join(dir, f), "utf8") : "");
  const summaryJson = file("summary.json");
  return {
    status: r.status,
    stderr: r.stderr,
    printed: r.stdout.slice(0, r.stdout.indexOf("\n  trace   ")),
    trace: file("trace.csv"),
    summaryJson,
    report: file("report.html"),
    plugin: (/"plugin": "(.*)",/.exec(summaryJson) || [])[1],
    version: (/"railcab_version": "(.*)",/.exec(summaryJson) || [])[1],
  };
}
// What `railcab check` prints before its count line.
const withoutCount = (printed) => printed.slice(0, printed.lastIndexOf("\n", printed.length - 2) + 1);
const nativeCheck = (file, cwd) => spawnSync(railcab, ["check", file], { cwd, encoding: "utf8" });

const browser = await chromium.launch({ executablePath: browserPath });
const tab = await browser.newPage({ viewport: { width: 1280, height: 900 } });
const errors = [];
tab.on("pageerror", (e) => errors.push(e.message));
const status = () => tab.evaluate(() => document.getElementById("status").dataset.state);
const untilStatus = (states) =>
  tab.waitForFunction((s) => s.includes(document.getElementById("status").dataset.state), states, { timeout: 60000 });
const untilShown = (title) =>
  tab.waitForFunction(
    (t) =>
      document.getElementById("source-title").textContent === t &&
      !["loading", "checking"].includes(document.getElementById("status").dataset.state),
    title,
    { timeout: 60000 },
  );

const size = fs.statSync(page).size;
console.log("railcab.html: " + size + " bytes");
check(size < 2 * 1024 * 1024, "the page is under 2 MB (" + size + " bytes)");

// A link from the docs: the example runs on load.
await tab.goto(pathToFileURL(path.resolve(page)).href + "#run=ato_two_stations");
await untilStatus(["passed", "failed", "error"]);
const ato = nativeSim("examples/ato_two_stations.toml", sourceDir, 20, "ato_two_stations");
check((await status()) === (ato.status === 0 ? "passed" : "failed"), "#run=ato_two_stations shows the native outcome");
check((await tab.textContent("#summary")) === ato.printed, "#run=ato_two_stations shows the summary railcab sim prints");
check((await tab.textContent("#outcome")) === "Passed", "the outcome reads Passed");

// The downloads, read back from the page, against the native files.
const downloads = await tab.evaluate(async () =>
  Promise.all(
    [...document.querySelectorAll("#downloads a[download]")].map(async (a) => {
      const bytes = await (await fetch(a.href)).arrayBuffer();
      return { name: a.download, size: bytes.byteLength, text: new TextDecoder().decode(bytes) };
    }),
  ),
);
const download = (name) => downloads.find((d) => d.name === name) || { text: "", size: -1 };
// What the page cannot share with the native run: the plug-in's file (the page has it inside
// itself) and, where the two builds were made from different commits, the version text.
const asNative = (text, web) => text.split(ato.plugin).join("railcab.html").split(ato.version).join(web);
const webVersion = (/"railcab_version": "(.*)",/.exec(download("summary.json").text) || [])[1];
check(
  download("trace.csv").text === ato.trace && download("trace.csv").size === Buffer.byteLength(ato.trace),
  "trace.csv downloads the native trace byte for byte",
);
check(
  download("summary.json").text === asNative(ato.summaryJson, webVersion),
  "summary.json downloads the native summary (the plug-in's path and the version aside)",
);
check(
  download("report.html").text === asNative(ato.report, webVersion),
  "report.html downloads the native report (the plug-in's path and the version aside)",
);

// The report, drawn in the page.
let frame;
for (let waited = 0; !frame && waited < 10000; waited += 100) {
  frame = tab.frames().find((f) => f.url().startsWith("blob:"));
  if (!frame) await tab.waitForTimeout(100);
}
check(frame !== undefined, "the report is shown in the page");
if (frame) {
  await frame.waitForFunction(() => document.body && document.body.dataset.ready !== undefined, null, { timeout: 30000 });
  const drawn = await frame.evaluate(() => ({
    title: document.title,
    charts: document.querySelectorAll(".chart canvas").length,
  }));
  check(drawn.title === /<title>(.*)<\/title>/.exec(ato.report)[1], "the report in the page has the native report's title");
  check(drawn.charts > 0, "the report in the page draws its charts");
}

// An example picked from the list and run at another frame time.
await tab.selectOption("#example", "power_rail_gap");
await untilShown("examples/power_rail_gap.toml");
await tab.fill("#frame", "50");
await tab.click("#run");
await untilStatus(["passed", "failed", "error"]);
const gap = nativeSim("examples/power_rail_gap.toml", sourceDir, 50, "power_rail_gap");
check((await tab.textContent("#summary")) === gap.printed, "power_rail_gap at 50 ms shows the summary railcab sim prints");
const gapTrace = await tab.evaluate(async () => (await fetch(document.querySelector('#downloads a[download="trace.csv"]').href)).text());
check(gapTrace === gap.trace, "power_rail_gap at 50 ms downloads the native trace");
await tab.fill("#frame", "0");
await tab.click("#run");
check((await tab.textContent("#status")).includes("from 1 to 1000"), "a frame time of 0 is refused with the range");
await tab.fill("#frame", "20");

// A route with mistakes, opened through the file picker.
const worst = path.join(sourceDir, "tests", "tools", "check", "data", "worst_route.toml");
await tab.setInputFiles("#file", worst);
await untilShown("worst_route.toml");
const native = nativeCheck("worst_route.toml", path.dirname(worst));
const listed = await tab.evaluate(() => ({
  printed: [...document.querySelectorAll("#findings li")].map((li) => li.textContent).join(""),
  count: document.getElementById("count").textContent,
  marked: Object.fromEntries(
    [...document.querySelectorAll(".source .line.error, .source .line.warning, .source .line.note")].map((row) => [
      row.id.slice(5),
      row.className.replace("line", "").trim(),
    ]),
  ),
}));
check(
  listed.printed === withoutCount(native.stderr) && native.stderr.endsWith("\n" + listed.count + "\n"),
  "the findings of the mistaken route read as railcab check prints them",
);
check(listed.count === "6 errors, 7 warnings", "the count of the mistaken route: " + listed.count);
check((await status()) === "error", "a route with errors shows the error state");
const places = [...native.stderr.matchAll(/^worst_route\.toml:(\d+):\d+: (error|warning|note):/gm)];
check(
  places.every(([, line]) => listed.marked[line] !== undefined),
  "every finding's line is marked in the text",
);
check(listed.marked["7"] === "error", "the error on line 7 marks its line as an error");
check(Object.keys(listed.marked).length === new Set(places.map(([, line]) => line)).size, "no line is marked without a finding");
// A click on the last finding brings its line into the text's view.
const last = places[places.length - 1][1];
await tab.click("#findings li:last-child");
const seen = await tab.evaluate((n) => {
  const row = document.getElementById("line-" + n).getBoundingClientRect();
  const box = document.getElementById("source").getBoundingClientRect();
  return {
    inBox: row.top >= box.top && row.bottom <= box.bottom,
    current: document.getElementById("line-" + n).classList.contains("current"),
  };
}, last);
check(seen.inBox && seen.current, "a click on the finding at line " + last + " scrolls its line into view and marks it");

// The first mistake mended in the page: checked again as the native tool checks the mended file,
// which the page offers to save.
await tab.click("#edit");
const mended = fs.readFileSync(worst, "utf8").replace("cancel_notch = 5", "cancel_notch = 2");
await tab.fill("#editor", mended);
await tab.click("#edit");
await untilShown("worst_route.toml");
const mendedDir = path.join(outDir, "mended");
fs.mkdirSync(mendedDir, { recursive: true });
fs.writeFileSync(path.join(mendedDir, "worst_route.toml"), mended);
const nativeMended = nativeCheck("worst_route.toml", mendedDir);
check(
  (await tab.textContent("#findings")) === withoutCount(nativeMended.stderr) &&
    nativeMended.stderr.endsWith("\n" + (await tab.textContent("#count")) + "\n"),
  "the mended route is checked as railcab check checks the mended file",
);
check(!(await tab.getAttribute("#line-7", "class")).includes("error"), "the mended line is no longer marked");
const saved = await tab.evaluate(async () => {
  const a = document.getElementById("save");
  return { hidden: a.hidden, name: a.download, text: await (await fetch(a.href)).text() };
});
check(!saved.hidden && saved.name === "worst_route.toml" && saved.text === mended, "the mended file can be saved as it reads");

// A file the reader refuses, dropped on the page: its fault at its line, and no run.
const bad = path.join(sourceDir, "tests", "tools", "sim", "data", "bad_beacon.toml");
const dropped = await tab.evaluateHandle(
  (bytes) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(bytes)], "bad_beacon.toml"));
    return dt;
  },
  [...fs.readFileSync(bad)],
);
await tab.dispatchEvent("#drop", "drop", { dataTransfer: dropped });
await untilShown("bad_beacon.toml");
const badCheck = nativeCheck("bad_beacon.toml", path.dirname(bad));
check(
  (await tab.textContent("#findings")) === withoutCount(badCheck.stderr),
  "the dropped file's reading fault reads as railcab check prints it",
);
check((await tab.getAttribute("#line-12", "class")).includes("error"), "the reading fault marks line 12");
await tab.click("#run");
await untilStatus(["passed", "failed", "error"]);
const badSim = spawnSync(railcab, ["sim", "bad_beacon.toml", "--out", path.join(outDir, "bad")], {
  cwd: path.dirname(bad),
  encoding: "utf8",
});
check((await tab.textContent("#outcome")) === "Could not run", "the refused file could not run");
check((await tab.textContent("#messages")) === badSim.stderr, "the refused run says what railcab sim says");
check((await tab.$$("#downloads a")).length === 0, "a run that could not run offers no downloads");

// A long run goes on in the page's worker: the page shows how far it has come, stays live, and
// stops it on Stop; the next run gets a fresh worker.
const longText = fs
  .readFileSync(path.join(sourceDir, "examples", "ato_two_stations.toml"), "utf8")
  .replace("duration = 600.0", "duration = 9000.0")
  .replace("end_at_last_stop = true", "end_at_last_stop = false");
const longFile = path.join(outDir, "long_run.toml");
fs.writeFileSync(longFile, longText);
await tab.setInputFiles("#file", longFile);
await untilShown("long_run.toml");
await tab.fill("#frame", "1");
await tab.click("#run");
await tab.waitForFunction(() => /frame [\d,]+ of at most 9,000,000 \(\d+ %\)/.test(document.getElementById("status").textContent), null, {
  timeout: 60000,
});
check(await tab.isVisible("#stop"), "a long run shows its progress and a Stop button: " + (await tab.textContent("#status")));
const asked = Date.now();
await tab.evaluate(() => document.getElementById("status").dataset.state);
check(Date.now() - asked < 1000, "the page answers while the run goes on (" + (Date.now() - asked) + " ms)");
await tab.click("#stop");
await untilStatus(["stopped"]);
check(await tab.isHidden("#stop"), "Stop ends the run and goes away");
check(!(await tab.isDisabled("#run")), "after Stop the page can run again");
await tab.fill("#frame", "50");
await tab.selectOption("#example", "power_rail_gap");
await untilShown("examples/power_rail_gap.toml");
await tab.click("#run");
await untilStatus(["passed", "failed", "error"]);
check((await tab.textContent("#summary")) === gap.printed, "after a stopped run the next run is the native run");
await tab.fill("#frame", "20");

// A file of very many lines is checked whole but shown only in part, so the tab keeps its memory.
const manyFile = path.join(outDir, "many_lines.toml");
fs.writeFileSync(manyFile, "# a comment\n".repeat(150000) + "[train\n");
await tab.setInputFiles("#file", manyFile);
await untilShown("many_lines.toml");
const many = await tab.evaluate(() => ({
  rows: document.querySelectorAll("#source .line[id]").length,
  more: document.querySelector("#source .line.more")?.textContent,
}));
check(many.rows === 100000 && /50,001 more lines/.test(many.more), "150 001 lines: the first 100 000 shown, the rest said: " + many.more);
const manyCheck = nativeCheck("many_lines.toml", outDir);
check((await tab.textContent("#count")) === manyCheck.stderr.trimEnd().split("\n").pop(), "the check reads past the lines shown");

// A file over the size railcab reads is refused as railcab sim refuses it, before it is read.
const hugeFile = path.join(outDir, "huge.toml");
fs.writeFileSync(hugeFile, "");
fs.truncateSync(hugeFile, 129 * 1024 * 1024);
const hugeSim = spawnSync(railcab, ["sim", "huge.toml", "--out", path.join(outDir, "huge")], { cwd: outDir, encoding: "utf8" });
const shownBefore = await tab.textContent("#source-title");
const huge = await tab.evaluateHandle(() => {
  const dt = new DataTransfer();
  dt.items.add(new File([new Uint8Array(129 * 1024 * 1024)], "huge.toml"));
  return dt;
});
await tab.dispatchEvent("#drop", "drop", { dataTransfer: huge });
await untilStatus(["error"]);
check((await tab.textContent("#messages")) === hugeSim.stderr, "a 129 MiB file is refused with railcab sim's words: " + hugeSim.stderr);
check((await tab.textContent("#status")) === hugeSim.stderr.split("\n")[0], "the status says why");
check((await tab.textContent("#source-title")) === shownBefore, "the refused file is not shown");
fs.rmSync(hugeFile);

// A link whose name is no proper escape still loads the page, and says there is no such example.
await tab.goto(pathToFileURL(path.resolve(page)).href + "#run=%E0%A4%A");
await tab.reload();
await untilStatus(["error"]);
check((await tab.textContent("#status")).includes('No example is named "%E0%A4%A"'), "a #run= link of a broken escape says so");

// A link to an example that is not there.
await tab.goto(pathToFileURL(path.resolve(page)).href + "#run=no_such_line");
await tab.reload();
await untilStatus(["error"]);
check((await tab.textContent("#status")).includes('No example is named "no_such_line"'), "a link to a missing example says so");

check(errors.length === 0, "no script errors: " + errors.join("; "));
await browser.close();
console.log(failed === 0 ? "page checks passed" : failed + " page checks failed");
process.exit(failed === 0 ? 0 : 1);
