// A card for every guest in the editor: the guest list dialog (pasted names, files,
// repeats, the limit), the list kept with the invitation, the preview stepping through
// the guests, and the batch outputs' progress, cancel and failures. The four batch routes
// (start a PNG or PDF batch, its status, its cancel) are caught in the page and answered
// by the test; everything else is the real program.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

// Every page records the guest each preview drawing was asked for (the third argument
// of Core.render, null when there was none) in window.drawnFor, and passes it on.
const RECORD_GUESTS = () => {
  let core;
  window.drawnFor = [];
  Object.defineProperty(window, "Core", {
    configurable: true,
    get: () => core,
    set: (c) => {
      const render = c.render;
      c.render = function (inv, box, guest) {
        window.drawnFor.push(arguments.length > 2 ? guest : null);
        return render.apply(this, arguments);
      };
      core = c;
    },
  });
};

const prog = P.useProgram({
  prefs: { accepted: true },
  page: { ...P.EDITOR, data: P.NO_WORK, init: (page) => page.addInitScript(RECORD_GUESTS) },
});
const { closePage } = P;
const LINE = "לכבוד {שם}";

const lastDrawnFor = (page) => page.evaluate(() => window.drawnFor[window.drawnFor.length - 1]);
const noteOf = (page) => page.$eval("#guestNote", (n) => ({ text: n.textContent, bad: n.classList.contains("bad") }));

async function toast(page) {
  if (await page.isHidden("#toast")) return null;
  return { text: await page.textContent("#toastText"), bad: await page.$eval("#toast", (t) => t.classList.contains("bad")) };
}

