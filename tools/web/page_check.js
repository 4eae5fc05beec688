// The check of the scenario shown, as railcab check makes it (in the worker): each finding in the
// list with its words as printed, its line marked in the text, and the count.
import { goToLine, mark } from "./page_source.js";
import { $, setStatus } from "./page_ui.js";
import { inWorker } from "./page_worker.js";

// A finding as railcab check prints it: its own words wrap; its line of the file and the caret
// under it stay as printed.
function findingItem(f) {
  const item = document.createElement("li");
  item.className = f.severity;
  const pre = document.createElement("pre");
  for (const line of f.printed.replace(/\n$/, "").split("\n")) {
    // each line with its break
    if (/^ +(\d+ )?\| /.test(line)) {
      pre.append(line + "\n");
    } else {
      const said = document.createElement("span");
      said.className = "said";
      said.textContent = line + "\n";
      pre.append(said);
    }
  }
  item.append(pre);
  const header = f.printed.slice(0, f.printed.indexOf("\n"));
  if (f.line > 0) {
    item.dataset.line = f.line;
    item.tabIndex = 0;
    item.title = "Show line " + f.line;
    item.onclick = () => goToLine(f.line);
    item.onkeydown = (e) => {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        goToLine(f.line);
      }
    };
    mark(f.line, f.severity, header);
  }
  for (const n of f.notes) if (n.line > 0) mark(n.line, "note", header);
  return item;
}

// Checks the scenario shown; its status (0: no error), or null where it was stopped.
export async function check() {
  const s = window.railcab.scenario;
  setStatus("checking", "Checking " + s.path + "…");
  const result = await inWorker("check", s);
  if (result.stopped) return null;
  if (window.railcab.scenario !== s) return null; // another file came meanwhile
  const findings = JSON.parse(result.findings);
  const list = $("findings");
  list.replaceChildren(...findings.map(findingItem));
  const count = result.printed.trimEnd().split("\n").pop();
  $("count").textContent = count;
  $("clean").hidden = findings.length > 0;
  if (findings.length === 0) setStatus("ready", s.path + ": the check found nothing to fix. Press Run to run it.");
  else if (result.status === 0) setStatus("ready", s.path + ": " + count + " (see the check). Press Run to run it.");
  else setStatus("error", s.path + ": " + count + ". Fix the errors marked in the file (or run it anyway).");
  return result.status;
}
