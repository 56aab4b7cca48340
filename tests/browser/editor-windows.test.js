// Several windows on one program, and leaving a page mid-edit: a window's older copy of
// the work never replaces what another window saved, the windows of one browser see each
// other's saves at once, writes land in the order they were made, and the last edit
// survives a reload or a closed window whatever the size of the document.
"use strict";
const { describe, test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: P.EDITOR });
const { closePage } = P;
const readData = () => P.readData(prog);

// A further window of the same browser as page: its storage and channels are shared.
async function sameBrowser(page) {
  const other = await page.context().newPage();
  other.errors = [];
  other.on("pageerror", (e) => other.errors.push(e.message));
  other.dataWrites = 0; // as openPage counts them, for closePage
  const isDataWrite = (r) => new URL(r.url()).pathname === "/api/data";
  other.on("request", (r) => isDataWrite(r) && other.dataWrites++);
  other.on("requestfinished", (r) => isDataWrite(r) && other.dataWrites--);
  other.on("requestfailed", (r) => isDataWrite(r) && other.dataWrites--);
  await other.goto(prog.url + "/");
  await other.waitForSelector("#pv .cd");
  return other;
}

// A window behind the others draws rarely, which slows every click in it: each helper
// brings its window to the front first, as the user's click would.
async function listTitles(page) {
  await page.bringToFront();
  await page.click("#savedBtn");
  const titles = await page.$$eval("#savedList .sv b", (bs) => bs.map((b) => b.textContent));
  await page.click('#savedDlg [data-close="savedDlg"]');
  return titles;
}

async function saveCard(page, names) {
  await page.bringToFront();
  await page.click("#newBtn");
  if (await page.isVisible("#askDlg")) await page.click("#askYes"); // asked only when unsaved
  await page.fill("#names", names);
  await page.click("#saveBtn");
}

// A work document of about the given size in bytes: saved cards with long wording.
function bigDocument(bytes) {
  const items = [];
  const card = (i) => ({ id: "k" + i, type: "wedding", design: "corners-navy", names: "החתן " + i + "\nעב״ג\nהכלה " + i,
    intro: "בשמחה רבה ובהודיה לה׳ אנו מתכבדים להזמינכם לחתונת ילדינו היקרים", place: "אולם הגן", saved: "2025-01-01T00:00:00.000Z" });
  let doc = { items, cur: null };
  while (Buffer.byteLength(JSON.stringify(doc)) < bytes - 400) items.push(card(items.length));
  doc.pad = "";
  doc.pad = "x".repeat(bytes - Buffer.byteLength(JSON.stringify(doc)));
  assert.equal(Buffer.byteLength(JSON.stringify(doc)), bytes);
  return doc;
}

