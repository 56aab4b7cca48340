// The design gallery: its tabs and thumbnails of every design with the user's own text in A5
// proportions, the designs drawn for the invitation's type first, their fit, choosing a design by click or Enter, and a grid that follows
// the invitation between openings.
"use strict";
const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

// Each page opens on an empty work document.
const prog = P.useProgram({ prefs: { accepted: true }, page: { ...P.EDITOR, data: P.NO_WORK } });
const { closePage } = P;

const readData = () => P.readData(prog);

async function openGallery(page) {
  await page.click("#galBtn");
  await page.waitForSelector("#galDlg:not([hidden])");
}

async function closeGallery(page) {
  await page.click('#galDlg [data-close="galDlg"]');
}

describe("the grid", () => {
  let page;
  before(async () => {
    page = await prog.open();
    await page.fill("#names", "יונתן\nעב״ג\nמיכל");
    await page.selectOption("#size", "wide"); // the thumbnails stay in A5 proportions
    await page.click('#dots [data-p="plum"]');
    await openGallery(page);
  });
  after(() => closePage(page));

  test("the tabs: all designs first, then one per frame", async () => {
    const tabs = await page.$$eval("#ftabs > button", (bs) => bs.map((b) => [b.className, b.dataset.f, b.textContent]));
    assert.deepEqual(tabs, [
      ["ftab on", "all", `הכל (${Core.DESIGNS.length})`],
      ...Core.FRAMES.map((f) => ["ftab", f.id, f.n]),
    ]);
  });

  test("every design an item, the wedding's first, each a labelled button with its name; the current one marked", async () => {
    const items = await page.$$eval("#gal > .gi", (is) =>
      is.map((i) => [i.dataset.d, i.getAttribute("role"), i.tabIndex, i.getAttribute("aria-label"), i.querySelector(":scope > span").textContent, i.classList.contains("on")]),
    );
    const wedding = ["chuppah", "pomegranate", "papercut", "watercolour", "monogram", "artdeco"];
    const order = [...Core.DESIGNS.filter((d) => wedding.includes(d.frame)), ...Core.DESIGNS.filter((d) => !wedding.includes(d.frame))];
    assert.deepEqual(items, order.map((d) => [d.id, "button", 0, d.n, d.n, d.id === "corners-plum"]));
  });

  test("every thumbnail is the user's text at 420 x 596, scaled into 136 x 193 from its top right", async () => {
    const thumbs = await page.$$eval("#gal .gthumb", (ts) =>
      ts.map((t) => {
        const c = t.querySelector(":scope > .cd"), tr = t.getBoundingClientRect(), cr = c.getBoundingClientRect();
        return {
          frame: [Math.round(tr.width), Math.round(tr.height)],
          card: [c.style.width, c.style.height, c.getAttribute("data-u"), c.classList.contains("wide")],
          names: c.querySelector(".names").textContent,
          corner: [Math.round(cr.right - tr.right), Math.round(cr.top - tr.top), Math.round(cr.width), Math.round(cr.height)],
        };
      }),
    );
    for (const t of thumbs) {
      assert.deepEqual(t.frame, [136, 193]);
      assert.deepEqual(t.card, ["420px", "596px", "4.2px", false]);
      assert.equal(t.names, "יונתןעב״גמיכל");
      assert.deepEqual(t.corner, [0, 0, 136, 193]);
    }
  });

  test("each design's colours and frame reach its thumbnail", async () => {
    const accents = await page.$$eval("#gal .gthumb > .cd", (cs) =>
      cs.map((c) => [c.closest(".gi").dataset.d, getComputedStyle(c).getPropertyValue("--acc").trim()]));
    const pal = Object.fromEntries(Core.PAL.map((p) => [p.id, p.acc]));
    const design = Object.fromEntries(Core.DESIGNS.map((d) => [d.id, d]));
    assert.equal(accents.length, Core.DESIGNS.length);
    assert.deepEqual(accents.map(([id, acc]) => [id, acc]), accents.map(([id]) => [id, pal[design[id].pal]]));
  });

  test("a frame tab shows that frame's twelve designs; the filter stays for the next opening", async () => {
    await page.click('#ftabs [data-f="arch"]');
    assert.deepEqual(await page.$$eval("#ftabs .on", (bs) => bs.map((b) => b.dataset.f)), ["arch"]);
    assert.deepEqual(
      await page.$$eval("#gal > .gi", (is) => is.map((i) => i.dataset.d)),
      Core.DESIGNS.filter((d) => d.frame === "arch").map((d) => d.id),
    );
    await closeGallery(page);
    await openGallery(page);
    assert.equal(await page.locator("#gal > .gi").count(), Core.PAL.length);
    await page.click('#ftabs [data-f="all"]');
    assert.equal(await page.locator("#gal > .gi").count(), Core.DESIGNS.length);
  });
});

