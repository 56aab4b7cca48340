// "/api/pdf" end to end with the real browser: a recording stand-in named chromium hands
// every headless run on to /usr/bin/chromium. The page size for paper and image sizes,
// the exact argument list, the card on the page, the file names chosen, the PDF opened
// for the user and no partial file left.
"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const Core = require("../../web/engine/core.js");
const { waitFor, useRealBrowser } = require("../lib/program");

const ROOT = process.getuid && process.getuid() === 0;
const { browserArguments } = require("../lib/browser-arguments");
const MM = 25.4 / 72;

function invitation(size, changes = {}) {
  return { ...Core.blank("wedding"), design: "band-emerald", size, names: "דן כהן\nעב״ג\nרות לוי", ...changes };
}
const EMERALD = [1, 3, 5].map((i) => parseInt(Core.PAL.find((x) => x.id === "emerald").bg.slice(i, i + 2), 16));

function pdfArgs(url, partial) {
  const profile = path.join(dirs.localAppData, "ParvexVelitrum", "print");
  return browserArguments("pdf", { profile, partial, url }, ROOT);
}

// Page count and the first page's size in points, as pdfinfo reads them.
function pdfPages(file) {
  const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
  const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  return { pages: Number(/Pages:\s+(\d+)/.exec(info)[1]), w: Number(w), h: Number(h) };
}

// The first page drawn at 50 dpi, as a pixel reader of pdftoppm's PPM.
function pdfPicture(file) {
  const ppm = execFileSync("pdftoppm", ["-r", "50", "-f", "1", "-l", "1", file]);
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString("latin1", 0, 40));
  assert.ok(m, "a PPM picture");
  const width = Number(m[1]), height = Number(m[2]), at = m[0].length;
  return { width, height, pixel: (x, y) => [...ppm.subarray(at + (y * width + x) * 3, at + (y * width + x) * 3 + 3)] };
}

const headless = () => p.calls("chromium").filter((a) => a.includes("--headless=new"));
const opened = () => p.calls("xdg-open").map((c) => c[0]);

// Posts a PDF and checks what every successful PDF shares: the reply, one browser run
// with the exact arguments, no partial file, the PDF opened. Returns the path.
async function makePDF(body, wantName) {
  const before = headless().length;
  const r = await p.api("/api/pdf", body);
  assert.equal(r.status, 200, r.text);
  const file = path.join(dirs.output, wantName);
  assert.deepEqual(r.json, { path: file });
  const runs = headless().slice(before);
  assert.equal(runs.length, 1);
  const url = runs[0][runs[0].length - 1];
  assert.match(url, /^http:\/\/127\.0\.0\.1:47924\/kit\?job=[0-9a-f]{20}$/);
  // The browser writes into a partial file of the run's own beside the final one.
  const partial = runs[0].find((a) => a.startsWith("--print-to-pdf=")).slice("--print-to-pdf=".length);
  assert.equal(path.dirname(partial), dirs.output);
  assert.match(path.basename(partial), /^\.velitrum-[0-9a-f]{20}\.part\.pdf$/);
  assert.deepEqual(runs[0], pdfArgs(url, partial));
  assert.ok(!fs.existsSync(partial), "no partial file is left");
  await waitFor(() => opened().includes(file));
  return file;
}

const p = useRealBrowser();
const dirs = p.dirs;

describe("a PDF through the real browser", () => {
  const cases = [
    { what: "A5 paper", data: { inv: invitation("a5"), image: false }, mm: [148, 210] },
    { what: "A6 paper", data: { inv: invitation("a6"), image: false }, mm: [105, 148] },
    // An image size prints one page of its CSS pixels: 1080px is 810 pt.
    { what: "the square image", data: { inv: invitation("sq"), image: false }, pt: [810, 810] },
  ];
  for (const c of cases) {
    it(`${c.what}: one page of the card's size, the card filling it`, async () => {
      const file = await makePDF({ name: c.what, data: c.data }, c.what + ".pdf");
      const page = pdfPages(file);
      assert.equal(page.pages, 1);
      if (c.mm) {
        assert.ok(Math.abs(page.w * MM - c.mm[0]) < 0.5 && Math.abs(page.h * MM - c.mm[1]) < 0.5, JSON.stringify(page));
      } else {
        assert.ok(Math.abs(page.w - c.pt[0]) < 1 && Math.abs(page.h - c.pt[1]) < 1, JSON.stringify(page));
      }
      const pic = pdfPicture(file);
      for (const [x, y] of [[3, 3], [Math.round(pic.width * 0.03), pic.height >> 1], [3, pic.height - 4]]) {
        const got = pic.pixel(x, y);
        assert.ok(got.every((v, i) => Math.abs(v - EMERALD[i]) <= 3), `${c.what} at ${x},${y}: ${got}`);
      }
    });
  }
});

describe("the file name", () => {
  it("takes the next free number, the product title for an empty name, never a path", async () => {
    fs.writeFileSync(path.join(dirs.output, "x.pdf"), "the user's own file");
    const data = { inv: invitation("a6"), image: false };
    const cases = [
      { name: "x", want: "x (2).pdf" },
      { name: "x", want: "x (3).pdf" },
      { name: "", want: "Velitrum.pdf" },
      { name: " ../.. ", want: "Velitrum (2).pdf" },
      { name: "דן: ורות??", want: "דן ורות.pdf" },
    ];
    for (const c of cases) await makePDF({ name: c.name, data }, c.want);
    assert.equal(fs.readFileSync(path.join(dirs.output, "x.pdf"), "utf8"), "the user's own file");
    assert.deepEqual(fs.readdirSync(dirs.output).sort(), [
      ...["x (2).pdf", "x (3).pdf", "x.pdf", "Velitrum.pdf", "Velitrum (2).pdf", "דן ורות.pdf"],
      ...["A5 paper.pdf", "A6 paper.pdf", "the square image.pdf"],
    ].sort());
  });
});
