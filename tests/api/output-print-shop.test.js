// PDFs for a print shop ("print": "shop") end to end with the real browser, read back with
// programs that are not ours: pdfinfo's boxes (a TrimBox of the card's size centred in a
// MediaBox 10 mm larger on every side, a BleedBox 3 mm outside the trim), qpdf's check
// without a warning, the trim area pixel by pixel against the plain PDF, the bleed filled
// with what runs off the card's edges, and crop marks at the four corners outside it.
"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const Core = require("../../web/engine/core.js");
const { runBatch, useRealBrowser } = require("../lib/program");
const { DPI, SAME, picture, differs } = require("../lib/pdf-pictures");

const PT = 72 / 25.4; // points a millimetre
const PX = DPI / 72; // pixels a point

const p = useRealBrowser();

const invitation = (size, design, guests) => ({
  ...Core.blank("wedding"),
  design,
  size,
  names: "דן כהן\nעב״ג\nרות לוי",
  ...(guests ? { guests: { line: "לכבוד {שם}", names: guests } } : {}),
});

// Every page's boxes as pdfinfo reads them, in points: [x0, y0, x1, y1].
function boxes(file) {
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file], { encoding: "utf8" }))[1]);
  const out = execFileSync("pdfinfo", ["-box", "-f", "1", "-l", String(pages), file], { encoding: "utf8" });
  return Array.from({ length: pages }, (_, i) => {
    const box = (name) => {
      const m = new RegExp(`Page\\s+${i + 1} ${name}:\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)\\s+([\\d.]+)`).exec(out);
      return m.slice(1).map(Number);
    };
    return { media: box("MediaBox"), trim: box("TrimBox"), bleed: box("BleedBox") };
  });
}

function checkBoxes(b, card, what) {
  const near = (a, e, tol, name) => assert.ok(Math.abs(a - e) <= tol, `${what}: ${name} ${a} for ${e}`);
  const [tw, th] = [b.trim[2] - b.trim[0], b.trim[3] - b.trim[1]];
  near(tw, card.w * PT, 1, "trim width");
  near(th, card.h * PT, 1, "trim height");
  near(b.media[2] - b.media[0], tw + 20 * PT, 0.05, "page width");
  near(b.media[3] - b.media[1], th + 20 * PT, 0.05, "page height");
  near(b.trim[0] - b.media[0], b.media[2] - b.trim[2], 0.05, "trim centred across");
  near(b.trim[1] - b.media[1], b.media[3] - b.trim[3], 0.05, "trim centred down");
  for (let k = 0; k < 2; k++) near(b.trim[k] - b.bleed[k], 3 * PT, 0.05, "bleed before the trim");
  for (let k = 2; k < 4; k++) near(b.bleed[k] - b.trim[k], 3 * PT, 0.05, "bleed after the trim");
}

