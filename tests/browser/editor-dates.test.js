// The date help of the editor page: the evening switch and the card's date, the line that
// says what the chosen day is (a warning or information by type), the Israel / abroad
// setting kept in the preferences, the hours of Shabbat, Yom Tov and fasts where the event
// is with its place kept in the preferences, and the date proposed from a birth, filled
// only when chosen.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");
const EventHours = require("../../web/engine/event-hours.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: P.EDITOR });
const readData = () => P.readData(prog);
const readPrefs = () => JSON.parse(fs.readFileSync(path.join(prog.dirs.config, "prefs.json"), "utf8"));

// Waits for the delayed write and returns the stored invitation once check passes.
async function stored(check) {
  return (await P.waitFor(() => (readData()?.cur && check(readData().cur) ? readData() : null), 15000)).cur;
}

async function setDate(page, id, iso) {
  await page.$eval("#" + id, (el, v) => {
    el.value = v;
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, iso);
}

async function chooseType(page, id) {
  await page.click(`#types [data-t="${id}"]`);
}

// What the date help shows: the switch, the place, the line and its kind, the proposals.
function shown(page) {
  return page.evaluate(() => {
    const line = document.getElementById("dayLine");
    return {
      evening: document.getElementById("evening").getAttribute("aria-checked"),
      place: [...document.querySelectorAll("#calPlace [aria-checked=true]")].map((b) => b.textContent).join(),
      line: line.hidden ? null : [line.className, line.textContent],
      placeholder: document.getElementById("dateText").placeholder,
      when: document.querySelector("#pv .cd .when")?.textContent ?? null,
      birth: !!document.getElementById("birth"),
      proposals: [...document.querySelectorAll("#proposals .prop, #proposals .prop-none")].map((p) => p.textContent),
    };
  });
}

describe("the evening switch", () => {
  let page;
  before(async () => {
    await prog.api("/api/data", P.NO_WORK);
    page = await prog.open();
  });
  after(() => P.closePage(page));

  test("moves the Hebrew date to the next day's eve, keeps the civil date, and is stored", async () => {
    await setDate(page, "date", "2026-03-11");
    let s = await shown(page);
    assert.equal(s.evening, "false");
    assert.equal(s.placeholder, Core.hebDate("2026-03-11", true));
    assert.equal(s.when, Core.hebDate("2026-03-11", true) + "11.3.2026");
    assert.equal(s.line, null, "a plain Wednesday has no line");

    await page.click("#evening");
    s = await shown(page);
    assert.equal(s.evening, "true");
    assert.equal(s.placeholder, "אור ליום חמישי, כ״ג באדר תשפ״ו");
    assert.equal(s.when, "אור ליום חמישי, כ״ג באדר תשפ״ו11.3.2026");
    assert.equal((await stored((c) => c.evening === true)).date, "2026-03-11");

    // After a reload the switch and the card come back as they were.
    await page.reload();
    await page.waitForSelector("#pv .cd");
    s = await shown(page);
    assert.equal(s.evening, "true");
    assert.equal(s.when, "אור ליום חמישי, כ״ג באדר תשפ״ו11.3.2026");

    await page.click("#evening");
    s = await shown(page);
    assert.equal(s.when, Core.hebDate("2026-03-11", true) + "11.3.2026");
    assert.equal(s.placeholder, Core.hebDate("2026-03-11", true));
    await stored((c) => c.evening === false);
  });
});

describe("the line under the date field", () => {
  let page;
  before(async () => {
    await prog.api("/api/data", P.NO_WORK);
    page = await prog.open();
  });
  after(() => P.closePage(page));

  test("warns for a wedding and informs for a bar mitzvah, by the day and the evening", async () => {
    await setDate(page, "date", "2025-10-18");
    assert.deepEqual((await shown(page)).line, ["dayline warn", "⚠️ שימו לב: שבת קודש, פרשת בראשית"]);
    await chooseType(page, "barmitzva");
    assert.deepEqual((await shown(page)).line, ["dayline info", "📅 שבת קודש, פרשת בראשית"]);
    await chooseType(page, "wedding");
    await setDate(page, "date", "2026-04-10");
    assert.deepEqual((await shown(page)).line,
      ["dayline warn", "⚠️ שימו לב: ספירת העומר, ח׳ בעומר (המנהגים בימי הספירה שונים, כדאי לברר)"]);
    await setDate(page, "date", "2026-05-05");
    assert.deepEqual((await shown(page)).line, ["dayline info", "📅 ל״ג בעומר"]);
    // Friday evening is Shabbat; the card says so and the line warns.
    await setDate(page, "date", "2026-03-13");
    assert.equal((await shown(page)).line, null);
    await page.click("#evening");
    assert.deepEqual((await shown(page)).line, ["dayline warn", "⚠️ שימו לב: שבת קודש, פרשת ויקהל-פקודי"]);
    await page.click("#evening");
    await setDate(page, "date", "1899-12-30");
    assert.equal((await shown(page)).line, null, "no line outside 1900-2239");
    await setDate(page, "date", "");
    assert.equal((await shown(page)).line, null);
  });

  test("Israel or abroad decides the second days of Yom Tov, and is kept in the preferences", async () => {
    await setDate(page, "date", "2025-10-15");
    let s = await shown(page);
    assert.equal(s.place, "בארץ");
    assert.equal(s.line, null, "23 Tishrei is a weekday in Israel");
    await page.click('#calPlace [data-place="abroad"]');
    s = await shown(page);
    assert.equal(s.place, "בחו״ל");
    assert.deepEqual(s.line, ["dayline warn", "⚠️ שימו לב: שמחת תורה"]);
    await P.waitFor(() => readPrefs().abroad === true, 15000);
    assert.equal(readPrefs().accepted, true, "the terms stay accepted");

    await page.reload();
    await page.waitForSelector("#pv .cd");
    s = await shown(page);
    assert.equal(s.place, "בחו״ל");
    assert.deepEqual(s.line, ["dayline warn", "⚠️ שימו לב: שמחת תורה"]);

    await page.click('#calPlace [data-place="il"]');
    assert.equal((await shown(page)).line, null);
    await P.waitFor(() => readPrefs().abroad === undefined, 15000);
  });

  test("a setting that cannot be stored says so and still applies on the page", async () => {
    await page.route("**/api/abroad", (route) => route.fulfill({ status: 400, headers: P.provedHeaders(prog, route), contentType: "application/json", body: '{"error":"אין גישה"}' }));
    await setDate(page, "date", "2025-10-15");
    await page.click('#calPlace [data-place="abroad"]');
    await page.waitForFunction(() => document.body.textContent.includes("השמירה לא הצליחה: אין גישה"));
    assert.deepEqual((await shown(page)).line, ["dayline warn", "⚠️ שימו לב: שמחת תורה"]);
    await page.unroute("**/api/abroad");
    await page.click('#calPlace [data-place="il"]');
  });
});

describe("the date proposed from a birth", () => {
  let page;
  before(async () => {
    await prog.api("/api/data", P.NO_WORK);
    page = await prog.open();
  });
  after(() => P.closePage(page));

  test("is offered for the types that follow a birth only", async () => {
    const types = {};
    for (const t of ["wedding", "brit", "pidyon", "chalake", "tefilin", "barmitzva", "bayit", "mt-birth"]) {
      await chooseType(page, t);
      types[t] = await page.evaluate(() => document.querySelector("#birthFor")?.textContent ?? null);
    }
    assert.deepEqual(types, {
      wedding: null, brit: "מועד הברית", pidyon: "מועד פדיון הבן", chalake: "מועד החלאקה",
      tefilin: "מועד הנחת התפילין", barmitzva: "מועד הבר מצווה", bayit: null, "mt-birth": null,
    });
  });

  test("a brit: the eighth day with its Shabbat note, the date filled only when chosen", async () => {
    await chooseType(page, "brit");
    await setDate(page, "birth", "2026-03-28");
    let s = await shown(page);
    assert.deepEqual(s.proposals, [
      "היום השמיני: " + Core.hebDate("2026-04-04", true) + " · 4.4.2026" +
      "חל בשבת: ברית נערכת בו רק אחרי לידה טבעית, ואחרי ניתוח היא נדחית.לקבוע תאריך זה",
    ]);
    assert.equal(await page.inputValue("#date"), "", "nothing is filled before the choice");
    const before = await stored((c) => c.birth === "2026-03-28");
    assert.equal(before.date, "");

    await page.click("#proposals [data-iso]");
    assert.equal(await page.inputValue("#date"), "2026-04-04");
    s = await shown(page);
    assert.equal(s.when, Core.hebDate("2026-04-04", true) + "4.4.2026");
    assert.match(s.proposals[0], /✓ נקבע$/);
    assert.equal(await page.$eval("#proposals [data-iso]", (b) => b.disabled), true);
    assert.deepEqual(s.line, ["dayline info", "📅 שבת קודש · חול המועד פסח · ספירת העומר, ב׳ בעומר"]);
    await stored((c) => c.date === "2026-04-04");

    // A birth after sunset moves the count a day; the chosen date stays until chosen again.
    await page.check("#birthEve");
    s = await shown(page);
    assert.match(s.proposals[0], /^היום השמיני: ביום ראשון, .* · 5\.4\.2026לקבוע תאריך זה$/);
    assert.equal(await page.inputValue("#date"), "2026-04-04");
    assert.equal((await stored((c) => c.birthEve === true)).date, "2026-04-04");
  });

  test("a bar mitzvah: the thirteenth Hebrew birthday and the Shabbat with its portion", async () => {
    // A birth after sunset, said for the brit, is the same child's after a change of type.
    await chooseType(page, "brit");
    await setDate(page, "birth", "2013-03-11");
    await page.check("#birthEve");
    await chooseType(page, "barmitzva");
    await setDate(page, "birth", "2013-03-11");
    assert.equal(await page.isChecked("#birthEve"), true, "the birth is the same child's after a change of type");
    await page.uncheck("#birthEve");
    let s = await shown(page);
    assert.deepEqual(s.proposals, [
      "יום ההולדת העברי ה־13: " + Core.hebDate("2026-03-18", true) + " · 18.3.2026לקבוע תאריך זה",
      "השבת שבו או אחריו: " + Core.hebDate("2026-03-21", true) + " · 21.3.2026פרשת ויקראלקבוע תאריך זה",
    ]);
    await page.click('#proposals [data-iso="2026-03-21"]');
    assert.equal(await page.inputValue("#date"), "2026-03-21");
    // With the evening switch on, the date filled is the civil day whose evening begins the
    // proposed Hebrew day, so that the card still writes that Hebrew day.
    await page.click("#evening");
    s = await shown(page);
    assert.deepEqual(s.proposals, [
      "יום ההולדת העברי ה־13: אור ליום רביעי, כ״ט באדר תשפ״ו · 17.3.2026לקבוע תאריך זה",
      "השבת שבו או אחריו: אור לשבת קודש, ג׳ בניסן תשפ״ו · 20.3.2026פרשת ויקראלקבוע תאריך זה",
    ]);
    await page.click('#proposals [data-iso="2026-03-20"]');
    assert.equal(await page.inputValue("#date"), "2026-03-20");
    assert.equal((await shown(page)).when, "אור לשבת קודש, ג׳ בניסן תשפ״ו20.3.2026");
    await page.click("#evening");
    await setDate(page, "birth", "1890-05-01");
    s = await shown(page);
    assert.deepEqual(s.proposals, ["אין הצעה לתאריך הלידה הזה."]);
    assert.equal(await page.inputValue("#date"), "2026-03-20");
  });
});

describe("the hours where the event is", () => {
  let page;
  before(async () => {
    await prog.api("/api/data", P.NO_WORK);
    page = await prog.open();
  });
  after(() => P.closePage(page));

  // The line's kind and its sentences, and the customs said under them.
  const hoursShown = () => page.evaluate(() => {
    const line = document.getElementById("hoursLine");
    return line.hidden ? null : {
      kind: line.className,
      lines: [...line.querySelectorAll("span")].map((s) => s.textContent),
      customs: line.querySelector("small").textContent,
    };
  });
  // What the engine says of the same event, as the line writes it.
  const expected = (opts) => {
    const list = EventHours.lines(opts);
    return { kind: "dayline hoursline " + (list.some((l) => l.warn) ? "warn" : "info"),
      lines: list.map((l) => (l.warn ? "⚠️ " : "🕰️ ") + l.text) };
  };
  const withoutCustoms = (s) => s && { kind: s.kind, lines: s.lines };
  // A brit on Saturday 19 December 2026 at 14:00, in Tel Aviv, Shabbat ending 72 minutes
  // after sunset, both kept in the preferences: where the later tests start from.
  async function britOnShabbat() {
    await chooseType(page, "brit");
    await setDate(page, "date", "2026-12-19");
    await setDate(page, "time", "בשעה 14:00");
    await page.selectOption("#hoursPlace", "telaviv");
    await page.selectOption("#hoursEnd", "72");
    await P.waitFor(() => readPrefs().place === "telaviv" && readPrefs().shabbatEnd === "72", 15000);
  }

  test("Jerusalem by default: Shabbat's end against the card's hours, as they are edited", async () => {
    await setDate(page, "date", "2026-07-18");
    let s = await hoursShown();
    const time = Core.blank("wedding").time;
    assert.deepEqual(withoutCustoms(s), expected({ date: "2026-07-18", type: "wedding", time, place: "jerusalem" }));
    assert.match(s.lines[0], /^⚠️ שבת יוצאת בשעה 20:\d\d בירושלים; האירוע מתחיל ב-19:00$/);
    assert.equal(s.customs, "צאת השבת והחג כשהשמש 8.5 מעלות מתחת לאופק");
    assert.equal(await page.inputValue("#hoursPlace"), "jerusalem");
    await setDate(page, "time", "בשעה 21:30");
    assert.deepEqual(withoutCustoms(await hoursShown()), expected({ date: "2026-07-18", type: "wedding", time: "בשעה 21:30", place: "jerusalem" }));
    assert.equal((await hoursShown()).kind, "dayline hoursline info");
    await setDate(page, "date", "2026-07-15");
    assert.equal(await hoursShown(), null, "a plain Wednesday");
    // A notice has no event hours.
    await setDate(page, "date", "2026-07-18");
    await chooseType(page, "mt-birth");
    assert.equal(await hoursShown(), null);
    await chooseType(page, "wedding");
  });

  test("the place and the custom are chosen, kept in the preferences, and come back", async () => {
    await chooseType(page, "brit");
    await setDate(page, "date", "2026-12-18");
    await setDate(page, "time", "בשעה 14:00");
    await page.selectOption("#hoursPlace", "telaviv");
    const friday = { date: "2026-12-18", type: "brit", time: "בשעה 14:00", place: "telaviv" };
    let s = await hoursShown();
    assert.deepEqual(withoutCustoms(s), expected(friday));
    assert.match(s.lines[0], /^⚠️ הדלקת נרות שבת בשעה 16:\d\d בתל אביב; האירוע מתחיל ב-14:00, וסעודה נמשכת לרוב כמה שעות$/);
    assert.equal(s.customs, "הדלקת נרות 18 דקות לפני השקיעה (המנהג הרווח)");
    await P.waitFor(() => readPrefs().place === "telaviv", 15000);
    assert.equal(readPrefs().accepted, true, "the terms stay accepted");

    await page.selectOption("#hoursEnd", "72");
    await setDate(page, "date", "2026-12-19");
    const saturday = { date: "2026-12-19", type: "brit", time: "בשעה 14:00", place: "telaviv", shabbatEnd: "72" };
    assert.deepEqual(withoutCustoms(await hoursShown()), expected(saturday));
    assert.equal((await hoursShown()).customs, "צאת השבת והחג 72 דקות אחרי השקיעה");
    await P.waitFor(() => readPrefs().shabbatEnd === "72", 15000);

    await page.reload();
    await page.waitForSelector("#pv .cd");
    assert.equal(await page.inputValue("#hoursPlace"), "telaviv");
    assert.equal(await page.inputValue("#hoursEnd"), "72");
    assert.deepEqual(withoutCustoms(await hoursShown()), expected(saturday));
  });

  test("coordinates of the user's own, taken once both are numbers in range", async () => {
    await britOnShabbat();
    await page.selectOption("#hoursPlace", "coords");
    assert.equal(await page.isVisible("#hoursLat"), true);
    await page.fill("#hoursLat", "95");
    await page.fill("#hoursLon", "34.78");
    await page.$eval("#hoursLon", (el) => el.dispatchEvent(new Event("change", { bubbles: true })));
    assert.equal(await page.$eval("#hoursLat", (el) => el.classList.contains("bad")), true);
    assert.equal(readPrefs().place, "telaviv", "out of range: nothing is kept");
    await page.fill("#hoursLat", "32.08");
    await page.$eval("#hoursLat", (el) => el.dispatchEvent(new Event("change", { bubbles: true })));
    await P.waitFor(() => readPrefs().place === "32.08,34.78", 15000);
    let s = await hoursShown();
    assert.match(s.lines[0], /^⚠️ שבת יוצאת בשעה \d\d:\d\d במיקום שנבחר; האירוע מתחיל ב-14:00$/);
    assert.equal(s.customs, "צאת השבת והחג 72 דקות אחרי השקיעה · לפי אזור הזמן של המחשב");
    await page.reload();
    await page.waitForSelector("#pv .cd");
    assert.deepEqual([await page.inputValue("#hoursPlace"), await page.inputValue("#hoursLat"), await page.inputValue("#hoursLon")],
      ["coords", "32.08", "34.78"]);
    // A time zone of its own: the clock of Los Angeles for its coordinates.
    await page.fill("#hoursLat", "34.05");
    await page.fill("#hoursLon", "-118.24");
    await page.selectOption("#hoursZone", "America/Los_Angeles");
    await P.waitFor(() => readPrefs().place === "34.05,-118.24,America/Los_Angeles", 15000);
    const la = { date: "2026-12-19", type: "brit", time: "בשעה 14:00", place: "34.05,-118.24,America/Los_Angeles", shabbatEnd: "72" };
    s = await hoursShown();
    assert.deepEqual(withoutCustoms(s), expected(la));
    assert.match(s.lines[0], /^⚠️ שבת יוצאת בשעה 17:\d\d במיקום שנבחר; האירוע מתחיל ב-14:00$/);
    assert.equal(s.customs, "צאת השבת והחג 72 דקות אחרי השקיעה · לפי אזור הזמן America/Los_Angeles");
    await page.reload();
    await page.waitForSelector("#pv .cd");
    assert.equal(await page.inputValue("#hoursZone"), "America/Los_Angeles");
  });

  test("a place that cannot be stored says so and still applies on the page", async () => {
    await britOnShabbat();
    await page.route("**/api/place", (route) => route.fulfill({ status: 400, headers: P.provedHeaders(prog, route), contentType: "application/json", body: '{"error":"אין גישה"}' }));
    await page.selectOption("#hoursPlace", "london");
    await page.waitForFunction(() => document.body.textContent.includes("השמירה לא הצליחה: אין גישה"));
    const s = await hoursShown();
    assert.match(s.lines[0], /בלונדון/);
    // London by the calendar of Israel is said; by abroad's it is not.
    assert.equal(s.customs, "הלוח שנבחר הוא של ארץ ישראל, בלי יום טוב שני של גלויות · צאת השבת והחג 72 דקות אחרי השקיעה");
    await page.unroute("**/api/place");
    await page.click('#calPlace [data-place="abroad"]');
    assert.equal((await hoursShown()).customs, "צאת השבת והחג 72 דקות אחרי השקיעה");
    await page.click('#calPlace [data-place="il"]');
    await page.selectOption("#hoursPlace", "jerusalem");
    await page.click('#calPlace [data-place="abroad"]');
    assert.equal((await hoursShown()).customs, "הלוח שנבחר הוא של חו״ל · צאת השבת והחג 72 דקות אחרי השקיעה");
    await page.click('#calPlace [data-place="il"]');
  });
});
