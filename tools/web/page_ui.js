// The page's own pieces: its elements by id, the status line, and the downloads it offers.

export const $ = (id) => document.getElementById(id);

export function setStatus(state, text) {
  $("status").dataset.state = state;
  $("status").textContent = text;
}

// The object URLs of the downloads shown, let go when others take their place.
export const shownFiles = { urls: [] };

export function forgetDownloads() {
  for (const u of shownFiles.urls) URL.revokeObjectURL(u);
  shownFiles.urls = [];
}

export function downloadLink(label, fileName, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  shownFiles.urls.push(url);
  const a = document.createElement("a");
  a.href = url;
  a.download = fileName;
  a.textContent = fileName;
  a.title = label + ", " + bytes.length.toLocaleString("en") + " bytes";
  return a;
}

// The text after #run= in a link, as typed where it is no proper escape.
export function linkedName(hash) {
  const linked = /^#run=(.+)$/.exec(hash);
  if (!linked) return null;
  try {
    return decodeURIComponent(linked[1]);
  } catch {
    return linked[1];
  }
}