describe("the order by the invitation's type", () => {
  // [type, the frames drawn for it, in the catalogue's order, the first section's heading]
  const CASES = [
    ["batmitzva", ["scroll", "pomegranate", "papercut", "watercolour", "monogram", "artdeco"], "עיצובים לבת מצווה"],
    ["brit", ["olive", "cradle"], "עיצובים לברית מילה"],
    ["mt-girl", ["olive", "cradle", "watercolour"], "עיצובים למזל טוב: הולדת בת"],
    ["bayit", ["pomegranate", "papercut", "wheat", "bunting"], "עיצובים לחנוכת בית"],
  ];
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  for (const [type, frames, head] of CASES) {
    test(`${type}: its designs first under their heading, then the others under "כל העיצובים"`, async () => {
      await page.click(`#types [data-t="${type}"]`);
      await openGallery(page);
      const grid = await page.$$eval("#gal > *", (es) => es.map((e) => (e.tagName === "H3" ? "# " + e.textContent : e.dataset.d)));
      const mine = Core.DESIGNS.filter((d) => frames.includes(d.frame)).map((d) => d.id);
      const rest = Core.DESIGNS.filter((d) => !frames.includes(d.frame)).map((d) => d.id);
      assert.deepEqual(grid, [`# ${head} (${mine.length})`, ...mine, `# כל העיצובים (${rest.length})`, ...rest]);
      // A frame's tab holds that frame alone, without headings, whatever the type.
      await page.click(`#ftabs [data-f="${frames[0]}"]`);
      assert.deepEqual(await page.$$eval("#gal > *", (es) => es.map((e) => e.dataset.d)),
        Core.DESIGNS.filter((d) => d.frame === frames[0]).map((d) => d.id));
      await page.click('#ftabs [data-f="all"]');
      await closeGallery(page);
    });
  }
});

