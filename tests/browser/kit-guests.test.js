"use strict";
// The one-card page for the guests of a list, as the program serves it: a job made
// through "/api/print" opened with guest=N (one guest, and kitGuest redrawing another in
// place) and with guests=all (every guest a page of its own), looked at in Chromium; the
// page without either is the card of before.
const test = require("node:test");
const assert = require("node:assert/strict");
const { useProgram, waitFor, closePage } = require("./lib/program.js");

const prog = useProgram({ prefs: { accepted: true } });
const NAMES = ["דניאל כהן", "<b>Ann</b> & Lee", "   ", "רות Smith"];

// Posts a print job and returns its kit address without auto=1.
async function kitAddress(data) {
  const before = prog.calls("chromium").length;
  const r = await prog.api("/api/print", { data });
  assert.equal(r.status, 200, r.text);
  const call = await waitFor(() => prog.calls("chromium").slice(before).find((a) => a.some((x) => x.includes("/kit?"))));
  const app = call.find((x) => x.startsWith("--app="));
  return app.slice("--app=".length).replace("auto=1&", "");
}

let url;
test.before(async () => {
  const page = await prog.open();
  const inv = await page.evaluate(() => Object.assign(Core.blank("wedding"), { design: "band-emerald", size: "sq" }));
  await page.context().close();
  url = await kitAddress({ inv: { ...inv, guests: { line: "לכבוד {שם} ומשפחתו", names: NAMES } }, image: true });
});

const guestLines = (page) => page.$$eval(".cd .guest", (els) => els.map((e) => e.textContent));

test("one guest: guest=N, and kitGuest for another", async () => {
  const page = await prog.open({ url: url + "&guest=1", viewport: { width: 1080, height: 1080 } });
  await page.evaluate(() => window.kitReady);
  // The markup of a name is text on the card, as every other text.
  assert.deepEqual(await guestLines(page), ["לכבוד <b>Ann</b> & Lee ומשפחתו"]);
  assert.equal(await page.$$eval(".cd b", (els) => els.length), 0);
  assert.equal(await page.$eval(".cd .in", (e) => e.firstElementChild.className), "guest");
  await page.evaluate(() => kitGuest(3));
  assert.deepEqual(await guestLines(page), ["לכבוד רות Smith ומשפחתו"]);
  assert.equal(await page.$$eval(".cd", (els) => els.length), 1);
  // A place the list does not have draws nothing.
  assert.equal(await page.evaluate(() => kitGuest(9).then(() => "drawn", () => "refused")), "refused");
  await closePage(page);
});

test("every guest: guests=all, a page each, the empty name left out", async () => {
  const page = await prog.open({ url: url + "&guests=all", viewport: { width: 1080, height: 1080 } });
  const progress = await page.waitForFunction(() => window.kitProgress && kitProgress.done && kitProgress).then((h) => h.jsonValue());
  assert.deepEqual(progress, { drawn: 4, total: 4, failed: [2], done: true });
  assert.deepEqual(await guestLines(page), ["לכבוד דניאל כהן ומשפחתו", "לכבוד <b>Ann</b> & Lee ומשפחתו", "לכבוד רות Smith ומשפחתו"]);
  assert.deepEqual(await page.$$eval("body > .cd", (els) => els.map((e) => e.style.breakBefore)), ["", "page", "page"]);
  const pdf = (await page.pdf({ preferCSSPageSize: true, printBackground: true })).toString("latin1");
  assert.equal((pdf.match(/\/Type\s*\/Page[^s]/g) || []).length, 3, "three pages");
  await closePage(page);
});

test("without a guest the card has no guest line", async () => {
  const page = await prog.open({ url, viewport: { width: 1080, height: 1080 } });
  await page.waitForSelector(".cd");
  assert.deepEqual(await guestLines(page), []);
  assert.equal(await page.evaluate(() => typeof window.kitGuest), "undefined");
  await closePage(page);
});
