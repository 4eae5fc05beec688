// The report page of `railcab sim`, and the comparison page of `railcab compare`: the route strip,
// the charts, the cab panel timeline, the event list and the pictures of the main charts, all drawn
// from the run data that railcab writes into the page. Needs uPlot, inlined before this script;
// without it the page keeps its tables and the event list. The modules beside this one are
// joined into the page's one script by cmake/join_modules.cmake.
import { comparePage } from "./compare_report.js";
import { reportPage } from "./run_report.js";

const data = JSON.parse(document.getElementById("run-data").textContent);
if (Array.isArray(data.runs)) comparePage(data);
else reportPage(data);
