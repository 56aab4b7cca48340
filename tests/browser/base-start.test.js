// Base.start: the first-run terms dialog and its acceptance, the keep-alive, and a
// start whose state call fails.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

const ABOUT_TEXT =
  'Velitrum לשמחות ומודעות "מזל טוב": בוחרים סוג שמחה ועיצוב מתוך ' +
  Core.DESIGNS.length + ', ממלאים את הנוסח, ומקבלים הזמנה מוכנה להדפסה, ל-PDF או כתמונה לווטסאפ.';

const prog = P.useProgram(); // fresh folders: the terms are not accepted yet

function readPrefs() {
  try {
    return JSON.parse(fs.readFileSync(path.join(prog.dirs.config, "prefs.json"), "utf8"));
  } catch {
    return null;
  }
}

describe("first run", () => {
  let page;
  before(async () => {
    page = await prog.open();
    await page.waitForSelector("#about", { state: "visible" });
  });
  after(() => page.context().close());

  test("the about dialog opens in first-run mode", async () => {
    assert.equal(await page.isVisible("#firstRun"), true);
    assert.equal(await page.isHidden("#aboutX"), true);
    assert.equal(await page.isDisabled("#startBtn"), true);
    assert.equal(await page.textContent("#aboutText"), ABOUT_TEXT);
    await page.waitForFunction(() => document.getElementById("about").contains(document.activeElement));
    assert.equal(await page.evaluate(() => document.activeElement.id), "agree", "the focus is on the terms' checkbox");
    assert.equal(readPrefs()?.accepted === true, false);
  });

  test("Escape hides a toast and leaves the dialog open; a second Escape and the backdrop do nothing", async () => {
    await page.evaluate(() => Base.toast("הודעה"));
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#toast"), true);
    assert.equal(await page.isVisible("#about"), true);
    await page.keyboard.press("Escape");
    assert.equal(await page.isVisible("#about"), true);
    await page.mouse.click(8, 400); // the dimmed backdrop beside the dialog box
    assert.equal(await page.evaluate(() => document.elementFromPoint(8, 400).id), "about");
    assert.equal(await page.isVisible("#about"), true);
  });

  test("the site button works in first-run mode", async () => {
    await page.click("#siteBtn");
    await P.waitFor(() => prog.calls("xdg-open").some((a) => a[0] === "https://parvex.co.il/"), 15000);
    assert.equal(await page.isVisible("#about"), true);
  });

  test("the start button is enabled exactly while the box is ticked", async () => {
    await page.check("#agree");
    assert.equal(await page.isEnabled("#startBtn"), true);
    await page.uncheck("#agree");
    assert.equal(await page.isDisabled("#startBtn"), true);
  });

  test("starting stores the acceptance and closes the dialog; the next load opens none", async () => {
    await page.check("#agree");
    await page.click("#startBtn");
    assert.equal(await page.isHidden("#about"), true);
    await P.waitFor(() => readPrefs()?.accepted === true, 15000);

    const state = page.waitForResponse((r) => r.url().endsWith("/api/state"));
    await page.reload();
    assert.equal((await (await state).json()).prefs.accepted, true);
    await page.waitForTimeout(300); // the dialog would open right after the state reply
    assert.equal(await page.isHidden("#about"), true);
    assert.deepEqual(page.errors, []);
  });

  test("afterwards the about dialog opens in plain mode and closes by Escape or its close button, not by the backdrop", async () => {
    for (const how of ["Escape", "aboutX"]) {
      await page.evaluate(() => Base.showAbout(false));
      assert.equal(await page.isVisible("#about"), true);
      assert.equal(await page.isVisible("#aboutX"), true);
      assert.equal(await page.isHidden("#firstRun"), true);
      await page.mouse.click(8, 400);
      assert.equal(await page.isVisible("#about"), true, "a backdrop click leaves it open");
      if (how === "Escape") await page.keyboard.press("Escape");
      else await page.click("#aboutX");
      assert.equal(await page.isHidden("#about"), true, how);
    }
  });
});

describe("two windows on the first run", () => {
  test("terms accepted in one window close the dialog in the other", async () => {
    fs.rmSync(path.join(prog.dirs.config, "prefs.json"), { force: true });
    const first = await prog.open();
    const second = await first.context().newPage();
    await second.goto(prog.url + "/");
    for (const p of [first, second]) await p.waitForSelector("#about", { state: "visible" });
    await first.check("#agree");
    await first.click("#startBtn");
    await second.waitForSelector("#about", { state: "hidden", timeout: 15000 });
    assert.equal(await first.isHidden("#about"), true);
    await P.waitFor(() => readPrefs()?.accepted === true, 15000);
    assert.deepEqual(first.errors, []);
    await first.context().close();
  });
});

