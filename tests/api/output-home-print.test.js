// PDFs to print at home ("print": "home") end to end with the real browser: A4 sheets of
// two A5, four A6 or square cards at a chosen width, for one card repeated ("/api/pdf")
// and for a guest list in order ("/api/guestpdf"). Read back with poppler: the sheets'
// size and count, each card area found on the sheet compared pixel by pixel with the
// plain PDF of that card drawn at the same size, and the cut marks outside the cards.
"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const Core = require("../../web/engine/core.js");
const { runBatch, useRealBrowser } = require("../lib/program");

const { DPI, SAME, pdfInfo, picture, differs } = require("../lib/pdf-pictures");

const PX_MM = DPI / 25.4;

const p = useRealBrowser();
const dirs = p.dirs;

const invitation = (size, guests) => ({
  ...Core.blank("wedding"),
  design: "band-emerald",
  size,
  names: "דן כהן\nעב״ג\nרות לוי",
  ...(guests ? { guests: { line: "לכבוד {שם}", names: guests } } : {}),
});

// Runs of indexes where count(i) is over min: the spans the cards cover in one direction.
function spans(n, count, min) {
  const out = [];
  for (let i = 0, start = -1; i <= n; i++) {
    const on = i < n && count(i) > min;
    if (on && start < 0) start = i;
    if (!on && start >= 0) out.push([start, i]), (start = -1);
  }
  return out;
}

// The card areas of a sheet, found from its pixels alone: columns and rows that are mostly
// not white. Cut marks are too thin to count. In reading order: right to left, then down.
function cardAreas(pic) {
  const cols = spans(pic.width, (x) => { let c = 0; for (let y = 0; y < pic.height; y += 2) c += !pic.light(x, y); return c; }, pic.height / 8);
  const out = [];
  for (const [x0, x1] of cols) {
    const mid = (x0 + x1) >> 1;
    for (const [y0, y1] of spans(pic.height, (y) => !pic.light(mid, y) || !pic.light(x0 + 3, y), 0)) out.push({ x: x0, y: y0, w: x1 - x0, h: y1 - y0 });
  }
  return out.filter((a) => a.w > 20 && a.h > 20).sort((a, b) => a.y - b.y || b.x - a.x);
}

// Every corner of the area has its cut marks: dark on the lines of its edges from 2 to 4 mm
// outside the card, and white between the card and the mark.
function checkMarks(pic, a, what) {
  const d = (mm) => Math.round(mm * PX_MM);
  for (const [cx, sx] of [[a.x - 1, -1], [a.x + a.w, 1]]) {
    for (const [cy, sy] of [[a.y - 1, -1], [a.y + a.h, 1]]) {
      const near = (f) => [-1, 0, 1].some((k) => f(k));
      assert.ok(near((k) => pic.dark(cx + sx * d(3), cy + k)), `${what}: a mark along the edge line at ${cx},${cy}`);
      assert.ok(near((k) => pic.dark(cx + k, cy + sy * d(3))), `${what}: a mark along the other edge at ${cx},${cy}`);
      assert.ok(pic.light(cx + sx * d(0.6), cy + sy * d(0.6)) && pic.light(cx + sx * d(0.5), cy), `${what}: the mark keeps off the card at ${cx},${cy}`);
    }
  }
}

async function pdf(body) {
  const r = await p.api("/api/pdf", body);
  assert.equal(r.status, 200, r.text);
  return r.json.path;
}

// A guest PDF from request to its end, as the page follows it.
async function guestPDF(body) {
  const end = await runBatch(p, "/api/guestpdf", body, 240000);
  assert.deepEqual(end.failed, []);
  return end.path;
}

