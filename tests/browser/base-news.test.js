// The update check (loud from the about dialog, quiet after start) and the
// announcement bar, with /api/news replies given by the test; last, both against the real
// route of the program built for a test site of its own.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");
const { startSite, VERSION_PATH, ADS_PATH, TEST_SITE_BIN } = require("../lib/site.js");

const prog = P.useProgram({ prefs: { accepted: true } });
let page, posts;

// A fresh page whose /api/news answers with news.reply: an object, "abort", or a
// function giving either. Its clock is paused, so the quiet check after start runs only
// when a test moves the clock.
async function newsPage(reply) {
  if (page) await page.context().close();
  page = await prog.open({
    clock: true,
    routes: [["**/api/news", (r) => news.handle(r)]],
  });
  news.reply = reply;
  posts = [];
  page.on("request", (r) => {
    const p = new URL(r.url()).pathname;
    if (p === "/api/link" || p === "/api/adseen") posts.push([p, r.postDataJSON()]);
  });
  return page;
}

const news = {
  reply: null,
  async handle(route) {
    const reply = typeof this.reply === "function" ? await this.reply() : this.reply;
    if (reply === "abort") return route.abort();
    return route.fulfill({ headers: P.provedHeaders(prog, route), contentType: "application/json", body: JSON.stringify(reply) });
  },
};

// Runs the update button's check and waits for its answer; the about dialog stays open.
async function loudCheck() {
  await page.evaluate(() => Base.showAbout(false));
  await page.click("#updBtn");
  await page.waitForFunction(() => document.getElementById("updText").textContent !== "בודקים...");
}

// The same, then the dialog is closed so that the page under it can be clicked.
async function checkAndClose() {
  await loudCheck();
  await page.evaluate(() => Base.close("about"));
}

// Resolves when the page's next /api/news request has been answered or has failed.
function newsDone() {
  return new Promise((resolve) => {
    const end = (r) => r.url().endsWith("/api/news") && resolve();
    page.on("requestfinished", end);
    page.on("requestfailed", end);
  });
}

const updText = () =>
  page.$eval("#updText", (u) => ({
    shown: !u.hidden,
    text: u.firstChild ? u.firstChild.textContent : "",
    br: !!u.querySelector("br"),
    buttons: [...u.querySelectorAll("button")].map((b) => [b.textContent, b.className]),
  }));

const DOWNLOAD = ["⬇ להורדת הגרסה החדשה", "btn btn--gold"];

describe("loud check", () => {
  const cases = [
    { name: "no newer version", reply: { latest: "1.0.0", url: "https://parvex.co.il/", newer: false, ads: [] }, text: "יש לכם את הגרסה החדשה ביותר.", buttons: [] },
    { name: "the site could not be read", reply: { latest: "", url: "", newer: false, ads: [], error: true }, text: "לא הצלחנו לבדוק עכשיו. אולי אין חיבור לאינטרנט.", buttons: [] },
    { name: "a newer version with notes", reply: { latest: "1.2.0", url: "https://parvex.co.il/dl", notes: "תיקונים קטנים", newer: true, ads: [] }, text: "יש גרסה חדשה: 1.2.0. תיקונים קטנים", buttons: [DOWNLOAD] },
    { name: "a newer version without notes", reply: { latest: "2.0.0", url: "https://parvex.co.il/dl", newer: true, ads: [] }, text: "יש גרסה חדשה: 2.0.0", buttons: [DOWNLOAD] },
    { name: "the program does not answer", reply: "abort", text: "לא הצלחנו לבדוק עכשיו.", buttons: [] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await newsPage(c.reply);
      await loudCheck();
      const u = await updText();
      assert.equal(u.shown, true);
      assert.equal(u.text, c.text);
      assert.deepEqual(u.buttons, c.buttons);
      assert.equal(u.br, c.buttons.length > 0);
    });
  }

  test("shows בודקים... while it waits", async () => {
    let release;
    const held = new Promise((r) => (release = r));
    await newsPage(() => held.then(() => ({ newer: false, ads: [] })));
    await page.evaluate(() => Base.showAbout(false));
    await page.click("#updBtn");
    assert.deepEqual(await updText(), { shown: true, text: "בודקים...", br: false, buttons: [] });
    release();
    await page.waitForFunction(() => document.getElementById("updText").textContent === "יש לכם את הגרסה החדשה ביותר.");
  });

  test("each check rewrites the text; the download button opens the reply's address", async () => {
    await newsPage({ latest: "1.2.0", url: "https://parvex.co.il/dl", newer: true, ads: [] });
    await loudCheck();
    news.reply = { latest: "1.0.0", url: "https://parvex.co.il/", newer: false, ads: [] };
    await loudCheck();
    assert.deepEqual(await updText(), { shown: true, text: "יש לכם את הגרסה החדשה ביותר.", br: false, buttons: [] });

    news.reply = { latest: "1.2.0", url: "https://parvex.co.il/dl", newer: true, ads: [] };
    await loudCheck();
    const n = prog.calls("xdg-open").length;
    await page.click("#updText button");
    await P.waitFor(() => prog.calls("xdg-open").length > n, 15000);
    assert.deepEqual(prog.calls("xdg-open").at(-1), ["https://parvex.co.il/dl"]);
    assert.deepEqual(posts, [["/api/link", { url: "https://parvex.co.il/dl" }]]);
  });
});

