// The editor's layout in common window sizes, with long wording: one scroll only (the
// form's) with the card and the output buttons in view, the preview kept in view while
// typing in narrower windows, colour buttons in even rows, toasts beside the card and
// never on it, and the line that gives the output's size.
"use strict";
const { describe, test } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: { ...P.EDITOR, data: P.NO_WORK } });
const { closePage } = P;

// Wording as long as families write it.
const LONG = {
  top: "קול ששון וקול שמחה קול חתן וקול כלה",
  intro: "בשבח והודיה להשי״ת, אנו שמחים ונרגשים להזמינכם להשתתף בשמחת נישואי ילדינו היקרים",
  names: "אביגיל־רבקה\nעב״ג\nיהונתן־מרדכי",
  sub: "בתם של משפחת בן־חיים ובנם של משפחת רוזנבלום־כהן",
  dateText: "ביום שלישי, י״ב באדר ב׳ תשפ״ז, 11 במרץ 2027",
  time: "קבלת פנים בשעה 19:00 · חופה וקידושין בשעה 20:00 בדיוק",
  place: "אולמי ״גני התערוכה״ – אולם הגפן הגדול",
  address: "שדרות רוקח 101, תל אביב–יפו (חניה בשפע)",
  closing: "ובבואכם תשמחונו ותוסיפו לשמחתנו",
  parents: "ההורים המאושרים: שרה ויעקב בן־חיים\nרחל ומשה רוזנבלום־כהן",
};

async function fillLong(page) {
  for (const [id, v] of Object.entries(LONG)) await page.fill("#" + id, v);
}

// Where the card, the output buttons and the size line are, and whether the page scrolls.
function geometry(page) {
  return page.evaluate(() => {
    const box = (el) => el.getBoundingClientRect().toJSON();
    const inView = (r) => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
    const panel = document.getElementById("panel");
    return {
      pageScroll: document.documentElement.scrollHeight - innerHeight,
      scrollY: window.scrollY,
      formScrolls: panel.scrollHeight > panel.clientHeight,
      card: inView(box(document.querySelector("#pv .cd"))),
      outside: ["size", "sizeLine", "pngBtn", "pdfBtn", "printBtn", "folderBtn"].filter((id) => !inView(box(document.getElementById(id)))),
    };
  });
}

describe("the type buttons", () => {
  // Every type's button lies inside the form column, its name whole (not cut off), and the
  // grid takes at most about half of the window's height.
  for (const [width, height] of [[1366, 768], [1280, 720], [1920, 1080]]) {
    test(`${width} x ${height}: all ${Core.TYPES.length} types whole inside the form column`, async () => {
      const page = await prog.open({ viewport: { width, height } });
      const r = await page.evaluate(() => {
        const panel = document.getElementById("panel").getBoundingClientRect();
        const grid = document.getElementById("types").getBoundingClientRect();
        const bad = [...document.querySelectorAll("#types > .ty")].filter((b) => {
          const r = b.getBoundingClientRect();
          return r.left < panel.left || r.right > panel.right || b.scrollWidth > b.clientWidth + 1 || b.scrollHeight > b.clientHeight + 1;
        }).map((b) => b.dataset.t);
        return { count: document.querySelectorAll("#types > .ty").length, bad, share: grid.height / innerHeight };
      });
      assert.deepEqual([r.count, r.bad], [Core.TYPES.length, []]);
      assert.ok(r.share <= 0.56, `the grid takes ${(r.share * 100).toFixed(0)}% of the window's height`);
      await closePage(page);
    });
  }
});

describe("one scroll only, the card and the output buttons in view", () => {
  for (const [width, height] of [[1366, 768], [1280, 720], [1920, 1080]]) {
    test(`${width} x ${height}`, async () => {
      const page = await prog.open({ viewport: { width, height } });
      await fillLong(page);
      assert.deepEqual(await geometry(page), { pageScroll: 0, scrollY: 0, formScrolls: true, card: true, outside: [] });
      // The last field of the form, reached by keyboard, scrolls the form and not the page.
      await page.focus("#closing");
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement.id), "parents");
      await page.keyboard.type(" ובני המשפחה");
      const g = await geometry(page);
      assert.deepEqual([g.scrollY, g.card, g.outside], [0, true, []]);
      assert.ok(await page.$eval("#panel", (p) => p.scrollTop > 0), "the form scrolled to the field");
      await closePage(page);
    });
  }
});

