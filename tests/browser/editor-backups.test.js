// The daily backups within the user's reach: the "גיבויים" dialog lists the days with
// their saved cards, shows a day, puts back the cards the list lacks or the whole list
// (both undone in one step), says so for a backup it cannot read; and a data.json that
// cannot be read is kept aside, said so, and the newest backup offered.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: P.EDITOR });
const { closePage } = P;
const readData = () => P.readData(prog);
const card = (id, names, type = "wedding") => ({ id, type, design: "corners-navy", names, saved: "2020-01-02T08:00:00.000Z" });
const A = card("a1", "אברהם"), B = card("b1", "יצחק"), C = card("c1", "יעקב", "brit"), Z = card("z1", "זבולון");

function backup(day, content) {
  const dir = path.join(prog.dirs.config, "backups");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "data-" + day + ".json"), typeof content === "string" ? content : JSON.stringify(content));
}

const names = () => readData().items.map((x) => x.names);
// Z with its members in another order: the same card.
const zReordered = () => Object.fromEntries(Object.entries(Z).reverse());

// The backups are reached from the saved list; a dialog already open stays as it is.
async function openBackups(page) {
  if (await page.isVisible("#backupsDlg")) return;
  if (await page.isHidden("#savedDlg")) await page.click("#savedBtn");
  await page.click("#backupsBtn");
}

describe("the backups dialog", () => {
  let page;
  before(async () => {
    await prog.ready();
    backup("2020-01-02", { items: [A, B, C], cur: null });
    backup("2020-01-01", '{"items":[{"id":"x"'); // cut short
    page = await prog.open({ data: { items: [Z, A], cur: null } });
    await openBackups(page);
    await page.waitForSelector('#bkList [data-count="2020-01-01"]:not(:empty):not(:has-text("…"))');
  });
  after(() => closePage(page));

  test("lists the days newest first, in Hebrew and civil form, with their saved cards", async () => {
    const rows = await page.$$eval("#bkList .sv", (rs) => rs.map((r) => [r.querySelector("b").textContent, r.querySelector("small").textContent]));
    const ours = rows.filter((r) => r[0].includes("2020"));
    assert.deepEqual(ours, [
      ["ה׳ בטבת תש״פ (2.1.2020)", "3 הזמנות שמורות"],
      ["ד׳ בטבת תש״פ (1.1.2020)", "לא ניתן לקרוא את הגיבוי הזה"],
    ]);
    assert.equal(rows.indexOf(ours[0]) >= 0 && rows[rows.length - 1][0], ours[1][0], "the oldest day comes last");
  });

  test("a day that cannot be read says so and offers nothing", async () => {
    await page.click('#bkList [data-day="2020-01-01"]');
    await page.waitForSelector("#bkView:not([hidden])");
    assert.equal(await page.textContent("#bkItems"), "לא ניתן לקרוא את הגיבוי הזה. שום דבר לא השתנה.");
    assert.equal(await page.isHidden("#bkAdd"), true);
    assert.equal(await page.isHidden("#bkReplace"), true);
    assert.deepEqual(names(), ["זבולון", "אברהם"]);
  });

  test("a day shows its cards; putting back adds the missing ones, and its toast takes it back", async () => {
    await page.click('#bkList [data-day="2020-01-02"]');
    await page.waitForSelector("#bkAdd:not([hidden])");
    const rows = await page.$$eval("#bkItems .sv", (rs) => rs.map((r) => r.textContent));
    assert.deepEqual(rows, ["חתונה: אברהםכבר ברשימה", "חתונה: יצחקחסרה ברשימה", "ברית מילה: יעקבחסרה ברשימה"]);
    assert.equal(await page.textContent("#bkAdd"), "↩ להחזיר 2 הזמנות חסרות");
    await page.click("#bkAdd");
    await P.waitFor(() => readData().items.length === 4, 15000);
    assert.deepEqual(names(), ["זבולון", "אברהם", "יצחק", "יעקב"]);
    assert.equal(await page.isHidden("#backupsDlg"), true);
    assert.equal(await page.locator("#savedList .sv").count(), 4, "the saved list under it shows the cards put back");
    assert.equal(await page.textContent("#toastText"), "✓ הוחזרו 2 הזמנות מהגיבוי.");
    await page.click("#toastBtns .btn");
    await P.waitFor(() => readData().items.length === 2, 15000);
    assert.deepEqual(names(), ["זבולון", "אברהם"]);
  });

  test("replacing the list asks first, Enter cancels, and the replacement is undone with Ctrl+Z", async () => {
    await openBackups(page);
    await page.click('#bkList [data-day="2020-01-02"]');
    await page.waitForSelector("#bkReplace:not([hidden])");
    await page.click("#bkReplace");
    await page.waitForSelector("#qDlg:not([hidden])");
    assert.equal(await page.textContent("#qTitle"), "להחליף את כל הרשימה?");
    await page.waitForFunction(() => document.activeElement?.textContent === "ביטול");
    await page.keyboard.press("Enter");
    await page.waitForSelector("#qDlg", { state: "hidden" });
    // A replacement would have changed the list on the page at once.
    assert.equal(await page.locator("#savedList .sv").count(), 2);
    assert.deepEqual(names(), ["זבולון", "אברהם"]);
    await page.click("#bkReplace");
    await page.click("#qBtns >> text=להחליף את הרשימה");
    await P.waitFor(() => readData().items.length === 3, 15000);
    assert.deepEqual(names(), ["אברהם", "יצחק", "יעקב"]);
    await page.keyboard.press("Escape"); // the saved list
    await page.keyboard.press("Control+z");
    await P.waitFor(() => readData().items.length === 2, 15000);
    assert.deepEqual(names(), ["זבולון", "אברהם"]);
  });
});

