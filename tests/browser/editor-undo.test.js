// Undo and redo in the editor: every kind of change to the invitation and the list is
// taken back and done again with the keys and the header buttons, the stored work
// following; typing is grouped by field and pause; a type switch and back keeps typed
// texts; and the questions that would destroy something start on the safe answer.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: P.EDITOR });
const { closePage } = P;
const readData = () => P.readData(prog);

// What the form shows of the invitation, the thing each change is seen in.
const shown = (page) =>
  page.evaluate(() => {
    const v = (id) => document.getElementById(id).value;
    return {
      type: document.querySelector("#types .on").getAttribute("data-t"),
      pal: document.querySelector("#dots .on").getAttribute("data-p"),
      frame: v("frame"), font: v("font"), size: v("size"), align: v("align"), scale: v("scale"),
      bsd: document.getElementById("bsd").checked, names: v("names"), place: v("place"),
      card: document.querySelector("#pv .names").textContent,
    };
  });

// Once the page has sent what it holds back and every write has landed.
async function settled(page) {
  await P.flushWrites(page);
  await P.waitFor(() => page.evaluate(() => !Editor.pending()), 15000);
}

// Waits until the focus is on the element whose text is text (a question's safe answer).
const focusedOn = (page, text) => page.waitForFunction((t) => document.activeElement?.textContent === t, text);

async function storedMatches(page) {
  await settled(page);
  const cur = readData().cur, s = await shown(page);
  assert.equal(cur.type, s.type);
  assert.equal(cur.design, s.frame + "-" + s.pal);
  assert.deepEqual([cur.font, cur.size, cur.align, String(cur.scale), cur.bsd, cur.names, cur.place],
    [s.font, s.size, s.align, s.scale, s.bsd, s.names, s.place]);
}

const CHANGES = [
  ["typing in a field", (p) => p.fill("#names", "דוד\nעב״ג\nרחל")],
  ["the event type", (p) => p.click('[data-t="barmitzva"]')],
  ["a colour set", (p) => p.click('#dots [data-p="emerald"]')],
  ["the frame", (p) => p.selectOption("#frame", "stars")],
  ["a design from the gallery", async (p) => {
    await p.click("#galBtn");
    await p.click('#gal [data-d="ribbon-plum"]');
  }],
  ["the font", (p) => p.selectOption("#font", "modern")],
  ["the size", (p) => p.selectOption("#size", "a4")],
  ["the alignment", (p) => p.selectOption("#align", "r")],
  ["the text size", (p) => p.$eval("#scale", (el) => {
    el.value = "1.2";
    el.dispatchEvent(new Event("input", { bubbles: true }));
  })],
  ["the בס״ד check", (p) => p.click("#bsd")],
  ["a new invitation", async (p) => {
    await p.click("#newBtn");
    await p.click("#askYes");
  }],
];

describe("each kind of change is undone and redone", () => {
  let page;
  before(async () => {
    page = await prog.open({ data: P.NO_WORK });
    await page.fill("#names", "משה\nעב״ג\nציפורה"); // so that a new invitation changes something
    await page.fill("#place", "אולם הגן");
  });
  after(() => closePage(page));

  for (const [what, change] of CHANGES) {
    for (const [keys, undo, redo] of [
      ["Ctrl+Z and Ctrl+Y", (p) => p.keyboard.press("Control+z"), (p) => p.keyboard.press("Control+y")],
      ["the header buttons and Ctrl+Shift+Z", (p) => p.click("#undoBtn"), (p) => p.keyboard.press("Control+Shift+z")],
    ]) {
      test(`${what}, with ${keys}`, async () => {
        await page.click("#pv"); // out of any field
        const before = await shown(page);
        await change(page);
        const changed = await shown(page);
        assert.notDeepEqual(changed, before);
        await page.click("#pv");
        await undo(page);
        assert.deepEqual(await shown(page), before);
        await storedMatches(page);
        await page.click("#pv");
        await redo(page);
        assert.deepEqual(await shown(page), changed);
        await storedMatches(page);
        await page.click("#pv");
        await page.keyboard.press("Control+z"); // back again for the next case
        assert.deepEqual(await shown(page), before);
      });
    }
  }

  test("150 steps are all taken back, to the first, and all done again", async () => {
    const fresh = await prog.open({ data: P.NO_WORK });
    const sets = ["navy", "emerald", "plum"];
    const first = await shown(fresh);
    for (let i = 0; i < 150; i++) await fresh.click(`#dots [data-p="${sets[i % 3 === 0 ? 1 : i % 3 === 1 ? 2 : 0]}"]`);
    const last = await shown(fresh);
    await fresh.click("#pv");
    for (let i = 0; i < 150; i++) await fresh.keyboard.press("Control+z");
    assert.deepEqual(await shown(fresh), first);
    assert.equal(await fresh.isDisabled("#undoBtn"), true);
    for (let i = 0; i < 150; i++) await fresh.keyboard.press("Control+y");
    assert.deepEqual(await shown(fresh), last);
    await closePage(fresh);
  });

  test("the buttons are off when there is nothing to take back or do again", async () => {
    const fresh = await prog.open({ data: P.NO_WORK });
    assert.equal(await fresh.isDisabled("#undoBtn"), true);
    assert.equal(await fresh.isDisabled("#redoBtn"), true);
    await fresh.click('#dots [data-p="emerald"]');
    assert.equal(await fresh.isDisabled("#undoBtn"), false);
    await fresh.click("#undoBtn");
    assert.equal(await fresh.isDisabled("#undoBtn"), true);
    assert.equal(await fresh.isDisabled("#redoBtn"), false);
    await closePage(fresh);
  });
});