function qpdfClean(file) {
  const r = spawnSync("qpdf", ["--check", file], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.doesNotMatch(r.stdout + r.stderr, /warning|error:/i);
}

// The trim box of a page in the pixels of its picture (top-left origin).
const trimArea = (b) => ({
  x: Math.round(b.trim[0] * PX), y: Math.round((b.media[3] - b.trim[3]) * PX),
  w: Math.round((b.trim[2] - b.trim[0]) * PX), h: Math.round((b.trim[3] - b.trim[1]) * PX),
});

// The bleed and the marks: past the middle and the quarters of each edge, 1.5 mm out, the
// colour the card has 1 mm in; 1 mm past the bleed, white; at each corner the marks on the
// lines of both edges from 4 to 9 mm out, and white again between the bleed and them.
// rows: more heights (mm from the trim's top) checked so on the left and right edges.
function checkBleedAndMarks(pic, a, what, rows = []) {
  const d = (mm) => Math.round(mm * DPI / 25.4);
  const close = (u, v) => u.every((c, i) => Math.abs(c - v[i]) <= 40);
  const white = (x, y) => Math.min(...pic.px(x, y)) >= 250;
  const sides = (y) => [
    [[a.x - d(1.5), y], [a.x + d(1), y], [a.x - d(4), y]],
    [[a.x + a.w + d(1.5), y], [a.x + a.w - d(1), y], [a.x + a.w + d(4), y]],
  ];
  const points = [0.25, 0.5, 0.75].flatMap((f) => {
    const x = a.x + Math.round(a.w * f), y = a.y + Math.round(a.h * f);
    return [
      [[x, a.y - d(1.5)], [x, a.y + d(1)], [x, a.y - d(4)]],
      [[x, a.y + a.h + d(1.5)], [x, a.y + a.h - d(1)], [x, a.y + a.h + d(4)]],
      ...sides(y),
    ];
  }).concat(rows.flatMap((mm) => sides(a.y + d(mm))));
  for (const [out, inside, edge] of points) {
    assert.ok(!white(...out) && close([...pic.px(...out)], [...pic.px(...inside)]), `${what}: the bleed at ${out} is the card's ${[...pic.px(...inside)]}, not ${[...pic.px(...out)]}`);
    assert.ok(white(...edge), `${what}: white past the bleed at ${edge}`);
  }
  // The marks are thinner than a pixel here: any pixel not white on their line is one.
  const inked = (pts) => pts.some(([x, y]) => !white(x, y));
  for (const [ex, sx] of [[a.x, -1], [a.x + a.w, 1]]) {
    for (const [ey, sy] of [[a.y, -1], [a.y + a.h, 1]]) {
      const across = (t) => [-1, 0, 1].map((k) => [ex + sx * d(t), ey + k]);
      const down = (t) => [-1, 0, 1].map((k) => [ex + k, ey + sy * d(t)]);
      for (const mark of [across, down]) {
        assert.ok(inked(mark(5)) && inked(mark(8)), `${what}: a crop mark at ${ex},${ey}`);
        assert.ok(!inked(mark(3.6)), `${what}: the mark keeps out of the bleed at ${ex},${ey}`);
      }
    }
  }
}

async function pdf(body) {
  const r = await p.api("/api/pdf", body);
  assert.equal(r.status, 200, r.text);
  return r.json.path;
}

describe("one card for a print shop", () => {
  const cases = [
    // the band runs off three edges, the ribbon's bars off two (rows: the middle of each bar,
    // 7.6 u from the top and the bottom); the deco card has no solid part at its edges
    { size: "a5", design: "band-emerald", image: false, card: { w: 148, h: 210 } },
    { size: "a6", design: "ribbon-navy", image: false, card: { w: 105, h: 148 }, rows: [7.6 * 1.05, 148 - 7.6 * 1.05] },
    { size: "sq", design: "deco-ivory", image: true, card: { w: 285.75, h: 285.75 } },
  ];
  for (const c of cases) {
    it(`${c.size} ${c.design}: boxes, a clean file, the trim as the plain PDF, bleed and marks`, async () => {
      const data = { inv: invitation(c.size, c.design), image: c.image };
      const plain = await pdf({ name: "plain", data });
      const shop = await pdf({ name: "shop", data, print: "shop" });
      const [b, ...more] = boxes(shop);
      assert.equal(more.length, 0, "one page");
      checkBoxes(b, c.card, c.size);
      qpdfClean(shop);
      const pic = picture(shop, 1);
      const a = trimArea(b);
      const ref = picture(plain, 1, a);
      assert.ok(differs(pic, a, ref) < SAME, `the trim area: ${differs(pic, a, ref)}`);
      checkBleedAndMarks(pic, a, c.size, c.rows);
    });
  }
});

describe("a guest list for a print shop", () => {
  it("a page for every guest, each with its boxes, each trim the plain guest card", async () => {
    const names = ["דניאל כהן", "Noa Levin", "מרים פרידמן"];
    const data = { inv: invitation("a6", "band-emerald", names), image: false };
    const run = async (body) => {
      const end = await runBatch(p, "/api/guestpdf", body);
      assert.deepEqual(end.failed, []);
      return end.path;
    };
    const plain = await run({ name: "plain guests", data });
    const shop = await run({ name: "shop guests", data, print: "shop" });
    const all = boxes(shop);
    assert.equal(all.length, 3);
    qpdfClean(shop);
    for (const [i, b] of all.entries()) {
      checkBoxes(b, { w: 105, h: 148 }, `page ${i + 1}`);
      const pic = picture(shop, i + 1), a = trimArea(b);
      const got = names.map((_, j) => differs(pic, a, picture(plain, j + 1, a)));
      assert.ok(got[i] < SAME, `page ${i + 1} is guest ${i + 1}'s: ${got}`);
      for (const [j, v] of got.entries()) if (j !== i) assert.ok(v > SAME, `page ${i + 1} is not guest ${j + 1}'s: ${got}`);
    }
  });
});

describe("what a print-shop PDF refuses", () => {
  it("a printed width, which only a home sheet takes", async () => {
    const r = await p.api("/api/pdf", { name: "x", data: { inv: invitation("sq", "band-emerald"), image: true }, print: "shop", width: 90 });
    assert.deepEqual([r.status, r.json], [400, { error: "המידע שנשלח לא תקין" }]);
  });
});
