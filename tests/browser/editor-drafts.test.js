// Every window's card survives its window: two windows of one browser on different cards,
// closed in either order, leave both cards in the stored work (the one on screen as `cur`,
// the other as a draft of the saved list), and a draft opens as the card it was.
"use strict";
const { describe, test } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: P.EDITOR });
const readData = () => P.readData(prog);

// A further window of the same browser: its storage, channels and locks are shared.
async function another(context) {
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  page.dataWrites = 0; // as openPage counts them, for closePage
  const isDataWrite = (r) => new URL(r.url()).pathname === "/api/data";
  page.on("request", (r) => isDataWrite(r) && page.dataWrites++);
  page.on("requestfinished", (r) => isDataWrite(r) && page.dataWrites--);
  page.on("requestfailed", (r) => isDataWrite(r) && page.dataWrites--);
  await page.goto(prog.url + "/");
  await page.waitForSelector("#pv .cd");
  return page;
}

const WEDDING = "דוד ושרה";
const BAR = "יוסי";

// Both cards, wherever they are in the stored work: on screen or as drafts.
function cardsIn(doc) {
  const drafts = doc.items.filter((x) => x.draft === true).map((x) => x.names);
  return { cur: doc.cur?.names, drafts };
}

// Window a edits the wedding and leaves it unsaved; window b then starts a bar mitzvah
// card and types, so b's card is the stored one.
async function twoCards() {
  const a = await prog.open({ data: P.NO_WORK });
  await a.fill("#names", WEDDING);
  await P.waitFor(() => readData()?.cur?.names === WEDDING, 15000);
  const b = await another(a.context());
  await b.click("#newBtn");
  await b.click("#askYes");
  await b.click('[data-t="barmitzva"]');
  await b.fill("#names", BAR);
  await P.waitFor(() => readData()?.cur?.names === BAR, 15000);
  // The file is written before b's page hears its reply: a window closed in between would
  // not yet know whose card is stored, so the user's next step waits until both do.
  const bId = await b.evaluate(() => sessionStorage.getItem("velitrum-window"));
  await P.waitFor(async () => (await a.evaluate(() => localStorage.getItem("velitrum-writer"))) === bId, 15000);
  return { a, b, bId };
}

// Waits until the page no longer sees the window's lock: the browser lets it go a moment
// after the window has closed.
function lockGone(page, id) {
  return P.waitFor(() => page.evaluate((name) => navigator.locks.query().then((q) => !(q.held || []).some((l) => l.name === name)), "velitrum-window:" + id), 15000);
}

describe("a window's unsaved card outlives it", () => {
  test("the window whose card is not the stored one closes first: its card is kept as a draft", async () => {
    const { a, b } = await twoCards();
    const context = a.context();
    assert.deepEqual(a.errors, []);
    await a.close();
    await P.waitFor(() => readData()?.items?.some((x) => x.draft), 15000);
    assert.deepEqual(cardsIn(readData()), { cur: BAR, drafts: [WEDDING] });
    await P.closePage(b);
    assert.deepEqual(cardsIn(readData()), { cur: BAR, drafts: [WEDDING] }, "closing the other window loses nothing");
    // The next window shows the stored card and lists the draft; opening it brings the
    // wedding back as it was and takes it off the list.
    const c = await prog.open({});
    assert.equal(await c.inputValue("#names"), BAR);
    await c.click("#savedBtn");
    const row = c.locator("#savedList .sv", { hasText: "טיוטה" });
    assert.equal(await row.count(), 1);
    assert.match(await row.locator("b").textContent(), /דוד ושרה/);
    await row.locator("[data-o]").click();
    await c.click("#askYes"); // the bar mitzvah on screen is itself unsaved: the question comes first
    assert.equal(await c.inputValue("#names"), WEDDING);
    await P.waitFor(() => readData()?.cur?.names === WEDDING && !readData().items.some((x) => x.draft), 15000);
    await P.closePage(c);
    await context.close().catch(() => {});
  });

  test("the window whose card is stored closes first: the other window keeps it as a draft at its next write", async () => {
    const { a, b, bId } = await twoCards();
    assert.deepEqual(b.errors, []);
    await b.close();
    await lockGone(a, bId);
    await a.bringToFront();
    await a.fill("#sub", "עוד מילה");
    await P.waitFor(() => readData()?.cur?.sub === "עוד מילה", 15000);
    assert.deepEqual(cardsIn(readData()), { cur: WEDDING, drafts: [BAR] });
    await a.waitForSelector("#toast:not([hidden])");
    assert.match(await a.textContent("#toast"), /טיוטה/, "the window that kept it says so");
    await P.closePage(a);
  });

  test("the window whose card is stored closes first and the other closes without another edit: both stay", async () => {
    const { a, b } = await twoCards();
    const context = a.context();
    await b.close();
    await a.close();
    await P.waitFor(() => readData()?.items?.some((x) => x.draft), 15000);
    assert.deepEqual(cardsIn(readData()), { cur: BAR, drafts: [WEDDING] });
    await context.close();
  });

  test("of two windows, the one reloaded mid-edit gets its own card back and no draft is made", async () => {
    const { a, b } = await twoCards();
    await a.bringToFront();
    await a.fill("#sub", "רגע לפני הטעינה");
    await a.reload();
    await a.waitForSelector("#pv .cd");
    assert.equal(await a.inputValue("#names"), WEDDING);
    assert.equal(await a.inputValue("#sub"), "רגע לפני הטעינה");
    await P.waitFor(() => readData()?.cur?.sub === "רגע לפני הטעינה", 15000);
    await b.bringToFront();
    await b.fill("#sub", "ובחלון השני");
    await P.waitFor(() => readData()?.cur?.names === BAR, 15000);
    assert.deepEqual(readData().items, [], "both windows are open: nothing to keep yet");
    await P.closePage(b);
    await P.closePage(a);
    assert.deepEqual(cardsIn(readData()), { cur: BAR, drafts: [WEDDING] }, "and both cards after both closed");
  });

  test("a single window reloaded or reopened makes no draft of its own card", async () => {
    const a = await prog.open({ data: P.NO_WORK });
    await a.fill("#names", WEDDING);
    await a.reload();
    await a.waitForSelector("#pv .cd");
    await a.fill("#sub", "אחרי הטעינה");
    await P.waitFor(() => readData()?.cur?.sub === "אחרי הטעינה", 15000);
    await P.closePage(a);
    const next = await prog.open({});
    await next.fill("#sub", "בחלון חדש");
    await P.waitFor(() => readData()?.cur?.sub === "בחלון חדש", 15000);
    assert.deepEqual(readData().items, []);
    await P.closePage(next);
  });
});