describe("two windows", () => {
  for (const [where, opener] of [
    ["of one browser", sameBrowser],
    ["of two browsers, which cannot tell each other", () => prog.open()],
  ]) {
    test(`${where}: a card saved in the newer window stays when the older one writes`, async () => {
      const older = await prog.open({ data: P.NO_WORK });
      const newer = await opener(older);
      await newer.fill("#names", "יוסף\nאסנת");
      await newer.click("#saveBtn");
      await P.waitFor(() => readData()?.items?.length === 1, 15000);
      await older.click("#bsd"); // the one click that used to empty the list
      await P.waitFor(() => readData()?.cur?.bsd === false, 15000);
      const doc = readData();
      assert.deepEqual(doc.items.map((x) => x.names), ["יוסף\nאסנת"]);
      assert.deepEqual(await listTitles(older), ["חתונה: יוסף"], "the older window shows the card");
      assert.equal(await older.isHidden("#toast.bad"), true, "no failure was shown");
      await closePage(newer);
      await closePage(older);
    });
  }

  test("three windows, one reloaded between the saves: every card is kept and every list shows them", async () => {
    const a = await prog.open({ data: P.NO_WORK });
    const b = await sameBrowser(a);
    const c = await sameBrowser(a);
    await saveCard(a, "ראשון");
    await P.waitFor(() => readData()?.items?.length === 1, 15000);
    await b.reload();
    await b.waitForSelector("#pv .cd");
    await saveCard(b, "שני");
    await P.waitFor(() => readData()?.items?.length === 2, 15000);
    await saveCard(c, "שלישי");
    await P.waitFor(() => readData()?.items?.length === 3, 15000);
    await a.fill("#sub", "עוד שינוי באחרון");
    await P.waitFor(() => readData()?.cur?.sub === "עוד שינוי באחרון", 15000);
    const names = readData().items.map((x) => x.names).sort();
    assert.deepEqual(names, ["ראשון", "שלישי", "שני"]);
    for (const p of [a, b, c]) assert.deepEqual((await listTitles(p)).length, 3);
    await closePage(c);
    await closePage(b);
    await closePage(a);
  });
  test("an undone delete brings the card back to its place and keeps a card another window saved since", async () => {
    const items = [{ id: "u1", type: "wedding", names: "ראובן", saved: "2025-01-01T00:00:00.000Z" },
      { id: "u2", type: "brit", names: "שמעון", saved: "2025-01-01T00:00:00.000Z" }];
    const a = await prog.open({ data: { items, cur: null } });
    const b = await sameBrowser(a);
    await a.bringToFront();
    await a.click("#savedBtn");
    await a.locator("#savedList .sv", { hasText: "ראובן" }).locator("[data-del]").click();
    await a.click("#askYes");
    await P.waitFor(() => readData()?.items?.length === 1, 15000);
    await saveCard(b, "לוי");
    await P.waitFor(() => readData()?.items?.length === 2, 15000);
    await a.bringToFront();
    await a.click('#savedDlg [data-close="savedDlg"]');
    await a.keyboard.press("Control+z");
    await P.waitFor(() => readData()?.items?.length === 3, 15000);
    assert.deepEqual(readData().items.map((x) => x.names), ["ראובן", "לוי", "שמעון"], "it was first, and is first again");
    await closePage(b);
    await closePage(a);
  });
});

describe("writes in order", () => {
  test("a slow write is waited for: a save made meanwhile goes after it and is the one kept", async () => {
    const page = await prog.open({ data: P.NO_WORK });
    const log = [];
    let first = true;
    await page.route("**/api/data", async (r) => {
      const n = log.length;
      log.push({ sent: Date.now() });
      if (first) {
        first = false;
        await P.sleep(1500); // the program is slow with this one: the delay is the case itself
      }
      await r.continue();
      log[n].passed = Date.now();
    });
    await page.fill("#sub", "נכתב לפני השמירה");
    await P.waitFor(() => log.length === 1, 15000); // the delayed write is under way
    await page.fill("#names", "נשמר בזמן שהשמירה הקודמת בדרך");
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.items?.length === 1 && log.length === 2 && log.every((l) => l.passed), 8000);
    assert.ok(log[1].sent >= log[0].passed, "the second write left only after the first had gone through");
    const doc = readData();
    assert.equal(doc.items[0].names, "נשמר בזמן שהשמירה הקודמת בדרך");
    assert.equal(doc.cur.sub, "נכתב לפני השמירה");
    await page.unroute("**/api/data");
    await closePage(page);
  });

  test("a write refused as stale reads the stored work again and keeps both changes", async () => {
    const page = await prog.open({ data: { items: [], cur: null } });
    // A script saves meanwhile, naming no revision.
    const script = { items: [{ id: "s1", type: "brit", names: "מסקריפט", saved: "2025-01-01T00:00:00.000Z" }], cur: null };
    assert.equal((await prog.api("/api/data", script)).status, 200);
    const statuses = [];
    page.on("response", (r) => r.url().endsWith("/api/data") && statuses.push(r.status()));
    await page.fill("#names", "מהחלון");
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.items?.length === 2 && statuses.length === 2, 15000);
    assert.deepEqual(statuses, [400, 200]);
    assert.deepEqual(readData().items.map((x) => x.names), ["מהחלון", "מסקריפט"]);
    assert.deepEqual(await listTitles(page), ["חתונה: מהחלון", "ברית מילה: מסקריפט"]);
    await closePage(page);
  });

  test("a stored file broken meanwhile is set aside and the window's whole copy written, not an empty list", async () => {
    const items = ["א", "ב", "ג"].map((n, i) => ({ id: "w" + i, type: "wedding", names: n, saved: "2025-01-01T00:00:00.000Z" }));
    const page = await prog.open({ data: { items, cur: null } });
    fs.writeFileSync(path.join(prog.dirs.config, "data.json"), '{"items":[{"id":"w0"'); // cut short on disk
    await page.fill("#sub", "אחרי התקלה");
    await P.waitFor(() => readData()?.cur?.sub === "אחרי התקלה", 15000);
    assert.deepEqual(readData().items, items);
    assert.ok(fs.readdirSync(prog.dirs.config).some((f) => f.startsWith("data.json.broken-")));
    await closePage(page);
  });
});

