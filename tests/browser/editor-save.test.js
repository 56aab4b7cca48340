// The editor's work document: delayed and immediate writes of data.json, the saved list
// (save, open, duplicate, delete), a new invitation, and start-up from a stored document.
"use strict";
const { describe, test, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

// Every page keeps the page's /api/data calls in page.writes.
const prog = P.useProgram({
  prefs: { accepted: true },
  page: {
    ...P.EDITOR,
    init: (page) => {
      page.writes = [];
      page.on("request", (r) => {
        if (r.url().endsWith("/api/data")) page.writes.push(JSON.parse(r.postData()));
      });
    },
  },
});
const { closePage } = P;
// Playwright's fake clock, paused, so that the page's timers run only when the test
// moves the time on.
const CLOCK = { time: new Date("2025-06-01T10:00:00Z"), pauseAt: new Date("2025-06-01T10:00:01Z") };

const DATA = () => path.join(prog.dirs.config, "data.json");
const readData = () => P.readData(prog);

async function setData(doc) {
  if (doc === undefined) fs.rmSync(DATA(), { force: true });
  else assert.equal((await prog.api("/api/data", doc)).status, 200);
}

describe("writing the work", () => {
  test("ten quick keystrokes give one write, 600 ms after the last of them", async () => {
    await setData(undefined);
    const page = await prog.open({ clock: CLOCK });
    await page.click("#sub");
    for (const ch of "abcdefghij") {
      if (ch !== "a") await page.clock.runFor(50);
      await page.keyboard.type(ch);
    }
    await page.clock.runFor(599);
    await P.sleep(300); // a write the clock's timers sent would have been seen by now
    assert.equal(page.writes.length, 0, "no write before 600 ms have passed");
    assert.equal(readData(), undefined);
    await page.clock.runFor(1);
    await P.waitFor(() => readData()?.cur?.sub === "abcdefghij", 15000);
    await P.sleep(300); // a second write, were one to follow, would have been seen by now
    assert.equal(page.writes.length, 1);
    const doc = readData();
    assert.deepEqual(Object.keys(doc), ["items", "cur"]);
    assert.deepEqual(doc.items, []);
    assert.equal(doc.cur.type, "wedding");
    await closePage(page);
  });

  test("closing the window while a write waits still writes", async () => {
    await setData(undefined);
    const page = await prog.open();
    // Whether each write asked the browser to let it outlive the page.
    const keepalive = [];
    await page.exposeFunction("sentData", (k) => keepalive.push(k));
    await page.evaluate(() => {
      const plain = window.fetch;
      window.fetch = (url, init) => {
        if (String(url).endsWith("/api/data")) window.sentData(init.keepalive === true);
        return plain(url, init);
      };
    });
    await page.fill("#sub", "נכתב לפני הסגירה");
    assert.equal(readData(), undefined);
    await page.close(); // well inside the 600 ms
    await P.waitFor(() => readData()?.cur?.sub === "נכתב לפני הסגירה", 15000);
    await P.waitFor(() => keepalive.length > 0, 15000);
    assert.deepEqual(keepalive, [true]);
    await page.context().close();
  });

  test("a failed write says so in a bad toast and the next write sends the whole document", async () => {
    await setData({ items: [], cur: null });
    const page = await prog.open({ clock: CLOCK });
    await page.route("**/api/data", (r) =>
      r.fulfill({ status: 400, headers: P.provedHeaders(prog, r), contentType: "application/json", body: JSON.stringify({ error: "השמירה לא הצליחה" }) }),
    );
    await page.fill("#sub", "ראשון");
    await page.clock.runFor(600);
    await page.waitForSelector("#toast.bad:not([hidden])");
    assert.equal(await page.textContent("#toastText"), "השמירה לא הצליחה: השמירה לא הצליחה");
    await page.unroute("**/api/data");
    await page.fill("#time", "שני");
    await page.clock.runFor(600);
    await P.waitFor(() => readData()?.cur?.time === "שני", 15000);
    assert.equal(readData().cur.sub, "ראשון");
    await closePage(page);
  });
});

// Helpers for the saved list; they act through the page as a user does.
async function newInvitation(page) {
  await page.click("#newBtn");
  if (await page.isVisible("#askDlg")) await page.click("#askYes"); // asked only when unsaved
}

async function savedRows(page) {
  await page.click("#savedBtn");
  const rows = await page.$$eval("#savedList .sv", (rs) =>
    rs.map((r) => ({ title: r.querySelector("b").textContent, id: r.querySelector("[data-o]").getAttribute("data-o") })),
  );
  await page.click('#savedDlg [data-close="savedDlg"]');
  return rows;
}

async function rowAction(page, names, attr) {
  await page.click("#savedBtn");
  const row = page.locator("#savedList .sv", { hasText: names });
  await row.locator(`[${attr}]`).click();
}

describe("the saved list", () => {
  let page;
  // Each test opens a page of its own on the list it starts from.
  async function openOn(items) {
    await setData({ items, cur: null });
    page = await prog.open({ clock: CLOCK });
  }
  afterEach(() => closePage(page));
  // Saved weddings of these names, saved an hour before the clock's time.
  const saved = (names, id) => ({ ...Core.blank("wedding"), names, id, saved: "2025-06-01T09:00:00.000Z" });
  const ISAAC = saved("יצחק\nרבקה", "isaac01"), ABRAHAM = saved("אברהם אבינו\nשרה", "abraham01");

  test("an empty list shows its hint", async () => {
    await openOn([]);
    await page.click("#savedBtn");
    assert.equal(
      await page.textContent("#savedList"),
      'עוד לא נשמרו הזמנות. לוחצים "💾 שמירה" כדי לשמור את ההזמנה שעל המסך.',
    );
    await page.click('#savedDlg [data-close="savedDlg"]');
  });

  test("saving A, then B, then A again gives B, A; each save writes at once", async () => {
    await openOn([]);
    await page.fill("#names", "אברהם\nשרה");
    await page.click("#saveBtn");
    assert.equal(await page.textContent("#toastText"), '✓ נשמר ב"השמורות שלי".');
    await P.waitFor(() => readData()?.items?.length === 1, 15000); // no clock time has passed
    const a = readData().items[0];
    assert.match(a.id, /^[0-9a-z]{5,}$/);
    assert.equal(a.saved, "2025-06-01T10:00:01.000Z");
    assert.deepEqual(readData().cur, a);

    await newInvitation(page);
    await page.fill("#names", "יצחק\nרבקה");
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.items?.length === 2, 15000);
    assert.deepEqual(readData().items.map((x) => x.names), ["יצחק\nרבקה", "אברהם\nשרה"]);

    await rowAction(page, "אברהם", "data-o");
    assert.equal(await page.inputValue("#names"), "אברהם\nשרה");
    await page.clock.runFor(5000);
    await page.fill("#names", "אברהם אבינו\nשרה");
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.items?.[1]?.names === "אברהם אבינו\nשרה", 15000);
    const items = readData().items;
    assert.deepEqual(items.map((x) => x.names), ["יצחק\nרבקה", "אברהם אבינו\nשרה"]);
    assert.equal(items[1].id, a.id, "an item saved again keeps its id");
    assert.equal(items[1].saved, "2025-06-01T10:00:06.000Z");
    assert.deepEqual(
      (await savedRows(page)).map((r) => r.title),
      ["חתונה: יצחק", "חתונה: אברהם אבינו"],
    );
  });

  test("a duplicate saved once is a new item first; the item it came from stays", async () => {
    await openOn([ISAAC, ABRAHAM]);
    const before = readData().items;
    await rowAction(page, "יצחק", "data-c");
    assert.equal(await page.isHidden("#savedDlg"), true);
    assert.equal(await page.inputValue("#names"), "יצחק\nרבקה");
    await page.clock.runFor(600);
    await P.waitFor(() => readData()?.cur?.id === "", 15000); // the copy on screen has no id yet
    assert.deepEqual(readData().items, before);
    await page.click("#saveBtn");
    await P.waitFor(() => readData()?.items?.length === 3, 15000);
    const items = readData().items;
    assert.notEqual(items[0].id, before[0].id);
    assert.equal(items[0].names, "יצחק\nרבקה");
    assert.deepEqual(items.slice(1), before);
  });

  test("delete asks first; cancel keeps the item, confirm removes it at once and leaves the screen alone", async () => {
    await openOn([saved("יצחק\nרבקה", "isaac02"), ISAAC, ABRAHAM]);
    await rowAction(page, "אברהם", "data-o");
    const onScreen = await page.inputValue("#names");
    await page.click("#savedBtn");
    const row = page.locator("#savedList .sv", { hasText: "אברהם" });
    const bin = row.locator("[data-del]");
    assert.equal(await bin.getAttribute("aria-label"), "מחיקה");
    assert.equal(await bin.getAttribute("title"), "מחיקה");
    await bin.click();
    assert.equal(await page.textContent("#askTitle"), "למחוק את ההזמנה?");
    assert.equal(await page.textContent("#askText"), "חתונה: אברהם אבינו");
    assert.equal(await page.textContent("#askYes"), "🗑 מחיקה");
    await page.click('#askDlg .btn[data-close="askDlg"]');
    assert.equal(readData().items.length, 3);

    await bin.click();
    await page.click("#askYes");
    await P.waitFor(() => readData()?.items?.length === 2, 15000);
    assert.equal(readData().items.some((x) => x.names.startsWith("אברהם")), false);
    assert.equal(await page.locator("#savedList .sv").count(), 2, "the open list is drawn again");
    assert.equal(await page.inputValue("#names"), onScreen);
    await page.click('#savedDlg [data-close="savedDlg"]');
  });

  test("a row whose item is gone does nothing", async () => {
    await openOn([ISAAC, ABRAHAM]);
    await page.click("#savedBtn");
    const first = page.locator("#savedList .sv").first();
    const names = await page.inputValue("#names");
    await first.locator("[data-del]").click();
    await page.click("#askYes");
    await P.waitFor(() => readData()?.items?.length === 1, 15000);
    // A stale row of the same list, as a second click on an old button would find it.
    await page.evaluate(() => {
      const stale = document.createElement("button");
      stale.setAttribute("data-o", "gone");
      document.getElementById("savedList").appendChild(stale);
      stale.click();
    });
    assert.equal(await page.isVisible("#savedDlg"), true);
    assert.equal(await page.inputValue("#names"), names);
    await page.click('#savedDlg [data-close="savedDlg"]');
  });

  test("a new invitation keeps type and design, resets the rest, and has no id", async () => {
    await openOn([]);
    await page.click('[data-t="barmitzva"]');
    await page.click('#dots [data-p="emerald"]');
    await page.selectOption("#font", "modern");
    await page.selectOption("#size", "a4");
    await page.fill("#names", "משה");
    await page.click("#saveBtn");
    await page.click("#newBtn");
    assert.equal(await page.isHidden("#askDlg"), true, "right after a save nothing is asked");
    assert.equal(await page.inputValue("#names"), "___ הי״ו");
    await page.fill("#names", "משה ודוד");
    await page.click("#newBtn");
    assert.equal(await page.textContent("#askTitle"), "להתחיל הזמנה חדשה?");
    assert.equal(
      await page.textContent("#askText"),
      'ההזמנה שעל המסך תוחלף. אם רוצים לשמור אותה, לוחצים קודם "💾 שמירה".',
    );
    assert.equal(await page.textContent("#askYes"), "➕ חדשה");
    await page.click("#askYes");
    await page.clock.runFor(600);
    await P.waitFor(() => readData()?.cur?.id === "", 15000);
    const cur = readData().cur;
    assert.equal(cur.type, "barmitzva");
    assert.equal(cur.design, "corners-emerald");
    assert.equal(cur.font, "david");
    assert.equal(cur.size, "a5");
    assert.equal(cur.names, "___ הי״ו");
    assert.equal(await page.inputValue("#names"), "___ הי״ו");
    assert.equal(await page.inputValue("#font"), "david");
  });
});