describe("the fit of the thumbnails", () => {
  test("every thumbnail is fitted as the engine fits that card alone", async () => {
    const page = await prog.open();
    // At this size and length only the frame with the deepest bottom border has to shrink.
    await page.$eval("#scale", (el) => {
      el.value = "0.75";
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await page.fill("#names", Array.from({ length: 10 }, (_, i) => "שם ארוך מאוד " + i).join("\n"));
    await P.waitFor(() => readData()?.cur?.names?.startsWith("שם ארוך"), 15000);
    await openGallery(page);
    const result = await page.evaluate((inv) => {
      const cards = [...document.querySelectorAll("#gal .gthumb > .cd")];
      const scratch = document.createElement("div");
      scratch.style.cssText = "position:fixed;top:0;left:-5000px";
      document.body.appendChild(scratch);
      const out = cards.map((card, i) => {
        const id = card.closest(".gi").dataset.d;
        scratch.innerHTML = Core.render(Object.assign({}, inv, { size: "a5", design: id }), { w: "420px", h: "596px", unit: "4.2px" });
        const k = Core.fit(scratch);
        // The gallery fits one card a frame and gives the others its factor; which stars the
        // text hides is settled only on a fitted card, so star visibility is left out here.
        const bare = (cd) => {
          const c = cd.cloneNode(true);
          c.querySelectorAll(".st").forEach((s) => {
            s.style.removeProperty("visibility");
            s.setAttribute("style", s.style.cssText);
          });
          return c;
        };
        return { id, k, same: bare(cards[i]).isEqualNode(bare(scratch.firstElementChild)) };
      });
      scratch.remove();
      return out;
    }, readData().cur);
    assert.ok(result.some((r) => r.k < 1), "some cards had to shrink");
    assert.ok(new Set(result.map((r) => r.k)).size > 1, "not every frame shrinks alike");
    assert.equal(result.length, Core.DESIGNS.length);
    assert.deepEqual(result.filter((r) => !r.same).map((r) => r.id), []);
    await closePage(page);
  });
});

// Each test opens its own page and sets the design it starts from, so that it passes alone.
describe("choosing a design", () => {
  let page;
  beforeEach(async () => {
    page = await prog.open();
  });
  afterEach(() => closePage(page));

  // Makes id the current design through the form and waits until it is stored.
  async function startFrom(id) {
    const [frame, pal] = id.split("-");
    await page.selectOption("#frame", frame);
    await page.click(`#dots [data-p="${pal}"]`);
    await P.waitFor(() => readData()?.cur?.design === id, 15000);
  }

  async function chosen(id) {
    const [frame, pal] = id.split("-");
    assert.equal(await page.isHidden("#galDlg"), true);
    assert.equal(await page.textContent("#toastText"), "העיצוב נבחר. אפשר להחליף צבעים ומסגרת בכל רגע.");
    assert.equal(await page.inputValue("#frame"), frame);
    assert.deepEqual(await page.$$eval("#dots .on", (ds) => ds.map((d) => d.dataset.p)), [pal]);
    assert.equal(
      await page.$eval("#pv .cd", (c) => getComputedStyle(c).getPropertyValue("--acc").trim()),
      Core.PAL.find((p) => p.id === pal).acc,
    );
    await P.waitFor(() => readData()?.cur?.design === id, 15000);
  }

  test("a click on a thumbnail makes it the design of the form, the preview and the stored invitation", async () => {
    await openGallery(page);
    await page.click('#gal [data-d="jerusalem-emerald"]');
    await chosen("jerusalem-emerald");
  });

  test("Enter on a focused thumbnail chooses it", async () => {
    await startFrom("jerusalem-emerald");
    await openGallery(page);
    assert.deepEqual(await page.$$eval("#gal .on", (is) => is.map((i) => i.dataset.d)), ["jerusalem-emerald"]);
    await page.focus('#gal [data-d="ribbon-sky"]');
    await page.keyboard.press("Enter");
    await chosen("ribbon-sky");
  });

  test("closing the gallery without a choice changes nothing", async () => {
    await startFrom("ribbon-sky");
    await openGallery(page);
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#galDlg"), true);
    assert.equal(await page.inputValue("#frame"), "ribbon");
    assert.deepEqual(await page.$$eval("#dots .on", (ds) => ds.map((d) => d.dataset.p)), ["sky"]);
    assert.equal(readData()?.cur?.design, "ribbon-sky");
  });

  test("after an edit the next opening shows the new text", async () => {
    await openGallery(page);
    await closeGallery(page);
    await page.fill("#names", "טקסט חדש");
    await page.uncheck("#bsd");
    await openGallery(page);
    const t = await page.$$eval("#gal .gthumb > .cd", (cs) => [
      new Set(cs.map((c) => c.querySelector(".names").textContent)).size === 1 ? cs[0].querySelector(".names").textContent : "mixed",
      cs.filter((c) => c.querySelector(".bsd")).length,
    ]);
    assert.deepEqual(t, ["טקסט חדש", 0]);
  });
});

describe("where the gallery opens", () => {
  // The focused item once the dialog has set its focus, and whether it lies wholly inside
  // the grid's visible part.
  async function focused(page) {
    await page.waitForFunction(() => document.activeElement?.classList.contains("gi"));
    return page.evaluate(() => {
      const it = document.activeElement, g = document.getElementById("gal").getBoundingClientRect(), r = it.getBoundingClientRect();
      return { d: it.dataset.d, on: it.classList.contains("on"), inView: r.top >= g.top - 1 && r.bottom <= g.bottom + 1 };
    });
  }

  test("scrolled to the current design, with the focus on it, at the end of the grid as at its start", async () => {
    const page = await prog.open();
    for (const [frame, pal] of [["medallion", "plum"], ["ribbon", "sky"], ["classic", "navy"]]) {
      await page.selectOption("#frame", frame);
      await page.click(`#dots [data-p="${pal}"]`);
      await openGallery(page);
      assert.deepEqual(await focused(page), { d: `${frame}-${pal}`, on: true, inView: true });
      await page.keyboard.press("Enter"); // the focused design is the one chosen
      assert.equal(await page.isHidden("#galDlg"), true);
      await P.waitFor(() => readData()?.cur?.design === `${frame}-${pal}`, 15000);
    }
    await closePage(page);
  });

  test("arrow keys move the focus through the grid, right to left and by rows, across the headings, without choosing", async () => {
    const page = await prog.open();
    await page.selectOption("#frame", "stars");
    await openGallery(page);
    // The grid's order: the designs of the wedding's four frames, then the others.
    const ids = await page.$$eval("#gal > .gi", (is) => is.map((i) => i.dataset.d));
    const first = 4 * Core.PAL.length;
    const start = ids.indexOf("stars-" + Core.PAL[0].id);
    await page.waitForFunction((id) => document.activeElement?.dataset.d === id, ids[start]);
    const cols = await page.$$eval("#gal > .gi", (is) => is.filter((i) => i.offsetTop === is[0].offsetTop).length);
    assert.ok(cols > 1 && cols < first, `${cols} columns`);
    const last = ids.length - 1;
    // [key, index of the design focused after it], each from the one before.
    const STEPS = [
      ["ArrowLeft", start + 1],
      ["ArrowRight", start],
      ["ArrowDown", start + cols],
      ["ArrowUp", start],
      ["End", last],
      ["ArrowLeft", last], // no further than the last
      ["ArrowDown", last],
      ["Home", 0],
      ["ArrowRight", 0],
      ["ArrowUp", 0],
    ];
    // Down the first column until past the first heading: its last row may be short.
    for (let i = cols; i < first; i += cols) STEPS.push(["ArrowDown", i]);
    STEPS.push(["ArrowDown", first], ["ArrowUp", Math.floor((first - 1) / cols) * cols]);
    for (const [key, want] of STEPS) {
      await page.keyboard.press(key);
      const g = await page.evaluate(() => {
        const el = document.activeElement, r = el.getBoundingClientRect(), gal = document.getElementById("gal").getBoundingClientRect();
        return { d: el.dataset.d, inView: r.top >= gal.top - 1 && r.bottom <= gal.bottom + 1 };
      });
      assert.deepEqual(g, { d: ids[want], inView: true }, key);
    }
    assert.equal(await page.isVisible("#galDlg"), true, "moving chooses nothing");
    assert.deepEqual(await page.$$eval("#gal .on", (is) => is.map((i) => i.dataset.d)), [ids[start]]);
    await page.keyboard.press("Home");
    await page.keyboard.press("Space");
    assert.equal(await page.isHidden("#galDlg"), true);
    assert.equal(await page.inputValue("#frame"), ids[0].split("-")[0]);
    await closePage(page);
  });

  test("under a frame tab that does not hold the current design, the first design takes the focus", async () => {
    const page = await prog.open();
    await openGallery(page);
    await page.click('#ftabs [data-f="ribbon"]');
    await closeGallery(page);
    await page.selectOption("#frame", "medallion");
    await openGallery(page);
    assert.deepEqual(await focused(page), { d: "ribbon-" + Core.PAL[0].id, on: false, inView: true });
    await closePage(page);
  });
});
