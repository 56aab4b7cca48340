"use strict";
// Every frame in every size with ordinary and long wordings, drawn and fitted in a real
// browser: no line box of text may cross a frame line, the arch's curve, a medallion ring,
// an ornament or a star, and runs such as a hyphenated name or a phone number stay on one
// line. The geometry is read from the drawn frame, not from the engine's own tables.
const test = require("node:test");
const assert = require("node:assert/strict");
const { launchBrowser } = require("./lib/program.js");

const { openCardPage } = require("./lib/card-page.js");

const LONG_NAME = "יהונתן אליעזר בן-חיים כהן";
const PHONE = "(054-1234567)";
const WORDINGS = {
  wedding: { type: "wedding" },
  notice: { type: "mt-birth" },
  barmitzva: { type: "barmitzva", top: "ויהי בישורון מלך בהתאסף ראשי עם", names: "יהונתן אליעזר בן-חיים הי״ו",
    intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם לשמחת בר המצווה של בננו היקר" },
  long: { type: "barmitzva", top: "ויהי בישורון מלך בהתאסף ראשי עם", names: LONG_NAME,
    time: "קבלת פנים 19:00 · תפילת ערבית 19:45 · סעודה 20:30", place: "באולם אחוזת השרון",
    address: "רחוב הרצל 12, קומה 3, ירושלים",
    parents: "ההורים המאושרים\nדוד ושרה כהן\nהסבים: משה ורחל לוי, אברהם ולאה כהן",
    closing: "אישורי הגעה: " + PHONE },
};
const SIZES = ["a5", "a4", "a6", "sq", "story", "wide"];

let browser;
let page;

test.before(async () => {
  browser = await launchBrowser();
  page = await openCardPage(browser);
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(() => {
    // Draws and fits a card in its image box; returns the card.
    window.drawFit = (fields) => {
      const inv = Object.assign(Core.blank(fields.type), fields);
      const host = document.getElementById("host");
      host.innerHTML = Core.render(inv, Core.boxFor(inv.size, true));
      const cd = host.querySelector(".cd");
      Core.fit(cd);
      return cd;
    };
    // The line boxes of the text under el, relative to the card.
    window.lineBoxes = (cd, el) => {
      const c = cd.getBoundingClientRect();
      const out = [];
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        if (!n.data.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(n);
        for (const r of range.getClientRects()) {
          if (r.width < 0.5) continue;
          out.push({ left: r.left - c.left, right: r.right - c.left, top: r.top - c.top, bottom: r.bottom - c.top, text: n.data });
        }
      }
      return out;
    };
    // Faults of the text of a fitted card against the frame drawn around it.
    window.faults = (cd) => {
      const c = cd.getBoundingClientRect();
      const rel = (r) => ({ left: r.left - c.left, right: r.right - c.left, top: r.top - c.top, bottom: r.bottom - c.top,
        width: r.width, height: r.height });
      const text = window.lineBoxes(cd, cd.querySelector(".in"));
      const mark = cd.querySelector(".bsd") ? window.lineBoxes(cd, cd.querySelector(".bsd")) : [];
      const all = text.concat(mark);
      const out = [];
      const crosses = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const corners = (r) => [[r.left, r.top], [r.right, r.top], [r.left, r.bottom], [r.right, r.bottom]];
      for (const el of cd.firstElementChild.children) {
        const cs = getComputedStyle(el);
        const box = rel(el.getBoundingClientRect());
        // What a frame marks "under" (the monogram's ring and letters) lies under the text by design.
        if (!box.width || cs.visibility === "hidden" || el.classList.contains("under")) continue;
        const bw = parseFloat(cs.borderTopWidth);
        const round = cs.borderTopLeftRadius === "50%";
        if (round) {
          // A ring, round or elliptic: a line lies wholly inside its inner edge or wholly
          // outside its outer edge; distances are taken in the ring's own axes.
          const cx = box.left + box.width / 2, cy = box.top + box.height / 2, RX = box.width / 2, RY = box.height / 2;
          const at = (x, y, ex, ey) => Math.hypot((x - cx) / ex, (y - cy) / ey);
          for (const r of text) {
            const far = Math.max(...corners(r).map(([x, y]) => at(x, y, RX - bw, RY - bw)));
            const nx = Math.max(r.left, Math.min(cx, r.right)), ny = Math.max(r.top, Math.min(cy, r.bottom));
            if (!(far <= 1 || at(nx, ny, RX, RY) >= 1)) out.push(`"${r.text}" crosses the ring ${Math.round(RX * 2)}px across`);
          }
        } else if (bw > 0) {
          // A line drawn round a box: text lies inside its inner edge, and under a rounded
          // top inside the inner curve of each corner.
          const inner = { left: box.left + bw, right: box.right - bw, top: box.top + bw, bottom: box.bottom - bw };
          // A rounded top's corners are quarter ellipses RX across and RY down.
          const radii = cs.borderTopLeftRadius.split(" ").map(parseFloat);
          const RX = radii[0], RY = radii.length > 1 ? radii[1] : radii[0];
          const rad = RX - bw, radY = RY - bw;
          // The mark may stand outside the line, in the corner, but not on it; under a rounded
          // top the straight sides start below the curve, and the mark keeps off the curve.
          const R = RX, sideTop = R > 0 ? box.top + RY : box.top;
          const strips = [Object.assign({}, box, { top: box.bottom - bw }),
            Object.assign({}, box, { top: sideTop, right: inner.left }), Object.assign({}, box, { top: sideTop, left: inner.right })];
          if (!(R > 0)) strips.push(Object.assign({}, box, { bottom: inner.top }));
          for (const r of mark) {
            let on = strips.some((st) => crosses(r, st));
            if (R > 0) {
              for (const cx of [box.left + R, box.right - R]) {
                const cy = box.top + RY;
                const nx = Math.max(r.left, Math.min(cx, r.right)), ny = Math.max(r.top, Math.min(cy, r.bottom));
                if (ny < cy && Math.hypot((nx - cx) / R, (ny - cy) / RY) < 1 && (r.right > cx) === (cx > box.left + box.width / 2)) on = true;
              }
            }
            if (on) out.push(`the mark on the line ${cs.inset || el.style.top}`);
          }
          for (const r of text) {
            if (r.left < inner.left || r.right > inner.right || r.top < inner.top || r.bottom > inner.bottom) {
              out.push(`"${r.text}" crosses the line ${cs.inset || el.style.top}`);
              continue;
            }
            if (rad > 0) {
              const cy = inner.top + radY;
              for (const cx of [inner.left + rad, inner.right - rad]) {
                for (const [x, y] of corners(r)) {
                  const side = cx < (inner.left + inner.right) / 2 ? x < cx : x > cx;
                  if (side && y < cy && Math.hypot((x - cx) / rad, (y - cy) / radY) > 1) {
                    out.push(`"${r.text}" crosses the arch`);
                  }
                }
              }
            }
          }
        } else {
          // Ornaments: the corner pieces and sprays by their leaves and dots, stars, fans,
          // bars and the skyline by their whole box (the skyline up to its spire).
          const parts = el.querySelector("svg path:not(:first-child), svg circle")
            ? [...el.querySelectorAll("svg > path:not(:first-child), svg circle, g > path:nth-child(n+3)")].map((p) => rel(p.getBoundingClientRect()))
            : [cs.backgroundImage.includes("400%2070") ? Object.assign({}, box, { top: box.bottom - box.height * 54 / 70 }) : box];
          for (const p of parts) for (const r of all) if (crosses(r, p)) out.push(`"${r.text}" on an ornament at ${Math.round(p.left)},${Math.round(p.top)}`);
        }
      }
      // Runs held together: each no-wrap span on a single line.
      for (const s of cd.querySelectorAll('.in span[style*="nowrap"]')) {
        const tops = new Set(window.lineBoxes(cd, s).map((r) => Math.round(r.top)));
        if (tops.size > 1) out.push(`"${s.textContent}" split over ${tops.size} lines`);
      }
      return out;
    };
    // Short blocks and paragraphs whose text ends in a line of one word although the line
    // before it has three or more to share.
    window.orphans = (cd) => {
      const out = [];
      for (const p of cd.querySelectorAll(".in .hd, .in .intro, .in .names, .in .sub, .in .closing, .in .parents")) {
        const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          if (n.parentElement.closest('span[style*="nowrap"]')) continue;
          const lines = new Map();
          for (const m of n.data.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(n, m.index);
            range.setEnd(n, m.index + m[0].length);
            const top = Math.round(range.getClientRects()[0].top);
            lines.set(top, (lines.get(top) || 0) + 1);
          }
          const counts = [...lines.entries()].sort((a, b) => a[0] - b[0]).map((e) => e[1]);
          const k = counts.length;
          if (k > 1 && counts[k - 1] === 1 && counts[k - 2] >= 3) out.push(`"${n.data}" ends in one word (${counts.join("/")})`);
        }
      }
      return out;
    };
  });
});

