// railcab.html's script: the scenario picked, opened or dropped, checked and run as the native
// tool does it, in a worker (page_worker.js) so that the page stays live and a long run can be
// stopped; and the cab desk (cab.js) for driving it by hand. Everything the page shares with its
// other parts and with the tests is in one namespace, window.railcab: the module loaded on the
// page (which the desk drives), the scenario shown and the desk. "railcab:ready" and
// "railcab:scenario" events on document say when the module or the scenario changes. The modules
// are joined into the page's one script by cmake/join_modules.cmake.
/* global createRailcab */
import { cabDesk } from "./cab.js";
import { check } from "./page_check.js";
import { run } from "./page_run.js";
import { applyEdits, exampleText, loadExample, loadFile, startEditing } from "./page_scenario.js";
import { $, linkedName, setStatus } from "./page_ui.js";
import { jobGoing, stopJob } from "./page_worker.js";

const moduleReady = createRailcab();
window.railcab = { module: null, moduleReady, scenario: null, cab: cabDesk };

for (const t of document.querySelectorAll("textarea[data-example]")) {
  $("example").add(new Option(t.dataset.example, t.dataset.example));
}

// Stop: ends the check or run going on.
function stopJobShown() {
  if (!jobGoing()) return;
  stopJob();
  $("run").disabled = false;
  setStatus("stopped", "Stopped before the end. Press Run to run " + window.railcab.scenario.path + " again.");
}

// The Stop button shows while the worker has a job.
async function withStop(job) {
  $("stop").hidden = false;
  try {
    return await job();
  } finally {
    $("stop").hidden = true;
  }
}

function wire() {
  $("example").onchange = () => withStop(() => loadExample($("example").value));
  $("file").onchange = async (e) => {
    await withStop(() => loadFile(e.target.files[0]));
    e.target.value = ""; // so that the same file, changed and opened again, loads again
  };
  $("frame").onkeydown = (e) => {
    if (e.key === "Enter" && !$("run").disabled) withStop(run);
  };
  $("run").onclick = () => withStop(run);
  $("stop").onclick = stopJobShown;
  $("edit").onclick = () => ($("editor").hidden ? startEditing() : withStop(applyEdits));
  let dragDepth = 0;
  document.addEventListener("dragenter", (e) => {
    e.preventDefault();
    dragDepth++;
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => {
    if (--dragDepth <= 0) {
      dragDepth = 0;
      document.body.classList.remove("dragging");
    }
  });
  document.addEventListener("dragover", (e) => e.preventDefault());
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    dragDepth = 0;
    document.body.classList.remove("dragging");
    withStop(() => loadFile(e.dataTransfer.files[0]));
  });
}

// What a link asks for: #run=NAME runs an example, #drive=NAME drives one.
async function followLink() {
  const select = $("example");
  const name = linkedName(location.hash);
  if (name !== null && !exampleText(name)) {
    await loadExample(select.options[1].value);
    setStatus(
      "error",
      'No example is named "' +
        name +
        '"; the examples: ' +
        [...select.options]
          .slice(1)
          .map((o) => o.value)
          .join(", ") +
        ".",
    );
    return;
  }
  // railcab.html#drive=NAME: the cab drives that example, and the page shows the same file.
  const drivenName = (/^#drive=([\w.-]+)/.exec(location.hash) || [])[1];
  const driven = drivenName && exampleText(drivenName) ? drivenName : "";
  if (window.railcab.scenario)
    await check(); // a file dropped while the module loaded
  else await loadExample(name !== null ? name : driven || select.options[1].value);
  if (name !== null) await run();
  else if (driven) $("cab").scrollIntoView({ block: "start" });
}

wire();
moduleReady.then(
  async (module) => {
    window.railcab.module = module;
    document.dispatchEvent(new CustomEvent("railcab:ready", { detail: module }));
    $("run").disabled = false;
    $("edit").disabled = false;
    await withStop(followLink);
  },
  (e) => setStatus("error", "The simulator did not load in this browser: " + e),
);
