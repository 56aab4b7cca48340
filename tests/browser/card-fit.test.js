"use strict";
// The card engine in a real browser: the style sheet as Chromium reads it, the text fit,
// frames that keep their place, text that stays clear of the frame lines, and the Linux
// font faces, on a page of the card engine alone (tests/browser/lib/card-page.js).
const test = require("node:test");
const assert = require("node:assert/strict");
const { launchBrowser } = require("./lib/program.js");

const { openCardPage } = require("./lib/card-page.js");

let browser;
let page;

test.before(async () => {
  browser = await launchBrowser();
  page = await openCardPage(browser);
  // Draws an invitation (members laid over a blank of its type) into #host; returns nothing.
  await page.evaluate(() => {
    window.draw = (fields, box) => {
      const inv = Object.assign(Core.blank(fields.type), fields);
      document.getElementById("host").innerHTML = Core.render(inv, box || Core.boxFor(inv.size, false));
      return document.querySelector("#host .cd");
    };
  });
});

test.after(async () => {
  assert.deepEqual(page.errors, []);
  await browser.close();
});

test("the style sheet as the browser reads it", async () => {
  const r = await page.evaluate(() => {
    const sheet = [...document.styleSheets].find((s) => [...s.cssRules].some((x) => x.selectorText === ".cd"));
    const cd = window.draw({ type: "wedding" }, { w: "1000px", h: "1400px", unit: "10px" });
    const names = getComputedStyle(cd.querySelector(".names"));
    const written = Core.cardCSS().split("\n").join("").split("}").filter(Boolean).length;
    return {
      rules: sheet.cssRules.length,
      written,
      names: [names.fontSize, names.fontWeight, names.lineHeight],
      sm: getComputedStyle(cd.querySelector(".names .sm")).fontSize,
      rule: getComputedStyle(cd.querySelector(".rule i")).transform,
      fr: getComputedStyle(cd.querySelector(".fr")).zIndex,
    };
  });
  assert.equal(r.rules, r.written);
  assert.deepEqual(r.names, ["66px", "700", "77.88px"]);
  assert.equal(r.sm, "36.3px");
  assert.match(r.rule, /^matrix\(0\.707/);
  assert.equal(r.fr, "1");
});

test("fit", async (t) => {
  // How much of its inner area's content box the text takes, top of the first block to the
  // bottom of the last.
  const fill = () => {
    const inner = document.querySelector("#host .cd .in"), cs = getComputedStyle(inner);
    const kids = [...inner.children];
    const used = kids.at(-1).getBoundingClientRect().bottom - kids[0].getBoundingClientRect().top;
    return used / (inner.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom));
  };

  await t.test("a card with room to spare grows its text, at most 1.35 times, and a full one shrinks", async () => {
    const cases = [
      // [fields, the factor lies within]
      [{ type: "general", intro: "", parents: "", closing: "" }, [1.349, 1.3501]],
      [{ type: "wedding" }, [1, 1.3501]],
      [{ type: "wedding", address: Array(12).fill("רחוב ___").join("\n") }, [0.3, 0.999]],
    ];
    const r = await page.evaluate(([list, fill]) => {
      const f = new Function("return (" + fill + ")")();
      return list.map(([fields]) => {
        const cd = window.draw(fields);
        const k = Core.fit(cd);
        return { k, u: cd.style.getPropertyValue("--u"), fill: f() };
      });
    }, [cases, fill.toString()]);
    cases.forEach(([fields, [lo, hi]], i) => {
      assert.ok(r[i].k >= lo && r[i].k <= hi, `${JSON.stringify(fields)}: ${r[i].k}`);
      assert.equal(r[i].u, `calc(1.48mm * ${r[i].k.toFixed(4)})`);
      assert.ok(r[i].fill <= 1.01, `overflows: ${r[i].fill}`);
      // A card not held by a bound fills its area.
      if (r[i].k < 1.349) assert.ok(r[i].fill > 0.85, `fills ${r[i].fill}`);
    });
  });

  await t.test("a story card's text is designed larger than a square card's", async () => {
    const r = await page.evaluate(() => ["sq", "story"].map((size) => {
      const cd = window.draw({ type: "general", intro: "", parents: "", closing: "", size }, Core.boxFor(size, true));
      return Core.fit(cd);
    }));
    assert.ok(r[1] > r[0] * 1.2, String(r));
  });

  await t.test("a card drawn k times its output's size (a home sheet's) fits as its output and its thinnest lines scale", async () => {
    // [size, drawn as an image, k]: the story and square cards at 90 mm, A5 two to an A4 sheet.
    const cases = [["story", true, 90 / 285.75], ["sq", true, 60 / 285.75], ["a5", false, 0.902]];
    const r = await page.evaluate((list) => list.map(([size, image, k]) => {
      const fields = { type: "wedding", design: "band-emerald", size, names: "דן כהן\nעב״ג\nרות לוי" };
      const own = Core.boxFor(size, image), unit = own.pw ? "px" : "mm";
      const w = parseFloat(own.w) * k, h = parseFloat(own.h) * k;
      const small = { w: w + unit, h: h + unit, unit: w / 100 + unit, px: k + "px" };
      return [own, small].map((box) => {
        const cd = window.draw(fields, box);
        // The band's line beside its bar: 0.12 u, never under one pixel of the output.
        return { k: Core.fit(cd), line: cd.querySelectorAll(".fr")[1].getBoundingClientRect().width };
      });
    }), cases);
    for (const [i, [own, small]] of r.entries()) {
      const [size, , k] = cases[i];
      assert.equal(small.k, own.k, `${size}: the factor`);
      // Within two of the browser's layout units (1/64 px).
      assert.ok(Math.abs(small.line - own.line * k) <= 2 / 64, `${size}: the line ${small.line} of ${own.line}`);
    }
  });

  await t.test("a card refitted after each edit ends as a fresh card of the same text", async () => {
    // The inner area is replaced as the editor patches it; the card keeps what its last fit
    // left (its factor and how much its text grew over the next step).
    const edits = ["החתן ___\nעב״ג\nהכלה ___", "החתן משה", "החתן משה כהן\nעב״ג\nהכלה שרה לוי",
      Array.from({ length: 9 }, (_, i) => "שם " + i).join("\n"), "קצר", "קצר א", "קצר אב", "קצר אבג", "ק"];
    const r = await page.evaluate((edits) => {
      const fields = (names) => ({ type: "wedding", names, size: "sq" });
      const box = { w: "520px", h: "520px", unit: "5.2px" };
      const cd = window.draw(fields(edits[0]), box);
      Core.fit(cd);
      return edits.map((names) => {
        const html = Core.render(Object.assign(Core.blank("wedding"), fields(names)), box);
        const t = document.createElement("template");
        t.innerHTML = html;
        cd.replaceChild(t.content.firstElementChild.querySelector(".in"), cd.querySelector(".in"));
        const patched = Core.fit(cd);
        const fresh = document.createElement("div");
        document.body.appendChild(fresh);
        fresh.innerHTML = html;
        const k = Core.fit(fresh.firstElementChild);
        fresh.remove();
        return [names.slice(0, 12), patched, k];
      });
    }, edits);
    assert.ok(new Set(r.map(([, k]) => k)).size > 2, "the edits change the fit");
    for (const [names, patched, fresh] of r) assert.equal(patched, fresh, names);
  });

  await t.test("the fit starts from data-u and data-sc, not from the unit on the card", async () => {
    const r = await page.evaluate(() => {
      const fields = { type: "wedding", scale: 1.3, names: Array(10).fill("שם ארוך").join("\n") };
      const k = Core.fit(window.draw(fields));
      const cd = window.draw(fields);
      cd.style.setProperty("--u", "calc(1.48mm * 3)");
      return { k, again: Core.fit(cd), u: cd.style.getPropertyValue("--u") };
    });
    assert.ok(r.k < 1);
    assert.equal(r.again, r.k);
    assert.equal(r.u, `calc(1.48mm * ${(1.3 * r.k).toFixed(4)})`);
  });

  await t.test("at most 24 steps; what still does not fit is cut off at the inner area", async () => {
    const r = await page.evaluate(() => {
      const cd = window.draw({ type: "wedding", names: Array(400).fill("שורה").join("\n") });
      const k = Core.fit(cd);
      const inner = cd.querySelector(".in");
      return { k, u: cd.style.getPropertyValue("--u"), overflow: getComputedStyle(inner).overflow,
        still: inner.scrollHeight > inner.clientHeight + 1 };
    });
    assert.equal(r.k, 0.96 ** 24);
    assert.equal(r.u, "calc(1.48mm * 0.3754)");
    assert.ok(r.still);
    assert.equal(r.overflow, "hidden");
  });

  await t.test("a factor given is set at once from data-u and data-sc, without measuring", async () => {
    // The plain wedding fits as drawn: measured, it would keep its unit. A factor of 1
    // leaves the card's unit as it stands.
    const cases = [
      [{ type: "wedding" }, 0.9, "calc(1.48mm * 0.9000)"],
      [{ type: "wedding", scale: 1.3 }, 0.8, "calc(1.48mm * 1.0400)"],
      [{ type: "wedding", scale: 1.3 }, 1, "calc(1.48mm * 3)"],
    ];
    const r = await page.evaluate((list) => list.map(([fields, k]) => {
      const cd = window.draw(fields);
      cd.style.setProperty("--u", "calc(1.48mm * 3)");
      return [Core.fit(cd, k), cd.style.getPropertyValue("--u")];
    }), cases);
    assert.deepEqual(r, cases.map(([, k, u]) => [k, u]));
  });

  await t.test("finds the first card inside a container; without a card it returns 1", async () => {
    const r = await page.evaluate(() => {
      window.draw({ type: "wedding", names: Array(12).fill("שורה").join("\n") });
      const k = Core.fit(document.getElementById("host"));
      const empty = document.createElement("div");
      return [k < 1, Core.fit(empty), Core.fit(null), Core.fit(undefined)];
    });
    assert.deepEqual(r, [true, 1, 1, 1]);
  });
});

