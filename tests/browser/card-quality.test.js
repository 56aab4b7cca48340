"use strict";
// The cards as a reader sees them, over every frame at every size with the three wordings of
// lib/wordings.js, drawn and fitted in a real browser: the smallest text where it is read
// (an image shown 360 px wide on a phone, paper in points), how much of its area the text
// fills, how far the text keeps from the frame's lines, where the lines break, and the
// contrast of every colour set.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launchBrowser } = require("./lib/program.js");
const { openCardPage } = require("./lib/card-page.js");
const { WORDINGS } = require("./lib/wordings.js");

const PHONE = 360; // CSS pixels an image is shown across on a phone

// Smallest text: [size, wording, least size, its unit]: images in px at 360 px across,
// paper in pt at its true size.
const SMALLEST = [
  ...["sq", "story", "wide"].flatMap((s) => [[s, "defaults", 11, "px"], [s, "long", 9, "px"]]),
  ...["a5", "a4"].flatMap((s) => [[s, "defaults", 9, "pt"], [s, "long", 8, "pt"]]),
  ["a6", "defaults", 7, "pt"], ["a6", "long", 7, "pt"],
];

let browser;
let page;
let frames;

test.before(async () => {
  browser = await launchBrowser();
  page = await openCardPage(browser);
  await page.evaluate(() => document.fonts.ready);
  frames = await page.evaluate(() => Core.FRAMES.map((f) => f.id));
  await page.evaluate(() => {
    // Draws and fits a card at its true size (paper in millimetres), returns the card.
    window.drawFit = (fields, design, size) => {
      const inv = Object.assign(Core.blank(fields.type), fields, { design, size });
      const host = document.getElementById("host");
      host.innerHTML = Core.render(inv, Core.boxFor(size, false));
      const cd = host.querySelector(".cd");
      Core.fit(cd);
      return cd;
    };
    // The text nodes of the inner area with the element that sets their type.
    window.texts = (cd) => {
      const out = [];
      const walker = document.createTreeWalker(cd.querySelector(".in"), NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data.trim()) out.push(n);
      return out;
    };
    // The smallest computed font size of the text, in CSS px.
    window.smallest = (cd) => Math.min(...window.texts(cd).map((n) => parseFloat(getComputedStyle(n.parentElement).fontSize)));
    // The height the text takes over the height its inner area (or column) leaves it.
    window.fill = (cd) => {
      const inner = cd.querySelector(".in");
      const cols = inner.querySelectorAll(":scope > .col");
      const cs = getComputedStyle(inner);
      const room = inner.getBoundingClientRect().height - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom);
      let used = 0;
      for (const flow of cols.length ? cols : [inner]) {
        const kids = [...flow.children].filter((e) => e.getClientRects().length);
        used = Math.max(used, kids.at(-1).getBoundingClientRect().bottom - kids[0].getBoundingClientRect().top);
      }
      return used / room;
    };
    // The lines of the text as the reader reads them: for each block, each line's text and
    // whether it follows a forced break (a line of its own by the wording).
    window.lines = (cd) => {
      const out = [];
      for (const block of cd.querySelectorAll(".in p")) {
        const rows = [];
        let top = null, forced = false;
        const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          if (n.nodeName === "BR" || (n.nodeType === 1 && getComputedStyle(n).display === "block")) {
            forced = true;
            continue;
          }
          if (n.nodeType !== 3) continue;
          for (let i = 0; i < n.data.length; i++) {
            const r = document.createRange();
            r.setStart(n, i);
            r.setEnd(n, i + 1);
            const box = r.getClientRects()[0];
            if (!n.data[i].trim()) {
              if (rows.length) rows[rows.length - 1].text += " ";
              continue;
            }
            if (!box) continue;
            // A new line starts where a letter stands clearly below the one before it.
            if (top === null || box.top > top + box.height * 0.6) {
              rows.push({ text: "", forced });
              top = box.top;
              forced = false;
            }
            rows[rows.length - 1].text += n.data[i];
          }
        }
        out.push({ cls: block.className.split(" ")[0], rows: rows.map((x) => ({ text: x.text.trim(), forced: x.forced })) });
      }
      return out;
    };
    // The least distance, in frame units, from a line of text to a straight frame line:
    // the inner edge of an inset rectangle or a bar, on the side the text stands.
    window.gapToLines = (cd) => {
      const c = cd.getBoundingClientRect(), unit = c.width / 100;
      const boxes = [];
      for (const n of window.texts(cd)) {
        const r = document.createRange();
        r.selectNodeContents(n);
        for (const b of r.getClientRects()) if (b.width > 0.5) boxes.push(b);
      }
      let least = Infinity;
      for (const el of cd.firstElementChild.children) {
        const cs = getComputedStyle(el);
        if (cs.display === "none" || cs.borderTopLeftRadius === "50%" || parseFloat(cs.borderTopLeftRadius) > 0) continue;
        const e = el.getBoundingClientRect(), bw = parseFloat(cs.borderTopWidth) || 0;
        if (el.style.inset && bw) {
          const inner = { left: e.left + bw, right: e.right - bw, top: e.top + bw, bottom: e.bottom - bw };
          for (const b of boxes) {
            least = Math.min(least, b.left - inner.left, inner.right - b.right, b.top - inner.top, inner.bottom - b.bottom);
          }
        } else if (cs.backgroundColor !== "rgba(0, 0, 0, 0)" && !el.querySelector("svg") && (e.width < 3 * unit || e.height < 3 * unit)) {
          // A bar or a band: the text keeps off it on whichever side it stands.
          for (const b of boxes) {
            const dx = Math.max(e.left - b.right, b.left - e.right), dy = Math.max(e.top - b.bottom, b.top - e.bottom);
            least = Math.min(least, Math.max(dx, dy));
          }
        }
      }
      return least / unit;
    };
  });
});