describe("a card the list holds in another version", () => {
  test("is \"גרסה אחרת\", not \"כבר ברשימה\", and that version can be added as a copy beside it", async () => {
    await prog.ready();
    const older = { ...A, names: "אברהם אבינו", saved: "2020-04-01T08:00:00.000Z" };
    backup("2020-04-01", { items: [older, B, zReordered()], cur: null });
    const page = await prog.open({ data: { items: [A, Z], cur: null } });
    await openBackups(page);
    await page.click('#bkList [data-day="2020-04-01"]');
    await page.waitForSelector("#bkAdd:not([hidden])");
    const rows = await page.$$eval("#bkItems .sv", (rs) => rs.map((r) => [r.querySelector("b").textContent,
      r.querySelector("small").textContent, !!r.querySelector("[data-copy]")]));
    assert.equal(rows[0][0], "חתונה: אברהם אבינו");
    assert.match(rows[0][1], /^גרסה אחרת, שנשמרה ב-/);
    assert.equal(rows[0][2], true);
    assert.deepEqual(rows.slice(1), [["חתונה: יצחק", "חסרה ברשימה", false], ["חתונה: זבולון", "כבר ברשימה", false]]);
    await page.click("#bkItems [data-copy]");
    await P.waitFor(() => readData().items.length === 3, 15000);
    const items = readData().items;
    assert.deepEqual(items.map((x) => x.names), ["אברהם", "אברהם אבינו", "זבולון"]);
    assert.notEqual(items[1].id, A.id, "the copy has an id of its own");
    assert.deepEqual({ ...items[1], id: A.id }, older);
    assert.equal(await page.textContent("#toastText"), "✓ הגרסה מהגיבוי נוספה לרשימה כהזמנה נוספת.");
    await page.click("#toastBtns .btn");
    await P.waitFor(() => readData().items.length === 2, 15000);
    assert.deepEqual(readData().items, [A, Z]);
    await closePage(page);
  });
});