// Puts a text into the names box as a paste does: the whole value at once, one input
// event (Playwright's fill of a thousand lines takes seconds).
function pasteNames(page, text) {
  return page.$eval("#guestNames", (el, t) => {
    el.value = t;
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
}

// Opens the dialog, pastes the names into its box and saves the list.
async function saveList(page, text, line) {
  await page.click("#guestsBtn");
  await page.waitForSelector("#guestsDlg:not([hidden])");
  await pasteNames(page, text);
  if (line !== undefined) await page.fill("#guestLine", line);
  await page.click("#guestSave");
}

// Windows-1255 bytes of ASCII and Hebrew letters.
function cp1255(s) {
  return Buffer.from([...s].map((ch) => {
    const c = ch.codePointAt(0);
    return c < 0x80 ? c : 0xe0 + (c - 0x5d0);
  }));
}

describe("the guest list dialog", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  test("pasted names: the count and the repeats as they are typed, then the list kept with the invitation", async () => {
    await page.click("#guestsBtn");
    await page.waitForSelector("#guestsDlg:not([hidden])");
    assert.equal(await page.inputValue("#guestLine"), LINE, "the default guest line");
    assert.equal(await page.isHidden("#guestDrop"), true, "nothing to remove yet");
    await page.fill("#guestNames", "  דוד   כהן \n\nמשפחת לוי\nדוד כהן\nSarah O'Brien\nמשפחת לוי\n");
    assert.deepEqual(await noteOf(page),
      { text: "3 אורחים ברשימה. הושמטו 2 שמות שחזרו על עצמם (\u2068דוד כהן\u2069, \u2068משפחת לוי\u2069): כל אורח נשמר פעם אחת.", bad: false });
    assert.equal(await page.isVisible("#guestKeepBox"), true, "the repeats can be kept");
    await page.fill("#guestLine", "לכבוד {שם} ובני ביתו");
    await page.click("#guestSave");
    await page.waitForSelector("#guestsDlg", { state: "hidden" });
    assert.match((await toast(page)).text, /3 אורחים/);
    const want = { line: "לכבוד {שם} ובני ביתו", names: ["דוד כהן", "משפחת לוי", "Sarah O'Brien"] };
    await P.waitFor(() => JSON.stringify(P.readData(prog)?.cur?.guests) === JSON.stringify(want), 15000);
    // Opened again, the dialog shows the list as kept.
    await page.click("#guestsBtn");
    await page.waitForSelector("#guestsDlg:not([hidden])");
    assert.equal(await page.inputValue("#guestNames"), want.names.join("\n"));
    assert.equal(await page.inputValue("#guestLine"), want.line);
    assert.equal(await page.isVisible("#guestDrop"), true);
    await page.click("#guestsDlg [data-close]");
  });

  test("a repeated name kept as a second guest of that name: a guest of its own, kept so when opened again", async () => {
    await page.click("#guestsBtn");
    await page.waitForSelector("#guestsDlg:not([hidden])");
    await page.fill("#guestNames", "משה כהן\nרחל\nמשה כהן");
    await page.check("#guestKeep");
    assert.deepEqual(await noteOf(page), { text: "3 אורחים ברשימה. השמות שחוזרים נשארו כאורחים נוספים.", bad: false });
    await page.click("#guestSave");
    await page.waitForSelector("#guestsDlg", { state: "hidden" });
    await P.waitFor(() => JSON.stringify(P.readData(prog)?.cur?.guests?.names) === JSON.stringify(["משה כהן", "רחל", "משה כהן"]), 15000);
    await page.click("#guestsBtn");
    await page.waitForSelector("#guestsDlg:not([hidden])");
    assert.equal(await page.isChecked("#guestKeep"), true);
    await page.uncheck("#guestKeep");
    assert.match((await noteOf(page)).text, /^2 אורחים ברשימה\. הושמט שם אחד שחזר על עצמו \(\u2068משה כהן\u2069\)/);
    // The list of the test before, back for the tests after.
    await page.fill("#guestNames", ["דוד כהן", "משפחת לוי", "Sarah O'Brien"].join("\n"));
    await page.click("#guestSave");
    await P.waitFor(() => P.readData(prog)?.cur?.guests?.names?.length === 3 && !P.readData(prog).cur.guests.names.includes("רחל"), 15000);
  });

  test("lists that are refused leave the invitation's list as it was", async () => {
    await saveList(page, "דוד כהן\nמשפחת לוי");
    const before = (await P.waitFor(() => P.readData(prog)?.cur?.guests?.names?.length === 2 && P.readData(prog), 15000)).cur.guests;
    const many = Array.from({ length: 1001 }, (_, i) => "אורח " + (i + 1)).join("\n");
    const cases = [
      [many, /1,001 שמות, ואפשר עד 1,000/],
      [" \n\n  \n", /אין שמות ברשימה/],
    ];
    for (const [text, message] of cases) {
      await saveList(page, text);
      const note = await noteOf(page);
      assert.match(note.text, message);
      assert.equal(note.bad, true);
      assert.equal(await page.isVisible("#guestsDlg"), true, "the dialog stays open");
      await page.click("#guestsDlg [data-close]");
    }
    await P.flushWrites(page);
    assert.deepEqual(P.readData(prog).cur.guests, before);
  });

  test("a file: Windows-1255 CSV with first and last names, a UTF-8 one with a byte-order mark, a spreadsheet refused", async () => {
    await page.click("#guestsBtn");
    await page.waitForSelector("#guestsDlg:not([hidden])");
    const cases = [
      [{ name: "אורחים.csv", mimeType: "text/csv", buffer: cp1255("שם פרטי,שם משפחה,טלפון\r\nדוד,כהן,050\r\n\"רחל, שרה\",לוי,052\r\nדוד,כהן,050\r\n") },
        // the repeat stays in the box, so that it can still be kept as a guest of its own
        "דוד כהן\nרחל, שרה לוי\nדוד כהן",
        { text: "נקראו 2 שמות מהקובץ \"\u2068אורחים\u2066.csv\u2069\u2069\". הושמט שם אחד שחזר על עצמו (\u2068דוד כהן\u2069): כל אורח נשמר פעם אחת.", bad: false }],
      [{ name: "list.csv", mimeType: "text/csv", buffer: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("Phone,Name\n1,משפחת אברהם\n2,Noa\n")]) },
        "משפחת אברהם\nNoa", { text: "נקראו 2 שמות מהקובץ \"\u2068list\u2066.csv\u2069\u2069\".", bad: false }],
      [{ name: "list.xlsx", mimeType: "application/octet-stream", buffer: Buffer.from("PK\u0003\u0004") },
        "משפחת אברהם\nNoa", { text: "זה קובץ של גיליון אלקטרוני. שומרים אותו קודם כקובץ CSV (ב\"שמירה בשם\") ופותחים את קובץ ה-CSV.", bad: true }],
    ];
    for (const [file, names, note] of cases) {
      await page.setInputFiles("#guestFile", file);
      await P.waitFor(async () => (await noteOf(page)).text === note.text, 15000).catch(() => {});
      assert.deepEqual(await noteOf(page), note, file.name);
      assert.equal(await page.inputValue("#guestNames"), names, file.name + ": the box keeps the last list read");
    }
    await page.click("#guestsDlg [data-close]");
  });
});

