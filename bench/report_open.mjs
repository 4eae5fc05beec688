// How long the report of a one-hour run takes to open in headless Chromium: from the start of the
// navigation to the page's script having drawn every chart, the route strip and the event list.
// It measures and reports; it does not judge (the goal is under two seconds).
// usage: node report_open.mjs REPORT_HOUR TOOLS_REPORT_DIR OUTDIR [RUNS]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { findChromium } from "../tests/browser.mjs";

const [reportHour, reportDir, outDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 5);
const { chromium, browserPath } = findChromium(reportDir);

fs.mkdirSync(outDir, { recursive: true });
const file = path.join(outDir, "one_hour.html");
process.stdout.write("report_hour: " + execFileSync(reportHour, [file], { encoding: "utf8" }));

const args = typeof process.getuid === "function" && process.getuid() === 0 ? ["--no-sandbox"] : [];
const browser = await chromium.launch({ executablePath: browserPath, args, headless: true });
const times = [];
try {
  for (let i = 0; i < runs; i++) {
    // A fresh page each time, as a reader opens the file.
    const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
    const start = Date.now();
    await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
    await page.waitForFunction(() => document.body.dataset.ready !== undefined, null, { timeout: 60000, polling: 10 });
    const wall = Date.now() - start;
    const inPage = await page.evaluate(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      return {
        script: nav.loadEventStart,
        ready: document.body.dataset.ready,
        rows: document.querySelectorAll("#events-table tbody tr").length,
      };
    });
    times.push({ wall, script: inPage.script });
    if (i === 0) console.log(`the page: ready=${inPage.ready}, ${inPage.rows} event rows drawn`);
    await page.close();
  }
} finally {
  await browser.close();
}
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(
  `opened ${runs} times: median ${median(times.map((t) => t.wall))} ms to drawn (navigation start to the ` +
    `script done: median ${Math.round(median(times.map((t) => t.script)))} ms); each: ${times.map((t) => t.wall).join(", ")} ms`,
);
