// What the cab desk's modules share: the loaded module, the desk's section and elements, the
// plug-in's words on its slots and keys, and the drive going on; the calls into the module; and
// how the desk makes its elements.

export const cab = {
  wasm: null,
  root: null,
  el: {},
  slotNames: null, // 256 panel slots, then 256 sound slots
  slotWords: null, // [what it is, what the train writes there] for each, where named
  keyWords: null, // by key code: [role, what it does]
  drive: null, // the drive going on: its name, state, what the desk last showed
};

export const call = (name, ret, types, args) => cab.wasm.ccall(name, ret, types || [], args || []);
export const text = (name) => cab.wasm.UTF8ToString(call(name, "number"));
export const act = (kind, value) => call("railcabDriveAct", null, ["number", "number"], [kind, value | 0]);

export function h(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v);
  }
  for (const c of children) e.append(c);
  return e;
}
export const keyLabel = (k) => ({ arrowup: "↑", arrowdown: "↓", " ": "Space" })[k] || k.toUpperCase();