describe("the pictures of the saved list", () => {
  test("each row shows its own card, drawn in its own proportions within 60 by 84 px and fitted", async () => {
    const long = Array.from({ length: 14 }, (_, i) => "משפחת בן־דוד הרחבה " + i).join("\n");
    const items = [
      { id: "p1", type: "wedding", design: "corners-plum", size: "a5", names: "אביגיל\nעב״ג\nיהונתן", saved: "2025-01-01T00:00:00.000Z" },
      { id: "p2", type: "bar", design: "stars-emerald", size: "story", names: long, saved: "2025-01-02T00:00:00.000Z" },
      { id: "p3", type: "brit", design: "jerusalem-navy", size: "wide", names: "נועם", saved: "2025-01-03T00:00:00.000Z" },
      { id: "p4", type: "brit", names: "פריט ישן בלי עיצוב", saved: "2025-01-04T00:00:00.000Z" },
    ];
    await setData({ items, cur: null });
    const page = await prog.open({ clock: CLOCK });
    await page.click("#savedBtn");
    const rows = await page.$$eval("#savedList .sv", (rs) =>
      rs.map((r) => {
        const t = r.querySelector(":scope > .svthumb"), cd = t && t.querySelector(".cd"), b = t.getBoundingClientRect();
        const c = cd.getBoundingClientRect(), inner = cd.querySelector(".in");
        return {
          first: r.firstElementChild === t,
          hidden: t.getAttribute("aria-hidden"),
          box: [b.width, b.height],
          card: [Math.abs(c.width - b.width) <= 1, Math.abs(c.height - b.height) <= 1],
          names: [...cd.querySelectorAll(".names")].map((n) => n.textContent).join(""),
          acc: getComputedStyle(cd).getPropertyValue("--acc").trim(),
          shrunk: Number((/\*\s*([\d.]+)\)/.exec(cd.style.getPropertyValue("--u")) || [])[1]) < 1,
          overflow: inner.scrollHeight - inner.clientHeight > 1,
        };
      }),
    );
    const acc = (design) => Core.PAL.find((p) => p.id === design.split("-")[1]).acc;
    const RATIO = { a5: 148 / 210, story: 1080 / 1920, wide: 1600 / 1000 };
    assert.equal(rows.length, 4);
    for (const [i, it] of items.entries()) {
      const r = rows[i], what = it.id;
      assert.equal(r.first, true, what);
      assert.equal(r.hidden, "true", what);
      assert.deepEqual(r.card, [true, true], what + ": the card fills its picture");
      const [w, h] = r.box;
      assert.ok(w <= 60.5 && h <= 84.5 && (w >= 59.5 || h >= 83.5), `${what}: ${w} x ${h}`);
      assert.ok(Math.abs(w / h - RATIO[it.size || "a5"]) < 0.03, `${what}: ${w} x ${h}`);
      assert.equal(r.names.replace(/\s/g, ""), (it.names).replace(/\s/g, ""), what);
      assert.equal(r.overflow, false, what + ": the text fits its card");
      if (it.design) assert.equal(r.acc, acc(it.design), what);
    }
    assert.equal(rows[1].shrunk, true, "the long list of names was shrunk to fit");
    assert.equal(rows[0].shrunk, false, "a short text is not shrunk");
    await closePage(page);
  });
});

