// The cab desk of railcab.html in a real headless Chromium, driven from the keyboard: a short drive
// of the ATO example (the cab brought up, the doors worked, an ATO start on the two held start
// buttons, then the ATO given up and the train driven by hand with the controller key, power,
// brake, emergency brake, horn and the cab's switches), paused and stepped frame by frame with N
// so that nothing hangs on the wall clock. Every frame the page showed (handles, panel and sound
// arrays) must be what the native `railcab replay` prints for the page's .seq download, and the
// trace download must hold every frame. The page's Drive button opens the cab on the example and
// frame time picked.
// usage: node cab_drive_test.mjs RAILCAB_HTML RAILCAB SOURCE_DIR OUTDIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { needWebBuild } from "./web_build.mjs";
import { findChromium } from "../../browser.mjs";

const [page, railcabArg, sourceDir, outDir] = process.argv.slice(2);
if (!outDir) {
  console.log("usage: node cab_drive_test.mjs RAILCAB_HTML RAILCAB SOURCE_DIR OUTDIR");
  process.exit(2);
}
const railcab = path.resolve(railcabArg);
needWebBuild(page);
const { chromium, browserPath } = findChromium(path.join(sourceDir, "tools", "report"));
fs.mkdirSync(outDir, { recursive: true });

let failed = 0;
const check = (ok, what) => {
  if (!ok) {
    failed++;
    console.log("FAIL " + what);
  }
};

const browser = await chromium.launch({ executablePath: browserPath });
const tab = await browser.newPage({ viewport: { width: 1280, height: 1200 }, acceptDownloads: true });
const errors = [];
tab.on("pageerror", (e) => errors.push(e.message));
await tab.goto(pathToFileURL(path.resolve(page)).href + "#drive=ato_two_stations&paused&log");
await tab.waitForSelector(".cab-desk", { timeout: 30000 });

const state = () => tab.evaluate(() => railcab.cab.state());
const frames = async (n) => {
  for (let i = 0; i < n; i++) await tab.keyboard.press("n");
};
// One key press (down and up in one gap), then a frame.
const press = async (...keys) => {
  for (const k of keys) {
    await tab.keyboard.press(k);
    await frames(1);
  }
};

// The cab brought up: reverser forward, master switch, Cab on, ATC, ATO; the doors opened and
// closed at the origin.
await press("ArrowUp", "m", "e", "e", "e");
await frames(10);
await press("o");
await frames(20);
await press("c");
await frames(10);
// Both ATO start buttons held from the keyboard until the ATO has taken the train away.
await tab.keyboard.down("1");
await frames(2);
await tab.keyboard.down("2");
await frames(300);
await tab.keyboard.up("2");
await tab.keyboard.up("1");
await frames(150);
const underAto = await state();
check(
  underAto.speed > 10 && underAto.driverPower === 0 && underAto.power > 0,
  "the ATO drives the train after the start: " + JSON.stringify(underAto),
);
// The ATO given up (mode selector down to ATC), the brake beyond B2, the controller key turned,
// the brake off and two notches of power; then the brake, the horn, the emergency brake and the
// cab's switches.
await press("d", ".", ".", ".", "t", ",", ",", ",", "z", "z");
await frames(100);
const byHand = await state();
check(byHand.driverPower === 2 && byHand.power === 2, "the driver's power notch 2 is returned: " + JSON.stringify(byHand));
await press("a", "a", ".", ".", "h");
await frames(50);
await press("/");
await frames(50);
const emergency = await state();
check(emergency.brake === emergency.emergencyNotch, "the emergency brake is returned: " + JSON.stringify(emergency));
await press("v", "l", "u", "u");
await frames(20);

const log = await tab.evaluate(() => railcab.cab.frameLog());
const saved = async (button, file) => {
  const [download] = await Promise.all([tab.waitForEvent("download"), tab.click('.cab-bar >> text="' + button + '"')]);
  const to = path.join(outDir, file);
  await download.saveAs(to);
  return to;
};
const seqFile = await saved(".seq", "drive.seq");
const traceFile = await saved("Trace CSV", "drive_trace.csv");

let replayed = "";
try {
  replayed = execFileSync(railcab, ["replay", seqFile], { encoding: "utf8", maxBuffer: 1 << 28 });
} catch (e) {
  check(false, "railcab replay " + seqFile + " ran: " + e.message);
}
const lines = replayed.split("\n").filter((l) => l);
fs.writeFileSync(path.join(outDir, "page_frames.txt"), log.join("\n") + "\n");
fs.writeFileSync(path.join(outDir, "replay_frames.txt"), replayed);
check(log.length > 700, "the page kept every frame: " + log.length);
check(lines.length === log.length, "replay plays as many frames as the page ran: " + lines.length + " vs " + log.length);
const first = log.findIndex((l, i) => l !== lines[i]);
check(
  first === -1,
  "every frame is the same in the page and in railcab replay" +
    (first === -1
      ? ""
      : "; first difference at frame " +
        (first + 1) +
        " (both in " +
        outDir +
        "):\n  page:   " +
        log[first].slice(0, 200) +
        "\n  replay: " +
        (lines[first] || "(none)").slice(0, 200)),
);
const trace = fs
  .readFileSync(traceFile, "utf8")
  .split("\n")
  .filter((l) => l);
check(
  trace.length === log.length + 1 && trace[0].startsWith("time_s,clock_ms,position_m,speed_kmh,brake,power"),
  "the trace download has a header and every frame: " + trace.length + " lines",
);

// Leave, then the page's Drive button on another example at another frame time.
await tab.click('.cab-bar >> text="Leave"');
check(await tab.isHidden("#cab"), "Leave closes the cab");
await tab.selectOption("#example", "manual_overspeed");
await tab.fill("#frame", "50");
await tab.click("#drive");
await tab.waitForSelector(".cab-desk");
const title = await tab.textContent(".cab-title");
check(/overspeed/i.test(title), "Drive opens the cab on the example picked: " + title);
await tab.keyboard.press("p"); // pause the wall clock, then one frame
await tab.keyboard.press("n");
const manual = await state();
check(manual.frameMs === 50 && manual.frames >= 1, "the drive runs at the frame time asked for: " + JSON.stringify(manual));
check(errors.length === 0, "no script errors: " + errors.join("; "));
await browser.close();
console.log(failed === 0 ? "cab drive checks passed (" + log.length + " frames)" : failed + " cab drive checks failed");
process.exit(failed === 0 ? 0 : 1);
