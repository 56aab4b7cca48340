// The hours of the day as Chromium computes them, with its own Intl time zones, against
// @hebcal/core's zmanim written in each city's zone by Node: local clock times of sunset,
// candle lighting, the end of Shabbat (by depression and by the fixed minutes), the end of
// a fast and dawn, for every listed city and every day of 2025-2030, each within a minute.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { launchBrowser } = require("./lib/program.js");
const Zmanim = require("../../web/engine/zmanim.js");

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, "..", "..");
const read = (f) => fs.readFileSync(path.join(root, "web", "engine", f), "utf8");

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const FIRST = Date.UTC(2025, 0, 1) / 86400000, LAST = Date.UTC(2030, 11, 31) / 86400000;
const KEYS = ["sunset", "candles", "night", "night72", "fastEnd", "dawn"];

test("local hours of every listed city, every day of 2025-2030, in Chromium, within a minute of hebcal", async (t) => {
  // The page's clock: in a time zone of its own, so that no city's zone is the browser's.
  const context = await browser.newContext({ timezoneId: "Pacific/Kiritimati" });
  const page = await context.newPage();
  await page.setContent("<!doctype html><meta charset=utf-8>");
  for (const f of ["sun.js", "zmanim.js"]) await page.addScriptTag({ content: read(f) });
  const got = await page.evaluate(({ first, last, keys }) => Zmanim.PLACES.map((city) => {
    const p = Zmanim.place(city.id), out = [];
    for (let day = first; day <= last; day++) {
      const h = { ...Zmanim.hours(day, p, ""), night72: Zmanim.hours(day, p, "72").night };
      out.push(keys.map((k) => (h[k] === null ? null : Zmanim.localMinutes(h[k], p.zone, day))));
    }
    return out;
  }), { first: FIRST, last: LAST, keys: KEYS });
  await context.close();

  const { Zmanim: HZ, GeoLocation } = await import("@hebcal/core");
  const MINUTE = 60000;
  const bad = [], worst = Object.fromEntries(KEYS.map((k) => [k, 0]));
  Zmanim.PLACES.forEach((city, c) => {
    const p = Zmanim.place(city.id), gloc = new GeoLocation(p.id, p.lat, p.lon, 0, p.zone);
    const clock = new Intl.DateTimeFormat("en-US", { timeZone: p.zone, hourCycle: "h23", year: "numeric", month: "numeric", day: "numeric", hour: "numeric", minute: "numeric" });
    // Minutes from the local midnight of civil day `day` to the moment ms, by Node's Intl.
    const local = (ms, day) => {
      const v = Object.fromEntries(clock.formatToParts(new Date(ms)).map((x) => [x.type, x.value]));
      return (Date.UTC(+v.year, +v.month - 1, +v.day) / 86400000 - day) * 1440 + (+v.hour % 24) * 60 + +v.minute;
    };
    for (let day = FIRST; day <= LAST; day++) {
      const civil = new Date(day * 86400000);
      const z = new HZ(gloc, new Date(civil.getUTCFullYear(), civil.getUTCMonth(), civil.getUTCDate()), false);
      const want = {
        sunset: Math.floor(z.sunset().getTime() / MINUTE) * MINUTE,
        candles: z.sunsetOffset(-p.candles, true).getTime(),
        night: Math.ceil(z.tzeit(Zmanim.NIGHT).getTime() / MINUTE) * MINUTE,
        night72: z.sunsetOffset(Zmanim.FIXED_END, true).getTime(),
        fastEnd: Math.ceil(z.tzeit(Zmanim.FAST_NIGHT).getTime() / MINUTE) * MINUTE,
        dawn: Math.floor(z.alotHaShachar().getTime() / MINUTE) * MINUTE,
      };
      KEYS.forEach((k, i) => {
        const g = got[c][day - FIRST][i], w = Number.isNaN(want[k]) ? null : local(want[k], day);
        const what = `${city.id} ${civil.toISOString().slice(0, 10)} ${k}: ${g} / ${w}`;
        if (g === null || w === null) {
          if (g !== w) bad.push(what);
          return;
        }
        worst[k] = Math.max(worst[k], Math.abs(g - w));
        if (Math.abs(g - w) > 1) bad.push(what);
      });
    }
  });
  t.diagnostic("largest differences in minutes: " + JSON.stringify(worst));
  assert.deepEqual(bad.slice(0, 10), []);
});
