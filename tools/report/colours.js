// The report's colours: of the chart series, of a signal section by its speeds, of a beacon by
// its type, and of a lamp of the cab panel by its slot and value.

export const colours = {
  speed: "#1f5fbf",
  atc: "#c62828",
  display: "#ef8f00",
  tasc: "#2e7d32",
  asked: "#8e63d6",
  applied: "#6d1111",
  power: "#1f5fbf",
  brake: "#c62828",
  grid: "#e4e8ee",
  other: "#e07b00",
  otherAtc: "#8d6e63",
  ink: "#1d2430",
  muted: "#5b6575",
};

export function aspectColour(aspect, speeds) {
  const s = speeds && speeds[0];
  if (s == null) return "#b0b7c3";
  if (s <= 0) return "#d32f2f";
  if (s <= 25) return "#f57c00";
  if (s <= 55) return "#fbc02d";
  if (s <= 75) return "#9ccc65";
  return "#43a047";
}

export const beaconColours = {
  1: "#00838f",
  2: "#6d4c41",
  3: "#424242",
  4: "#1565c0",
  6: "#2e7d32",
  7: "#c62828",
  8: "#8e24aa",
  9: "#7b4fc9",
};

// Slot -1 is the host's doors row.
export function lampColour(slot, value) {
  if (slot < 0) return "#2b7a78";
  if (slot === 15 || slot === 23) return ["", "#9aa3b0", "#d32f2f", "#f08c00", "#1e6fd9"][value] || "#6b7686";
  if ((slot >= 8 && slot <= 11) || slot === 16 || slot === 18 || slot === 19) return "#d9534f";
  if ((slot >= 12 && slot <= 14) || slot === 22) return "#3d9a50";
  if (slot === 17) return "#b3261e";
  if (slot >= 100) return "#e0a100";
  if (slot === 40 || slot === 41 || slot === 42) return "#e07b00";
  return "#5f7894";
}