test.after(async () => {
  assert.deepEqual(page.errors, []);
  await browser.close();
});

test("the smallest text is large enough where it is read", async () => {
  const bad = await page.evaluate(([cases, frames, wordings, phone]) => {
    const out = [];
    for (const [size, name, least, unit] of cases) {
      for (const f of frames) {
        const cd = window.drawFit(wordings[name], f + "-navy", size);
        const px = window.smallest(cd);
        const shown = unit === "pt" ? px * 0.75 : px * phone / cd.getBoundingClientRect().width;
        if (!(shown >= least)) out.push(`${f} ${size} ${name}: ${shown.toFixed(1)} ${unit}, want ${least}`);
      }
    }
    return out;
  }, [SMALLEST, frames, WORDINGS, PHONE]);
  assert.deepEqual(bad, []);
});

test("the text fills its area: the defaults at least 60%, the short wording 45%", async () => {
  const bad = await page.evaluate(([frames, wordings]) => {
    const out = [];
    for (const [name, least] of [["defaults", 0.6], ["short", 0.45]]) {
      for (const f of frames) {
        for (const s of Core.SIZES) {
          const cd = window.drawFit(wordings[name], f + "-navy", s.id);
          const k = window.fill(cd);
          if (!(k >= least)) out.push(`${f} ${s.id} ${name}: ${(k * 100).toFixed(0)}%`);
          if (k > 1.01) out.push(`${f} ${s.id} ${name}: overflows, ${(k * 100).toFixed(0)}%`);
        }
      }
    }
    return out;
  }, [frames, WORDINGS]);
  assert.deepEqual(bad, []);
});

