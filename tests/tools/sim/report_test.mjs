// The report of `railcab sim` opened in a real headless Chromium: every chart draws, the summary
// table shows the values of summary.json, and text from the scenario file stays text.
// usage: node report_test.mjs RAILCAB EXAMPLE.toml OUTDIR TOOLS_REPORT_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [railcab, example, outDir, reportDir] = process.argv.slice(2);
let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log("FAIL " + what);
  }
}

// playwright-core comes from tools/report's lockfile (npm ci there); the browser is Debian's.
const require = createRequire(path.join(path.resolve(reportDir), "package.json"));
let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch (e) {
  console.log("FAIL playwright-core is not installed: run `npm ci` in tools/report (" + e.message + ")");
  process.exit(1);
}
const browserPath = (process.env.PATH || "")
  .split(path.delimiter)
  .map((d) => path.join(d, "chromium"))
  .find((p) => fs.existsSync(p));
if (!browserPath) {
  console.log("FAIL no chromium on the PATH (Debian package chromium)");
  process.exit(1);
}

// The example, with a title an author might have typed carelessly.
fs.mkdirSync(outDir, { recursive: true });
const hostileTitle = 'Aoyama </script><img src=x onerror="window.__injected=1"> & <b>Chuo</b>';
const scenario = path.join(outDir, "report_example.toml");
const text = fs.readFileSync(example, "utf8").replace(/^title = .*$/m, "title = " + JSON.stringify(hostileTitle));
fs.writeFileSync(scenario, text);
execFileSync(railcab, ["sim", scenario, "--out", outDir], { stdio: ["ignore", "inherit", "inherit"] });
const summary = JSON.parse(fs.readFileSync(path.join(outDir, "summary.json"), "utf8"));

const args = typeof process.getuid === "function" && process.getuid() === 0 ? ["--no-sandbox"] : [];
const browser = await chromium.launch({ executablePath: browserPath, args, headless: true });
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(e.message));
  page.on("console", (m) => m.type() === "error" && pageErrors.push(m.text()));
  await page.goto(pathToFileURL(path.join(outDir, "report.html")).href);
  await page.waitForFunction(() => document.body.dataset.ready !== undefined, null, { timeout: 30000 });
  check((await page.evaluate(() => document.body.dataset.ready)) === "yes", "the report's script finished");
  check(pageErrors.length === 0, "no error in the page: " + pageErrors.join("; "));

  // Every chart: a canvas with ink on it, in the colours of its series.
  const charts = await page.evaluate(() =>
    [...document.querySelectorAll(".chart")].map((el) => {
      let inked = 0;
      const colours = new Map();
      const canvases = [...el.querySelectorAll("canvas")];
      for (const c of canvases) {
        const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        for (let i = 0; i < d.length; i += 4) {
          if (d[i + 3] < 128 || (d[i] > 240 && d[i + 1] > 240 && d[i + 2] > 240)) continue;
          inked++;
          const key = (d[i] >> 4) + "," + (d[i + 1] >> 4) + "," + (d[i + 2] >> 4);
          colours.set(key, (colours.get(key) || 0) + 1);
        }
      }
      return { id: el.id, canvases: canvases.length, inked, colours: Object.fromEntries(colours) };
    })
  );
  const expected = ["chart-speed-distance", "chart-speed-time", "chart-notch-distance", "chart-notch-time", "chart-lamps"];
  // Series colours, quantised as above: the speed line #1f5fbf, the brake line #c62828.
  const seriesColour = {
    "chart-speed-distance": "1,5,11",
    "chart-speed-time": "1,5,11",
    "chart-notch-distance": "12,2,2",
    "chart-notch-time": "12,2,2",
  };
  for (const id of expected) {
    const c = charts.find((x) => x.id === id);
    check(c !== undefined, id + " is in the page");
    if (!c) continue;
    check(c.canvases >= 1, id + " has a canvas");
    check(c.inked > 2000, id + " has ink on its canvas (" + c.inked + " pixels)");
    if (seriesColour[id]) {
      const n = c.colours[seriesColour[id]] || 0;
      check(n > 200, id + " draws its series line (" + n + " pixels)");
    } else {
      check(Object.keys(c.colours).length >= 5, id + " draws lamps in several colours");
    }
  }

  // The summary table and the stops table show summary.json's values.
  const cells = await page.evaluate(() =>
    [...document.querySelectorAll("td[data-key]")].map((td) => [td.dataset.key, td.textContent.trim()])
  );
  const valueAt = (key) => key.split(".").reduce((v, k) => (v === undefined ? undefined : v[k]), summary);
  for (const [key, shown] of cells) {
    const value = valueAt(key);
    if (typeof value === "boolean") {
      check(shown === (value ? "opened" : "shut"), key + ": " + shown + " for " + value);
    } else if (typeof value === "string") {
      check(shown === value, key + ": shows " + shown + ", summary.json has " + value);
    } else {
      check(typeof value === "number" && Math.abs(Number(shown) - value) < 1e-9, key + ": shows " + shown + ", summary.json has " + value);
    }
  }
  const keys = new Set(cells.map((c) => c[0]));
  for (const key of [
    "run_time_s", "max_speed_kmh", "atc_braking_curve.max_over_kmh", "atc_brake.count", "atc_brake.duration_s",
    "tasc_brake.count", "emergency_brake.count", "vigilance_alarm.count", "unplanned_stands.count",
    "stops.0.stop_error_m", "stops.1.stop_error_m", "stops.0.verdict",
  ]) {
    check(keys.has(key), "the page shows " + key);
  }

  // The run's verdict and every expectation, as summary.json has them.
  const verdict = await page.evaluate(() => document.getElementById("verdict").textContent);
  check(verdict.startsWith(summary.expectations.met ? "Passed" : "Failed"), "the verdict reads " + verdict);
  const rows = await page.evaluate(() => document.querySelectorAll("#expectations-table tbody tr").length);
  check(rows === summary.expectations.checks.length, "every expectation has its row (" + rows + ")");

  // The scenario's text is shown as text, and nothing in it ran.
  check((await page.evaluate(() => document.querySelector("h1").textContent)) === hostileTitle, "the title is shown as typed");
  check((await page.evaluate(() => window.__injected)) === undefined, "nothing in the title ran");
  check((await page.evaluate(() => document.querySelectorAll("header img, header b").length)) === 0, "no markup from the title");

  // The footer and summary.json name the railcab that made the run, as its --version does.
  const version = execFileSync(railcab, ["--version"], { encoding: "utf8" }).trim().replace(/^railcab /, "");
  check(summary.railcab_version === version, "summary.json names railcab " + version + ": " + summary.railcab_version);
  const footer = await page.evaluate(() => document.querySelector("footer #railcab-version")?.textContent);
  check(footer === version, "the footer names railcab " + version + ": " + footer);

  await page.screenshot({ path: path.join(outDir, "report.png"), fullPage: true });
} finally {
  await browser.close();
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