describe("quiet check after start", () => {
  // Lets the page's start reach its state reply, then moves the fake clock to the check.
  async function startThenCheck(reply) {
    await newsPage(reply);
    await page.waitForTimeout(300); // the state reply arrives and is handled on real time
    const asked = [];
    page.on("request", (r) => r.url().endsWith("/api/news") && asked.push(r));
    await page.clock.runFor(1499);
    await page.waitForTimeout(100); // a request the timer made would have been seen by now
    assert.equal(asked.length, 0, "not before 1.5 s");
    const answered = newsDone();
    await page.clock.runFor(1);
    await answered;
    await page.waitForTimeout(100); // the same allowance for the one request that is due
    assert.equal(asked.length, 1);
  }

  test("a newer version shows a toast with a download button for 12 s", async () => {
    await startThenCheck({ latest: "1.3.0", url: "https://parvex.co.il/get", newer: true, ads: [] });
    assert.equal(await page.isVisible("#toast"), true);
    assert.equal(await page.textContent("#toastText"), "יש גרסה חדשה של התוכנה (1.3.0). העבודות השמורות יישארו.");
    assert.deepEqual(await page.$$eval("#toastBtns button", (bs) => bs.map((b) => b.textContent)), ["⬇ להורדה"]);
    assert.equal(await page.isHidden("#updText"), true, "a quiet check leaves the about dialog alone");
    await page.clock.runFor(11999);
    assert.equal(await page.isVisible("#toast"), true);
    await page.click("#toastBtns button");
    assert.equal(await page.isHidden("#toast"), true);
    await P.waitFor(() => posts.length > 0, 15000);
    assert.deepEqual(posts, [["/api/link", { url: "https://parvex.co.il/get" }]]);
  });

  for (const [name, reply] of [
    ["no newer version", { latest: "1.0.0", url: "https://parvex.co.il/", newer: false, ads: [] }],
    ["a failed site check", { latest: "", url: "", newer: false, ads: [], error: true }],
    ["a program that does not answer", "abort"],
  ]) {
    test(`${name} shows nothing`, async () => {
      await startThenCheck(reply);
      assert.equal(await page.isHidden("#toast"), true);
      assert.equal(await page.isHidden("#updText"), true);
      assert.deepEqual(page.errors, []);
    });
  }
});

