// The card engine's Hebrew dates as Chromium computes them, for Chromium carries the
// calendar the cards are drawn with: every civil day from 1995 to 2050 and every 13th day
// from 1700 to 2200 (a calendar that gets a year's length wrong is off for months)
// against the independent calendar of @hebcal/core, a few far days, and the same civil
// day in time zones on both sides of the date line.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launchBrowser } = require("./lib/program.js");
const { loadHebcal, isoDay, expected } = require("../lib/hebrew-expected.js");

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, "..", "..");
const CORE = fs.readFileSync(path.join(root, "web", "engine", "core.js"), "utf8");

let browser;
before(async () => {
  await loadHebcal();
  browser = await launchBrowser();
});
after(() => browser?.close());

// hebDate(iso, true) for each day of the list, in a page of its own in that time zone.
async function hebDatesIn(timezoneId, days) {
  const context = await browser.newContext({ timezoneId });
  try {
    const page = await context.newPage();
    await page.setContent("<!doctype html><meta charset=utf-8>");
    await page.addScriptTag({ content: CORE });
    return await page.evaluate((list) => list.map((iso) => Core.hebDate(iso, true)), days);
  } finally {
    await context.close();
  }
}

function daysFrom(startUtc, endIso, step = 1) {
  const out = [];
  for (let i = 0; isoDay(startUtc, i) < endIso; i += step) out.push(isoDay(startUtc, i));
  return out;
}

// Every day that disagrees, as "iso: got / want"; the first ten of them.
function disagreements(days, got) {
  const bad = [];
  days.forEach((iso, i) => {
    if (got[i] !== expected(iso, true)) bad.push(`${iso}: ${got[i]} / ${expected(iso, true)}`);
  });
  return bad.slice(0, 10);
}

test("a long run of civil days agrees with hebcal", async () => {
  const days = [...daysFrom(Date.UTC(1995, 0, 1), "2051-01-01"), ...daysFrom(Date.UTC(1700, 0, 1), "2200-01-01", 13)];
  const got = await hebDatesIn("Asia/Jerusalem", days);
  assert.deepEqual(disagreements(days, got), []);
  // Both Adars of a leap year, the single Adar of a common one, every month came up.
  const months = new Set(got.map((t) => t.slice(t.indexOf(", ") + 2)).map((d) => d.slice(d.indexOf(" ב") + 2, d.lastIndexOf(" "))));
  for (const m of ["אדר", "אדר א׳", "אדר ב׳"]) assert.ok(months.has(m), m);
  assert.equal(months.size, 14);
});

test("far civil days agree with hebcal", async () => {
  const days = ["0001-01-01", "0099-06-15", "1000-03-01", "1582-10-10", "9999-12-31"];
  const got = await hebDatesIn("UTC", days);
  assert.deepEqual(disagreements(days, got), []);
});

test("the Hebrew date is the civil day's own in every time zone", async () => {
  const days = daysFrom(Date.UTC(2017, 9, 1), "2019-12-10");
  for (const tz of ["Pacific/Pago_Pago", "Pacific/Kiritimati", "America/Sao_Paulo", "America/St_Johns", "Asia/Jerusalem", "UTC"]) {
    const got = await hebDatesIn(tz, days);
    assert.deepEqual(disagreements(days, got), [], tz);
  }
});
