// What the page is opened for: on screen, or for a picture (railcab sim --png/--svg load it with
// #export=png or #export=svg and read the picture back); and whether the chart library is in it.

export const body = document.body;
export const hasCharts = typeof uPlot !== "undefined";
export const exportKind = (/^#export=(png|svg)$/.exec(location.hash) || [])[1] || null;
export const exportWidth = 1400;
// A chart's width: the box's on screen, the picture's for an export.
export const widthOf = (box) => (exportKind ? exportWidth : Math.max(640, Math.floor(box.getBoundingClientRect().width)));