describe("announcement bar", () => {
  const ADS = [
    { id: "a1", title: "<i>חדש!</i>", text: "מסגרות לחגים." },
    { id: "a2", text: "מבצע", link: "https://parvex.co.il/x" },
    { id: "a3", title: "ת", text: "ט", link: "https://parvex.co.il/y", label: "קראו עוד" },
  ];

  const bar = () =>
    page.$eval("#news", (n) => ({
      shown: !n.hidden,
      parts: [...n.children].map((c) => c.tagName.toLowerCase() + (c.className ? "." + c.className.replace(/ /g, ".") : "")),
      icon: n.firstElementChild && n.firstElementChild.textContent,
      p: n.querySelector("p") && n.querySelector("p").innerHTML,
      gold: [...n.querySelectorAll(".btn--gold")].map((b) => b.textContent),
      close: n.querySelector(".x") && [n.querySelector(".x").textContent, n.querySelector(".x").getAttribute("aria-label")],
    }));

  test("shows the first announcement, then the next one as each is dismissed, then hides", async () => {
    await newsPage({ newer: false, ads: ADS });
    await checkAndClose();
    assert.deepEqual(await bar(), {
      shown: true,
      parts: ["span.ic", "p", "button.x"],
      icon: "📣",
      p: "<b>&lt;i&gt;חדש!&lt;/i&gt;</b> מסגרות לחגים.",
      gold: [],
      close: ["×", "סגירת ההודעה"],
    });

    await page.click("#news .x");
    let b = await bar();
    assert.deepEqual([b.parts, b.p, b.gold], [["span.ic", "p", "button.btn.btn--gold", "button.x"], "מבצע", ["לפרטים"]]);
    await page.click("#news .btn--gold");
    await P.waitFor(() => posts.some(([p]) => p === "/api/link"), 15000);

    await page.click("#news .x");
    b = await bar();
    assert.deepEqual([b.p, b.gold], ["<b>ת</b> ט", ["קראו עוד"]]);

    await page.click("#news .x");
    assert.equal((await bar()).shown, false);
    await P.waitFor(() => posts.filter(([p]) => p === "/api/adseen").length === 3, 15000);
    assert.deepEqual(posts, [
      ["/api/adseen", { id: "a1" }],
      ["/api/link", { url: "https://parvex.co.il/x" }],
      ["/api/adseen", { id: "a2" }],
      ["/api/adseen", { id: "a3" }],
    ]);
    assert.deepEqual(page.errors, []);
  });

  test("each check replaces the list; an empty list hides the bar", async () => {
    await newsPage({ newer: false, ads: ADS });
    await checkAndClose();
    news.reply = { newer: false, ads: [{ id: "b1", text: "אחרת" }] };
    await checkAndClose();
    assert.equal((await bar()).p, "אחרת");
    news.reply = { newer: false, ads: [] };
    await checkAndClose();
    assert.equal((await bar()).shown, false);
  });

  test("a failed check leaves the bar as it was", async () => {
    await newsPage({ newer: false, ads: ADS });
    await checkAndClose();
    news.reply = "abort";
    await checkAndClose();
    assert.equal((await bar()).shown, true);
    assert.equal((await bar()).p, "<b>&lt;i&gt;חדש!&lt;/i&gt;</b> מסגרות לחגים.");
  });

  test("a page without the bar takes announcements without error", async () => {
    await newsPage({ newer: false, ads: ADS });
    await page.evaluate(() => document.getElementById("news").remove());
    await checkAndClose();
    assert.equal(await page.$("#news"), null);
    assert.deepEqual(page.errors, []);
  });
});

describe("against the real route and a test site", () => {
  let site, real;
  before(async () => {
    site = await startSite();
    site.files[VERSION_PATH] = JSON.stringify({ version: "1.2.0", url: "https://localhost:47925/dl", notes: "תיקונים" });
    site.files[ADS_PATH] = JSON.stringify({
      ads: [
        { id: 7, title: "חדש", body: "מסגרות לחגים", link: "https://localhost:47925/x", linkText: "לפרטים" },
        { title: "שני", text: "בלי מזהה" },
      ],
    });
    // The program on the fixed port is replaced by the one built for the test site.
    await prog.ready();
    await prog.stop();
    real = await P.start({ bin: TEST_SITE_BIN, env: { SSL_CERT_FILE: site.ca }, prefs: { accepted: true } });
  });
  after(async () => {
    if (page) await page.context().close();
    page = undefined;
    if (real) await P.stopAndRemove(real);
    if (site) await site.close();
  });

  const openReal = async () => {
    if (page) await page.context().close();
    page = await P.openPage(prog.browser, real);
    return page;
  };

  test("the update button and the announcement bar show the site's answer; a dismissal lasts", async () => {
    await openReal();
    await loudCheck();
    const u = await updText();
    assert.equal(u.text, "יש גרסה חדשה: 1.2.0. תיקונים");
    assert.deepEqual(u.buttons, [DOWNLOAD]);
    await page.evaluate(() => Base.close("about"));

    await page.waitForSelector("#news:not([hidden])");
    assert.equal(await page.innerHTML("#news p"), "<b>חדש</b> מסגרות לחגים");
    assert.deepEqual(await page.$$eval("#news .btn--gold", (bs) => bs.map((b) => b.textContent)), ["לפרטים"]);
    const stored = () => {
      try {
        return JSON.parse(fs.readFileSync(path.join(real.dirs.config, "prefs.json"), "utf8")).seen;
      } catch {
        return undefined;
      }
    };
    await page.click("#news .x");
    await P.waitFor(() => stored() && stored()["7"], 15000);
    assert.equal(await page.innerHTML("#news p"), "<b>שני</b> בלי מזהה");

    // A page opened afterwards gets the list without the dismissed announcement.
    await openReal();
    await page.waitForSelector("#news:not([hidden])");
    assert.equal(await page.innerHTML("#news p"), "<b>שני</b> בלי מזהה");
    await page.click("#news .x");
    await P.waitFor(() => stored() && stored()["שני|בלי מזהה"], 15000);
    assert.equal(await page.isHidden("#news"), true);
    assert.deepEqual(stored(), { 7: true, "שני|בלי מזהה": true });
    assert.deepEqual(page.errors, []);
    // Every check of both pages came from one read of each file.
    assert.deepEqual([site.count(VERSION_PATH), site.count(ADS_PATH)], [1, 1]);
  });
});
