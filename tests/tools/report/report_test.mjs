// The report of `railcab sim` and the comparison page of `railcab compare`, opened in a real
// headless Chromium: every chart draws, the summary table shows the values of summary.json, the
// route strip draws every beacon, section and stop of each example and marks a stopping point that
// misses its stop, the event list holds the interventions and moves the charts, the comparison
// draws both runs, the pictures of --png and --svg are whole, and text from the scenario file stays
// text.
// usage: node report_test.mjs RAILCAB SOURCE_DIR OUTDIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { findChromium } from "../../browser.mjs";

const [railcab, sourceDir, outDir] = process.argv.slice(2);
const reportDir = path.join(sourceDir, "tools", "report");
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

const { chromium, browserPath } = findChromium(reportDir);

fs.mkdirSync(outDir, { recursive: true });
const exampleDir = path.join(sourceDir, "examples");
const ato = path.join(exampleDir, "ato_two_stations.toml");

/// Runs `railcab sim` on scenario text written to NAME.toml; its out folder. A run that fails its
/// expectations (exit status 1) still writes its report.
function simulate(name, text, extra = []) {
  const scenario = path.join(outDir, name + ".toml");
  fs.writeFileSync(scenario, text);
  const out = path.join(outDir, name);
  try {
    execFileSync(railcab, ["sim", scenario, "--out", out, ...extra], { stdio: ["ignore", "ignore", "pipe"] });
  } catch (e) {
    if (e.status !== 1) throw e;
  }
  return out;
}
const summaryOf = (out) => JSON.parse(fs.readFileSync(path.join(out, "summary.json"), "utf8"));
const count = (text, table) => (text.match(new RegExp("^\\[\\[" + table.replace(".", "\\.") + "\\]\\]", "gm")) || []).length;

const args = typeof process.getuid === "function" && process.getuid() === 0 ? ["--no-sandbox"] : [];
const browser = await chromium.launch({ executablePath: browserPath, args, headless: true });

/// Opens a page and waits for its script; the page's errors and every request it made.
async function open(file, what) {
  const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
  const errors = [];
  const requests = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  page.on("request", (r) => requests.push(r.url()));
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => document.body.dataset.ready !== undefined, null, { timeout: 30000 });
  check((await page.evaluate(() => document.body.dataset.ready)) === "yes", what + ": the page's script finished");
  check(errors.length === 0, what + ": no error in the page: " + errors.join("; "));
  const elsewhere = requests.filter((u) => !u.startsWith(pathToFileURL(file).href) && !/^(data|blob):/.test(u));
  check(elsewhere.length === 0, what + ": the page loads nothing from elsewhere: " + elsewhere.join(" "));
  return page;
}

/// The ink on each chart's canvases, by colour quantised to 4 bits a channel.
function inkOf(page) {
  return page.evaluate(() =>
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
    }),
  );
}

