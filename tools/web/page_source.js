// The scenario's text as the page shows it: numbered lines, the lines of findings marked, and a
// line brought into view.
import { $ } from "./page_ui.js";

// The most lines the page lays out: a file of millions of lines (railcab reads up to 128 MiB) is
// checked and run whole, but only its start is shown, so the tab does not run out of memory.
export const SHOWN_LINES = 100000;

export function showSource(text) {
  const lines = text.split("\n");
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  const box = $("source");
  const rows = document.createDocumentFragment();
  lines.slice(0, SHOWN_LINES).forEach((line, i) => {
    const row = document.createElement("div");
    row.className = "line";
    row.id = "line-" + (i + 1);
    const ln = document.createElement("span");
    ln.className = "ln";
    ln.textContent = i + 1;
    const code = document.createElement("span");
    code.textContent = line.replace(/\r$/, "") || " ";
    row.append(ln, code);
    rows.append(row);
  });
  if (lines.length > SHOWN_LINES) {
    const more = document.createElement("div");
    more.className = "line more";
    more.textContent = `… ${(lines.length - SHOWN_LINES).toLocaleString("en")} more lines, not shown here (the check and the run read them all)`;
    rows.append(more);
  }
  box.replaceChildren(rows);
}

export function goToLine(line) {
  const editor = $("editor");
  if (!editor.hidden) {
    // While editing: the caret to the start of the line, and the line to the middle of the box.
    const at = editor.value
      .split("\n")
      .slice(0, line - 1)
      .reduce((n, l) => n + l.length + 1, 0);
    editor.focus();
    editor.setSelectionRange(at, at);
    const lineHeight = parseFloat(getComputedStyle(editor).lineHeight) || 16;
    editor.scrollTop = (line - 1) * lineHeight - editor.clientHeight / 2;
    return;
  }
  const row = $("line-" + line);
  if (!row) return;
  for (const r of document.querySelectorAll(".source .current")) r.classList.remove("current");
  row.classList.add("current");
  const box = $("source");
  box.scrollTop = row.offsetTop - box.clientHeight / 2 + row.offsetHeight / 2;
  row.scrollIntoView({ block: "nearest" });
}

// Marks a line; an error outranks a warning, a warning a note.
export function mark(line, severity, message) {
  const row = $("line-" + line);
  if (!row) return;
  const rank = { note: 1, warning: 2, error: 3 };
  const now = ["error", "warning", "note"].find((s) => row.classList.contains(s));
  if (!now || rank[severity] > rank[now]) {
    if (now) row.classList.remove(now);
    row.classList.add(severity);
  }
  row.title = (row.title ? row.title + "\n" : "") + message;
}
