// Headless Chromium for the tests and benchmarks that look at a page: playwright-core from
// tools/report's lockfile (`npm ci` there) drives Debian's chromium.
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

/// The exit status of a test that cannot run on this machine (CTest's SKIP_RETURN_CODE).
export const kSkipped = 77;

/// A test that needs what this machine lacks is skipped, saying what to install; under CI, where
/// nothing may be missing, it fails.
function lacking(what) {
  if (process.env.CI && process.env.CI !== "false") {
    console.log("FAIL " + what + " (under CI nothing may be missing)");
    process.exit(1);
  }
  console.log("SKIPPED: this test needs a browser: " + what);
  process.exit(kSkipped);
}

/// playwright-core's chromium and the browser it is to launch; the test is skipped (failed under
/// CI) where either is missing, with what to install.
export function findChromium(reportDir) {
  const require = createRequire(path.join(path.resolve(reportDir), "package.json"));
  let chromium;
  try {
    ({ chromium } = require("playwright-core"));
  } catch (e) {
    lacking("playwright-core is not installed: run `npm ci --no-audit --no-fund` in tools/report (" + e.code + ")");
  }
  const browserPath = (process.env.PATH || "")
    .split(path.delimiter)
    .map((d) => path.join(d, "chromium"))
    .find((p) => fs.existsSync(p));
  if (!browserPath) lacking("no chromium on the PATH (Debian package chromium)");
  return { chromium, browserPath };
}