describe("the list with the invitation and the preview", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  const bar = async () => ({
    shown: await page.isVisible("#guestBar"),
    pos: await page.textContent("#guestPos"),
    name: await page.textContent("#guestName"),
    prev: await page.isEnabled("#guestPrev"),
    next: await page.isEnabled("#guestNext"),
  });

  test("without a list the preview is drawn as before, with no guest and no guest bar", async () => {
    assert.equal(await page.isHidden("#guestBar"), true);
    assert.deepEqual(await page.evaluate(() => [...new Set(window.drawnFor)]), [null]);
  });

  test("previous and next step through the guests, and the preview draws each one", async () => {
    await saveList(page, "ראשון\nשני\nשלישי", "   "); // an empty guest line is the default one
    assert.deepEqual(await bar(), { shown: true, pos: "1 מתוך 3", name: "ראשון", prev: false, next: true });
    assert.equal(await lastDrawnFor(page), "ראשון");
    const steps = [
      ["#guestNext", "2 מתוך 3", "שני", true, true],
      ["#guestNext", "3 מתוך 3", "שלישי", true, false],
      ["#guestPrev", "2 מתוך 3", "שני", true, true],
      ["#guestPrev", "1 מתוך 3", "ראשון", false, true],
    ];
    for (const [button, pos, name, prev, next] of steps) {
      await page.click(button);
      assert.deepEqual(await bar(), { shown: true, pos, name, prev, next }, button + " to " + pos);
      assert.equal(await lastDrawnFor(page), name);
    }
    // An edit of the card keeps the guest shown.
    await page.click("#guestNext");
    await page.fill("#sub", "בשעה טובה");
    assert.equal(await lastDrawnFor(page), "שני");
    assert.equal(await page.textContent("#guestPos"), "2 מתוך 3");
  });

  test("the list goes into the saved list with the invitation, away with a new one, and back when opened", async () => {
    await saveList(page, "ראשון\nשני\nשלישי");
    await page.waitForSelector("#guestsDlg", { state: "hidden" });
    await page.click("#saveBtn");
    await P.waitFor(() => P.readData(prog)?.items?.[0]?.guests?.names?.length === 3, 15000);
    assert.deepEqual(P.readData(prog).items[0].guests, { line: LINE, names: ["ראשון", "שני", "שלישי"] });
    page.once("dialog", () => {});
    await page.click("#newBtn"); // right after the save: no question
    assert.equal(await page.isHidden("#guestBar"), true);
    assert.equal(await lastDrawnFor(page), null);
    await P.waitFor(() => P.readData(prog)?.cur && !("guests" in P.readData(prog).cur), 15000);
    await page.click("#savedBtn");
    await page.click("#savedList [data-o]");
    assert.deepEqual(await bar(), { shown: true, pos: "1 מתוך 3", name: "ראשון", prev: false, next: true });
  });

  test("removing the list asks first, then the card is one card again", async () => {
    await saveList(page, "ראשון\nשני");
    await P.waitFor(() => P.readData(prog)?.cur?.guests?.names?.length === 2, 15000);
    await page.click("#guestsBtn");
    await page.waitForSelector("#guestsDlg:not([hidden])");
    await page.click("#guestDrop");
    await page.click("#askYes");
    await page.waitForSelector("#guestsDlg", { state: "hidden" });
    assert.equal(await page.isHidden("#guestBar"), true);
    assert.equal(await lastDrawnFor(page), null);
    await P.waitFor(() => P.readData(prog)?.cur && !("guests" in P.readData(prog).cur), 15000);
  });
});

