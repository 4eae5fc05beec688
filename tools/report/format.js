// How the report writes numbers and names: figures to so many decimals, speeds, tick labels, and
// text made safe for the SVG picture.

export const fmt = (v, d) => (v == null || Number.isNaN(v) ? "–" : v.toFixed(d));
// A uPlot value formatter with `d` decimals.
export const num = (d) => (u, v) => fmt(v, d);
export const clamp = (v, a, b) => Math.min(b, Math.max(a, v));

export function xmlEscape(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

export const tickText = (v) => {
  const a = Math.abs(v);
  return a >= 1000 ? v.toLocaleString("en") : String(Math.round(v * 1000) / 1000);
};

// A speed as a driver reads it: whole where it is near whole, else to a tenth.
export const speedText = (v) => (v == null ? "–" : Math.abs(v - Math.round(v)) < 0.05 ? String(Math.round(v)) : v.toFixed(1));

// The UTF-8 bytes of `text` in base64, as railcab reads a picture back.
export function base64OfText(text) {
  const bytes = new TextEncoder().encode(text);
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
}
