// The speedometer.
import { cab } from "./cab_context.js";

// in figures in the middle.
export const DIAL_MAX = 120;
export const angle = (v) => ((-225 + (270 * Math.min(Math.max(v, 0), DIAL_MAX)) / DIAL_MAX) * Math.PI) / 180;
export function speedDial() {
  const ns = "http://www.w3.org/2000/svg";
  const s = (tag, attrs) => {
    const e = document.createElementNS(ns, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    return e;
  };
  const svg = s("svg", { viewBox: "-104 -104 208 208", class: "cab-dial" });
  svg.append(s("circle", { r: 100, class: "cab-dial-face" }));
  const labels = []; // drawn over the needle, so that it never hides a figure
  for (let v = 0; v <= DIAL_MAX; v += 10) {
    const a = angle(v);
    const r0 = v % 20 === 0 ? 82 : 88;
    svg.append(s("line", { x1: r0 * Math.cos(a), y1: r0 * Math.sin(a), x2: 95 * Math.cos(a), y2: 95 * Math.sin(a), class: "cab-tick" }));
    if (v % 20 === 0) {
      const t = s("text", { x: 70 * Math.cos(a), y: 70 * Math.sin(a) + 5, class: "cab-tick-label" });
      t.textContent = v;
      labels.push(t);
    }
  }
  cab.el.atcMark = s("path", { d: "M 0 -100 L -7 -86 L 7 -86 Z", class: "cab-atc-mark" });
  cab.el.curveMark = s("path", { d: "M 0 -100 L -4 -90 L 4 -90 Z", class: "cab-curve-mark" });
  cab.el.needle = s("line", { x1: 0, y1: 0, x2: 0, y2: -80, class: "cab-needle" });
  cab.el.speedText = s("text", { x: 0, y: 42, class: "cab-speed-text" });
  const unit = s("text", { x: 0, y: 60, class: "cab-speed-unit" });
  unit.textContent = "km/h";
  svg.append(cab.el.atcMark, cab.el.curveMark, cab.el.needle, s("circle", { r: 5, class: "cab-hub" }), ...labels, cab.el.speedText, unit);
  return svg;
}
export const rotate = (node, v) => node.setAttribute("transform", "rotate(" + ((angle(v) * 180) / Math.PI + 90) + ")");