describe("preferences that cannot be read", () => {
  test("starting says the acceptance was not saved, and leaves the file as it was", async () => {
    const file = path.join(prog.dirs.config, "prefs.json");
    fs.rmSync(file, { force: true });
    require("node:child_process").execFileSync("mkfifo", [file]);
    const page = await prog.open();
    try {
      await page.waitForSelector("#about", { state: "visible" });
      await page.check("#agree");
      await page.click("#startBtn");
      await page.waitForSelector("#toast.bad", { state: "visible" });
      assert.equal(await page.textContent("#toastText"), "שמירת ההגדרות לא הצליחה");
      assert.ok(fs.statSync(file).isFIFO());
    } finally {
      fs.rmSync(file);
      await page.context().close();
    }
  });
});

describe("keep-alive and a failed start", () => {
  test("the keep-alive asks /alive every 5 s without token", async () => {
    // Real time: the keep-alive's timer lives in a worker, outside the page's clock.
    const page = await prog.open();
    const loaded = Date.now();
    const alive = [];
    page.on("request", (r) => r.url().endsWith("/alive") && alive.push([Date.now(), r]));
    await P.waitFor(() => alive.length >= 2, 15000);
    const [first, second] = alive.map(([t]) => t);
    assert.ok(first - loaded > 4000 && first - loaded < 6500, `first after ${first - loaded} ms`);
    assert.ok(Math.abs(second - first - 5000) < 800, `then after ${second - first} ms`);
    for (const [, r] of alive) {
      assert.equal(r.method(), "GET");
      assert.equal(r.headers()["x-token"], undefined);
    }
    await page.context().close();
  });

  test("a failed state call rejects start, opens no dialog, schedules no check, keeps the keep-alive", async () => {
    // A fresh settings folder would open the terms dialog if the state call came through.
    fs.rmSync(path.join(prog.dirs.config, "prefs.json"), { force: true });
    const page = await prog.open({
      clock: true,
      routes: [["**/api/state", (r) => r.abort()]],
    });
    const seen = [];
    page.on("request", (r) => seen.push(new URL(r.url()).pathname));
    const res = await page.evaluate(() =>
      Base.start("טקסט", {}).then(
        () => "resolved",
        (e) => e.message,
      ),
    );
    assert.equal(res, "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.");
    assert.equal(await page.textContent("#aboutText"), "טקסט");
    await page.clock.runFor(5000);
    await page.waitForTimeout(300); // the page's handling of the clock's timers, on real time
    assert.equal(await page.isHidden("#about"), true);
    assert.equal(seen.includes("/api/news"), false, "no update check");
    await P.waitFor(() => seen.includes("/alive"), 8000).catch(() => {});
    assert.equal(seen.includes("/alive"), true, "the keep-alive goes on");
    await page.context().close();
  });
});

describe("keep-alive without a worker", () => {
  // Each case changes Worker before the page's scripts run.
  const cases = [
    ["no Worker in the page", () => delete window.Worker],
    ["a Worker that cannot be made", () => {
      window.Worker = function () {
        throw new DOMException("refused", "SecurityError");
      };
    }],
    ["a worker that fails to start", () => {
      window.Worker = function () {
        setTimeout(() => this.onerror(new Event("error")), 0);
        this.terminate = () => (window.ended = true);
      };
    }],
  ];
  for (const [name, setUp] of cases) {
    test(`${name}: the page's own timer asks /alive every 5 s`, async () => {
      const alive = [];
      const page = await prog.open({
        clock: true,
        init: async (p) => {
          await p.addInitScript(setUp);
          p.on("request", (r) => r.url().endsWith("/alive") && alive.push(r));
        },
      });
      await page.clock.runFor(4999);
      await page.waitForTimeout(300); // a request the timer made would have been seen by now
      assert.equal(alive.length, 0, "nothing before 5 s");
      await page.clock.runFor(1);
      await P.waitFor(() => alive.length === 1, 15000);
      await page.clock.runFor(5000);
      await P.waitFor(() => alive.length === 2, 15000);
      assert.equal(await page.evaluate(() => window.ended === true), name.includes("fails"), "a failed worker is ended");
      await page.context().close();
    });
  }
});