describe("a long saved list", () => {
  test("draws the pictures of the rows in view, fits them as the short list does, keeps them between openings and draws a changed card again", async () => {
    const long = Array.from({ length: 14 }, (_, i) => "משפחת בן־דוד הרחבה " + i).join("\n");
    const items = Array.from({ length: 500 }, (_, i) => ({
      id: "l" + i, type: "wedding", design: "corners-plum", size: "a5", saved: "2025-01-01T00:00:00.000Z",
      names: i === 499 ? long : "כרטיס " + i,
    }));
    await setData({ items, cur: { ...items[0] } });
    const page = await prog.open(); // the real clock: the pictures come with the next frame
    const drawn = () => page.$$eval("#savedList .svthumb", (ts) => ts.map((t) => !!t.querySelector(".cd")));
    const open = async () => {
      await page.click("#savedBtn");
      await page.waitForSelector("#savedList .svthumb .cd");
    };
    await open();
    let now = await drawn();
    assert.equal(now.length, 500, "every row is listed");
    const first = now.filter(Boolean).length;
    assert.ok(first > 0 && first < 60, `${first} pictures drawn at the top of the list`);
    assert.equal(now[0], true);
    assert.equal(now[499], false);
    await page.evaluate(() => { window.firstPicture = document.querySelector("#savedList .svcard"); });

    // Scrolled to its end, the last rows get their pictures, fitted as in a short list.
    await page.$eval("#savedList", (l) => { l.scrollTop = l.scrollHeight; });
    await page.waitForFunction(() => !!document.querySelectorAll("#savedList .svthumb")[499].querySelector(".cd"));
    const last = await page.$eval("#savedList .sv:last-child .cd", (cd) => {
      const inner = cd.querySelector(".in");
      return {
        names: [...cd.querySelectorAll(".names")].map((n) => n.textContent).join(""),
        shrunk: Number((/\*\s*([\d.]+)\)/.exec(cd.style.getPropertyValue("--u")) || [])[1]) < 1,
        overflow: inner.scrollHeight - inner.clientHeight > 1,
      };
    });
    assert.equal(last.names.replace(/\s/g, ""), long.replace(/\s/g, ""));
    assert.equal(last.shrunk, true, "the long list of names was shrunk to fit");
    assert.equal(last.overflow, false, "the text fits its card");

    // Opened again at its top: the same pictures, not drawn again.
    await page.$eval("#savedList", (l) => { l.scrollTop = 0; });
    await page.click('#savedDlg [data-close="savedDlg"]');
    await open();
    assert.equal(await page.evaluate(() => document.querySelector("#savedList .sv:first-child .svcard") === window.firstPicture), true);

    // The card on screen (the first saved card) changed and saved: its picture is drawn anew.
    await page.click('#savedDlg [data-close="savedDlg"]');
    await page.fill("#names", "שם חדש");
    await page.click("#saveBtn");
    await open();
    const again = await page.$eval("#savedList .sv:first-child .svcard", (c) => ({
      same: c === window.firstPicture,
      names: [...c.querySelectorAll(".names")].map((n) => n.textContent).join(""),
    }));
    assert.deepEqual(again, { same: false, names: "שם חדש" });
    await closePage(page);
  });
});

