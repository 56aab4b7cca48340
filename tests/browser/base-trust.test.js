// The page trusts only its own program. After the program is killed, another listener takes
// its port and answers every call with {"ok":true,"revision":99}: the page shows that the
// program has closed, gets at most one API request to it, sends nothing more, and keeps
// its changes in localStorage sealed, so that the stranger's own page on the same address
// cannot read them. A new program's page then lays them over the stored work.
"use strict";
const { test, after } = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const P = require("./lib/program.js");

const CLOSED = "התוכנה נסגרה. פותחים אותה מחדש";
const SECRET_EDIT = "נכתב אחרי שהתוכנה נהרגה";

const dirs = P.makeDirs();
let prog, browser, stranger;
after(async () => {
  if (browser) await browser.close();
  if (stranger) stranger.close();
  await P.stopAndRemove(prog || {}, dirs);
});

// Answers everything as the page's program would, but with no proof it could make.
function startStranger(seen) {
  const server = http.createServer((req, res) => {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      seen.push({ method: req.method, path: req.url, body });
      const api = req.url.startsWith("/api/");
      res.setHeader("Content-Type", api ? "application/json" : "text/html; charset=utf-8");
      res.end(api ? '{"ok":true,"revision":99}' : "<!doctype html><title>x</title><p>another listener</p>");
    });
  });
  return new Promise((resolve) => server.listen(P.PORT, "127.0.0.1", () => resolve(server)));
}

test("after a SIGKILL, a stranger on the port gets at most one call and never the work", { timeout: 120000 }, async () => {
  prog = await P.start({ dirs, prefs: { accepted: true } });
  browser = await P.launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  // The page's update check goes out on a timer after it opens: it is let through to the
  // program first, so that the one call the stranger may get is the page's own write.
  const newsAnswered = page.waitForResponse((r) => r.url().endsWith("/api/news"), { timeout: 30000 });
  await page.goto(prog.url + "/");
  await page.waitForSelector("#pv .cd");
  await page.fill("#sub", "נשמר");
  await P.waitFor(() => P.readData(prog)?.cur?.sub === "נשמר", 10000);
  await newsAnswered;

  prog.child.kill("SIGKILL");
  await prog.child.exited;
  const seen = [];
  stranger = await startStranger(seen);
  const apiCalls = () => seen.filter((r) => r.path.startsWith("/api/"));

  await page.fill("#sub", SECRET_EDIT);
  await page.waitForFunction((text) => !document.getElementById("toast").hidden &&
    document.getElementById("toastText").textContent.includes(text), CLOSED, { timeout: 15000 });
  assert.ok(apiCalls().length <= 1, JSON.stringify(apiCalls()));
  // Every further call fails at once, unsent.
  const refused = await page.evaluate(() => Base.api("/api/data", { items: [] }).then(() => "sent", (e) => e.message));
  assert.equal(refused, CLOSED);
  await page.fill("#sub", SECRET_EDIT + " ועוד");
  // Longer than the page's proof refresh (1 s) and its write delay (600 ms): nothing more goes.
  await P.sleep(2500);
  assert.ok(apiCalls().length <= 1, JSON.stringify(apiCalls()));
  const sentWork = apiCalls().filter((r) => r.body.includes(SECRET_EDIT));
  assert.ok(sentWork.length <= 1);

  // The changes wait sealed in localStorage, unreadable to the stranger's page there.
  const strangersPage = await context.newPage();
  await strangersPage.goto(prog.url + "/anything");
  const kept = await strangersPage.evaluate(() =>
    Object.keys(localStorage).filter((k) => k.startsWith("velitrum-pending:")).map((k) => localStorage.getItem(k)),
  );
  assert.ok(kept.length >= 1, "the changes are kept");
  for (const value of kept) {
    assert.match(value, /^s1:[0-9a-f]{32}:[0-9a-f]*:[0-9a-f]{64}$/);
    assert.ok(!value.includes(SECRET_EDIT) && !value.includes("cur"), "nothing readable");
  }
  await strangersPage.close();
  await page.close();
  await new Promise((resolve) => stranger.close(resolve));
  stranger = null;

  // A new program's page lays the kept changes over the stored work and writes them.
  prog = await P.start({ dirs });
  const again = await context.newPage();
  await again.goto(prog.url + "/");
  await again.waitForSelector("#pv .cd");
  await P.waitFor(() => P.readData(prog)?.cur?.sub === SECRET_EDIT + " ועוד", 15000);
  await context.close();
});