test.after(async () => {
  assert.deepEqual(page.errors, []);
  await browser.close();
});

test("text stays inside each frame's text area in every size", async () => {
  const bad = await page.evaluate(([wordings, sizes]) => {
    const out = [];
    for (const f of Core.FRAMES) {
      for (const size of sizes) {
        for (const [name, fields] of Object.entries(wordings)) {
          const cd = window.drawFit(Object.assign({ design: f.id + "-navy", size }, fields));
          for (const x of window.faults(cd)) out.push(`${f.id} ${size} ${name}: ${x}`);
        }
      }
    }
    return out;
  }, [WORDINGS, SIZES]);
  assert.deepEqual(bad, []);
});

test("every frame's lines and rings lie wholly inside the card in every size", async () => {
  const bad = await page.evaluate((sizes) => {
    const out = [];
    for (const f of Core.FRAMES) {
      for (const size of sizes) {
        const cd = window.drawFit({ type: "wedding", design: f.id + "-navy", size });
        const c = cd.getBoundingClientRect();
        for (const el of cd.firstElementChild.children) {
          if (!(parseFloat(getComputedStyle(el).borderTopWidth) > 0)) continue;
          const b = el.getBoundingClientRect();
          if (b.left < c.left - 0.5 || b.top < c.top - 0.5 || b.right > c.right + 0.5 || b.bottom > c.bottom + 0.5) {
            out.push(`${f.id} ${size}: a line ${Math.round(b.width)}x${Math.round(b.height)} runs past the card ` +
              `${Math.round(c.width)}x${Math.round(c.height)}`);
          }
        }
      }
    }
    return out;
  }, SIZES);
  assert.deepEqual(bad, []);
});

