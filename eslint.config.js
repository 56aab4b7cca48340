// ESLint over the page scripts (web/), the test suites (tests/) and the benchmarks
// (bench/): only rules that catch faults, none of style. Run by the lint.eslint test.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const globals = require("globals");

// The scripts of a page share one global scope: the names each script defines with a
// top-level var, by file, which every other page script may use. The editor's wiring
// (editor.js) is left out: its context is handed to the modules, never reached as a global.
const WIRING = "web/editor/editor.js";
function scripts(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? scripts(p) : e.name.endsWith(".js") ? [p] : [];
  });
}
const PAGE_NAMES = Object.fromEntries(
  scripts(path.join(__dirname, "web"))
    .map((file) => [
      path.relative(__dirname, file).split(path.sep).join("/"),
      [...fs.readFileSync(file, "utf8").matchAll(/^var ([A-Za-z_$][\w$]*) =/gm)].map((m) => m[1]),
    ])
    .filter(([file, names]) => file !== WIRING && names.length),
);
// The browser tests read the page through the editor's context, set TOKEN to play a
// refused one, and read the kit page's own names.
const TEST_NAMES = { Editor: "readonly", TOKEN: "writable", kitGuest: "readonly", kitProgress: "readonly" };

function pageGlobals(except) {
  const out = {};
  for (const [file, names] of Object.entries(PAGE_NAMES)) {
    if (file !== except) for (const n of names) out[n] = "readonly";
  }
  return out;
}

const FAULTS = {
  "no-undef": ["error", { typeof: false }],
  "no-unused-vars": ["error", { args: "none", caughtErrors: "none" }],
  "no-redeclare": ["error", { builtinGlobals: true }],
  "no-dupe-keys": "error",
  "no-dupe-args": "error",
  "no-dupe-else-if": "error",
  "no-duplicate-case": "error",
  "no-unreachable": "error",
  "no-fallthrough": "error",
  "no-shadow-restricted-names": "error",
  "no-global-assign": "error",
  "no-func-assign": "error",
  "no-const-assign": "error",
  "no-self-assign": "error",
  "no-self-compare": "error",
  "no-cond-assign": "error",
  "no-unsafe-finally": "error",
  "no-unsafe-negation": "error",
  "no-sparse-arrays": "error",
  "no-compare-neg-zero": "error",
  "use-isnan": "error",
  "valid-typeof": "error",
  "no-loss-of-precision": "error",
  "no-import-assign": "error",
  "no-setter-return": "error",
  "getter-return": "error",
  "no-constant-binary-expression": "error",
  "no-unused-labels": "error",
  "no-invalid-regexp": "error",
};

// The benchmarks are scripts without an extension, so each is named.
const BENCH = fs
  .readdirSync(path.join(__dirname, "bench"), { withFileTypes: true })
  .filter((e) => e.isFile() && !e.name.includes("."))
  .map((e) => "bench/" + e.name);

module.exports = [
  { ignores: ["build*/**", "node_modules/**", "tests/fuzz/**"] },
  {
    files: ["web/**/*.js"],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: "script",
      // module, require: the engine's scripts also load and export themselves in Node.
      globals: { ...globals.browser, module: "readonly", require: "readonly" },
    },
    rules: { ...FAULTS, "no-unused-vars": ["error", { vars: "local", args: "none", caughtErrors: "none" }] },
  },
  // Each page script's own names are its declarations, not globals it redeclares.
  ...Object.keys(PAGE_NAMES).map((file) => ({ files: [file], languageOptions: { globals: pageGlobals(file) } })),
  { files: ["web/**/*.js"], ignores: Object.keys(PAGE_NAMES), languageOptions: { globals: pageGlobals("") } },
  {
    files: ["tests/**/*.js", ...BENCH, "bench/lib/*.js"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "commonjs",
      globals: { ...globals.node },
    },
    rules: FAULTS,
  },
  // Functions handed to the browser (page.evaluate) run in the page, among its globals.
  {
    files: ["tests/browser/**/*.js", ...BENCH],
    languageOptions: {
      globals: { ...globals.node, ...globals.browser, ...pageGlobals(""), ...TEST_NAMES },
    },
  },
];