describe("leaving the page mid-edit with a large document", () => {
  const BIG = bigDocument(99840);

  // The browser may cancel the write a page sends as it goes (it does for a body too large
  // to outlive the page): this drops it, and every later write of that page, for certain.
  const loseWrites = (page) =>
    page.evaluate(() => {
      const plain = window.fetch;
      window.fetch = (url, init) =>
        String(url).endsWith("/api/data") ? Promise.reject(new TypeError("cancelled")) : plain(url, init);
    });

  for (const [how, lost, leave] of [
    ["a reload", false, (page) => page.reload()],
    ["a reload", true, (page) => page.reload()],
    ["a navigation", true, (page) => page.goto(prog.url + "/")],
  ]) {
    test(`${how} 100 ms after an edit keeps the edit${lost ? ", also when the write on leaving is lost" : ""}`, async () => {
      const page = await prog.open({ data: BIG });
      await page.fill("#sub", "העריכה האחרונה");
      await P.sleep(100); // the time after the edit is the case itself
      if (lost) await loseWrites(page);
      await leave(page);
      await page.waitForSelector("#pv .cd");
      await P.waitFor(() => readData()?.cur?.sub === "העריכה האחרונה", 15000);
      assert.equal(await page.inputValue("#sub"), "העריכה האחרונה");
      assert.equal(readData().items.length, BIG.items.length);
      await closePage(page);
    });
  }

  test("a saved card whose write was lost with the window comes back in the next window", async () => {
    const page = await prog.open({ data: BIG });
    const context = page.context();
    await page.fill("#names", "נשמר רגע לפני הסגירה");
    await loseWrites(page);
    await page.click("#saveBtn");
    await page.fill("#sub", "ועוד עריכה");
    await page.close();
    assert.equal(readData().items.length, BIG.items.length, "the program never got the save");
    const next = await context.newPage();
    const errors = [];
    next.on("pageerror", (e) => errors.push(e.message));
    await next.goto(prog.url + "/");
    await next.waitForSelector("#pv .cd");
    await P.waitFor(() => readData()?.items?.length === BIG.items.length + 1, 15000);
    assert.equal(readData().items[0].names, "נשמר רגע לפני הסגירה");
    assert.equal(readData().cur.sub, "ועוד עריכה");
    assert.equal(await next.inputValue("#sub"), "ועוד עריכה");
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("a window still open keeps its own unsaved edit: another window started meanwhile leaves it alone", async () => {
    const page = await prog.open({ data: { items: [], cur: null } });
    const stored = await page.inputValue("#sub");
    await page.fill("#sub", "שלי בלבד");
    const other = await sameBrowser(page);
    assert.equal(await other.inputValue("#sub"), stored, "the other window shows the stored invitation");
    await P.waitFor(() => readData()?.cur?.sub === "שלי בלבד", 15000);
    await closePage(other);
    await closePage(page);
  });
});