// Catches the four batch routes. The start routes answer with script.start; each status
// call takes the next of script.statuses, the last one again once it is alone.
async function catchBatch(page) {
  const calls = { start: [], status: [], cancel: [] };
  const script = { start: [200, { ok: true, batch: "b1" }], statuses: [], cancel: [200, { ok: true }] };
  const reply = (r, [status, obj]) => r.fulfill({ status, headers: P.provedHeaders(prog, r), contentType: "application/json", body: JSON.stringify(obj) });
  for (const route of ["/api/guestpngs", "/api/guestpdf"]) {
    await page.route("**" + route, (r) => {
      calls.start.push({ route, body: JSON.parse(r.request().postData()) });
      return reply(r, script.start);
    });
  }
  await page.route("**/api/batch", (r) => {
    calls.status.push({ at: Date.now(), body: JSON.parse(r.request().postData()) });
    return reply(r, script.statuses.length > 1 ? script.statuses.shift() : script.statuses[0]);
  });
  await page.route("**/api/batchcancel", (r) => {
    calls.cancel.push(JSON.parse(r.request().postData()));
    return reply(r, script.cancel);
  });
  return { calls, script };
}

const status = (done, more = {}) => [200, { ok: true, done, total: 3, failed: [], finished: false, cancelled: false, path: "", ...more }];

// Starts a batch from its button; the card still has places to fill, so the question
// before an output comes first and is answered "להמשיך בכל זאת". Returns whether it came.
async function startBatch(page, button) {
  await page.click(button);
  const asked = await page.waitForSelector("#qDlg:not([hidden])", { timeout: 15000 }).then(() => true, () => false);
  if (asked) await page.click("#qBtns >> text=להמשיך בכל זאת");
  return asked;
}

