// The page's pure helpers: the desk's chart data, the links the page follows, the progress it shows.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHART_AHEAD, CHART_BEHIND, chartWindow, thinOldestHalf } from "../../../tools/web/cab_series.js";
import { progressText } from "../../../tools/web/page_run.js";
import { linkedName } from "../../../tools/web/page_ui.js";

test("thinning keeps every other point of the oldest half and the newer half whole", () => {
  assert.deepEqual(thinOldestHalf([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]), [0, 2, 4, 5, 6, 7, 8, 9]);
  assert.deepEqual(thinOldestHalf([7]), [7]);
  assert.deepEqual(thinOldestHalf([]), []);
  // Thinned again and again, a drive's points stay bounded and the newest stay whole.
  let a = Array.from({ length: 40000 }, (_, i) => i);
  for (let round = 0; round < 20; round++) a = thinOldestHalf(a.concat(Array.from({ length: 20000 }, (_, i) => 40000 + round * 20000 + i)));
  assert.ok(a.length < 60000, `${a.length} points`);
  assert.deepEqual(a.slice(-3), [439997, 439998, 439999]);
});

test("the desk's chart follows the train, from where the drive began, to a scale of what it shows", () => {
  const chart = (pos, speed) => ({ pos, speed, curve: pos.map(() => NaN), pattern: pos.map(() => NaN), atc: pos.map(() => NaN) });
  // At the start the window begins at the train.
  assert.deepEqual(chartWindow(chart([100], [0]), 100), { x0: 100, x1: 100 + CHART_BEHIND + CHART_AHEAD, top: 50 });
  // Further on it runs from 1200 m behind to 300 m ahead; a value out of reason (400 km/h and
  // over) does not stretch the scale, and what is out of the window does not either.
  const far = chart([0, 3000, 4000, 5000], [95, 500, 72, 61]);
  assert.deepEqual(chartWindow(far, 5000), { x0: 5000 - CHART_BEHIND, x1: 5000 + CHART_AHEAD, top: 80 });
});

test("a #run= link gives its name, as typed where it is no proper escape", () => {
  for (const [hash, name] of [
    ["#run=ato_two_stations", "ato_two_stations"],
    ["#run=line%20one", "line one"],
    ["#run=%E0%A4%A", "%E0%A4%A"],
    ["#run=%", "%"],
    ["#run=", null],
    ["#drive=ato_two_stations", null],
    ["", null],
  ]) {
    assert.equal(linkedName(hash), name, hash);
  }
});

test("the progress of a run says the frame, the share of the most it can take, and the place", () => {
  assert.equal(
    progressText("examples/long.toml", 20, { frames: 15000, of: 60000, position: 1234.4 }),
    "Running examples/long.toml at 20 ms a frame… frame 15,000 of at most 60,000 (25 %), 1234 m",
  );
  assert.match(progressText("a.toml", 20, { frames: 10, of: 0, position: 0 }), /\(0 %\)/);
});