try {
  // --- The ATO example with a title and a stop name an author might have typed carelessly.
  const hostileTitle = 'Aoyama </script><img src=x onerror="window.__injected=1"> & <b>Chuo</b>';
  const hostileStop = 'Ben<b>ten</b> & "co" <script>window.__injected=2</script>';
  const atoText = fs.readFileSync(ato, "utf8");
  const hostile = atoText
    .replace(/^title = .*$/m, "title = " + JSON.stringify(hostileTitle))
    .replaceAll('"Benten"', JSON.stringify(hostileStop));
  const out = simulate("report_example", hostile, ["--png", path.join(outDir, "charts.png"), "--svg", path.join(outDir, "charts.svg")]);
  const summary = summaryOf(out);
  const page = await open(path.join(out, "report.html"), "ATO example");

  // Every chart: a canvas with ink on it, in the colours of its series.
  const charts = await inkOf(page);
  const seriesColour = {
    "chart-speed-distance": "1,5,11",
    "chart-speed-time": "1,5,11",
    "chart-notch-distance": "12,2,2",
    "chart-notch-time": "12,2,2",
  };
  for (const id of ["chart-speed-distance", "chart-speed-time", "chart-notch-distance", "chart-notch-time", "chart-lamps"]) {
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
    [...document.querySelectorAll("td[data-key]")].map((td) => [td.dataset.key, td.textContent.trim()]),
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
    "run_time_s",
    "max_speed_kmh",
    "atc_braking_curve.max_over_kmh",
    "atc_brake.count",
    "atc_brake.duration_s",
    "tasc_brake.count",
    "emergency_brake.count",
    "vigilance_alarm.count",
    "unplanned_stands.count",
    "stops.0.stop_error_m",
    "stops.1.stop_error_m",
    "stops.0.verdict",
  ]) {
    check(keys.has(key), "the page shows " + key);
  }

  // The run's verdict and every expectation, as summary.json has them.
  const verdict = await page.evaluate(() => document.getElementById("verdict").textContent);
  check(verdict.startsWith(summary.expectations.met ? "Passed" : "Failed"), "the verdict reads " + verdict);
  const expectationRows = await page.evaluate(() => document.querySelectorAll("#expectations-table tbody tr").length);
  check(expectationRows === summary.expectations.checks.length, "every expectation has its row (" + expectationRows + ")");

  // The route strip: every beacon, signal section and stop of the scenario, each target on its stop.
  const stripFacts = (p) =>
    p.evaluate(() => {
      const s = document.querySelector("#route-strip");
      const q = (sel) => [...s.querySelectorAll(sel)];
      return {
        beacons: q(".beacon").length,
        sections: q(".section").length,
        stops: q(".stop").length,
        targets: q(".target").length,
        missed: q(".target.missed").map((t) => t.querySelector("title").textContent),
        stopNames: q(".stop .name").map((t) => t.textContent),
        laidOut: q(".beacon").every((b) => /^translate\(-?[0-9.]+,0\)$/.test(b.getAttribute("transform") || "")),
      };
    });
  const strip = await stripFacts(page);
  check(strip.beacons === count(hostile, "route.beacon"), `the strip draws every beacon (${strip.beacons})`);
  check(strip.sections === count(hostile, "route.section"), `the strip draws every signal section (${strip.sections})`);
  check(strip.stops === count(hostile, "route.stop"), `the strip draws every stop (${strip.stops})`);
  check(strip.laidOut, "every beacon mark stands at a place on the axis");
  check(strip.targets === 2 && strip.missed.length === 0, "both stopping points have their target, on their stops");
  check(strip.stopNames.includes(hostileStop), "the stop's name is shown as typed");

  // The event list holds every ATC and TASC brake of the summary, each with a place on the route.
  const rows = await page.evaluate(() =>
    [...document.querySelectorAll("#events-table tbody tr[data-i]")].map((tr) => ({
      kind: tr.dataset.kind,
      time: tr.cells[0].textContent,
      position: Number(tr.cells[1].textContent),
      text: tr.cells[2].textContent,
    })),
  );
  const ofKind = (k) => rows.filter((r) => r.kind === k);
  check(ofKind("atc_brake").length === summary.atc_brake.count, `the list has the ${summary.atc_brake.count} ATC brakes of the summary`);
  check(
    ofKind("tasc_brake").length === summary.tasc_brake.count,
    `the list has the ${summary.tasc_brake.count} TASC brakes of the summary`,
  );
  const interventions = summary.atc_brake.interventions || summary.atc_interventions;
  if (Array.isArray(interventions)) {
    interventions.forEach((iv, k) => {
      const at = iv.at_m ?? iv.position_m;
      const row = ofKind("atc_brake")[k];
      check(row && Math.abs(row.position - at) < 0.06, `ATC brake ${k + 1} stands at ${at} m in the list (${row && row.position})`);
    });
  }
  for (const r of ofKind("atc_brake")) {
    check(r.position > 0 && r.position < 3600 && /km\/h over/.test(r.text), "an ATC brake says where and by how much: " + r.text);
  }
  const stopRows = ofKind("stop");
  check(stopRows.length === summary.stops.filter((s) => s.reached).length, "the list has every stop the train made");
  summary.stops.forEach((s, k) => {
    const row = stopRows[k];
    check(
      row && Math.abs(row.position - (s.at_m + s.stop_error_m)) < 0.06 && row.text.includes(Math.abs(s.stop_error_m).toFixed(2)),
      `the stop at ${s.name} is listed with its error`,
    );
  });
  for (const kind of ["doors", "ato", "announcement", "radio", "beacon", "signal", "driver"])
    check(ofKind(kind).length > 0, "the list has " + kind + " events");

  // Sorted by position, and filtered by words.
  await page.click('#events-table th[data-sort="x"]');
  const positions = await page.evaluate(() =>
    [...document.querySelectorAll("#events-table tbody tr[data-i]")].map((tr) => Number(tr.cells[1].textContent)),
  );
  check(
    positions.every((p, i) => i === 0 || positions[i - 1] <= p),
    "a click on the position heading sorts by position",
  );
  await page.fill("#event-search", "ATC brake");
  const filtered = await page.evaluate(() => [...document.querySelectorAll("#events-table tbody tr[data-i]")].map((tr) => tr.dataset.kind));
  check(
    filtered.length === summary.atc_brake.count && filtered.every((k) => k === "atc_brake"),
    "the filter keeps the ATC brakes: " + filtered.join(","),
  );

  // A click on an event moves both charts to it.
  const before = await page.evaluate(() => {
    const c = window.railcabReport.charts;
    return { x: [c.speedDistance.scales.x.min, c.speedDistance.scales.x.max], t: [c.speedTime.scales.x.min, c.speedTime.scales.x.max] };
  });
  await page.click('#events-table tbody tr[data-kind="atc_brake"]');
  await page.waitForTimeout(100);
  const after = await page.evaluate(() => {
    const c = window.railcabReport.charts;
    const sel = document.querySelector("#events-table tbody tr.selected");
    const e = window.railcabReport.events[Number(sel.dataset.i)];
    const x = (u) => [u.scales.x.min, u.scales.x.max];
    return { e, sd: x(c.speedDistance), nd: x(c.notchDistance), st: x(c.speedTime), nt: x(c.notchTime) };
  });
  const inside = (r, v) => r[0] <= v && v <= r[1];
  check(
    inside(after.sd, after.e.x) && after.sd[1] - after.sd[0] < (before.x[1] - before.x[0]) / 2,
    `the distance chart moves to the event at ${after.e.x} m: ${after.sd}`,
  );
  check(after.nd[0] === after.sd[0] && after.nd[1] === after.sd[1], "the notch chart against distance moves with it");
  check(
    inside(after.st, after.e.t) && after.st[1] - after.st[0] < (before.t[1] - before.t[0]) / 2,
    `the time chart moves to the event at ${after.e.t} s: ${after.st}`,
  );
  check(after.nt[0] === after.st[0] && after.nt[1] === after.st[1], "the notch chart against time moves with it");
  await page.fill("#event-search", "");
  await page.click("#zoom-reset");

  // The lamp timeline against distance.
  await page.click('#lamp-axis button[data-axis="distance"]');
  const lamps = (await inkOf(page)).find((c) => c.id === "chart-lamps");
  check(
    (await page.evaluate(() => document.querySelector("#chart-lamps").dataset.axis)) === "distance" && lamps.inked > 2000,
    "the lamp timeline draws against distance",
  );

  // Nothing in the scenario's text ran or became markup.
  check((await page.evaluate(() => document.querySelector("h1").textContent)) === hostileTitle, "the title is shown as typed");
  check((await page.evaluate(() => window.__injected)) === undefined, "nothing in the scenario's text ran");
  check((await page.evaluate(() => document.querySelectorAll("img, b").length)) === 0, "no markup from the scenario's text");

  // The footer and summary.json name the railcab that made the run, as its --version does.
  const version = execFileSync(railcab, ["--version"], { encoding: "utf8" })
    .trim()
    .replace(/^railcab /, "");
  check(summary.railcab_version === version, "summary.json names railcab " + version + ": " + summary.railcab_version);
  const footer = await page.evaluate(() => document.querySelector("footer #railcab-version")?.textContent);
  check(footer === version, "the footer names railcab " + version + ": " + footer);

  // On paper: no controls, every event, the charts on the page.
  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => ({
    toolbar: getComputedStyle(document.querySelector(".toolbar")).display,
    events: getComputedStyle(document.querySelector(".events-panel .events")).overflowY,
  }));
  check(printed.toolbar === "none" && printed.events === "visible", "the print style drops the controls and lists every event");
  await page.pdf({ path: path.join(outDir, "report.pdf"), format: "A4", landscape: true, printBackground: true });
  check(fs.statSync(path.join(outDir, "report.pdf")).size > 20000, "the report prints");
  await page.emulateMedia({ media: "screen" });
  await page.screenshot({ path: path.join(outDir, "report.png"), fullPage: true });
  await page.close();

  // The pictures of --png and --svg.
  const png = fs.readFileSync(path.join(outDir, "charts.png"));
  check(
    png.subarray(1, 4).toString() === "PNG" && png.readUInt32BE(16) >= 1400 && png.length > 50000,
    "--png writes a picture of the charts",
  );
  const svgText = fs.readFileSync(path.join(outDir, "charts.svg"), "utf8");
  const pic = await browser.newPage();
  const svgFacts = await pic.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, "image/svg+xml");
    return {
      broken: doc.querySelector("parsererror") !== null,
      paths: doc.querySelectorAll("path").length,
      beacons: doc.querySelectorAll(".beacon").length,
      missed: doc.querySelectorAll(".target.missed").length,
      markup: doc.querySelectorAll("b, script, img").length,
    };
  }, svgText);
  check(!svgFacts.broken && svgFacts.paths > 10, "--svg writes a picture that parses (" + svgFacts.paths + " paths)");
  check(svgFacts.beacons === strip.beacons && svgFacts.missed === 0, "the picture has the route strip");
  check(svgFacts.markup === 0, "the picture holds the scenario's text as text");
  await pic.goto(pathToFileURL(path.join(outDir, "charts.svg")).href);
  check((await pic.evaluate(() => document.documentElement.getBoundingClientRect().width)) >= 1400, "the SVG opens in a browser");
  await pic.close();

  // --- A stopping-point beacon that sends TASC 100 m short of Benten is marked, the other one
  // not; the train stands there, where no stop is, and the event list has the stand.
  const mistargeted = atoText.replace('kind = "stopping_point"\ndistance = 500', 'kind = "stopping_point"\ndistance = 400');
  check(mistargeted.includes("distance = 400"), "the fixture moves the first stopping point");
  const misOut = simulate("mistargeted", mistargeted);
  const mp = await open(path.join(misOut, "report.html"), "mistargeted stopping point");
  const marked = await stripFacts(mp);
  check(
    marked.targets === 2 && marked.missed.length === 1 && /misses the stop Benten \(1800\.00 m\) by 100\.00 m/.test(marked.missed[0]),
    "the stopping point 100 m short of its stop is marked: " + marked.missed.join(" | "),
  );
  const stands = summaryOf(misOut).unplanned_stands.stands;
  const standRows = await mp.evaluate(() =>
    [...document.querySelectorAll('#events-table tbody tr[data-kind="stand"]')].map((tr) => [
      Number(tr.cells[1].textContent),
      tr.cells[2].textContent,
    ]),
  );
  check(
    stands.length === 1 &&
      standRows.length === 1 &&
      Math.abs(standRows[0][0] - stands[0].at_m) < 0.06 &&
      standRows[0][1].includes("held by TASC"),
    "the stand where no stop is is listed with its place and what held the train: " + JSON.stringify(standRows),
  );
  const listed = await mp.evaluate(() => document.querySelectorAll('#events-table tbody tr[data-kind="expectation"]').length);
  check(listed === summaryOf(misOut).expectations.checks.length, "every expectation is in the list");
  await mp.screenshot({ path: path.join(outDir, "mistargeted.png"), fullPage: true });
  await mp.close();

  // --- Every example: its strip has all its items, its power-rail gaps among them.
  for (const name of fs.readdirSync(exampleDir).filter((f) => f.endsWith(".toml"))) {
    const text = fs.readFileSync(path.join(exampleDir, name), "utf8");
    const o = simulate("example_" + path.basename(name, ".toml"), text);
    const p = await open(path.join(o, "report.html"), name);
    const got = await p.evaluate(() => ({
      beacons: document.querySelectorAll("#route-strip .beacon").length,
      sections: document.querySelectorAll("#route-strip .section").length,
      stops: document.querySelectorAll("#route-strip .stop").length,
      gaps: document.querySelectorAll("#route-strip .gap").length,
    }));
    const railOff = (text.match(/rail = "off"/g) || []).length;
    check(
      got.beacons === count(text, "route.beacon") &&
        got.sections === count(text, "route.section") &&
        got.stops === count(text, "route.stop"),
      `${name}: the strip draws ${JSON.stringify(got)}`,
    );
    check(got.gaps === railOff, `${name}: the strip draws its ${railOff} power-rail gaps`);
    await p.close();
  }

  // --- A lowered section: asked 75, applied 55, shown in the table and on the strip.
  const lowered = simulate("lowered", fs.readFileSync(path.join(sourceDir, "tests/tools/sim/data/lowered_section.toml"), "utf8"));
  const lp = await open(path.join(lowered, "report.html"), "lowered section");
  const table = await lp.evaluate(() =>
    [...document.querySelectorAll("#profile-table tr.lowered")].map((tr) => [...tr.cells].map((c) => c.textContent)),
  );
  check(
    table.length === 1 &&
      table[0][0] === "1200.0" &&
      table[0][5] === "75/55/55" &&
      table[0][6] === "55/55/55" &&
      /start lowered from 75 to 55: the braking curve had come down to 45/.test(table[0][7]),
    "the lowered section's row says asked, applied and why: " + JSON.stringify(table),
  );
  check(
    (await lp.evaluate(() => document.querySelectorAll("#route-strip .atc-section.lowered").length)) === 1,
    "the strip marks the lowered section",
  );
  await lp.screenshot({ path: path.join(outDir, "lowered.png"), fullPage: true });
  await lp.close();

  // --- Two runs compared: 20 and 50 ms frames.
  const fast = simulate("frames_20", atoText);
  const slow = simulate("frames_50", atoText, ["--frame-ms", "50"]);
  const comparison = path.join(outDir, "compare.html");
  execFileSync(railcab, ["compare", fast, slow, "--out", comparison, "--png", path.join(outDir, "compare.png")], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  const cp = await open(comparison, "comparison");
  const ink = (await inkOf(cp)).find((c) => c.id === "chart-compare-distance");
  // Run A's line #1f5fbf, run B's #e07b00, quantised as above.
  check(
    (ink.colours["1,5,11"] || 0) > 200 && (ink.colours["14,7,0"] || 0) > 200,
    `the comparison draws both runs (${ink.colours["1,5,11"]} and ${ink.colours["14,7,0"]} pixels)`,
  );
  const errors = await cp.evaluate(() =>
    [...document.querySelectorAll("#compare-stops tbody tr")].map((tr) => [
      tr.querySelector('td[data-run="A"]').textContent,
      tr.querySelector('td[data-run="B"]').textContent,
    ]),
  );
  const [sa, sb] = [summaryOf(fast), summaryOf(slow)];
  check(
    errors.length === 2 &&
      errors.every((e, k) => e[0] === sa.stops[k].stop_error_m.toFixed(3) && e[1] === sb.stops[k].stop_error_m.toFixed(3)),
    "the stopping errors stand side by side: " + JSON.stringify(errors),
  );
  check(
    (await cp.evaluate(() => document.querySelectorAll("#route-strip .beacon").length)) === count(atoText, "route.beacon"),
    "the comparison has the route strip",
  );
  check(fs.readFileSync(path.join(outDir, "compare.png")).subarray(1, 4).toString() === "PNG", "compare --png writes a picture");
  await cp.screenshot({ path: path.join(outDir, "compare-page.png"), fullPage: true });
  await cp.close();
} finally {
  await browser.close();
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
