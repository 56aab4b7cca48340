// The date help's calendar as Chromium computes it, against the independent calendar of
// @hebcal/core: what every civil day of 2000-2050 is, with the weekly portion of every
// Shabbat, in Israel and abroad; the bar mitzvah and third-birthday dates of every birth
// day of 1995-2015; the brit and pidyon haben dates of every birth day of 2023-2024 (5784
// is a leap year); and the same answers in time zones on both sides of the date line.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launchBrowser } = require("./lib/program.js");
const { loadHebcal, isoDay } = require("../lib/hebrew-expected.js");
const { dayKey, referenceKeys, publicFast, isoOfDate } = require("../lib/hebrew-reference.js");

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, "..", "..");
const read = (f) => fs.readFileSync(path.join(root, "web", "engine", f), "utf8");
const SCRIPTS = [read("core.js"), read("hebrew-calendar.js")];

let browser, hebcal;
before(async () => {
  hebcal = await loadHebcal();
  browser = await launchBrowser();
});
after(() => browser?.close());

// Runs fn(arg) in a page that holds the card engine and the calendar, in a time zone.
async function inPage(timezoneId, fn, arg) {
  const context = await browser.newContext({ timezoneId });
  try {
    const page = await context.newPage();
    await page.setContent("<!doctype html><meta charset=utf-8>");
    for (const content of SCRIPTS) await page.addScriptTag({ content });
    return await page.evaluate(fn, arg);
  } finally {
    await context.close();
  }
}

function daysFrom(startIso, endIso) {
  const out = [], start = Date.parse(startIso + "T00:00:00Z");
  for (let i = 0; isoDay(start, i) < endIso; i++) out.push(isoDay(start, i));
  return out;
}

// The first ten disagreements, as "what: got / want".
function firstBad(pairs) {
  return pairs.filter(([, got, want]) => got !== want).slice(0, 10).map(([what, got, want]) => `${what}: ${got} / ${want}`);
}

const factsOf = ({ days, abroad }) => days.map((iso) => {
  const f = HebrewCalendar.dayFacts(iso, abroad);
  if (f) delete f.hebrew;
  return f;
});

test("every day of 2000-2050 and every Shabbat's portion agree with hebcal, in Israel and abroad", async () => {
  const days = daysFrom("2000-01-01", "2051-01-01");
  const joined = new Set();
  for (const abroad of [false, true]) {
    const facts = await inPage("Asia/Jerusalem", factsOf, { days, abroad });
    const want = referenceKeys(hebcal, "2000-01-01", "2051-01-01", !abroad);
    assert.deepEqual(firstBad(days.map((iso, i) => [iso, dayKey(facts[i]), want.get(iso)])), [], abroad ? "abroad" : "Israel");
    for (const f of facts) if (f.portion && f.portion.index.length === 2) joined.add(f.portion.name);
  }
  // The portions read together in some years and apart in others all came up.
  for (const pair of ["ויקהל-פקודי", "תזריע-מצורע", "אחרי מות-קדושים", "בהר-בחוקותי", "חוקת-בלק", "מטות-מסעי", "נצבים-וילך"]) {
    assert.ok(joined.has(pair), pair);
  }
});

test("the day's facts do not depend on the time zone", async () => {
  const days = daysFrom("2017-09-01", "2019-10-31");
  const base = await inPage("UTC", factsOf, { days, abroad: false });
  for (const tz of ["Pacific/Kiritimati", "Pacific/Pago_Pago", "America/St_Johns"]) {
    assert.deepEqual(await inPage(tz, factsOf, { days, abroad: false }), base, tz);
  }
});

// The Shabbat on or after a civil day and its portion by hebcal: "" on a holiday Shabbat.
function shabbatAfter(hd, il) {
  const { HebrewCalendar } = hebcal;
  const sh = hd.onOrAfter(6);
  const r = HebrewCalendar.getSedra(sh.getFullYear(), il).lookup(sh);
  return { iso: isoOfDate(sh.greg()), index: r.chag ? null : [].concat(r.num).map((n) => n - 1) };
}

