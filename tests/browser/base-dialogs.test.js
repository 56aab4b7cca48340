// Dialogs of the client base: where the focus goes and comes back, the confirmation
// dialog, and which dialog Escape and a backdrop click close.
"use strict";
const { describe, test, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const prog = P.useProgram({ prefs: { accepted: true } });
let page;

// A fresh page with a focused button of its own (#opener), and a page dialog (#pageDlg)
// that stands before the base fragment, as the editor's dialogs do.
beforeEach(async () => {
  if (page) await page.context().close();
  page = await prog.open();
  await page.evaluate(() => {
    const b = document.createElement("button");
    b.id = "opener";
    b.textContent = "פתיחה";
    document.body.prepend(b);
    const o = document.createElement("div");
    o.id = "pageDlg";
    o.className = "overlay";
    o.hidden = true;
    o.innerHTML =
      '<div class="dlg"><button class="x" data-close="pageDlg" aria-label="סגירה">×</button>' +
      '<h2>דיאלוג</h2><input type="hidden"><input id="pageField" type="text"></div>';
    document.getElementById("about").before(o);
    b.focus();
  });
});

const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
const waitFocus = (id) => page.waitForFunction((i) => document.activeElement && document.activeElement.id === i, id, { timeout: 15000 });

describe("focus", () => {
  const firsts = [
    { name: "the confirmation dialog: its confirm button, not the close button", open: () => Base.ask("ש", "ט", "כן", () => {}), want: "askYes" },
    { name: "a page dialog: its first text field, past the close button and a hidden input", open: () => Base.open("pageDlg"), want: "pageField" },
    { name: "the about dialog in plain mode: the update button", open: () => Base.showAbout(false), want: "updBtn" },
  ];
  for (const c of firsts) {
    test(`opening moves it into ${c.name}`, async () => {
      await page.evaluate(c.open);
      await waitFocus(c.want);
    });
  }

  test("with nothing else to take it, the close button gets the focus", async () => {
    await page.evaluate(() => {
      document.querySelector("#pageDlg input[type=text]").remove();
      Base.open("pageDlg");
    });
    await page.waitForFunction(() => document.activeElement && document.activeElement.matches("#pageDlg .x"));
  });

  test("closing gives it back, through each dialog opened over another", async () => {
    await page.evaluate(() => Base.showAbout(false));
    await waitFocus("updBtn");
    await page.evaluate(() => Base.ask("למחוק?", "", "", () => {}));
    await waitFocus("askYes");
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#askDlg"), true);
    assert.equal(await page.isVisible("#about"), true, "Escape closes only the dialog on top");
    assert.equal(await focused(), "updBtn");
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#about"), true);
    assert.equal(await focused(), "opener");
  });

  test("closing a dialog that is not open changes nothing", async () => {
    await page.evaluate(() => Base.ask("ש", "", "", () => {}));
    await waitFocus("askYes");
    await page.evaluate(() => Base.close("about"));
    assert.equal(await focused(), "askYes");
    await page.click("#askDlg [data-close]:not(.x)");
    assert.equal(await focused(), "opener", "the stack was not popped by the close of a hidden dialog");
  });
});

describe("confirmation dialog", () => {
  async function ask(yes) {
    await page.evaluate((y) => {
      window.runs = 0;
      Base.ask("להתחיל הזמנה חדשה?", "ההזמנה שעל המסך תוחלף.", y, () => window.runs++);
    }, yes);
    await waitFocus("askYes");
  }

  test("shows title, text and the confirm label, or כן without one", async () => {
    await ask("➕ חדשה");
    assert.equal(await page.textContent("#askTitle"), "להתחיל הזמנה חדשה?");
    assert.equal(await page.textContent("#askText"), "ההזמנה שעל המסך תוחלף.");
    assert.equal(await page.textContent("#askYes"), "➕ חדשה");
    await page.keyboard.press("Escape");
    await ask(undefined);
    assert.equal(await page.textContent("#askYes"), "כן");
  });

  const ways = [
    { name: "the confirm button", act: () => page.click("#askYes"), runs: 1 },
    { name: "the cancel button", act: () => page.click("#askDlg .foot [data-close]"), runs: 0 },
    { name: "the close button", act: () => page.click("#askDlg .x"), runs: 0 },
    { name: "Escape", act: () => page.keyboard.press("Escape"), runs: 0 },
    { name: "the backdrop", act: () => page.mouse.click(8, 400), runs: 0 },
  ];
  for (const w of ways) {
    test(`${w.name} closes it and runs the action ${w.runs} time(s)`, async () => {
      await ask("כן");
      await w.act();
      assert.equal(await page.isHidden("#askDlg"), true);
      assert.equal(await page.evaluate(() => window.runs), w.runs);
      assert.equal(await focused(), "opener");
    });
  }

  test("a second question replaces the action of the first", async () => {
    await page.evaluate(() => {
      window.runs = [];
      Base.ask("א", "", "", () => window.runs.push("א"));
      Base.close("askDlg");
      Base.ask("ב", "", "", () => window.runs.push("ב"));
    });
    await page.click("#askYes");
    assert.deepEqual(await page.evaluate(() => window.runs), ["ב"]);
  });

  test("a click inside the dialog box does not close it", async () => {
    await ask("כן");
    await page.click("#askText");
    assert.equal(await page.isVisible("#askDlg"), true);
  });
});

describe("overlays", () => {
  test("a page dialog closes by its data-close button and by its backdrop", async () => {
    for (const act of [() => page.click("#pageDlg .x"), () => page.mouse.click(8, 400)]) {
      await page.evaluate(() => Base.open("pageDlg"));
      assert.equal(await page.isVisible("#pageDlg"), true);
      await act();
      assert.equal(await page.isHidden("#pageDlg"), true);
    }
  });

  test("Escape closes the one that comes last in the document, whatever the order of opening", async () => {
    await page.evaluate(() => {
      Base.ask("ש", "", "", () => {});
      Base.open("pageDlg");
    });
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#askDlg"), true);
    assert.equal(await page.isVisible("#pageDlg"), true);
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#pageDlg"), true);
  });

  test("Escape with a dialog open leaves the toast; with none it hides the toast", async () => {
    await page.evaluate(() => {
      Base.toast("הודעה");
      Base.open("pageDlg");
    });
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#pageDlg"), true);
    assert.equal(await page.isVisible("#toast"), true);
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#toast"), true);
    assert.deepEqual(page.errors, []);
  });
});
