// What the browser tests share: the web build's file they test, or a clear skip where this
// machine has no emscripten to make it (never under CI, where a missing page is a failure).
import fs from "node:fs";

export const kSkipped = 77;

/// Exits unless `file` (a product of the web preset) is there.
export function needWebBuild(file) {
  if (fs.existsSync(file)) return;
  const how = "build it with `cmake --workflow --preset web` (needs emscripten: apt-get install emscripten)";
  if (process.env.CI && process.env.CI !== "false") {
    console.log("FAIL " + file + " is missing under CI: " + how);
    process.exit(1);
  }
  console.log("SKIPPED: no " + file + "; " + how + ", or point RAILCAB_WEB_DIR at its build tree");
  process.exit(kSkipped);
}