describe("start-up", () => {
  test("a stored cur is laid over the blank of its type; one without scale draws at 100%", async () => {
    const item = { id: "k1", type: "brit", names: "פריט שמור", saved: "2025-01-02T03:04:05.000Z" };
    await setData({
      items: [item],
      cur: { id: "", type: "mt-birth", design: "stars-plum", names: "נולד בן", size: "sq", align: "r" },
      note: { kept: [1, 2] },
    });
    const page = await prog.open({ clock: CLOCK });
    assert.equal(await page.inputValue("#names"), "נולד בן");
    assert.equal(await page.inputValue("#top"), "מזל טוב!", "a missing member takes its type's default");
    assert.equal(await page.inputValue("#frame"), "stars");
    assert.equal(await page.getAttribute("#dots .on", "data-p"), "plum");
    assert.equal(await page.getAttribute("#types .on", "data-t"), "mt-birth");
    assert.equal(await page.inputValue("#size"), "sq");
    assert.equal(await page.inputValue("#align"), "r");
    assert.equal(await page.inputValue("#scale"), "1");
    assert.equal(await page.textContent("#scaleV"), "100%");
    assert.equal(await page.getAttribute("#pv .cd", "data-sc"), "1");
    assert.equal(await page.isChecked("#bsd"), true);
    await page.clock.runFor(2000);
    await P.sleep(200); // the page's handling of the clock's timers, on real time
    assert.equal(page.writes.length, 0, "starting writes nothing");

    await page.fill("#sub", "עריכה");
    await page.clock.runFor(600);
    await P.waitFor(() => readData()?.cur?.sub === "עריכה", 15000);
    const doc = readData();
    assert.deepEqual(doc.note, { kept: [1, 2] }, "members the page does not know survive");
    assert.deepEqual(doc.items, [item]);
    assert.equal(doc.cur.scale, 1);
    assert.equal(doc.cur.place, "", "the notice's blank venue");
    assert.equal(await page.textContent("#savedBtn"), "📂 השמורות שלי");
    const rows = await savedRows(page);
    assert.deepEqual(rows, [{ title: "ברית מילה: פריט שמור", id: "k1" }]);
    await closePage(page);
  });

  for (const [name, doc] of [
    ["no data file", undefined],
    ["a document without items", { cur: { type: "brit", names: "לא נטען" } }],
    ["a document that is not an object", ["a", "b"]],
  ]) {
    test(`${name}: the page starts at the blank wedding and the first write makes a fresh document`, async () => {
      await setData(doc);
      const page = await prog.open({ clock: CLOCK });
      assert.equal(await page.getAttribute("#types .on", "data-t"), "wedding");
      assert.equal(await page.inputValue("#names"), "החתן ___\nעב״ג\nהכלה ___");
      await page.fill("#sub", "חדש");
      await page.clock.runFor(600);
      await P.waitFor(() => readData()?.cur?.sub === "חדש", 15000);
      assert.deepEqual(Object.keys(readData()), ["items", "cur"]);
      assert.deepEqual(readData().items, []);
      await closePage(page);
    });
  }

  test("a failed state call leaves a usable blank page", async () => {
    await setData({ items: [{ id: "x", type: "brit", names: "לא נטען" }], cur: null });
    const page = await prog.open({ routes: [["**/api/state", (r) => r.fulfill({ status: 403, headers: P.provedHeaders(prog, r), body: "forbidden" })]] });
    assert.equal(await page.inputValue("#names"), "החתן ___\nעב״ג\nהכלה ___");
    await page.fill("#names", "עובד");
    assert.match(await page.textContent("#pv .names"), /עובד/);
    await page.context().close();
  });
});