describe("typing", () => {
  let page;
  before(async () => {
    page = await prog.open({ data: P.NO_WORK });
  });
  after(() => closePage(page));

  test("a burst of typing is one step; after a pause the next burst is another", async () => {
    await page.fill("#sub", "");
    await page.click("#sub");
    await page.keyboard.type("שלום");
    await P.sleep(1300); // the pause itself is what starts another step
    await page.keyboard.type(" עולם");
    assert.equal(await page.inputValue("#sub"), "שלום עולם");
    await page.keyboard.press("Control+z");
    assert.equal(await page.inputValue("#sub"), "שלום");
    await page.keyboard.press("Control+z");
    assert.equal(await page.inputValue("#sub"), "");
    await page.keyboard.press("Control+y");
    await page.keyboard.press("Control+y");
    assert.equal(await page.inputValue("#sub"), "שלום עולם");
  });

  test("in a field, Ctrl+Z takes back that field's typing first, not a later one elsewhere", async () => {
    await page.fill("#time", "בשעה 19:00");
    await page.fill("#address", "רחוב הרצל 5, ירושלים");
    await page.click("#time");
    await page.keyboard.press("Control+z");
    assert.notEqual(await page.inputValue("#time"), "בשעה 19:00");
    assert.equal(await page.inputValue("#address"), "רחוב הרצל 5, ירושלים");
    assert.equal(await page.evaluate(() => document.activeElement.id), "time");
    await settled(page);
    assert.equal(readData().cur.address, "רחוב הרצל 5, ירושלים");
    assert.notEqual(readData().cur.time, "בשעה 19:00");
  });
});