// Rectangles of every frame element and ornament part, relative to the card.
const FRAME_RECTS = () => {
  const cd = document.querySelector("#host .cd");
  const c = cd.getBoundingClientRect();
  return [...cd.querySelectorAll(".fr, .fr *")].map((e) => {
    const r = e.getBoundingClientRect();
    return [r.left - c.left, r.top - c.top, r.width, r.height].map((v) => Math.round(v * 100) / 100);
  });
};

test("frames keep their size and place whatever the text scale and the fit do", async () => {
  for (const design of ["classic-navy", "corners-ivory", "vine-sky", "jerusalem-teal", "stars-plum", "deco-black"]) {
    const rects = await page.evaluate(([design, rects]) => {
      const fn = new Function("return (" + rects + ")()");
      window.draw({ type: "wedding", design });
      const before = fn();
      const cd = window.draw({ type: "wedding", design, scale: 1.3, names: Array(30).fill("שורה").join("\n") });
      const k = Core.fit(cd);
      return { before, after: fn(), k };
    }, [design, FRAME_RECTS.toString()]);
    assert.ok(rects.k < 0.6, design);
    assert.deepEqual(rects.after, rects.before, design);
  }
});

test("the medallion's rings follow the card: whole, 7 u inside its edges (4.6 u on the landscape card), round on the square", async () => {
  const r = await page.evaluate(() => {
    const out = {};
    for (const size of ["wide", "sq", "story"]) {
      const cd = window.draw({ type: "mt-birth", design: "medallion-navy", size }, Core.boxFor(size, true));
      const c = cd.getBoundingClientRect();
      const big = cd.querySelectorAll(".fr")[1].getBoundingClientRect();
      const round = (v) => Math.round(v * 100) / 100;
      out[size] = { inside: big.top > c.top && big.bottom < c.bottom, w: round(big.width / c.width), h: round((c.height - big.height) / c.width) };
    }
    return out;
  });
  const want = { wide: { w: 0.91, h: 0.09 }, sq: { w: 0.86, h: 0.14 }, story: { w: 0.86, h: 0.14 } };
  for (const size of ["wide", "sq", "story"]) assert.deepEqual(r[size], { inside: true, ...want[size] }, size);
});

