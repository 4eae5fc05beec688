// Axis ticks: a step of 1, 2 or 5 times a power of ten for about one tick every `spacing` pixels.

export function niceStep(span, pixels, spacing) {
  const rough = span / Math.max(1, pixels / (spacing || 90));
  const p = Math.pow(10, Math.floor(Math.log10(rough)));
  for (const m of [1, 2, 5, 10]) if (m * p >= rough) return m * p;
  return 10 * p;
}

// The ticks from `min` to `max` on an axis `pixels` long, each a whole number of steps.
export function ticks(min, max, pixels, spacing) {
  if (!(max > min)) return [];
  const step = niceStep(max - min, pixels, spacing);
  const out = [];
  for (let v = Math.ceil(min / step) * step; v <= max + step * 1e-9; v += step) out.push(Math.round(v / step) * step);
  return out;
}