test("text keeps 3 units from every straight frame line, whatever the fit did", async () => {
  const bad = await page.evaluate(([frames, wordings]) => {
    const out = [];
    for (const name of Object.keys(wordings)) {
      for (const f of frames) {
        for (const s of Core.SIZES) {
          const gap = window.gapToLines(window.drawFit(wordings[name], f + "-navy", s.id));
          if (!(gap >= 2.95)) out.push(`${f} ${s.id} ${name}: ${gap.toFixed(2)} u`);
        }
      }
    }
    // A frame drawn for some celebrations, with the defaults of each of them.
    for (const fr of Core.FRAMES.filter((x) => x.suits)) {
      for (const type of fr.suits) {
        for (const s of Core.SIZES) {
          const gap = window.gapToLines(window.drawFit({ type, date: "2026-09-15" }, fr.id + "-navy", s.id));
          if (!(gap >= 2.95)) out.push(`${fr.id} ${s.id} ${type}: ${gap.toFixed(2)} u`);
        }
      }
    }
    return out;
  }, [frames, WORDINGS]);
  assert.deepEqual(bad, []);
});

test("lines break where a typesetter breaks them", async () => {
  // Runs that stay on one line, and a check of every line of every block.
  const WHOLE = ["יהונתן אליעזר בן-חיים כהן", "לבירורים: 054-1234567", "בשעה 19:00", "בשעה 19:45", "עד השעה 01:00"];
  const bad = await page.evaluate(([frames, wordings, whole]) => {
    const out = [];
    for (const f of frames) {
      for (const s of Core.SIZES) {
        for (const name of Object.keys(wordings)) {
          const blocks = window.lines(window.drawFit(wordings[name], f + "-navy", s.id));
          const where = `${f} ${s.id} ${name}`;
          const all = blocks.flatMap((b) => b.rows.map((r) => r.text));
          for (const run of whole) {
            const inText = blocks.some((b) => b.rows.map((r) => r.text).join(" ").replace(/\s+/g, " ").includes(run));
            if (inText && !all.some((r) => r.replace(/\s+/g, " ").includes(run))) out.push(`${where}: "${run}" split`);
          }
          for (const b of blocks) {
            for (const r of b.rows) if (/·$/.test(r.text)) out.push(`${where}: "${r.text}" ends in a dot`);
            const last = b.rows.at(-1);
            // A line that wrapped ends in no single word.
            if (last && !last.forced && b.rows.length >= 2 && !/\s/.test(last.text)) {
              out.push(`${where}: "${last.text}" alone on the last line of ${b.cls}`);
            }
          }
        }
      }
    }
    return out;
  }, [frames, WORDINGS, WHOLE]);
  assert.deepEqual(bad, []);
});

// Dates and times in their long forms, each laid over every wording: [fields, runs that
// stay on one line]. The weekday's phrase and the date break apart after the comma only.
const DATE_RUNS = [
  [{ date: "2026-09-15", greg: true }, ["ביום שלישי,", "ד׳ בתשרי תשפ״ז", "15.9.2026"]],
  [{ date: "2024-03-13", evening: true, greg: true }, ["אור ליום חמישי,", "ד׳ באדר ב׳ תשפ״ד"]],
  [{ date: "2024-03-02" }, ["בשבת קודש,", "כ״ב באדר א׳ תשפ״ד"]],
  [{ dateText: "ביום שלישי בערב, ט״ו בשבט תשפ״ז" }, ["ביום שלישי בערב,", "ט״ו בשבט תשפ״ז"]],
  [{ dateText: "במוצאי שבת קודש, 23 בינואר 2027" }, ["במוצאי שבת קודש,", "23 בינואר 2027"]],
  [{ time: "קבלת פנים 19:30 · החופה בשעה 20:15 · ריקודים עד השעה 01:00" }, ["קבלת פנים 19:30", "בשעה 20:15", "עד השעה 01:00"]],
  [{ time: "החל מהשעה 19:30 בערב ועד השעה 23:00 בלילה" }, ["החל מהשעה 19:30 בערב", "ועד השעה 23:00 בלילה"]],
];

