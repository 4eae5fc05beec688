// Pictures of the main charts: an SVG drawn from the charts' own scales and data, and a PNG of
// that SVG, offered to the reader as downloads and handed to railcab sim --png/--svg.
import { colours } from "./colours.js";
import { byId, el } from "./dom.js";
import { body, exportKind, exportWidth } from "./env.js";
import { base64OfText, tickText, xmlEscape } from "./format.js";
import { ticks } from "./scale.js";
import { seriesPath } from "./series.js";

function chartSvg(u, title, top, width) {
  const spec = u.railcab;
  const left = 64;
  const right = 16;
  const plotH = spec.height - 70;
  const plotW = width - left - right;
  const [x0, x1] = [u.scales.x.min, u.scales.x.max];
  const [y0, y1] = [u.scales.y.min, u.scales.y.max];
  const X = (v) => left + ((v - x0) / (x1 - x0)) * plotW;
  const Y = (v) => top + 22 + plotH - ((v - y0) / (y1 - y0)) * plotH;
  const ptop = top + 22;
  let out = `<g class="chart">`;
  out += `<text x="${left}" y="${top + 14}" font-size="14" font-weight="600" fill="${colours.ink}">${xmlEscape(title)}</text>`;
  out += `<clipPath id="clip-${top}"><rect x="${left}" y="${ptop}" width="${plotW}" height="${plotH}"/></clipPath>`;
  for (const t of ticks(x0, x1, plotW)) {
    const x = X(t).toFixed(1);
    out += `<line x1="${x}" x2="${x}" y1="${ptop}" y2="${ptop + plotH}" stroke="${colours.grid}"/>`;
    out += `<text x="${x}" y="${ptop + plotH + 14}" font-size="11" text-anchor="middle" fill="${colours.muted}">${tickText(t)}</text>`;
  }
  const yTicks = spec.yTicks ? spec.yTicks(y0, y1) : ticks(y0, y1, plotH, 40);
  for (const t of yTicks) {
    const y = Y(t).toFixed(1);
    out += `<line x1="${left}" x2="${left + plotW}" y1="${y}" y2="${y}" stroke="${colours.grid}"/>`;
    out += `<text x="${left - 6}" y="${(Number(y) + 4).toFixed(1)}" font-size="11" text-anchor="end" fill="${colours.muted}">${xmlEscape(spec.yTickText ? spec.yTickText(t) : tickText(t))}</text>`;
  }
  out += `<rect x="${left}" y="${ptop}" width="${plotW}" height="${plotH}" fill="none" stroke="#9aa3b0"/>`;
  out += `<text x="${left + plotW / 2}" y="${ptop + plotH + 30}" font-size="12" text-anchor="middle" fill="${colours.ink}">${xmlEscape(spec.xLabel)}</text>`;
  out += `<text transform="translate(16,${ptop + plotH / 2}) rotate(-90)" font-size="12" text-anchor="middle" fill="${colours.ink}">${xmlEscape(spec.yLabel)}</text>`;
  out += `<g clip-path="url(#clip-${top})">`;
  if (spec.lowered) {
    for (const r of spec.lowered) {
      const xa = X(r.from);
      const ya = Y(r.asked);
      out += `<rect x="${xa.toFixed(1)}" y="${ya.toFixed(1)}" width="${(X(r.to) - xa).toFixed(1)}" height="${(Y(r.applied) - ya).toFixed(1)}" fill="url(#hatch-lowered)"/>`;
    }
  }
  if (spec.stops) {
    for (const s of spec.stops) {
      const x = X(s.at).toFixed(1);
      out += `<line x1="${x}" x2="${x}" y1="${ptop}" y2="${ptop + plotH}" stroke="#6b7686" stroke-dasharray="2 3"/>`;
      const right = Number(x) + 4 + s.name.length * 6.5 > left + plotW;
      out += `<text x="${(Number(x) + (right ? -4 : 4)).toFixed(1)}" y="${ptop + 12}" font-size="11" fill="#4a5363"${right ? ' text-anchor="end"' : ""}>${xmlEscape(s.name)}</text>`;
    }
  }
  spec.specs.forEach((s, k) => {
    const i = k + 1;
    if (!u.series[i].show) return;
    const d = seriesPath(u.data[0], u.data[i], X, Y, width, s.step);
    if (!d) return;
    out += `<path d="${d}" fill="none" stroke="${s.colour}" stroke-width="${s.width}"${s.dash ? ` stroke-dasharray="${s.dash.join(" ")}"` : ""}${s.alpha ? ` stroke-opacity="${s.alpha}"` : ""} stroke-linejoin="round"/>`;
  });
  out += `</g>`;
  // The legend under the chart.
  let lx = left;
  const ly = ptop + plotH + 48;
  spec.specs.forEach((s, k) => {
    if (!u.series[k + 1].show) return;
    out += `<line x1="${lx}" x2="${lx + 18}" y1="${ly - 4}" y2="${ly - 4}" stroke="${s.colour}" stroke-width="${Math.max(2, s.width)}"${s.dash ? ` stroke-dasharray="${s.dash.join(" ")}"` : ""}/>`;
    out += `<text x="${lx + 24}" y="${ly}" font-size="12" fill="${colours.ink}">${xmlEscape(s.label)}</text>`;
    lx += 24 + s.label.length * 6.6 + 18;
  });
  out += `</g>`;
  return { svg: out, height: spec.height + 10 };
}

