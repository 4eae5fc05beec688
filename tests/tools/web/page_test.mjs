// railcab.html in a real headless Chromium, opened from disk: railcab.html#run=NAME runs the
// example on load and shows a summary equal to the native tool's (the plug-in and version lines
// aside), and picking another example and pressing Run shows its summary.
// usage: node page_test.mjs RAILCAB_HTML RAILCAB SOURCE_DIR OUTDIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [page, railcab, sourceDir, outDir] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(sourceDir, "tools", "report"), "package.json"));
const { chromium } = require("playwright-core");
const browserPath = (process.env.PATH || "")
  .split(path.delimiter)
  .map((d) => path.join(d, "chromium"))
  .find((p) => fs.existsSync(p));
const comparable = (summary) =>
  summary
    .split("\n")
    .filter((line) => !/^  "(plugin|railcab_version)": /.test(line))
    .join("\n");
function nativeSummary(name) {
  const dir = path.join(outDir, name);
  try {
    execFileSync(railcab, ["sim", "examples/" + name + ".toml", "--out", dir], { cwd: sourceDir, stdio: "pipe" });
  } catch (e) {
    if (e.status !== 1) throw e;
  }
  return fs.readFileSync(path.join(dir, "summary.json"), "utf8");
}

let failed = 0;
const check = (ok, what) => {
  if (!ok) {
    failed++;
    console.log("FAIL " + what);
  }
};
const browser = await chromium.launch({ executablePath: browserPath });
const tab = await browser.newPage();
const errors = [];
tab.on("pageerror", (e) => errors.push(e.message));
await tab.goto(pathToFileURL(path.resolve(page)).href + "#run=ato_two_stations");
await tab.waitForFunction(() => document.getElementById("summary").textContent !== "", null, { timeout: 30000 });
const shown = await tab.textContent("#summary");
check(comparable(shown) === comparable(nativeSummary("ato_two_stations")),
      "#run=ato_two_stations shows the native tool's summary");
await tab.selectOption("#example", "manual_overspeed");
await tab.click("#run");
await tab.waitForFunction(() => document.getElementById("summary").textContent.includes("manual_overspeed"));
check(comparable(await tab.textContent("#summary")) === comparable(nativeSummary("manual_overspeed")),
      "Run on manual_overspeed shows the native tool's summary");
check(errors.length === 0, "no script errors: " + errors.join("; "));
await browser.close();
console.log(failed === 0 ? "page checks passed" : failed + " page checks failed");
process.exit(failed === 0 ? 0 : 1);