test("dates and times stay whole on every size, and no year or word stands alone", async () => {
  const bad = await page.evaluate(([frames, wordings, cases]) => {
    const out = [];
    for (const [fields, runs] of cases) {
      for (const name of Object.keys(wordings)) {
        for (const f of frames) {
          for (const s of Core.SIZES) {
            const blocks = window.lines(window.drawFit(Object.assign({}, wordings[name], fields), f + "-navy", s.id));
            const ours = blocks.filter((b) => b.cls === "when" || b.cls === "time");
            const rows = ours.flatMap((b) => b.rows.map((r) => r.text.replace(/\s+/g, " ")));
            const where = `${f} ${s.id} ${name}`;
            for (const b of ours) {
              const last = b.rows.at(-1);
              if (b.rows.length >= 2 && !last.forced && !/\s/.test(last.text)) out.push(`${where}: "${last.text}" alone: ${rows.join(" / ")}`);
            }
            for (const run of runs) if (!rows.some((r) => r.includes(run))) out.push(`${where}: "${run}" split: ${rows.join(" / ")}`);
            for (const r of rows) if (/^(?:ה׳)?[א-ת]{1,3}״[א-ת]$|^\d{4}$/.test(r)) out.push(`${where}: the year "${r}" alone: ${rows.join(" / ")}`);
          }
        }
      }
    }
    return out;
  }, [frames, WORDINGS, DATE_RUNS]);
  assert.deepEqual(bad, []);
});

test("a landscape card comes out alike fitted alone, fitted again, or given another colouring's fit", async () => {
  // The fit moves blocks between the columns and widens one; each road must end in the
  // same card, the columns included.
  const bad = await page.evaluate(([wordings]) => {
    const out = [];
    const host = document.getElementById("host");
    for (const f of ["classic", "medallion", "watercolour", "cradle"]) {
      for (const name of Object.keys(wordings)) {
        const inv = Object.assign(Core.blank(wordings[name].type), wordings[name], { size: "wide" });
        const box = Core.boxFor("wide", false);
        host.innerHTML = Core.render(Object.assign({}, inv, { design: f + "-navy" }), box) +
          Core.render(Object.assign({}, inv, { design: f + "-ivory" }), box) +
          Core.render(Object.assign({}, inv, { design: f + "-ivory" }), box);
        const [a, b, c] = host.querySelectorAll(".cd");
        Core.fit(a);
        Core.fit(b, a);
        Core.fit(c);
        const fresh = c.cloneNode(true);
        Core.fit(c);
        const cols = (cd) => [...cd.querySelectorAll(".in > .col")].map((col) => col.className + ": " + [...col.children].map((x) => x.classList[0]).join(" ")).join(" | ");
        if (!b.isEqualNode(fresh)) out.push(`${f} ${name}: given a fit, ${cols(b)}; alone, ${cols(fresh)}`);
        if (!c.isEqualNode(fresh)) out.push(`${f} ${name}: fitted again, ${cols(c)}; first, ${cols(fresh)}`);
      }
    }
    return out;
  }, [WORDINGS]);
  assert.deepEqual(bad, []);
});

test("every colour set reads: accent 4.5:1, text 7:1 and frame lines 3:1 against both background stops", async () => {
  const { PAL } = require("../../web/engine/core.js");
  const lum = (hex) => {
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
      .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => {
    const [x, y] = [lum(a), lum(b)];
    return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
  };
  const bad = [];
  for (const p of PAL) {
    for (const [key, least] of [["acc", 4.5], ["ink", 7], ["soft", 3]]) {
      for (const bg of [p.bg, p.bg2]) {
        const r = ratio(p[key], bg);
        if (!(r >= least)) bad.push(`${p.id} ${key} ${p[key]} on ${bg}: ${r.toFixed(2)}`);
      }
    }
  }
  assert.deepEqual(bad, []);
  // The measure itself: black on white is 21:1, and the first cut of the ivory accent read
  // 3.19:1 and 2.79:1 on the two stops of its background.
  assert.equal(ratio("#000000", "#ffffff"), 21);
  assert.deepEqual([ratio("#b98318", "#fffaf0"), ratio("#b98318", "#f6ead2")].map((r) => r.toFixed(2)), ["3.19", "2.79"]);
});