describe("one card repeated on an A4 sheet", () => {
  const cases = [
    { size: "a5", sheet: [297, 210], cards: 2, image: false },
    { size: "a6", sheet: [210, 297], cards: 4, image: false },
    { size: "sq", width: 60, sheet: [210, 297], cards: 8, image: true, mm: 60 },
    { size: "sq", width: 90, sheet: [210, 297], cards: 4, image: true, mm: 90 },
    { size: "story", sheet: [210, 297], cards: 2, image: true, mm: 90 }, // no width: the default
    // Text too long for the card, shrunk to fit: the same on the sheet as alone.
    { size: "a6", sheet: [210, 297], cards: 4, image: false, long: true },
  ];
  for (const c of cases) {
    it(`${c.size}${c.width ? ` at ${c.width} mm` : ""}${c.long ? ", long text" : ""}: ${c.cards} cards like the plain PDF's, marks outside them`, async () => {
      const inv = invitation(c.size);
      if (c.long) inv.intro = Array(14).fill(inv.intro).join("\n");
      const data = { inv, image: c.image };
      const plain = await pdf({ name: "plain", data });
      const home = await pdf({ name: "home", data, print: "home", ...(c.width ? { width: c.width } : {}) });
      assert.deepEqual(pdfInfo(home), { pages: 1, w: c.sheet[0], h: c.sheet[1] });
      const pic = picture(home, 1);
      const areas = cardAreas(pic);
      assert.equal(areas.length, c.cards, JSON.stringify(areas));
      const { w, h } = areas[0];
      const ratio = c.image ? Core.boxFor(c.size, true).pw / Core.boxFor(c.size, true).ph : Core.size(c.size).w / Core.size(c.size).h;
      assert.ok(Math.abs(w / h - ratio) < 0.01, `the card's shape: ${w}x${h}`);
      if (c.mm) assert.ok(Math.abs(w / PX_MM - c.mm) < 1, `printed ${w / PX_MM} mm wide`);
      const ref = picture(plain, 1, { w, h });
      for (const a of areas) {
        assert.ok(Math.abs(a.w - w) <= 1 && Math.abs(a.h - h) <= 1, "every card the same size");
        assert.ok(differs(pic, a, ref) < SAME, `card at ${a.x},${a.y}: ${differs(pic, a, ref)}`);
        checkMarks(pic, a, `${c.size} card at ${a.x},${a.y}`);
      }
      // The grid is centred on the sheet.
      const left = Math.min(...areas.map((a) => a.x)), right = Math.max(...areas.map((a) => a.x + a.w));
      assert.ok(Math.abs(left - (pic.width - right)) <= 2, `centred: ${left} and ${pic.width - right}`);
    });
  }
});

describe("a guest list on A4 sheets, in order", () => {
  const NAMES = ["דניאל כהן", "Noa Levin", "מרים פרידמן"];
  it("three A5 guests: two sheets, each card the plain PDF's card of its guest", async () => {
    const data = { inv: invitation("a5", NAMES), image: false };
    const plain = await guestPDF({ name: "plain guests", data });
    const home = await guestPDF({ name: "home guests", data, print: "home" });
    assert.deepEqual(pdfInfo(home), { pages: 2, w: 297, h: 210 });
    const areas = [1, 2].flatMap((page) => {
      const pic = picture(home, page);
      return cardAreas(pic).map((a) => ({ ...a, pic }));
    });
    assert.equal(areas.length, 3);
    const refs = NAMES.map((_, i) => picture(plain, i + 1, areas[0]));
    for (const [i, a] of areas.entries()) {
      const got = refs.map((ref) => differs(a.pic, a, ref));
      assert.ok(got[i] < SAME, `card ${i + 1} is guest ${i + 1}'s: ${got}`);
      for (const [j, d] of got.entries()) if (j !== i) assert.ok(d > SAME, `card ${i + 1} is not guest ${j + 1}'s: ${got}`);
    }
  });

  const counts = [
    { guests: 1, size: "a5", sheets: 1 },
    { guests: 2, size: "a5", sheets: 1 },
    { guests: 3, size: "a6", sheets: 1 },
    { guests: 77, size: "a5", sheets: 39 },
    { guests: 77, size: "a6", sheets: 20 },
  ];
  for (const c of counts) {
    it(`${c.guests} ${c.size} guests: ${c.sheets} A4 sheets`, async () => {
      const names = Array.from({ length: c.guests }, (_, i) => `אורח ${i + 1}`);
      const file = await guestPDF({ name: `count ${c.guests}`, data: { inv: invitation(c.size, names), image: false }, print: "home" });
      assert.equal(pdfInfo(file).pages, c.sheets);
      // The last sheet holds the cards left over.
      const left = c.guests % (c.size === "a5" ? 2 : 4) || (c.size === "a5" ? 2 : 4);
      assert.equal(cardAreas(picture(file, c.sheets)).length, left);
    });
  }
});

describe("what a home print refuses", () => {
  const data = { inv: invitation("sq"), image: true };
  const cases = [
    ["an unknown kind", { name: "x", data, print: "poster" }],
    ["a width as text", { name: "x", data, print: "home", width: "90" }],
    ["a width that is not whole", { name: "x", data, print: "home", width: 90.5 }],
    ["a negative width", { name: "x", data, print: "home", width: -90 }],
  ];
  for (const route of ["/api/pdf", "/api/guestpdf"]) {
    for (const [what, body] of cases) {
      it(`${route}: ${what}`, async () => {
        const before = fs.readdirSync(dirs.output).sort();
        const r = await p.api(route, { ...body, data: { ...data, inv: invitation("sq", ["א"]) } });
        assert.deepEqual([r.status, r.json], [400, { error: "המידע שנשלח לא תקין" }]);
        assert.deepEqual(fs.readdirSync(dirs.output).sort(), before, "nothing is made");
      });
    }
  }
});