test("text stays clear of the frame lines and ornaments, on every size and when shrunk", async () => {
  // Each line box of text is compared with the frame: it must lie inside every inset
  // rectangle's (and the arch's) inner edge and touch no bar, band, fan, skyline, leaf or dot.
  // The medallion's rings, the stars and what a frame marks "under" lie under the text by design; the long corner and
  // vine lines are compared through their leaves and dots, the arch as its bounding box.
  const cases = [];
  const frames = await page.evaluate(() => Core.FRAMES.map((f) => f.id));
  for (const f of frames) {
    cases.push([f, { type: "wedding", size: "wide" }]);
    cases.push([f, { type: "mt-birth", size: "sq" }]);
    cases.push([f, { type: "wedding", size: "a5", intro: Array(10).fill("הננו מתכבדים להזמינכם").join("\n") }]);
  }
  // A frame drawn for some celebrations, with the defaults of each of them, on every size.
  const suited = await page.evaluate(() => Core.FRAMES.filter((f) => f.suits).map((f) => [f.id, f.suits]));
  const sizes = await page.evaluate(() => Core.SIZES.map((s) => s.id));
  for (const [f, types] of suited) for (const type of types) for (const size of sizes) cases.push([f, { type, size, date: "2026-09-15" }]);
  const bad = await page.evaluate((cases) => {
    const out = [];
    for (const [frame, fields] of cases) {
      const cd = window.draw(Object.assign({ design: frame + "-navy" }, fields), Core.boxFor(fields.size, true));
      Core.fit(cd);
      const unit = cd.getBoundingClientRect().width / 100;
      const lines = [];
      const walker = document.createTreeWalker(cd.querySelector(".in"), NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(n);
        lines.push(...[...range.getClientRects()].map((r) => ({ r, text: n.data })));
      }
      const crosses = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const layer = cd.firstElementChild;
      for (const el of layer.children) {
        const s = el.style;
        const box = el.getBoundingClientRect();
        if ((s.inset && s.borderRadius !== "50%") || frame === "arch") {
          const bw = parseFloat(getComputedStyle(el).borderTopWidth);
          const inside = { left: box.left + bw, right: box.right - bw, top: box.top + bw, bottom: box.bottom - bw };
          for (const { r, text } of lines) {
            if (r.left < inside.left || r.right > inside.right || r.top < inside.top || r.bottom > inside.bottom) {
              out.push(`${frame} ${fields.size}: "${text}" crosses the ${s.inset} line`);
            }
          }
        } else if (frame === "corners" || frame === "vine") {
          for (const part of el.querySelectorAll("svg > path:not(:first-child), svg circle, g > path:nth-child(n+3)")) {
            const p = part.getBoundingClientRect();
            for (const { r, text } of lines) if (crosses(r, p)) out.push(`${frame} ${fields.size}: "${text}" on a leaf or dot`);
          }
        } else if (frame !== "medallion" && frame !== "stars" && !el.classList.contains("under")) {
          // The skyline's highest point, the spire, stands 54 of its 70 units high.
          const drawn = frame === "jerusalem" ? { left: box.left, right: box.right, bottom: box.bottom,
            top: box.bottom - box.height * 54 / 70 } : box;
          for (const { r, text } of lines) if (crosses(r, drawn)) out.push(`${frame} ${fields.size}: "${text}" on ${s.cssText.slice(0, 40)}`);
        }
      }
      if (!unit) out.push("no card");
    }
    return out;
  }, cases);
  assert.deepEqual(bad, []);
});

test("the Windows font names resolve to installed Hebrew faces", async () => {
  const r = await page.evaluate(async () => {
    const host = document.getElementById("host");
    host.innerHTML = ["David", "FrankRuehl", "Narkisim", "Aharoni", "Segoe UI", "Gisha", "Arial"]
      .map((f) => `<p style="font-family:'${f}',monospace">שלום <b>שלום</b></p>`).join("");
    await document.fonts.ready;
    return [...document.fonts].map((f) => `${f.family.replace(/"/g, "")} ${f.weight} ${f.status}`);
  });
  assert.equal(r.length, 14);
  for (const line of r) assert.match(line, / loaded$/, line);
});
