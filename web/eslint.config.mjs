// ESLint for the page's scripts and its tests, run from the top folder by
// `make format-check`: web/node_modules/.bin/eslint -c web/eslint.config.mjs.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build*/**"] },
  js.configs.recommended,
  // The page: modules bundled into one script for the browser.
  { files: ["web/js/**/*.js"], languageOptions: { sourceType: "module", globals: globals.browser } },
  // The worker: after the engine's script, in a worker's global scope.
  { files: ["web/worker.js"], languageOptions: { sourceType: "module", globals: globals.worker } },
  // Node scripts: the build of the site and the tests, whose callbacks for
  // page.evaluate run in the page.
  {
    files: ["web/*.mjs", "tests/web/*.mjs"],
    languageOptions: { sourceType: "module", globals: { ...globals.node, ...globals.browser } },
  },
];