describe("the preview stays in view while typing in a narrower window", () => {
  for (const [width, height] of [[1024, 768], [700, 900]]) {
    test(`${width} x ${height}`, async () => {
      const page = await prog.open({ viewport: { width, height } });
      await fillLong(page);
      for (const id of ["top", "address", "parents"]) {
        await page.focus("#" + id);
        await page.keyboard.type(" עוד");
        const g = await page.evaluate((id) => {
          const c = document.querySelector("#pv .cd").getBoundingClientRect();
          const f = document.getElementById(id).getBoundingClientRect();
          const inView = (r) => r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;
          return { card: inView(c), field: inView(f), apart: f.bottom <= c.top || f.top >= c.bottom || f.right <= c.left || f.left >= c.right };
        }, id);
        assert.deepEqual(g, { card: true, field: true, apart: true }, id);
      }
      await closePage(page);
    });
  }
});

describe("colour buttons and toasts", () => {
  const SIZES = [[1920, 1080], [1366, 768], [1280, 720], [1024, 768], [700, 900]];

  test("the colour buttons stand in rows of equal length at every width", async () => {
    for (const [width, height] of SIZES) {
      const page = await prog.open({ viewport: { width, height } });
      const rows = await page.$$eval("#dots > .dot", (ds) => {
        const by = {};
        for (const d of ds) by[Math.round(d.getBoundingClientRect().top)] = (by[Math.round(d.getBoundingClientRect().top)] || 0) + 1;
        return Object.values(by);
      });
      assert.equal(rows.reduce((a, b) => a + b, 0), Core.PAL.length);
      assert.equal(new Set(rows).size, 1, `${width}: rows of ${rows.join(", ")}`);
      await closePage(page);
    }
  });

  test("a long two-line toast stands wholly in the window and never on the card", async () => {
    for (const [width, height] of SIZES) {
      for (const size of ["a5", "wide", "story"]) {
        const page = await prog.open({ viewport: { width, height } });
        await page.selectOption("#size", size);
        await page.evaluate(() => Base.toast("✓ קובץ ה-PDF נשמר.\nהזמנה לחתונה של אביגיל־רבקה ויהונתן־מרדכי בן־חיים רוזנבלום־כהן (3).pdf"));
        await P.animationsDone(page); // the toast's entrance
        const g = await page.evaluate(() => {
          const t = document.getElementById("toast").getBoundingClientRect(), c = document.querySelector("#pv .cd").getBoundingClientRect();
          return {
            inWindow: t.top >= 0 && t.left >= 0 && t.bottom <= innerHeight && t.right <= innerWidth,
            apart: t.bottom <= c.top || t.top >= c.bottom || t.right <= c.left || t.left >= c.right,
          };
        });
        assert.deepEqual(g, { inWindow: true, apart: true }, `${width} x ${height}, ${size}`);
        await closePage(page);
      }
    }
  });
});

describe("the output's size beside the output buttons", () => {
  test("paper sizes in millimetres, the others in pixels, following the size chosen", async () => {
    const page = await prog.open();
    const WANT = { a5: "A5 · 148×210 מ״מ", a4: "A4 · 210×297 מ״מ", a6: "A6 · 105×148 מ״מ", sq: "1080×1080 פיקסלים", story: "1080×1920 פיקסלים", wide: "1600×1000 פיקסלים" };
    assert.deepEqual(Object.keys(WANT), Core.SIZES.map((s) => s.id));
    assert.equal(await page.textContent("#sizeLine"), WANT.a5);
    for (const [id, text] of Object.entries(WANT)) {
      await page.selectOption("#size", id);
      assert.equal(await page.textContent("#sizeLine"), text, id);
    }
    // A type's own size comes with the type.
    await page.selectOption("#size", "sq");
    await page.click('#types [data-t="wedding"]');
    assert.equal(await page.textContent("#sizeLine"), WANT[await page.inputValue("#size")]);
    assert.equal(await page.getAttribute("#size", "aria-describedby"), "sizeLine");
    await closePage(page);
  });
});
