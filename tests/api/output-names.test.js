// Names and days from requests that try to leave their folders stay inside: every file a
// route writes for the user lands in the output folder whatever name it was asked for, and
// a backup read never reaches a file outside the backups folder.
"use strict";
const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { makeDirs, useProgram } = require("../lib/program");
const { pdfBytes, pngBytes } = require("../lib/output-files");

const dirs = makeDirs();
// A stand-in browser that writes a whole file of its kind at the window's size.
fs.writeFileSync(
  path.join(dirs.bin, "chromium"),
  `#!${process.execPath}
const fs = require("fs");
const args = process.argv.slice(2);
const out = args.find((a) => a.startsWith("--print-to-pdf=") || a.startsWith("--screenshot="));
if (!out) process.exit(0);
const size = args.find((a) => a.startsWith("--window-size="));
const [w, h] = size ? size.slice(14).split(",").map(Number) : [0, 0];
fs.writeFileSync(out.slice(out.indexOf("=") + 1), (out.startsWith("--print") ? pdfBytes : pngBytes)(w, h, 5000));
${pdfBytes.toString()}
${pngBytes.toString()}
`,
);
fs.chmodSync(path.join(dirs.bin, "chromium"), 0o755);
const p = useProgram({ dirs });

// Every file below the test's root folder, as paths relative to it, but the output folder
// and what the stand-ins and the browser profile keep.
function filesOutside() {
  const out = [];
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const f = path.join(d, e.name);
      if (f === dirs.output || f === dirs.calls || f === dirs.localAppData) continue;
      if (e.isDirectory()) walk(f);
      else out.push(path.relative(dirs.root, f));
    }
  };
  walk(dirs.root);
  return out.sort();
}

const NAMES = [
  "../../../evil",
  "..\\..\\evil",
  "/etc/evil",
  "C:\\Windows\\evil",
  "a/../../b",
  "..",
  ".",
  "...",
  " .. / .. ",
  "\u0000evil",
  "evil\n../x",
  "%2e%2e%2fevil",
  "~/evil",
  "CON",
  "nul.txt",
  "\u202e" + "live",
  "א".repeat(300),
];

const card = { inv: { type: "wedding", design: "band-emerald", size: "a5", names: "דן" }, image: true };
const ROUTES = [
  { route: "/api/csv", ext: ".csv", body: (name) => ({ name, text: "א,ב" }) },
  { route: "/api/backupfile", ext: ".velitrum", body: (name) => ({ name, data: { items: [] } }) },
  { route: "/api/docx", ext: ".docx", body: (name) => ({ name, doc: { blocks: [{ t: "p", runs: [{ text: "x" }] }] } }) },
  { route: "/api/pdf", ext: ".pdf", body: (name) => ({ name, data: card }) },
  { route: "/api/png", ext: ".png", body: (name) => ({ name, data: card }) },
];

describe("file names from requests", () => {
  it("always name a file in the output folder", async () => {
    const outside = filesOutside();
    for (const { route, ext, body } of ROUTES) {
      for (const name of NAMES) {
        const what = `${route} ${JSON.stringify(name)}`;
        const r = await p.api(route, body(name));
        assert.equal(r.status, 200, `${what}: ${r.text}`);
        assert.equal(path.dirname(r.json.path), dirs.output, what);
        const base = path.basename(r.json.path);
        assert.ok(base.endsWith(ext), what);
        assert.ok(fs.statSync(r.json.path).isFile(), what);
        assert.doesNotMatch(base, /[\\/:*?"<>|\u0000-\u001f]/, what);
      }
    }
    // Beside the outputs, only the record of the partial files the program made.
    const record = path.relative(dirs.root, path.join(dirs.config, "partial-files.json"));
    assert.deepEqual(filesOutside(), [...outside, record].sort(), "no other file was written outside the output folder");
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(dirs.config, "partial-files.json"))), [], "each placed partial is forgotten");
  });
});

describe("backup days from requests", () => {
  before(async () => {
    await p.ready();
    // Valid JSON where a day that leaves the backups folder would lead.
    await p.api("/api/data", { items: [], cur: null });
    fs.writeFileSync(path.join(dirs.config, "secret.json"), '{"secret":true}');
    fs.mkdirSync(path.join(dirs.config, "backups", "data-x"), { recursive: true });
  });

  it("read nothing outside the backups folder", async () => {
    const days = [
      "x/../../secret",
      "../secret",
      "x/../../data",
      "../../../../etc/passwd",
      "2024-01-01/../../secret",
      "..\\secret",
      "/" + path.join(dirs.config, "secret"),
      "2024-01-0\u0000",
      "2024-01-01\n",
      "",
    ];
    for (const day of days) {
      const r = await p.api("/api/backupread", { day });
      assert.deepEqual([r.status, r.json], [400, { error: "לא נמצא" }], JSON.stringify(day));
    }
    // The day's own backup still reads.
    const [today] = (await p.api("/api/backups")).json;
    const r = await p.api("/api/backupread", { day: today.day });
    assert.deepEqual([r.status, r.json], [200, { items: [], cur: null }]);
  });
});
