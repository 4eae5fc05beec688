// The report's pure helpers: what the axes, the series and the pictures are made of.
import assert from "node:assert/strict";
import { test } from "node:test";

import { lampColour } from "../../../tools/report/colours.js";
import { base64OfText, fmt, speedText, tickText, xmlEscape } from "../../../tools/report/format.js";
import { niceStep, ticks } from "../../../tools/report/scale.js";
import { padded, profileSteps, seriesPath, withRouteEnds } from "../../../tools/report/series.js";

test("a nice step is 1, 2 or 5 times a power of ten, for a tick about every 90 pixels", () => {
  for (const [span, pixels, spacing, step] of [
    [1000, 900, undefined, 100],
    [1234, 500, undefined, 500],
    [0.6, 600, undefined, 0.1],
    [86400, 1400, undefined, 10000],
    [30, 200, 40, 10],
    [7, 10, undefined, 10], // a short axis still gets a step
  ]) {
    assert.equal(niceStep(span, pixels, spacing), step, `${span} over ${pixels} px`);
  }
});

test("ticks are whole steps from the first at or past the minimum to the maximum", () => {
  assert.deepEqual(ticks(0, 1000, 900), [0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000]);
  assert.deepEqual(ticks(-120, 130, 600, 90), [-100, -50, 0, 50, 100]);
  // The maximum is a tick even where adding steps up to it drifts by a rounding error.
  assert.equal(ticks(0, 0.3, 600).length, 7);
  assert.deepEqual(ticks(5, 5, 600), []);
  assert.deepEqual(ticks(6, 5, 600), []);
});

test("figures, speeds and tick labels read as the report prints them", () => {
  assert.equal(fmt(null, 2), "–");
  assert.equal(fmt(Number.NaN, 1), "–");
  assert.equal(fmt(12.345, 1), "12.3");
  assert.equal(speedText(79.97), "80");
  assert.equal(speedText(79.9), "79.9");
  assert.equal(speedText(undefined), "–");
  assert.equal(tickText(12500), "12,500");
  assert.equal(tickText(0.1 + 0.2), "0.3");
});

test("text for the picture is escaped, and read back from base64 as UTF-8", () => {
  assert.equal(xmlEscape(`<a href="x">&'`), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
  assert.equal(base64OfText("Shibuya → Tōkyō"), Buffer.from("Shibuya → Tōkyō").toString("base64"));
});

test("a series path keeps at most four points of each pixel column, and lifts at a gap", () => {
  const xs = Array.from({ length: 1000 }, (_, i) => i / 10); // ten points a pixel
  const ys = xs.map((x) => Math.sin(x) * 50 + 100);
  const d = seriesPath(
    xs,
    ys,
    (x) => x,
    (y) => y,
    100,
    false,
  );
  const points = d
    .split(/[ML]/)
    .filter(Boolean)
    .map((p) => p.split(",").map(Number));
  const perColumn = new Map();
  for (const [x] of points) perColumn.set(Math.round(x), (perColumn.get(Math.round(x)) || 0) + 1);
  assert.ok(Math.max(...perColumn.values()) <= 4, "at most four points a column");
  assert.ok(points.length < 400, `${points.length} points for 1000`);
  // The highest and the lowest of a column are kept.
  assert.equal(
    seriesPath(
      [0, 0.2, 0.4],
      [5, 1, 9],
      (x) => x,
      (y) => y,
      100,
      false,
    ),
    "M0.0,5.0L0.0,1.0L0.4,9.0",
  );
  assert.equal(
    seriesPath(
      [0, 10, 20, 30],
      [1, 2, null, 4],
      (x) => x,
      (y) => y,
      100,
      false,
    ),
    "M0.0,1.0L10.0,2.0M30.0,4.0",
  );
  // Points the chart does not show (undefined) are left out, not a gap.
  assert.equal(
    seriesPath(
      [0, 10, 20],
      [1, undefined, 3],
      (x) => x,
      (y) => y,
      100,
      false,
    ),
    "M0.0,1.0L20.0,3.0",
  );
});

test("a step series goes across, then up or down, only where it steps", () => {
  assert.equal(
    seriesPath(
      [0, 10, 20, 30],
      [1, 1, 2, 2],
      (x) => x,
      (y) => y,
      100,
      true,
    ),
    "M0.0,1.0H20.0L20.0,2.0H30.0L30.0,2.0",
  );
  // Before a gap the step is drawn to the next point's place.
  assert.equal(
    seriesPath(
      [0, 10, 20],
      [1, null, 3],
      (x) => x,
      (y) => y,
      100,
      true,
    ),
    "M0.0,1.0H10.0L10.0,1.0M20.0,3.0H20.0L20.0,3.0",
  );
});

test("the profile's steps: one value a place, the later row standing, and the lowered stretches", () => {
  const profile = [
    { at: 0, to: 500, sectionEnd: 200, asked: [80, 60], applied: [80, 45] },
    { at: 500, to: 900, sectionEnd: 900, asked: [60, 60], applied: null },
    { at: 500, to: 900, sectionEnd: 900, asked: [70, 70], applied: [70, 70] },
  ];
  const steps = profileSteps(profile, { from: 0, to: 1000 });
  assert.deepEqual(steps.xs, [0, 200, 500, 1000]);
  assert.deepEqual(steps.asked, [80, 60, 70, 70]);
  assert.deepEqual(steps.applied, [80, 45, 70, 70]);
  assert.deepEqual(steps.lowered, [{ from: 200, to: 500, asked: 60, applied: 45 }]);
  assert.deepEqual(profileSteps([], { from: 0, to: 1000 }), { xs: [], asked: [], applied: [], lowered: [] });
});

test("the distance axis holds the route's ends, with room for the marks at them", () => {
  assert.deepEqual(padded({ from: 0, to: 1000 }), { from: -10, to: 1025 });
  assert.deepEqual(padded({ from: 50, to: 50 }), { from: 49, to: 152.5 }); // a route of nothing
  const xs = [10, 20];
  const v = [1, 2];
  assert.deepEqual(withRouteEnds(xs, [v], { from: 0, to: 50 }), [
    [0, 10, 20, 50],
    [null, 1, 2, null],
  ]);
  assert.deepEqual(xs, [10, 20], "the run's own data stays as it was");
  assert.deepEqual(withRouteEnds([], [[]], { from: 0, to: 50 }), [
    [0, 50],
    [null, null],
  ]);
});

test("lamps have the colours of the cab: the ATO lamp by its value, the doors their own", () => {
  assert.equal(lampColour(-1, 1), "#2b7a78");
  assert.equal(lampColour(15, 2), "#d32f2f");
  assert.equal(lampColour(15, 9), "#6b7686");
  assert.equal(lampColour(120, 1), "#e0a100");
});