// The main charts, one picture: a heading, the route strip over the distance chart, the time chart.
export function picture(heading, subheading, strip, charts) {
  const width = exportWidth;
  let y = 8;
  let out = "";
  out += `<text x="16" y="${y + 18}" font-size="18" font-weight="700" fill="${colours.ink}">${xmlEscape(heading)}</text>`;
  y += 26;
  if (subheading) {
    out += `<text x="16" y="${y + 14}" font-size="12" fill="${colours.muted}">${xmlEscape(subheading)}</text>`;
    y += 22;
  }
  for (const c of charts) {
    if (c.strip && strip) {
      // The strip laid out on the picture's plot, copied, and laid out on the page again.
      const plotW = width - 64 - 16;
      const [x0, x1] = [c.u.scales.x.min, c.u.scales.x.max];
      strip.layoutWith((v) => ((v - x0) / (x1 - x0)) * plotW, 64, plotW, width);
      const copy = strip.node.cloneNode(true);
      strip.layout(c.u);
      copy.setAttribute("x", "0");
      copy.setAttribute("y", String(y + 18));
      copy.querySelector("clipPath").id = "strip-clip-picture";
      copy.querySelector("g[clip-path]").setAttribute("clip-path", "url(#strip-clip-picture)");
      out += `<text x="64" y="${y + 12}" font-size="14" font-weight="600" fill="${colours.ink}">The route</text>`;
      out += new XMLSerializer().serializeToString(copy);
      y += strip.height + 24;
    }
    const r = chartSvg(c.u, c.title, y, width);
    out += r.svg;
    y += r.height;
  }
  const defs = `<defs><pattern id="hatch-lowered" width="8" height="8" patternUnits="userSpaceOnUse"><path d="M0,8 L8,0" stroke="rgba(198,40,40,0.55)" stroke-width="1.5"/></pattern></defs>`;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${y + 8}" viewBox="0 0 ${width} ${y + 8}" font-family="system-ui, -apple-system, 'Segoe UI', Roboto, 'Noto Sans', sans-serif">` +
    `${defs}<rect width="100%" height="100%" fill="#ffffff"/>${out}</svg>`
  );
}

function pngOf(svgText) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    const url = URL.createObjectURL(new Blob([svgText], { type: "image/svg+xml" }));
    img.onload = () => {
      const canvas = document.createElement("canvas");
      canvas.width = img.width * 2;
      canvas.height = img.height * 2;
      const ctx = canvas.getContext("2d");
      ctx.scale(2, 2);
      ctx.drawImage(img, 0, 0);
      URL.revokeObjectURL(url);
      resolve(canvas.toDataURL("image/png"));
    };
    img.onerror = () => reject(new Error("the picture did not draw"));
    img.src = url;
  });
}

// Hands the picture to railcab (export mode) or to the reader (a download).
export function offerPictures(make, fileStem) {
  const save = (name, href) => {
    const a = el("a", { href, download: name });
    document.body.appendChild(a);
    a.click();
    a.remove();
  };
  const png = byId("save-png");
  const svgButton = byId("save-svg");
  if (svgButton)
    svgButton.addEventListener("click", () => save(fileStem + ".svg", URL.createObjectURL(new Blob([make()], { type: "image/svg+xml" }))));
  if (png) png.addEventListener("click", () => pngOf(make()).then((href) => save(fileStem + ".png", href)));
  if (!exportKind) return;
  const out = el("pre", { id: "railcab-export", hidden: "" });
  body.appendChild(out);
  const done = (text) => {
    out.textContent = text;
    body.dataset.exported = "yes";
  };
  // After the charts' scales have settled.
  setTimeout(() => {
    try {
      const text = make();
      if (exportKind === "svg") done("svg:" + base64OfText(text));
      else
        pngOf(text).then(
          (href) => done("png:" + href.slice(href.indexOf(",") + 1)),
          (e) => done("error:" + e.message),
        );
    } catch (e) {
      done("error:" + e.message);
    }
  }, 0);
}