describe("the batch outputs", () => {
  let page, batch;
  before(async () => {
    page = await prog.open();
    await saveList(page, "דוד כהן\nמשפחת לוי\nNoa <b>Levi</b>");
  });
  after(() => closePage(page));
  test.beforeEach(async () => {
    await page.unrouteAll();
    batch = await catchBatch(page);
  });

  const panel = async () => ({
    shown: await page.isVisible("#guestRun"),
    title: await page.textContent("#guestRunT"),
    count: await page.textContent("#guestRunCount"),
    fill: await page.$eval("#guestRunFill", (f) => Math.round(parseFloat(f.style.width))),
    fails: await page.$$eval("#guestRunFails:not([hidden]) li", (l) => l.map((x) => x.textContent)),
  });

  test("one file for every guest: the request, the progress as polled, a failure named, the end kept open", async () => {
    batch.script.statuses = [status(1)];
    assert.equal(await startBatch(page, "#guestPngs"), true, "the places still to fill are asked about first");
    await P.waitFor(() => batch.calls.status.length >= 3, 15000);
    const { route, body } = batch.calls.start[0];
    assert.equal(route, "/api/guestpngs");
    assert.equal(body.name, "חתונה - אורחים");
    assert.equal(body.data.image, true);
    assert.deepEqual(body.data.inv.guests, { line: LINE, names: ["דוד כהן", "משפחת לוי", "Noa <b>Levi</b>"] });
    assert.deepEqual(batch.calls.status.map((c) => c.body), [{ batch: "b1" }, { batch: "b1" }, { batch: "b1" }]);
    const gaps = batch.calls.status.slice(1).map((c, i) => c.at - batch.calls.status[i].at);
    for (const g of gaps) assert.ok(g >= 300 && g <= 900, "status calls about every 400 ms: " + gaps);
    assert.deepEqual(await panel(), { shown: true, title: "מכינים קובץ לכל אורח...", count: "1 מתוך 3", fill: 33, fails: [] });
    // Neither Escape nor a click beside it puts the running batch out of sight, and the
    // page behind it is out of reach.
    assert.equal(await page.evaluate(() => document.activeElement.id), "guestCancel");
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    assert.equal(await page.isVisible("#guestRun"), true);
    assert.equal(await page.$eval("main", (m) => m.inert), true);

    const fail = { guest: "Noa <b>Levi</b>", message: "התמונה לא נשמרה." };
    batch.script.statuses = [status(2, { failed: [fail] })];
    await P.waitFor(async () => (await panel()).count === "2 מתוך 3", 15000);
    assert.deepEqual((await panel()).fails, ["Noa <b>Levi</b>: התמונה לא נשמרה."], "the name shown as text");

    batch.script.statuses = [status(3, { failed: [fail], finished: true, path: "/out/x" })];
    await P.waitFor(async () => (await page.textContent("#guestRunT")) === "חלק מהכרטיסים לא הצליחו", 15000);
    assert.deepEqual(await panel(), { shown: true, title: "חלק מהכרטיסים לא הצליחו", count: "3 מתוך 3", fill: 100, fails: ["Noa <b>Levi</b>: התמונה לא נשמרה."] });
    assert.deepEqual(await toast(page), { text: "נשמרו 2 מתוך 3. לא הצליחו: Noa <b>Levi</b>.", bad: true });
    assert.equal(await page.isHidden("#guestCancel"), true);
    const polled = batch.calls.status.length;
    await page.click("#guestRunClose");
    assert.equal(await page.isHidden("#guestRun"), true);
    assert.equal(await page.$eval("main", (m) => m.inert), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), "guestPngs");
    await P.sleep(900); // longer than the progress poll's interval: no call comes after the end
    assert.equal(batch.calls.status.length, polled, "no status call after the end");
  });

  test("one PDF for all: an A5 card goes at its paper size, and a clean end closes the panel with the message", async () => {
    // The program's count is the one shown: it may leave out a name it cannot use.
    batch.script.statuses = [status(2, { total: 2, finished: true, path: "/out/x.pdf" })];
    await startBatch(page, "#guestPdf");
    await P.waitFor(() => page.isHidden("#guestRun"), 15000);
    const { route, body } = batch.calls.start[0];
    assert.equal(route, "/api/guestpdf");
    assert.equal(body.data.image, false);
    assert.equal(body.data.inv.guests.names.length, 3);
    assert.deepEqual(await toast(page), { text: "✓ קובץ ה-PDF נשמר: 2 עמודים, עמוד לכל אורח.", bad: false });
  });

  test("one PDF for all follows the card's PDF kind: its name, its request and the message at the end", async () => {
    const CASES = [
      // size, kind, the file name, the added members, the message
      ["a5", "home", "חתונה - אורחים - 2 בדף", { print: "home" }, "✓ קובץ ה-PDF נשמר: 2 דפי A4 להדפסה בבית, 2 כרטיסים בדף."],
      ["a6", "home", "חתונה - A6 - אורחים - 4 בדף", { print: "home" }, "✓ קובץ ה-PDF נשמר: דף A4 אחד להדפסה בבית, 4 כרטיסים בדף."],
      ["a5", "shop", "חתונה - אורחים - לבית דפוס", { print: "shop" }, "✓ קובץ ה-PDF נשמר: 3 עמודים, עמוד לכל אורח."],
    ];
    for (const [size, kind, name, members, message] of CASES) {
      await page.unrouteAll();
      batch = await catchBatch(page);
      await page.selectOption("#size", size);
      await page.selectOption("#pdfKind", kind);
      batch.script.statuses = [status(3, { finished: true, path: "/out/x.pdf" })];
      await startBatch(page, "#guestPdf");
      await P.waitFor(() => page.isHidden("#guestRun"), 15000);
      const { body } = batch.calls.start[0];
      assert.deepEqual({ ...body, data: undefined }, { name, data: undefined, ...members }, `${size} ${kind}`);
      assert.deepEqual(await toast(page), { text: message, bad: false }, `${size} ${kind}`);
    }
    await page.selectOption("#size", "a5");
    await page.selectOption("#pdfKind", "");
  });

  test("cancel asks the program to stop, waits for the batch to end, and says what was kept", async () => {
    batch.script.statuses = [status(1)];
    await startBatch(page, "#guestPngs");
    await P.waitFor(() => batch.calls.status.length >= 1, 15000);
    await page.click("#guestCancel");
    await P.waitFor(() => batch.calls.cancel.length === 1, 15000);
    assert.deepEqual(batch.calls.cancel, [{ batch: "b1" }]);
    assert.equal(await page.textContent("#guestCancel"), "עוצרים...");
    assert.equal(await page.isDisabled("#guestCancel"), true);
    assert.equal(await page.isVisible("#guestRun"), true, "the panel waits for the program to stop");
    batch.script.statuses = [status(2, { finished: true, cancelled: true, path: "/out/folder" })];
    await P.waitFor(() => page.isHidden("#guestRun"), 15000);
    assert.deepEqual(await toast(page), { text: "הופסק. נשמרו 2 מתוך 3.", bad: false });
  });

  test("how the end of a batch is told: what was kept, the guests that failed, a batch that failed as a whole", async () => {
    const f = (guest, message = "התמונה לא נשמרה.") => ({ guest, message });
    const cases = [
      ["#guestPdf", status(3, { finished: true, failed: [f("", "ה-PDF לא נשמר: אין מקום בדיסק.")] }),
        { text: "לא נשמר אף כרטיס. ה-PDF לא נשמר: אין מקום בדיסק.", bad: true }, "הכרטיסים לא נשמרו", ["ה-PDF לא נשמר: אין מקום בדיסק."]],
      ["#guestPngs", status(0, { finished: true, cancelled: true }), { text: "הופסק. לא נשמר אף כרטיס.", bad: false }, null, []],
      ["#guestPngs", status(3, { finished: true, failed: [f("א"), f("ב"), f("ג")] }),
        { text: "לא נשמר אף כרטיס. לא הצליחו: א, ב, ג.", bad: true }, "הכרטיסים לא נשמרו", ["א: התמונה לא נשמרה.", "ב: התמונה לא נשמרה.", "ג: התמונה לא נשמרה."]],
      ["#guestPngs", status(5, { total: 5, finished: true, path: "/out/d", failed: [f("א"), f("ב"), f("ג"), f("ד")] }),
        { text: "נשמרו 1 מתוך 5. לא הצליחו: א, ב, ג ועוד 1.", bad: true }, "חלק מהכרטיסים לא הצליחו", null],
    ];
    for (const [button, last, wantToast, title, fails] of cases) {
      batch.script.statuses = [last];
      await startBatch(page, button);
      await P.waitFor(async () => (await toast(page))?.text === wantToast.text, 15000).catch(() => {});
      assert.deepEqual(await toast(page), wantToast);
      if (title === null) {
        assert.equal(await page.isHidden("#guestRun"), true, wantToast.text);
        continue;
      }
      const shown = await panel();
      assert.equal(shown.title, title);
      if (fails) assert.deepEqual(shown.fails, fails);
      await page.click("#guestRunClose");
    }
  });

  test("a batch the program refuses, and a status that keeps failing, end the run with the message", async () => {
    batch.script.start = [400, { error: "אין אורחים ברשימה." }];
    await startBatch(page, "#guestPdf");
    await P.waitFor(async () => (await toast(page))?.text === "אין אורחים ברשימה.", 15000);
    assert.equal(await page.isHidden("#guestRun"), true);
    assert.equal(batch.calls.status.length, 0);

    batch.script.start = [200, { ok: true, batch: "b2" }];
    batch.script.statuses = [[400, { error: "העבודה הזאת כבר לא קיימת." }]];
    await startBatch(page, "#guestPngs");
    await P.waitFor(() => page.isHidden("#guestRun"), 15000);
    assert.equal(batch.calls.status.length, 3, "given up after three failed status calls in a row");
    assert.deepEqual(await toast(page), { text: "העבודה הזאת כבר לא קיימת.", bad: true });
  });
});
