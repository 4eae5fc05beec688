// Headless Chromium for the tests and benchmarks that look at a page: playwright-core from
// tools/report's lockfile (`npm ci` there) drives Debian's chromium.
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

/// playwright-core's chromium and the browser it is to launch; a FAIL line and exit status 1
/// where either is missing, with what to install.
export function findChromium(reportDir) {
  const require = createRequire(path.join(path.resolve(reportDir), "package.json"));
  let chromium;
  try {
    ({ chromium } = require("playwright-core"));
  } catch (e) {
    console.log("FAIL playwright-core is not installed: run `npm ci` in tools/report (" + e.message + ")");
    process.exit(1);
  }
  const browserPath = (process.env.PATH || "")
    .split(path.delimiter)
    .map((d) => path.join(d, "chromium"))
    .find((p) => fs.existsSync(p));
  if (!browserPath) {
    console.log("FAIL no chromium on the PATH (Debian package chromium)");
    process.exit(1);
  }
  return { chromium, browserPath };
}
