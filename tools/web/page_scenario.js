// The scenario shown: picked from the examples, opened, dropped or edited in the page; each one
// shown and checked.
import { check } from "./page_check.js";
import { showSource } from "./page_source.js";
import { $, forgetDownloads, setStatus } from "./page_ui.js";

export const exampleText = (name) => document.querySelector('textarea[data-example="' + CSS.escape(name) + '"]');

let saveUrl = null;

// Shows a scenario and checks it; `edited`: the text was changed in the page, so it can be saved.
export async function load(name, path, bytes, edited = false) {
  const text = new TextDecoder().decode(bytes);
  window.railcab.scenario = { name, path, text, bytes, edited };
  $("source-title").textContent = path;
  $("editor").hidden = true;
  $("source").hidden = false;
  $("edit").textContent = "Edit";
  if (saveUrl) URL.revokeObjectURL(saveUrl);
  saveUrl = edited ? URL.createObjectURL(new Blob([bytes], { type: "text/plain" })) : null;
  $("save").hidden = !edited;
  if (edited) {
    $("save").href = saveUrl;
    $("save").download = path.split("/").pop();
  }
  forgetDownloads();
  $("result").hidden = true;
  $("report-frame").removeAttribute("src");
  showSource(text);
  document.dispatchEvent(new CustomEvent("railcab:scenario", { detail: window.railcab.scenario }));
  if (window.railcab.module) await check();
}

export function loadExample(name) {
  $("example").value = name;
  return load(name, "examples/" + name + ".toml", new TextEncoder().encode(exampleText(name).value));
}

// A file too large for railcab to read is turned down as railcab sim turns it down, before the
// page reads it.
async function refuseTooLarge(file) {
  const module = await window.railcab.moduleReady;
  const said = module.UTF8ToString(module.ccall("railcabScenarioTooLarge", "number", ["string", "number"], [file.name, file.size]));
  if (!said) return false;
  $("result").hidden = false;
  $("outcome").textContent = "Could not run";
  $("outcome").className = "failed";
  $("messages").hidden = false;
  $("messages").textContent = said;
  $("summary").hidden = true;
  $("report-frame").hidden = true;
  $("downloads").replaceChildren();
  setStatus("error", said.slice(0, said.indexOf("\n")));
  return true;
}

export async function loadFile(file) {
  if (!file) return;
  $("example").value = "";
  if (await refuseTooLarge(file)) return;
  await load(file.name.replace(/\.toml$/i, ""), file.name, new Uint8Array(await file.arrayBuffer()));
}

// Edit: the text in an editor; pressed again (or Run), the edited text is checked and shown.
export async function applyEdits() {
  const editor = $("editor");
  if (editor.hidden) return;
  const s = window.railcab.scenario;
  // A textarea gives its lines with \n alone, whatever the file had.
  if (editor.value === s.text.replace(/\r\n?/g, "\n")) {
    editor.hidden = true;
    $("source").hidden = false;
    $("edit").textContent = "Edit";
    return;
  }
  await load(s.name, s.path, new TextEncoder().encode(editor.value), true);
}

export function startEditing() {
  const editor = $("editor");
  editor.value = window.railcab.scenario.text;
  $("source").hidden = true;
  editor.hidden = false;
  $("edit").textContent = "Check the edits";
  setStatus("ready", "Editing " + window.railcab.scenario.path + ": press Check the edits (or Run) to check the changed text.");
  editor.focus();
}
