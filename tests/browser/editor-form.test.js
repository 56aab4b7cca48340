// The editor page's frame and form: the template's fixed parts, the 22 rows of the form
// and their bindings, the type and colour buttons, the preview's size rule and fit
// note, the redraw after a resize, and the one responsive rule.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: P.EDITOR });
const { closePage } = P;

const readData = () => P.readData(prog);

async function freshData() {
  assert.equal((await prog.api("/api/data", { items: [], cur: null })).status, 200);
}

// Waits for the delayed write and returns the stored invitation.
async function stored(page, check) {
  await page.clock.runFor(600);
  return (await P.waitFor(() => (readData()?.cur && check(readData().cur) ? readData() : null), 15000)).cur;
}

function setRange(page, value) {
  return page.$eval("#scale", (el, v) => {
    el.value = v;
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, value);
}

describe("the template", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  test("root element, head and the order of the body", async () => {
    const frame = await page.evaluate(() => {
      const r = document.documentElement;
      const styles = [...document.head.querySelectorAll("style")];
      return {
        root: [r.lang, r.dir, r.getAttribute("translate"), r.dataset.app, r.dataset.version],
        charset: document.characterSet,
        viewport: document.querySelector('meta[name="viewport"]')?.content,
        google: document.querySelector('meta[name="google"]')?.content,
        title: document.title,
        icon: document.querySelector('link[rel="icon"]')?.href.slice(0, 22),
        cardcss: document.getElementById("cardcss").textContent,
        cardcssIsLast: styles.indexOf(document.getElementById("cardcss")) > styles.findIndex((s) => s.textContent.includes("--night")),
        body: [...document.body.children].map((e) => e.id || e.className || e.tagName),
        scripts: document.scripts.length,
      };
    });
    assert.deepEqual(frame.root, ["he", "rtl", "no", "ParvexVelitrum", "1.0.0"]);
    assert.equal(frame.charset, "UTF-8");
    assert.equal(frame.viewport.replace(/\s/g, ""), "width=device-width,initial-scale=1");
    assert.equal(frame.google, "notranslate");
    assert.equal(frame.title, "Velitrum | Parvex");
    assert.equal(frame.icon, "data:image/png;base64,");
    assert.equal(frame.cardcss, Core.cardCSS());
    assert.equal(frame.cardcssIsLast, true);
    assert.deepEqual(frame.body.slice(0, 9), ["top", "news", "layout", "galDlg", "savedDlg", "guestsDlg", "guestRun", "backupsDlg", "qDlg"]);
    assert.deepEqual(frame.body.slice(-2), ["sig", "SCRIPT"]);
    assert.equal(frame.scripts, 1);
    assert.equal(await page.getAttribute("#news", "role"), "status");
    assert.equal(await page.isHidden("#news"), true);
  });

  test("the header", async () => {
    const head = await page.evaluate(() => {
      const q = (s) => document.querySelector(s);
      return {
        logo: q(".top .brand img").src === q('link[rel="icon"]').href,
        h1: q(".top .brand h1").textContent,
        line: q(".top .brand p").textContent,
        buttons: [...document.querySelectorAll(".top button")].map((b) => [b.id, b.className, b.textContent]),
        about: [q("#aboutBtn").getAttribute("aria-label"), q("#aboutBtn").title],
      };
    });
    assert.equal(head.logo, true);
    assert.equal(head.h1, "Velitrum");
    assert.equal(head.line, `הזמנות לשמחות ומודעות "מזל טוב": ${Core.DESIGNS.length} עיצובים, להדפסה ולווטסאפ.`);
    assert.deepEqual(head.buttons, [
      ["newBtn", "btn btn--gold tbtn", "➕ חדשה"],
      ["savedBtn", "btn tbtn", "📂 השמורות שלי"],
      ["saveBtn", "btn tbtn", "💾 שמירה"],
      ["undoBtn", "btn tbtn", "↶"],
      ["redoBtn", "btn tbtn", "↷"],
      ["guestsBtn", "btn tbtn", "👥 רשימת אורחים"],
      ["updTop", "btn tbtn", "🔔 עדכון"],
      ["aboutBtn", "qbtn", "?"],
    ]);
    assert.deepEqual(head.about, ["אודות ותנאי שימוש", "אודות ותנאי שימוש"]);
  });

  test("the form panel's rows, in order, with their labels and hints", async () => {
    const rows = await page.evaluate(() => {
      const panel = document.getElementById("panel");
      const out = [];
      for (const el of panel.querySelectorAll("h2.sec, #types, #galBtn, select, #dots, input, textarea, p.hint")) {
        if (el.tagName === "H2" || el.tagName === "P") out.push([el.tagName, el.textContent]);
        else {
          const block = el.closest(".f");
          const label = block && block.querySelector("label:not(.check)");
          out.push([el.id, el.labels && el.labels.length ? el.labels[0].textContent : null, label ? label.textContent : null]);
        }
      }
      return { out, panel: [panel.tagName, panel.className] };
    });
    assert.deepEqual(rows.panel, ["ASIDE", "panel"]);
    assert.deepEqual(rows.out, [
      ["H2", "1. סוג השמחה"],
      ["types", null, null],
      ["H2", "2. העיצוב"],
      ["galBtn", null, null],
      ["frame", null, "מסגרת"],
      ["dots", null, "צבעים"],
      ["font", null, "גופן"],
      ["align", null, "יישור"],
      ["scale", null, "גודל הטקסט 100%"],
      ["H2", "3. הנוסח"],
      ["bsd", "בס״ד בראש ההזמנה", null],
      ["top", "שורה עליונה פסוק או כותרת", "שורה עליונה פסוק או כותרת"],
      ["intro", "פתיחה", "פתיחה"],
      ["names", "השמות כל שם בשורה", "השמות כל שם בשורה"],
      ["sub", "שורת משנה", "שורת משנה"],
      ["date", "תאריך", "תאריך"],
      ["greg", "גם תאריך לועזי", ""],
      // The date help's place of the hours and its custom (named by aria-label).
      ["hoursPlace", "זמני השבת והחג לפי", null],
      ["hoursEnd", null, null],
      ["hoursLat", null, null],
      ["hoursLon", null, null],
      ["hoursZone", null, null],
      ["dateText", "התאריך כפי שיופיע נכתב לבד מהתאריך, אפשר לשנות", "התאריך כפי שיופיע נכתב לבד מהתאריך, אפשר לשנות"],
      ["time", "שעות", "שעות"],
      ["place", "מקום", "מקום"],
      ["address", "כתובת", "כתובת"],
      ["closing", "סיום", "סיום"],
      ["parents", "חתימה ההורים, המזמינים או המברכים", "חתימה ההורים, המזמינים או המברכים"],
      ["P", '💡 "___" מסמן מקום למלא. שורה עם "עב״ג" או "הי״ו" לבד מופיעה קטנה בין השמות.'],
    ]);
    const kinds = await page.evaluate(() =>
      ["top", "intro", "names", "sub", "date", "dateText", "time", "place", "address", "closing", "parents", "bsd", "greg", "scale"].map(
        (id) => {
          const el = document.getElementById(id);
          return [id, el.tagName === "TEXTAREA" ? "textarea" + el.rows : el.type];
        },
      ),
    );
    assert.deepEqual(Object.fromEntries(kinds), {
      top: "text", intro: "textarea2", names: "textarea3", sub: "text", date: "date", dateText: "text", time: "text",
      place: "text", address: "text", closing: "text", parents: "textarea2", bsd: "checkbox", greg: "checkbox", scale: "range",
    });
    assert.deepEqual(
      await page.$eval("#scale", (s) => [s.min, s.max, s.step, s.value]),
      ["0.75", "1.3", "0.05", "1"],
    );
    assert.equal(await page.getAttribute("#galBtn", "class"), "btn btn--gold");
    assert.equal(await page.textContent("#galBtn"), `🎨 בחירה מתוך ${Core.DESIGNS.length} עיצובים`);
    assert.deepEqual(await page.$$eval("#align option", (os) => os.map((o) => [o.value, o.textContent])), [
      ["c", "למרכז"],
      ["r", "לימין"],
    ]);
  });

  test("paired rows stand side by side, the first on the right", async () => {
    const pairs = await page.evaluate(() =>
      [["font", "align"], ["date", "greg"], ["place", "address"]].map(([a, b]) => {
        const A = document.getElementById(a), B = document.getElementById(b);
        const row = A.closest(".row2");
        return [row === B.closest(".row2") && !!row, A.getBoundingClientRect().left > B.getBoundingClientRect().left];
      }),
    );
    assert.deepEqual(pairs, [[true, true], [true, true], [true, true]]);
  });

  test("type buttons, colour buttons and the selects come from the engine's tables", async () => {
    const t = await page.evaluate(() => ({
      types: [...document.querySelectorAll("#types > button")].map((b) => [b.className.replace(" on", ""), b.dataset.t, b.firstElementChild.tagName, b.firstElementChild.textContent, b.lastChild.textContent]),
      dots: [...document.querySelectorAll("#dots > button")].map((b) => [b.className.replace(" on", ""), b.dataset.p, b.title, b.getAttribute("aria-label"), getComputedStyle(b).backgroundColor, getComputedStyle(b.firstElementChild).backgroundColor]),
      selects: Object.fromEntries(["frame", "font", "size"].map((id) => [id, [...document.getElementById(id).options].map((o) => [o.value, o.textContent])])),
    }));
    assert.deepEqual(t.types, Core.TYPES.map((x) => ["ty", x.id, "SPAN", x.ic, x.n]));
    const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(", ")})`;
    assert.deepEqual(t.dots, Core.PAL.map((p) => ["dot", p.id, p.n, p.n, rgb(p.bg), rgb(p.acc)]));
    assert.deepEqual(t.selects.frame, Core.FRAMES.map((x) => [x.id, x.n]));
    assert.deepEqual(t.selects.font, Core.FONTS.map((x) => [x.id, x.n]));
    assert.deepEqual(t.selects.size, Core.SIZES.map((x) => [x.id, x.n]));
  });

  test("the stage bar and the two dialogs", async () => {
    const s = await page.evaluate(() => ({
      bar: [...document.querySelector(".stage > .sbar").children].map((e) => [e.id, e.className, e.tagName === "SELECT" ? e.getAttribute("aria-label") : e.textContent]),
      pv: document.querySelector(".stage > .sbar + #pv")?.className,
      dialogs: ["galDlg", "savedDlg"].map((id) => {
        const o = document.getElementById(id), d = o.firstElementChild;
        const x = d.querySelector(":scope > .x");
        const h = d.querySelector("h2");
        return [o.className, o.hidden, d.className, d.getAttribute("role"), d.getAttribute("aria-labelledby"), h.id, h.textContent, x.dataset.close, x.getAttribute("aria-label"), [...d.children].slice(2).map((e) => e.id + "." + e.className)];
      }),
    }));
    assert.deepEqual(s.bar, [
      ["size", "", "גודל"],
      ["sizeLine", "sizeline", "A5 · 148×210 מ״מ"],
      ["pngBtn", "btn btn--gold", "🖼️ שמירה כתמונה (לווטסאפ)"],
      ["copyBtn", "btn", "העתקה"],
      ["pdfBtn", "btn", "📄 שמירה כ-PDF"],
      ["pdfKind", "", "סוג ה-PDF"],
      ["printWidth", "", "רוחב הכרטיס בהדפסה"],
      ["printBtn", "btn", "🖨️ הדפסה"],
      ["folderBtn", "btn", "📁 התיקייה"],
      ["storyHint", "sizeline", "💡 בווטסאפ, תמונה שנשלחת כמסמך נשארת באיכות מלאה."],
    ]);
    assert.equal(s.pv, "pv");
    assert.deepEqual(s.dialogs, [
      ["overlay", true, "dlg big", "dialog", "galT", "galT", "🎨 בחירת עיצוב", "galDlg", "סגירה", ["ftabs.ftabs", "gal.gal"]],
      ["overlay", true, "dlg", "dialog", "svT", "svT", "📂 ההזמנות השמורות", "savedDlg", "סגירה", ["savedList.saved", ".foot"]],
    ]);
  });

  test("the about button opens the plain about dialog; the update button also runs the loud check", async () => {
    await page.click("#aboutBtn");
    assert.equal(await page.isVisible("#about"), true);
    assert.equal(await page.isHidden("#firstRun"), true);
    assert.equal(await page.isVisible("#aboutX"), true);
    await page.click("#aboutX");
    await page.click("#updTop");
    assert.equal(await page.isVisible("#about"), true);
    assert.equal(await page.isVisible("#updText"), true, "the loud check writes its result");
    await page.click("#aboutX");
  });
});

describe("editing", () => {
  let page;
  before(async () => {
    await freshData();
    page = await prog.open({ clock: true });
  });
  after(() => closePage(page));

  const TEXTS = [
    ["top", "hd"],
    ["intro", "intro"],
    ["names", "names"],
    ["sub", "sub"],
    ["dateText", "when"],
    ["time", "time"],
    ["place", "place"],
    ["address", "addr"],
    ["closing", "closing"],
    ["parents", "parents"],
  ];

  test("every text field reaches the preview at once and the stored invitation after the wait", async () => {
    for (const [id, cls] of TEXTS) {
      await page.fill("#" + id, "ערך של " + id);
      // A line's glued spaces are drawn as no-break spaces.
      assert.equal((await page.textContent(`#pv .cd .${cls}`)).replace(/\u00A0/g, " "), "ערך של " + id, id);
    }
    const cur = await stored(page, (c) => c.parents === "ערך של parents");
    for (const [id] of TEXTS) assert.equal(cur[id], "ערך של " + id);
  });

  test("checkboxes, selects, the range, the frame and the colours", async () => {
    await page.fill("#date", "2025-09-23");
    await page.fill("#dateText", "");
    assert.equal(await page.textContent("#pv .when .greg"), "23.9.2025");
    await page.uncheck("#greg");
    assert.equal(await page.locator("#pv .greg").count(), 0);
    await page.uncheck("#bsd");
    assert.equal(await page.locator("#pv .bsd").count(), 0);
    await page.selectOption("#font", "frank");
    const custom = (name) => page.$eval("#pv .cd", (c, n) => getComputedStyle(c).getPropertyValue(n).trim(), name);
    assert.match(await custom("--tf"), /^'FrankRuehl'/);
    await page.selectOption("#align", "r");
    assert.match(await page.getAttribute("#pv .cd", "class"), /\bal-r\b/);
    await page.selectOption("#size", "story");
    const [w, h] = await page.$eval("#pv .cd", (c) => [parseFloat(c.style.width), parseFloat(c.style.height)]);
    assert.ok(Math.abs(w / h - 1080 / 1920) < 0.01, `${w} x ${h}`);
    await setRange(page, "0.8");
    assert.equal(await page.getAttribute("#pv .cd", "data-sc"), "0.8");
    assert.match(await page.textContent("#scaleV"), /^80%/);
    await page.selectOption("#frame", "arch");
    await page.click('#dots [data-p="teal"]');
    assert.equal(await page.inputValue("#frame"), "arch");
    await page.selectOption("#frame", "deco");
    assert.equal(await page.getAttribute("#dots .on", "data-p"), "teal", "a new frame keeps the colours");
    assert.equal(await page.locator("#dots .on").count(), 1);
    assert.equal(await custom("--acc"), Core.PAL.find((p) => p.id === "teal").acc);
    const cur = await stored(page, (c) => c.design === "deco-teal");
    assert.deepEqual(
      [cur.date, cur.greg, cur.bsd, cur.font, cur.align, cur.size, cur.scale, cur.design],
      ["2025-09-23", false, false, "frank", "r", "story", 0.8, "deco-teal"],
    );
  });

  test("the date line's suggestion follows the date, is emptied with it, and comes back on the next fill", async () => {
    await page.fill("#date", "2025-10-07");
    assert.equal(await page.getAttribute("#dateText", "placeholder"), "ביום שלישי, ט״ו בתשרי תשפ״ו");
    await page.fill("#date", "");
    assert.equal(await page.getAttribute("#dateText", "placeholder"), "");
    await page.click('#dots [data-p="navy"]'); // any change that fills the form
    assert.equal(await page.getAttribute("#dateText", "placeholder"), "ביום ___, ___ ב___ תשפ״ז");
  });

  test("a type keeps what the user wrote, and a notice turns the top label into a headline", async () => {
    await page.click('[data-t="wedding"]');
    await page.fill("#names", "דוד\nעב״ג\nרחל");
    await page.fill("#top", "");
    await page.click('[data-t="mt-wedding"]');
    const label = () => page.$eval("#top", (el) => [el.labels[0].firstChild.nodeValue, el.labels[0].querySelector("small").textContent]);
    assert.deepEqual(await label(), ["כותרת גדולה ", "פסוק או כותרת"]);
    assert.equal(await page.inputValue("#names"), "דוד\nעב״ג\nרחל");
    assert.equal(await page.inputValue("#top"), "מזל טוב!");
    assert.equal(await page.inputValue("#place"), "");
    assert.deepEqual(await page.$$eval("#types .on", (bs) => bs.map((b) => b.dataset.t)), ["mt-wedding"]);
    assert.match(await page.getAttribute("#pv .cd", "class"), /\bnotice\b/);
    await page.click('[data-t="sheva"]');
    assert.deepEqual(await label(), ["שורה עליונה ", "פסוק או כותרת"]);
    const cur = await stored(page, (c) => c.type === "sheva");
    assert.equal(cur.names, "דוד\nעב״ג\nרחל");
  });
});

