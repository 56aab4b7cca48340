// What the base style sheet must hold in a real page: hidden stays hidden, the stacking
// order, the signature that opens on hover and keyboard focus, reduced motion, print.
"use strict";
const { describe, test, before } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const prog = P.useProgram({ prefs: { accepted: true } });
let page;

before(async () => {
  page = await prog.open();
});

const display = (sel) => page.$eval(sel, (e) => getComputedStyle(e).display);

describe("hidden", () => {
  test("the hidden attribute wins over the display the sheet gives", async () => {
    for (const sel of ["#toast", "#busy", "#about", "#askDlg"]) assert.equal(await display(sel), "none", sel);
    await page.evaluate(() => {
      const d = document.querySelector("#askDlg .dlg");
      d.hidden = true;
      Base.ask("ש", "ט", "", () => {});
    });
    assert.equal(await display("#askDlg"), "flex");
    assert.equal(await display("#askDlg .dlg"), "none");
    await page.evaluate(() => {
      document.querySelector("#askDlg .dlg").hidden = false;
      Base.close("askDlg");
    });
  });
});

describe("stacking", () => {
  test("a dialog covers the signature, the toast lies over the dialog, the busy mark over both", async () => {
    await page.evaluate(() => {
      Base.showAbout(false);
      Base.toast("הודעה", [{ label: "כפתור", run() {} }]);
    });
    const at = (sel) =>
      page.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        return ["busy", "toast", "about"].find((id) => top.closest("#" + id)) || top.tagName;
      }, sel);
    assert.equal(await at(".sig img"), "about");
    assert.equal(await at("#toastText"), "toast");
    await page.evaluate(() => Base.busy("רגע..."));
    for (const sel of ["#toastText", "#updBtn", ".sig img"]) assert.equal(await at(sel), "busy", sel);
    await page.evaluate(() => {
      Base.busy("");
      Base.close("about");
      document.getElementById("toastX").click();
    });
  });
});

describe("signature", () => {
  const credit = () =>
    page.$eval(".sig a > span", (s) => ({ width: s.getBoundingClientRect().width, opacity: +getComputedStyle(s).opacity }));

  test("at rest it is the emblem alone, in the bottom left corner", async () => {
    await page.mouse.move(600, 300);
    await P.animationsDone(page);
    const c = await credit();
    assert.ok(c.width < 1, `credit width ${c.width}`);
    assert.equal(c.opacity, 0);
    const box = await page.locator(".sig a").boundingBox();
    const img = await page.locator(".sig img").boundingBox();
    assert.deepEqual([box.x, 800 - box.y - box.height, box.height], [16, 16, 54]);
    assert.ok(img.x - box.x < 10, "the emblem sits at the left end");
  });

  // A button of the test just before it is the starting point of the Tab.
  async function tabToSignature() {
    await page.evaluate(() => {
      const b = document.createElement("button");
      b.id = "beforeSig";
      document.querySelector(".sig").before(b);
      b.focus();
    });
    await page.keyboard.press("Tab");
    await page.evaluate(() => document.getElementById("beforeSig").remove());
    assert.equal(await page.evaluate(() => document.activeElement.matches(".sig a:focus-visible")), true);
  }

  for (const [name, act] of [
    ["hover", () => page.hover(".sig a")],
    ["keyboard focus", tabToSignature],
  ]) {
    test(`${name} opens the credit beside the emblem, to at most 260 px`, async () => {
      await page.mouse.move(600, 300);
      await act();
      await P.animationsDone(page);
      const c = await credit();
      assert.ok(c.width > 100 && c.width <= 260, `credit width ${c.width}`);
      assert.equal(c.opacity, 1);
      const img = await page.locator(".sig img").boundingBox();
      const span = await page.locator(".sig a > span").boundingBox();
      assert.ok(span.x > img.x, "the credit opens to the right of the emblem");
      assert.equal(await page.$eval(".sig a > span", (s) => getComputedStyle(s).direction), "rtl");
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      await page.mouse.move(600, 300);
    });
  }
});

describe("special media", () => {
  test("with reduced motion the toast does not slide and the spinner stands still", async () => {
    const anim = () =>
      page.evaluate(() => {
        Base.toast("הודעה");
        Base.busy("רגע...");
        const r = ["#toast", ".spin"].map((s) => getComputedStyle(document.querySelector(s)).animationName);
        Base.busy("");
        return r;
      });
    const moving = await anim();
    assert.ok(moving.every((n) => n !== "none"), `animations ${moving}`);
    await page.emulateMedia({ reducedMotion: "reduce" });
    assert.deepEqual(await anim(), ["none", "none"]);
    assert.equal(await page.$eval(".btn", (b) => getComputedStyle(b).transitionDuration), "0s");
    await page.emulateMedia({ reducedMotion: "no-preference" });
  });

  test("in print the signature and the toast are left out", async () => {
    await page.evaluate(() => Base.toast("הודעה"));
    await page.emulateMedia({ media: "print" });
    assert.equal(await display(".sig"), "none");
    assert.equal(await display("#toast"), "none");
    await page.emulateMedia({ media: "screen" });
    assert.equal(await display(".sig"), "block");
  });
});
