// A run of the scenario shown, as railcab sim makes it (in the worker, with its progress in the
// status): the outcome, the messages, the summary as printed, the downloads and the report.
import { applyEdits } from "./page_scenario.js";
import { $, downloadLink, forgetDownloads, setStatus, shownFiles } from "./page_ui.js";
import { inWorker } from "./page_worker.js";

// What the status says while the run goes on.
export function progressText(path, frameMs, { frames, of, position }) {
  const share = of > 0 ? Math.min(100, Math.floor((frames / of) * 100)) : 0;
  return `Running ${path} at ${frameMs} ms a frame… frame ${frames.toLocaleString("en")} of at most ${Math.round(of).toLocaleString("en")} (${share} %), ${position.toFixed(0)} m`;
}

function showCouldNotRun(s) {
  $("outcome").textContent = "Could not run";
  $("outcome").className = "failed";
  $("summary").hidden = true;
  $("report-frame").hidden = true;
  setStatus(
    "failed",
    s.path + " could not run: see the messages below" + ($("findings").children.length ? " and the check's findings above." : "."),
  );
}

function showRan(s, result) {
  const links = $("downloads");
  $("summary").hidden = false;
  $("summary").textContent = result.printed;
  links.append(
    "Download: ",
    downloadLink("every frame of the run", "trace.csv", result.trace, "text/csv"),
    downloadLink("the run's figures", "summary.json", result.summary, "application/json"),
    downloadLink("the report", "report.html", result.report, "text/html"),
  );
  const reportUrl = shownFiles.urls[shownFiles.urls.length - 1];
  const open = document.createElement("a");
  open.href = reportUrl;
  open.target = "_blank";
  open.textContent = "open the report in a new tab";
  links.append(open);
  $("report-frame").hidden = false;
  $("report-frame").src = reportUrl;
  const passed = result.status === 0;
  $("outcome").textContent = passed ? "Passed" : "Failed";
  $("outcome").className = passed ? "passed" : "failed";
  setStatus(
    passed ? "passed" : "failed",
    passed ? s.path + " passed: the run met every expectation." : s.path + " failed: the run missed an expectation (the summary names it).",
  );
}

// Runs the scenario shown; railcab sim's exit status, or null where it was stopped.
export async function run() {
  await applyEdits();
  const s = window.railcab.scenario;
  const frameMs = Number($("frame").value);
  if (!Number.isInteger(frameMs) || frameMs < 1 || frameMs > 1000) {
    setStatus("error", 'The frame time must be a whole number of milliseconds from 1 to 1000; got "' + $("frame").value + '".');
    return 2;
  }
  $("run").disabled = true;
  setStatus("running", "Running " + s.path + " at " + frameMs + " ms a frame…");
  const result = await inWorker("run", { ...s, frameMs }, (p) => setStatus("running", progressText(s.path, frameMs, p)));
  $("run").disabled = false;
  if (result.stopped) return null;
  forgetDownloads();
  $("messages").hidden = result.messages === "";
  $("messages").textContent = result.messages;
  $("result").hidden = false;
  $("downloads").replaceChildren();
  if (result.status === 2) showCouldNotRun(s);
  else showRan(s, result);
  return result.status;
}