describe("the preview", () => {
  // The card the engine draws for the stored invitation in the preview's box, fitted in
  // a scratch area: the preview, however it was patched, must be the same tree.
  function sameAsEngine(page) {
    return page.evaluate((inv) => {
      const pv = document.getElementById("pv"), card = pv.firstElementChild;
      const scratch = document.createElement("div");
      scratch.style.cssText = "position:fixed;top:0;left:-5000px";
      scratch.innerHTML = Core.render(inv, { w: card.style.width, h: card.style.height, unit: card.getAttribute("data-u") });
      document.body.appendChild(scratch);
      Core.fit(scratch);
      const same = pv.childNodes.length === 1 && card.isEqualNode(scratch.firstElementChild);
      scratch.remove();
      return same;
    }, readData().cur);
  }

  test("a patched preview is always the engine's card of the invitation", async () => {
    await freshData();
    const page = await prog.open({ clock: true });
    const long = Array.from({ length: 14 }, (_, i) => "שורה " + i).join("\n");
    const steps = [
      ["type a letter", () => page.type("#names", "א")],
      ["fill an empty field", () => page.fill("#sub", "שורת משנה")],
      ["clear it again", () => page.fill("#sub", "")],
      ["too long to fit", () => page.fill("#names", long)],
      ["one more letter while shrunk", () => page.type("#names", "ב")],
      ["short again", () => page.fill("#names", "קצר")],
      ["no mark", () => page.uncheck("#bsd")],
      ["another frame", () => page.selectOption("#frame", "stars")],
      ["another size", () => page.selectOption("#size", "wide")],
      ["a notice", () => page.click('[data-t="mt-birth"]')],
    ];
    let prev = "";
    for (const [name, act] of steps) {
      await act();
      const html = await page.innerHTML("#pv");
      await stored(page, (c) => JSON.stringify(c) !== prev);
      prev = JSON.stringify(readData().cur);
      assert.equal(await sameAsEngine(page), true, name);
      assert.equal(await page.innerHTML("#pv"), html);
    }
    await closePage(page);
  });

  // The size rule: W = min(room width, room height x ratio), floored, at least 120.
  async function box(page) {
    return page.evaluate(() => {
      const pv = document.getElementById("pv"), c = pv.firstElementChild, r = c.getBoundingClientRect(), p = pv.getBoundingClientRect();
      return {
        w: c.style.width, h: c.style.height, unit: c.getAttribute("data-u"), roomW: pv.clientWidth - 40, roomH: pv.clientHeight - 40,
        centred: Math.abs(r.left + r.width / 2 - (p.left + p.width / 2)) < 1 && Math.abs(r.top + r.height / 2 - (p.top + p.height / 2)) < 1,
        shadow: getComputedStyle(c).boxShadow !== "none",
      };
    });
  }

  test("the card takes the room less 40 px each way in its size's proportions, centred", async () => {
    const page = await prog.open({ clock: true });
    for (const s of Core.SIZES) {
      await page.selectOption("#size", s.id);
      const b = await box(page);
      const r = s.w / s.h;
      const W = Math.max(120, Math.floor(Math.min(b.roomW, b.roomH * r)));
      assert.deepEqual([b.w, b.h, b.unit], [W + "px", Math.floor(W / r) + "px", W / 100 + "px"], s.id);
      assert.equal(b.centred, true, s.id);
      assert.equal(b.shadow, true);
    }
    await closePage(page);
  });

  test("a room too small for a card 120 px wide still draws it 120 px wide", async () => {
    await freshData();
    const page = await prog.open({ viewport: { width: 1400, height: 200 } });
    const b = await box(page);
    assert.ok(b.roomH < 120, "the room is small");
    assert.deepEqual([b.w, b.h], ["120px", Math.floor(120 / (148 / 210)) + "px"]);
    await closePage(page);
  });

  test("the text size shows as a percentage, with a note when the fit had to shrink", async () => {
    await freshData();
    const page = await prog.open({ clock: true });
    await page.fill("#names", "דוד\nרחל");
    await setRange(page, "1.1");
    assert.equal(await page.textContent("#scaleV"), "110%");
    await page.fill("#names", Array.from({ length: 16 }, (_, i) => "שם " + i).join("\n"));
    assert.equal(await page.textContent("#scaleV"), "110% (הוקטן להתאמה)");
    await page.fill("#names", "דוד");
    assert.equal(await page.textContent("#scaleV"), "110%");
    await closePage(page);
  });

  test("a resize redraws 120 ms after the last resize event", async () => {
    await freshData();
    const page = await prog.open({ clock: true });
    const width = () => page.$eval("#pv .cd", (c) => c.style.width);
    const before = await width();
    await page.setViewportSize({ width: 1300, height: 820 });
    await P.sleep(300); // the resize event and the area's size report arrive
    await page.clock.runFor(60);
    await page.setViewportSize({ width: 1250, height: 760 });
    await P.sleep(300); // the resize event and the area's size report arrive
    await page.clock.runFor(119);
    assert.equal(await width(), before);
    await page.clock.runFor(1);
    const after = await box(page);
    assert.notEqual(after.w, before);
    assert.equal(after.w, Math.floor(Math.min(after.roomW, (after.roomH * 148) / 210)) + "px");
    await closePage(page);
  });
});