describe("a stored work that cannot be read", () => {
  test("a cut-short data.json with 12 cards is kept aside, said so, and the newest backup brings them back", async () => {
    await prog.ready();
    const twelve = { items: Array.from({ length: 12 }, (_, i) => card("k" + i, "זוג " + (i + 1))), cur: null };
    backup("2020-02-03", twelve);
    fs.rmSync(path.join(prog.dirs.config, "backups", "data-2020-01-02.json"), { force: true });
    fs.rmSync(path.join(prog.dirs.config, "backups", "data-2020-01-01.json"), { force: true });
    for (const f of fs.readdirSync(path.join(prog.dirs.config, "backups"))) {
      if (!f.includes("2020-02-03")) fs.rmSync(path.join(prog.dirs.config, "backups", f), { recursive: true });
    }
    const full = JSON.stringify(twelve);
    fs.writeFileSync(path.join(prog.dirs.config, "data.json"), full.slice(0, full.length / 2));
    fs.writeFileSync(path.join(prog.dirs.config, "prefs.json"), '{"accepted": tr');
    const page = await prog.open({ ready: "#pv .cd" });
    await page.waitForSelector("#qDlg:not([hidden])");
    assert.equal(await page.textContent("#qTitle"), "לא הצלחנו לקרוא את העבודה השמורה");
    const aside = fs.readdirSync(prog.dirs.config).filter((f) => f.startsWith("data.json.broken-"));
    assert.equal(aside.length, 1);
    assert.equal(fs.readFileSync(path.join(prog.dirs.config, aside[0]), "utf8"), full.slice(0, full.length / 2));
    assert.equal(await page.textContent("#qText"),
      "הקובץ נשמר בצד בשם \u2068" + aside[0] + "\u2069, ושום דבר לא נמחק. מתוך הקובץ אפשר עוד לקרוא 6 הזמנות שלמות." +
      " הגיבוי האחרון שיש בו הזמנות הוא של ח׳ בשבט תש״פ (3.2.2020), ובו 12 הזמנות שמורות.");
    // The terms come first, as prefs.json could not be read either.
    await page.check("#agree");
    await page.click("#startBtn");
    await page.click("#qBtns >> text=↩ להחזיר את ההזמנות");
    await P.waitFor(() => readData()?.items?.length === 12, 15000);
    assert.deepEqual(readData().items, twelve.items);
    await page.click("#savedBtn");
    assert.equal(await page.locator("#savedList .sv").count(), 12);
    await page.click('#savedDlg [data-close="savedDlg"]');
    fs.writeFileSync(path.join(prog.dirs.config, "prefs.json"), JSON.stringify({ accepted: true }));
    await closePage(page);
  });

  test("four cards of today, the file cut short: the whole cards in it and the newest backup with cards bring all four back", async () => {
    await prog.ready();
    const dir = path.join(prog.dirs.config, "backups");
    fs.rmSync(dir, { recursive: true, force: true });
    const [c1, c2, c3, c4] = ["ראשונה", "שנייה", "שלישית", "רביעית"].map((n, i) => card("t" + i, n));
    const now = new Date(), two = (n) => String(n).padStart(2, "0");
    const today = now.getFullYear() + "-" + two(now.getMonth() + 1) + "-" + two(now.getDate());
    backup(today, { items: [], cur: null }); // the day's first save came before any card
    fs.mkdirSync(path.join(dir, "latest"));
    fs.writeFileSync(path.join(dir, "latest", "data-" + today + ".json"), JSON.stringify({ items: [c3, c2, c1], cur: c3 }));
    backup("2020-03-01", { items: [Z, c1], cur: null });
    const full = JSON.stringify({ items: [c4, c3, c2, c1], cur: c4 });
    fs.writeFileSync(path.join(prog.dirs.config, "data.json"), full.slice(0, full.indexOf('"id":"t1"') + 12));
    const page = await prog.open();
    await page.waitForSelector("#qDlg:not([hidden])");
    const text = await page.textContent("#qText");
    const civil = now.getDate() + "." + (now.getMonth() + 1) + "." + now.getFullYear();
    assert.ok(text.endsWith("מתוך הקובץ אפשר עוד לקרוא 2 הזמנות שלמות. הגיבוי האחרון שיש בו הזמנות הוא של " +
      Core.hebDate(today) + " (" + civil + "), העותק האחרון מאותו יום, ובו 3 הזמנות שמורות."), text);
    assert.doesNotMatch(text, /אין בו הזמנות/, "the empty backup of today is not offered");
    await page.click("#qBtns >> text=↩ להחזיר את ההזמנות");
    await P.waitFor(() => readData()?.items?.length === 4, 15000);
    assert.deepEqual(names(), ["רביעית", "שלישית", "שנייה", "ראשונה"]);
    assert.equal(await page.textContent("#toastText"), "✓ הוחזרו 4 הזמנות.");
    await closePage(page);
  });

  test("only whole cards of the damaged file and no backup with cards: the cards are offered alone", async () => {
    fs.rmSync(path.join(prog.dirs.config, "backups"), { recursive: true, force: true });
    backup("2020-03-02", { items: [], cur: null });
    fs.writeFileSync(path.join(prog.dirs.config, "data.json"), JSON.stringify({ items: [A, B] }).slice(0, -3));
    const page = await prog.open();
    await page.waitForSelector("#qDlg:not([hidden])");
    assert.match(await page.textContent("#qText"), /אפשר עוד לקרוא הזמנה שלמה אחת\. אין גיבוי להחזיר ממנו\.$/);
    await page.click("#qBtns >> text=↩ להחזיר את ההזמנות");
    await P.waitFor(() => readData()?.items?.length === 1, 15000);
    assert.deepEqual(names(), ["אברהם"]);
    await closePage(page);
  });

  test("with no backup to offer, the message says so", async () => {
    fs.rmSync(path.join(prog.dirs.config, "backups"), { recursive: true, force: true });
    fs.writeFileSync(path.join(prog.dirs.config, "data.json"), "{\"items\":[");
    const page = await prog.open();
    await page.waitForSelector("#qDlg:not([hidden])");
    assert.match(await page.textContent("#qText"), /אין גיבוי להחזיר ממנו\.$/);
    assert.deepEqual(await page.$$eval("#qBtns button", (bs) => bs.map((b) => b.textContent)), ["הבנתי"]);
    await page.click("#qBtns button");
    await closePage(page);
  });
});