test("bar mitzvah and third-birthday dates of every birth day of 1995-2015 agree with hebcal", async () => {
  const { HDate, HebrewCalendar } = hebcal;
  const days = daysFrom("1995-01-01", "2016-01-01");
  const runs = [[false, false], [true, false], [false, true]]; // [after sunset, abroad]
  const got = await inPage("Asia/Jerusalem", ({ days, runs }) => runs.map(([evening, abroad]) => days.map((iso) => {
    const p = HebrewCalendar.proposals("barmitzva", iso, evening, abroad);
    const c = HebrewCalendar.proposals("chalake", iso, evening, abroad);
    const sh = p && HebrewCalendar.portionOn(p[1].iso, abroad);
    // The tefilin proposal is the bar mitzvah's, birthday and Shabbat alike.
    const t = HebrewCalendar.proposals("tefilin", iso, evening, abroad);
    const same = JSON.stringify(t) === JSON.stringify(p) ? "" : " tefilin " + JSON.stringify(t);
    return p && c ? [p[0].iso, p[1].iso, sh ? sh.index.join("+") : "-", c[0].iso].join(" ") + same : "none";
  })), { days, runs });
  runs.forEach(([evening, abroad], r) => {
    const pairs = days.map((iso, i) => {
      const birth = new Date(iso + "T12:00:00");
      if (evening) birth.setDate(birth.getDate() + 1);
      const hd = new HDate(birth);
      const day13 = HebrewCalendar.getBirthdayOrAnniversary(hd.getFullYear() + 13, hd);
      const day3 = HebrewCalendar.getBirthdayOrAnniversary(hd.getFullYear() + 3, hd);
      const sh = shabbatAfter(day13, !abroad);
      const want = [isoOfDate(day13.greg()), sh.iso, sh.index ? sh.index.join("+") : "-", isoOfDate(day3.greg())].join(" ");
      return [`${iso} evening ${evening} abroad ${abroad}`, got[r][i], want];
    });
    assert.deepEqual(firstBad(pairs), []);
  });
});

test("brit and pidyon haben dates of every birth day of 2023-2024 agree with hebcal", async () => {
  const { HDate, HebrewCalendar, flags } = hebcal;
  const days = daysFrom("2023-01-01", "2025-01-01");
  const runs = [[false, false], [true, false], [false, true], [true, true]];
  const got = await inPage("Asia/Jerusalem", ({ days, runs }) => runs.map(([evening, abroad]) => days.map((iso) => {
    const b = HebrewCalendar.proposals("brit", iso, evening, abroad)[0];
    const p = HebrewCalendar.proposals("pidyon", iso, evening, abroad)[0];
    return [b.iso, b.note ? "note" : "-", p.iso, p.what.endsWith("נדחה") ? "moved" : "-", /(^| )היום חל ב/.test(p.note) ? "fast" : "-"].join(" ");
  })), { days, runs });
  // Shabbat or Yom Tov by hebcal, and a public fast (not the fast of the firstborn, nor the
  // eve of a new month that some keep).
  const holy = (hd, il) => hd.getDay() === 6 || (HebrewCalendar.getHolidaysOnDate(hd, il) || []).some((e) => e.getFlags() & flags.CHAG);
  const fast = (hd, il) => (HebrewCalendar.getHolidaysOnDate(hd, il) || []).some((e) => publicFast(hebcal, e));
  runs.forEach(([evening, abroad], r) => {
    const il = !abroad;
    const pairs = days.map((iso, i) => {
      const birth = new Date(iso + "T12:00:00");
      if (evening) birth.setDate(birth.getDate() + 1);
      const hd = new HDate(birth);
      const brit = hd.add(7, "d");
      let pidyon = hd.add(30, "d");
      const moved = holy(pidyon, il);
      while (holy(pidyon, il)) pidyon = pidyon.next();
      const want = [isoOfDate(brit.greg()), holy(brit, il) ? "note" : "-", isoOfDate(pidyon.greg()), moved ? "moved" : "-", fast(pidyon, il) ? "fast" : "-"].join(" ");
      return [`${iso} evening ${evening} abroad ${abroad}`, got[r][i], want];
    });
    assert.deepEqual(firstBad(pairs), []);
  });
});