describe("the responsive rule", () => {
  // Two columns down to 761 px, the form narrower below 1401 and 1101 px and the page one
  // window high; one column below, with the stage pinned at the top.
  const WIDTHS = [
    [1401, { oneColumn: false, form: 430, line: true }],
    [1400, { oneColumn: false, form: 390, line: true }],
    [1101, { oneColumn: false, form: 390, line: true }],
    [1100, { oneColumn: false, form: 340, line: false }],
    [761, { oneColumn: false, form: 340, line: false }],
    [760, { oneColumn: true, line: false }],
  ];
  for (const [width, want] of WIDTHS) {
    test(`at ${width} px the layout has ${want.oneColumn ? "one column, the stage pinned on top" : `two columns, a form ${want.form} px wide on the right`}`, async () => {
      const page = await prog.open({ viewport: { width, height: 800 } });
      const g = await page.evaluate(() => {
        const panel = document.getElementById("panel").getBoundingClientRect();
        const stage = document.querySelector(".stage").getBoundingClientRect();
        return {
          oneColumn: panel.top >= stage.bottom,
          formRight: panel.left > stage.right,
          form: Math.round(panel.width),
          line: getComputedStyle(document.querySelector(".brand p")).display !== "none",
          pvBottom: document.getElementById("pv").getBoundingClientRect().bottom,
          pinned: getComputedStyle(document.querySelector(".stage")).position,
          pageScroll: document.documentElement.scrollHeight - innerHeight,
        };
      });
      assert.equal(g.oneColumn, want.oneColumn);
      assert.equal(g.formRight, !want.oneColumn);
      assert.equal(g.line, want.line);
      if (want.oneColumn) {
        assert.equal(g.pinned, "sticky");
        assert.ok(g.pageScroll > 0, "the page itself scrolls under the pinned stage");
      } else {
        assert.equal(g.form, want.form);
        assert.equal(g.pageScroll, 0);
        assert.ok(g.pvBottom <= 800 && g.pvBottom > 760, `the preview reaches down to the window's foot (${g.pvBottom})`);
      }
      await closePage(page);
    });
  }
});
