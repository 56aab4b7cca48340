// The toast and the busy mark of the client base, on the page's fake clock.
"use strict";
const { describe, test, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const prog = P.useProgram({ prefs: { accepted: true } });
let page;

beforeEach(async () => {
  if (page) await page.context().close();
  page = await prog.open({ clock: true });
});

const shown = () => page.isVisible("#toast");

// Shows a toast whose buttons record their runs in window.runs.
function toast(text, labels, bad) {
  return page.evaluate(
    ([t, l, b]) => {
      window.runs = window.runs || [];
      const buttons = l && l.map((label) => ({ label, run: () => window.runs.push(label) }));
      Base.toast(t, buttons, b);
    },
    [text, labels, bad],
  );
}

describe("how long a toast stays", () => {
  const cases = [
    { name: "without buttons: 5 s", labels: undefined, ms: 5000 },
    { name: "with an empty button list: 5 s", labels: [], ms: 5000 },
    { name: "with one button: 12 s", labels: ["פתיחה"], ms: 12000 },
    { name: "with two buttons: 12 s", labels: ["א", "ב"], ms: 12000 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await toast("הודעה", c.labels);
      await page.clock.runFor(c.ms - 1);
      assert.equal(await shown(), true, "still shown 1 ms before its time");
      await page.clock.runFor(1);
      assert.equal(await shown(), false, "hidden at its time");
    });
  }

  test("a second toast 3 s after the first stays its own full time", async () => {
    await toast("ראשונה");
    await page.clock.runFor(3000);
    await toast("שנייה");
    await page.clock.runFor(4999);
    assert.equal(await shown(), true);
    assert.equal(await page.textContent("#toastText"), "שנייה");
    await page.clock.runFor(1);
    assert.equal(await shown(), false);
  });

  test("a toast without buttons after one with a button takes the shorter time", async () => {
    await toast("עם כפתור", ["x"]);
    await page.clock.runFor(1000);
    await toast("בלי");
    await page.clock.runFor(5000);
    assert.equal(await shown(), false);
  });
});

describe("what a toast shows", () => {
  test("a new toast replaces text, buttons and colour", async () => {
    await toast("שגיאה", ["א", "ב"], true);
    assert.deepEqual(await page.$$eval("#toastBtns button", (bs) => bs.map((b) => [b.textContent, b.className])), [
      ["א", "btn"],
      ["ב", "btn"],
    ]);
    assert.equal(await page.$eval("#toast", (t) => t.classList.contains("bad")), true);
    await toast("<b>רגיל</b>");
    assert.equal(await page.textContent("#toastText"), "<b>רגיל</b>", "text is shown as text");
    assert.equal(await page.$$eval("#toastBtns button", (bs) => bs.length), 0);
    assert.equal(await page.$eval("#toast", (t) => t.classList.contains("bad")), false);
  });

  test("a button hides the toast and then runs its action, once", async () => {
    await toast("יש גרסה", ["⬇ להורדה"]);
    const res = await page.evaluate(() => {
      const b = document.querySelector("#toastBtns button");
      window.runs = [];
      // The action sees the toast already hidden.
      window.runs.push = function (x) {
        return Array.prototype.push.call(this, [x, document.getElementById("toast").hidden]);
      };
      b.click();
      return window.runs.slice();
    });
    assert.deepEqual(res, [["⬇ להורדה", true]]);
    assert.equal(await shown(), false);
  });

  test("the close button hides at once and the old timer does not hide a later toast", async () => {
    await toast("ראשונה");
    await page.click("#toastX");
    assert.equal(await shown(), false);
    await page.clock.runFor(2000);
    await toast("שנייה");
    await page.clock.runFor(4000); // the first toast's timer would have ended by now
    assert.equal(await shown(), true);
  });

  test("Escape hides the toast when no dialog is open", async () => {
    await toast("הודעה");
    await page.keyboard.press("Escape");
    assert.equal(await shown(), false);
  });
});

describe("busy mark", () => {
  test("a text shows it with that text; an empty text hides it and restores the default", async () => {
    await page.evaluate(() => Base.busy("מכינים PDF..."));
    assert.equal(await page.isVisible("#busy"), true);
    assert.equal(await page.textContent("#busyText"), "מכינים PDF...");
    await page.evaluate(() => Base.busy(""));
    assert.equal(await page.isVisible("#busy"), false);
    assert.equal(await page.textContent("#busyText"), "רגע...");
  });

  test("it covers an open dialog and the toast and takes their clicks", async () => {
    await page.evaluate(() => {
      window.asked = 0;
      Base.ask("למחוק?", "", "מחיקה", () => window.asked++);
      Base.toast("הודעה", [{ label: "כפתור", run: () => window.asked++ }]);
      Base.busy("רגע...");
    });
    for (const sel of ["#askYes", "#toastBtns button"]) {
      const box = await page.locator(sel).boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      assert.equal(await page.evaluate(([px, py]) => !!document.elementFromPoint(px, py).closest("#busy"), [x, y]), true, sel);
      await page.mouse.click(x, y);
    }
    assert.equal(await page.evaluate(() => window.asked), 0);
    assert.equal(await page.isVisible("#askDlg"), true);
  });
});
