// The event list: one table of every event, sortable and filterable; a click moves the charts.
import { body } from "./env.js";
import { byId, el } from "./dom.js";
import { fmt } from "./format.js";

// The events shown: those of the kinds not hidden whose words hold every searched word, in the
// order asked for.
export function shownEvents(events, { hidden, words, label, order, dir }) {
  const shown = events.filter((e) => {
    if (hidden.has(e.k)) return false;
    if (!words.length) return true;
    const hay = (e.s + " " + label(e)).toLowerCase();
    return words.every((w) => hay.includes(w));
  });
  shown.sort((a, b) => dir * order(a, b));
  return shown;
}

// One button a kind of event that the run had, with its count; a click hides or shows the kind.
function kindChips(kinds, counts, hidden, render) {
  const chips = byId("event-kinds");
  for (const [id, k] of kinds) {
    if (!counts.get(id)) continue;
    const b = el("button", { type: "button", class: "chip on", "data-kind": id }, `${k.label} ${counts.get(id)}`);
    b.style.setProperty("--c", k.colour);
    b.addEventListener("click", () => {
      if (hidden.has(id)) hidden.delete(id);
      else hidden.add(id);
      b.classList.toggle("on", !hidden.has(id));
      render();
    });
    chips.appendChild(b);
  }
}

function eventRow(e, current, kinds, label) {
  const tr = el("tr", { "data-i": String(e.i), "data-kind": e.k });
  if (current === e.i) tr.classList.add("selected");
  tr.appendChild(el("td", {}, e.u != null ? `${fmt(e.t, 2)}–${fmt(e.u, 2)}` : fmt(e.t, 2)));
  tr.appendChild(el("td", {}, fmt(e.x, 1)));
  const chip = el("span", { class: "chip" }, label(e));
  chip.style.setProperty("--c", (kinds.get(e.k) || { colour: "#666" }).colour);
  const what = el("td");
  what.appendChild(chip);
  what.appendChild(document.createTextNode(" " + e.s));
  tr.appendChild(what);
  return tr;
}

// The row under a cut list that shows the rest.
function moreRow(count, limit, showAll) {
  const tr = el("tr", { class: "more" });
  const td = el("td", { colspan: "3" });
  const more = el("button", { type: "button" }, `show all ${count} (${count - limit} more)`);
  more.addEventListener("click", showAll);
  td.appendChild(more);
  tr.appendChild(td);
  return tr;
}

export function eventList(run, onSelect) {
  const kinds = new Map(run.eventKinds.map((k, i) => [k.id, { ...k, order: i }]));
  const events = run.events.map((e, i) => ({ ...e, i }));
  const counts = new Map();
  for (const e of events) counts.set(e.k, (counts.get(e.k) || 0) + 1);
  const hidden = new Set();
  const state = { key: "t", dir: 1, search: "", limit: 1500 };
  const tbody = document.querySelector("#events-table tbody");
  const count = byId("event-count");
  const headings = () => document.querySelectorAll("#events-table th[data-sort]");
  const label = (e) => (kinds.get(e.k) || { label: e.k }).label;
  const compare = {
    t: (a, b) => a.t - b.t || a.i - b.i,
    x: (a, b) => a.x - b.x || a.i - b.i,
    k: (a, b) => (kinds.get(a.k) || { order: 99 }).order - (kinds.get(b.k) || { order: 99 }).order || a.i - b.i,
  };
  let current = null;
  function render() {
    const words = state.search.split(/\s+/).filter(Boolean);
    const shown = shownEvents(events, { hidden, words, label, order: compare[state.key], dir: state.dir });
    headings().forEach((th) => {
      th.classList.toggle("sorted", th.dataset.sort === state.key);
      th.dataset.dir = th.dataset.sort === state.key ? (state.dir > 0 ? "up" : "down") : "";
    });
    const limit = body.classList.contains("printing") ? Infinity : state.limit;
    const rows = document.createDocumentFragment();
    for (const e of shown.slice(0, limit)) rows.appendChild(eventRow(e, current, kinds, label));
    tbody.replaceChildren(rows);
    if (shown.length > limit) {
      tbody.appendChild(
        moreRow(shown.length, limit, () => {
          state.limit = Infinity;
          render();
        }),
      );
    }
    count.textContent = `${shown.length} of ${events.length} events shown`;
  }
  kindChips(kinds, counts, hidden, render);
  byId("event-search").addEventListener("input", (ev) => {
    state.search = ev.target.value.trim().toLowerCase();
    render();
  });
  headings().forEach((th) => {
    th.addEventListener("click", () => {
      const key = th.dataset.sort;
      state.dir = state.key === key ? -state.dir : 1;
      state.key = key;
      render();
    });
  });
  tbody.addEventListener("click", (ev) => {
    const tr = ev.target.closest("tr[data-i]");
    if (!tr) return;
    current = Number(tr.dataset.i);
    tbody.querySelectorAll("tr.selected").forEach((r) => r.classList.remove("selected"));
    tr.classList.add("selected");
    onSelect(events[current]);
  });
  render();
  return { render, events };
}