test("the fit hides just the stars that meet a line of text", async () => {
  const r = await page.evaluate(() => {
    const out = [];
    for (const [type, size] of [["mt-birth", "wide"], ["wedding", "sq"], ["wedding", "a5"]]) {
      const cd = window.drawFit({ type, size, design: "stars-navy" });
      const lines = window.lineBoxes(cd, cd.querySelector(".in")).concat(window.lineBoxes(cd, cd.querySelector(".bsd")));
      const c = cd.getBoundingClientRect();
      let hidden = 0, wrong = 0;
      for (const s of cd.querySelectorAll(".st")) {
        const b = s.getBoundingClientRect();
        const box = { left: b.left - c.left, right: b.right - c.left, top: b.top - c.top, bottom: b.bottom - c.top };
        const meets = lines.some((l) => l.left < box.right && box.left < l.right && l.top < box.bottom && box.top < l.bottom);
        const off = getComputedStyle(s).visibility === "hidden";
        hidden += off;
        if (meets !== off) wrong++;
      }
      out.push([type, size, hidden > 0 || size === "a5", wrong]);
    }
    return out;
  });
  assert.deepEqual(r, [["mt-birth", "wide", true, 0], ["wedding", "sq", true, 0], ["wedding", "a5", true, 0]]);
});

