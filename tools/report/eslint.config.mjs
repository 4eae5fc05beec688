// The lint of every JavaScript file of railcab: the report's and the page's modules (browser
// globals; uPlot inlined before the report's script, createRailcab before the page's), and the
// tests and benchmarks that drive them (node). scripts/test.sh runs it with Prettier's check.
import js from "@eslint/js";
import globals from "globals";

// Run from the repository's top, whose paths the patterns are:
//   tools/report/node_modules/.bin/eslint --config tools/report/eslint.config.mjs tools tests bench
export default [
  { ignores: ["**/node_modules/**", "build/**"] },
  js.configs.recommended,
  {
    files: ["tools/report/*.js", "tools/web/*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser, uPlot: "readonly" } },
  },
  {
    // A function says one thing: none longer than 100 lines.
    files: ["tools/**/*.js"],
    rules: { "max-lines-per-function": ["error", { max: 100 }] },
  },
  {
    files: ["tools/web/worker.js"],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ["**/*.mjs"],
    languageOptions: { sourceType: "module", globals: { ...globals.node } },
  },
  {
    files: ["tests/**/*.mjs", "bench/**/*.mjs"],
    // The page's own names, in what the tests run inside it.
    languageOptions: { globals: { ...globals.browser, railcab: "readonly", createRailcab: "readonly" } },
  },
  {
    rules: {
      "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }],
    },
  },
];