describe("the invitation and the list", () => {
  let page;
  before(async () => {
    page = await prog.open({ data: P.NO_WORK });
  });
  after(() => closePage(page));

  test("a type switch to a notice and back keeps the typed venue and address", async () => {
    await page.fill("#place", "אולם הגן");
    await page.fill("#address", "רחוב הרצל 5, ירושלים");
    await page.click('[data-t="mt-birth"]');
    assert.equal(await page.inputValue("#place"), "", "a notice has no venue");
    await page.click('[data-t="wedding"]');
    assert.equal(await page.inputValue("#place"), "אולם הגן");
    assert.equal(await page.inputValue("#address"), "רחוב הרצל 5, ירושלים");
  });

  test("saving after a type switch asks, and by default (Enter) saves a further card", async () => {
    await page.fill("#names", "אהרן\nעב״ג\nאלישבע");
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.items?.length === 1, 15000);
    const first = readData().items[0];
    await page.click('[data-t="vort"]');
    await page.click("#saveBtn");
    await page.waitForSelector("#qDlg:not([hidden])");
    assert.equal(await page.textContent("#qTitle"), "לשמור כהזמנה נוספת?");
    await focusedOn(page, "💾 כהזמנה נוספת");
    await page.keyboard.press("Enter");
    await P.waitFor(() => readData()?.items?.length === 2, 15000);
    const items = readData().items;
    assert.deepEqual(items[1], first, "the earlier card is as it was");
    assert.equal(items[0].type, "vort");
    assert.notEqual(items[0].id, first.id);
  });

  test("opening a saved card over unsaved edits asks, Enter keeps the edits, and the open can be undone", async () => {
    // A saved card of its own to open.
    await page.click("#newBtn");
    if (await page.isVisible("#askDlg")) await page.click("#askYes");
    await page.fill("#names", "אהרן\nעב״ג\nאלישבע");
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.cur?.id && readData().items.some((x) => x.id === readData().cur.id), 15000);
    await page.fill("#names", "עריכה שלא נשמרה");
    await page.click("#savedBtn");
    await page.locator("#savedList .sv", { hasText: "אהרן" }).first().locator("[data-o]").click();
    assert.equal(await page.textContent("#askTitle"), "לפתוח בלי לשמור?");
    await focusedOn(page, "ביטול");
    await page.keyboard.press("Enter");
    assert.equal(await page.isHidden("#askDlg"), true);
    assert.equal(await page.inputValue("#names"), "עריכה שלא נשמרה");
    await page.locator("#savedList .sv", { hasText: "אהרן" }).first().locator("[data-o]").click();
    await page.click("#askYes");
    assert.equal(await page.inputValue("#names"), "אהרן\nעב״ג\nאלישבע");
    await page.click("#pv");
    await page.keyboard.press("Control+z");
    assert.equal(await page.inputValue("#names"), "עריכה שלא נשמרה");
  });

  test("delete: Enter in its question deletes nothing; a delete is undone from its toast, in its place", async () => {
    // Two cards of its own in the list, whatever the tests before left there.
    for (const names of ["שמעון\nלאה", "לוי\nדינה"]) {
      await page.click("#newBtn");
      if (await page.isVisible("#askDlg")) await page.click("#askYes");
      await page.fill("#names", names);
      await page.click("#saveBtn");
      await P.waitFor(() => readData()?.items?.some((x) => x.names === names), 15000);
    }
    await settled(page);
    const before = readData().items;
    await page.click("#savedBtn");
    const bin = page.locator("#savedList .sv").nth(1).locator("[data-del]");
    await bin.click();
    await focusedOn(page, "ביטול");
    await page.keyboard.press("Enter");
    await settled(page);
    assert.deepEqual(readData().items, before);

    await bin.click();
    await page.click("#askYes");
    await P.waitFor(() => readData()?.items?.length === before.length - 1, 15000);
    assert.match(await page.textContent("#toastText"), /נמחקה/);
    await P.sleep(5500); // past the time of a toast without buttons
    assert.equal(await page.isVisible("#toast"), true, "the toast with its undo button stays");
    await page.click("#toastBtns .btn");
    await P.waitFor(() => readData()?.items?.length === before.length, 15000);
    assert.deepEqual(readData().items, before);
    assert.equal(await page.locator("#savedList .sv").count(), before.length, "the open list is drawn again");
    await page.click('#savedDlg [data-close="savedDlg"]');
  });

  test("a new invitation's question starts on cancel", async () => {
    await page.fill("#names", "עריכה שלא נשמרה");
    await page.click("#newBtn");
    await focusedOn(page, "ביטול");
    await page.keyboard.press("Escape");
  });
});

describe("the date help and the guest list are undo steps too", () => {
  const CARD = { id: "", type: "brit", design: "corners-navy", names: "יוסף", date: "2026-06-16", birth: "2026-06-07",
    guests: { line: "", names: ["משפחת כהן", "משפחת לוי"] } };
  const setDate = (page, id, iso) => page.$eval("#" + id, (el, v) => {
    el.value = v;
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, iso);
  const inv = (page) => page.evaluate(() => JSON.parse(JSON.stringify(Editor.inv)));
  const ACTIONS = [
    ["the evening switch", (p) => p.click("#evening")],
    ["the birth date", (p) => setDate(p, "birth", "2026-06-01")],
    ["born after sunset", (p) => p.check("#birthEve")],
    ["\"לקבוע תאריך זה\"", (p) => p.click("#proposals [data-iso]")],
    ["a guest list saved", async (p) => {
      await p.click("#guestsBtn");
      await p.fill("#guestNames", "משפחת כץ");
      await p.click("#guestSave");
    }],
    ["the guest list removed", async (p) => {
      await p.click("#guestsBtn");
      await p.click("#guestDrop");
      await p.click("#askYes");
    }],
  ];
  for (const [what, act] of ACTIONS) {
    test(`${what}: undo gives back exactly the card before it, the date typed before it stays`, async () => {
      const page = await prog.open({ data: { items: [], cur: CARD } });
      await setDate(page, "date", "2026-06-23"); // the step before
      const before = await inv(page);
      await act(page);
      const after = await inv(page);
      assert.notDeepEqual(after, before, "the action changed the card");
      await page.click("#undoBtn");
      assert.deepEqual(await inv(page), before);
      assert.equal(await page.inputValue("#date"), "2026-06-23");
      await storedMatches(page);
      assert.deepEqual(readData().cur, before, "the stored card too");
      await page.click("#redoBtn");
      assert.deepEqual(await inv(page), after);
      await closePage(page);
    });
  }
});