test("the mark keeps a clear unit from the vine's stems, leaves and dots in every size", async () => {
  const bad = await page.evaluate((sizes) => {
    const out = [];
    for (const size of sizes) {
      for (const scale of [1, 1.3]) {
        const cd = window.drawFit({ type: "wedding", design: "vine-navy", size, scale });
        const unit = cd.getBoundingClientRect().width / 100;
        const m = cd.querySelector(".bsd").getBoundingClientRect();
        const near = (x, y) => x > m.left - unit && x < m.right + unit && y > m.top - unit && y < m.bottom + unit;
        for (const svg of cd.querySelectorAll(".vn svg")) {
          const stem = svg.querySelector("path");
          const ctm = stem.getScreenCTM();
          for (let l = 0; l <= stem.getTotalLength(); l += 1) {
            const p = new DOMPoint(stem.getPointAtLength(l).x, stem.getPointAtLength(l).y).matrixTransform(ctm);
            if (near(p.x, p.y)) { out.push(`${size} ${scale}: the stem passes the mark`); break; }
          }
          for (const part of svg.querySelectorAll("path:not(:first-child), circle")) {
            const r = part.getBoundingClientRect();
            if (r.left < m.right + unit && m.left - unit < r.right && r.top < m.bottom + unit && m.top - unit < r.bottom) {
              out.push(`${size} ${scale}: a leaf or dot by the mark`);
            }
          }
        }
      }
    }
    return out;
  }, SIZES);
  assert.deepEqual(bad, []);
});

test("short blocks end in no lone word when there are words to share", async () => {
  const bad = await page.evaluate(([wordings, sizes]) => {
    const out = [];
    for (const f of ["classic", "corners", "vine", "medallion"]) {
      for (const size of sizes) {
        for (const [name, fields] of Object.entries(wordings)) {
          const cd = window.drawFit(Object.assign({ design: f + "-navy", size }, fields));
          for (const x of window.orphans(cd)) out.push(`${f} ${size} ${name}: ${x}`);
        }
      }
    }
    return out;
  }, [WORDINGS, SIZES]);
  assert.deepEqual(bad, []);
});

test("a four-word name and a phone number are each set on one line", async () => {
  const r = await page.evaluate(([name, phone]) => {
    const out = {};
    // A narrow A6 card with the largest type: the name is held on one line, set smaller.
    const cd = window.drawFit({ type: "barmitzva", design: "classic-navy", size: "a6", scale: 1.3, names: name,
      closing: "אישורי הגעה לטלפון " + phone });
    for (const want of ["בן-חיים", phone]) {
      const s = [...cd.querySelectorAll(".in span")].find((e) => e.textContent === want);
      out[want] = s ? new Set(window.lineBoxes(cd, s).map((b) => Math.round(b.top))).size : 0;
    }
    out.nameLines = new Set(window.lineBoxes(cd, cd.querySelector(".names")).map((b) => Math.round(b.top))).size;
    return out;
  }, [LONG_NAME, PHONE]);
  assert.deepEqual(r, { "בן-חיים": 1, [PHONE]: 1, nameLines: 1 });
});

test("a word wider than the card shrinks it until the word fits across", async () => {
  const r = await page.evaluate(() => {
    const out = [];
    for (const size of ["a5", "sq", "wide"]) {
      const word = "אבגדהוזחטיכלמנסעפצקרשת".repeat(2);
      const cd = window.drawFit({ type: "general", design: "classic-navy", size, names: word });
      const inner = cd.querySelector(".in").getBoundingClientRect();
      const names = cd.querySelector(".names").getBoundingClientRect();
      out.push([size, cd.style.getPropertyValue("--u") !== "calc(" + cd.dataset.u + " * 1)",
        names.left >= inner.left && names.right <= inner.right]);
    }
    return out;
  });
  assert.deepEqual(r, [["a5", true, true], ["sq", true, true], ["wide", true, true]]);
});
