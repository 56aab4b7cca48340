'use strict';
// The date help's calendar rules on fixed cases: the evening date text, the line under the
// date field, the Hebrew birthdays with the Adar and 30th-of-month rules, the brit and
// pidyon haben days, the range limits, and an engine without the Hebrew calendar. The long
// runs against @hebcal/core are in tests/browser/hebrew-calendar, in Chromium, whose
// calendar the page uses (an older Node's may be a day off for whole years).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = require(path.join(root, 'web', 'engine', 'core.js'));
const Cal = require(path.join(root, 'web', 'engine', 'hebrew-calendar.js'));

test('the evening date: the next Hebrew day, read as its eve', () => {
  const cases = [
    ['2026-03-11', 'אור ליום חמישי, כ״ג באדר תשפ״ו'],
    ['2026-03-13', 'אור לשבת קודש, כ״ה באדר תשפ״ו'],
    ['2026-03-14', 'אור ליום ראשון, כ״ו באדר תשפ״ו'],
    ['2025-09-22', 'אור ליום שלישי, א׳ בתשרי תשפ״ו'], // the eve of the new year
    ['2024-03-10', 'אור ליום שני, א׳ באדר ב׳ תשפ״ד'], // from 30 Adar I into Adar II
    ['2026-02-30', 'אור ליום שלישי, י״ד באדר תשפ״ו'], // rolls over as the day date does
    ['2026-3-11', ''],
    ['', ''],
    [undefined, ''],
  ];
  for (const [iso, want] of cases) {
    assert.equal(Core.hebDate(iso, true, true), want, String(iso));
    assert.equal(Core.hebDate(iso, false, true), want.slice(want.indexOf(', ') + 2), String(iso));
  }
  // Without the flag, or with anything but true, the day's own date as before.
  for (const evening of [undefined, false, 'yes', 1]) {
    assert.equal(Core.hebDate('2026-03-11', true, evening), 'ביום רביעי, כ״ב באדר תשפ״ו');
  }
});

test('the card: the evening text when the switch is on, today\'s texts otherwise', () => {
  const inv = { ...Core.blank('wedding'), date: '2026-03-11', greg: true };
  const box = { w: '500px', h: '700px', unit: '5px' };
  // The card's text without its markup (the date's runs stand in spans of their own).
  const text = (html) => html.replace(/<[^>]*>/g, '');
  const plain = Core.render(inv, box);
  assert.equal(Core.render({ ...inv, evening: false }, box), plain);
  assert.ok(text(plain).includes(Core.hebDate('2026-03-11', true)));
  const eve = text(Core.render({ ...inv, evening: true }, box));
  assert.ok(eve.includes('אור ליום חמישי, כ״ג באדר תשפ״ו'), eve);
  assert.ok(eve.includes('11.3.2026'), 'the civil date stays the one entered');
  assert.ok(!eve.includes(Core.hebDate('2026-03-11', false)));
  // A date text of the user's own wins over both.
  assert.ok(Core.render({ ...inv, evening: true, dateText: 'בערב' }, box).includes('בערב'));
});

test('the line under the date field', () => {
  // [civil day, options, text, warning]
  const cases = [
    ['2026-03-10', { type: 'wedding' }, null, false], // a plain Tuesday
    ['2025-10-18', { type: 'wedding' }, 'שבת קודש, פרשת בראשית', true],
    ['2025-10-18', { type: 'barmitzva' }, 'שבת קודש, פרשת בראשית', false],
    ['2025-09-23', { type: 'vort' }, 'ראש השנה', true],
    ['2025-10-14', { type: 'wedding' }, 'שמיני עצרת ושמחת תורה', true],
    ['2025-10-14', { type: 'wedding', abroad: true }, 'שמיני עצרת', true],
    ['2025-10-15', { type: 'wedding', abroad: true }, 'שמחת תורה', true],
    ['2025-10-15', { type: 'wedding' }, null, false],
    ['2026-04-03', { type: 'sheva' }, 'חול המועד פסח · ספירת העומר, א׳ בעומר', true],
    ['2026-04-03', { type: 'sheva', abroad: true }, 'פסח, יום טוב שני · ספירת העומר, א׳ בעומר', true],
    ['2025-12-16', { type: 'wedding' }, 'חנוכה, היום השני', false],
    ['2025-12-21', { type: 'wedding' }, 'ראש חודש טבת · חנוכה, היום השביעי', false], // 1 Tevet after a short Kislev
    ['2026-02-17', { type: 'wedding' }, 'ראש חודש אדר', false], // 30 Shevat
    ['2024-02-09', { type: 'wedding' }, 'ראש חודש אדר א׳', false],
    ['2024-03-10', { type: 'wedding' }, 'ראש חודש אדר ב׳', false],
    // Purim on a Friday, Shushan Purim on the Shabbat after it.
    ['2025-03-14', { type: 'wedding' }, 'פורים', false],
    ['2025-03-15', { type: 'wedding' }, 'שבת קודש, פרשת כי תשא · שושן פורים', true],
    // Fasts moved from Shabbat: Gedalia and 17 Tammuz and 9 Av to Sunday, Esther to Thursday.
    ['2024-10-05', { type: 'wedding' }, 'שבת קודש, פרשת האזינו', true],
    ['2024-10-06', { type: 'wedding' }, 'צום גדליה (נדחה ליום ראשון)', true],
    ['2024-03-21', { type: 'wedding' }, 'תענית אסתר (מוקדמת ליום חמישי)', true],
    ['2024-03-23', { type: 'wedding' }, 'שבת קודש, פרשת ויקרא', true],
    // A leap year with the last day of Pesach on Shabbat: Israel reads a portion ahead.
    ['2022-07-16', { type: 'wedding' }, 'שבת קודש, פרשת פינחס · בין המצרים', true],
    ['2022-07-16', { type: 'wedding', abroad: true }, 'שבת קודש, פרשת בלק · בין המצרים', true],
    // The Three Weeks are named on every day they cover, the fasts and a moved fast's Sunday too.
    ['2022-07-17', { type: 'wedding' }, 'שבעה עשר בתמוז (נדחה ליום ראשון) · בין המצרים', true],
    ['2022-08-07', { type: 'wedding' }, 'תשעה באב (נדחה ליום ראשון) · בין המצרים', true],
    ['2022-08-07', { type: 'brit' }, 'תשעה באב (נדחה ליום ראשון) · בין המצרים', false],
    ['2022-08-08', { type: 'wedding' }, null, false], // the day after the moved fast
    ['2025-07-13', { type: 'wedding' }, 'שבעה עשר בתמוז · בין המצרים', true],
    ['2025-08-03', { type: 'wedding' }, 'תשעה באב · בין המצרים', true],
    ['2025-08-04', { type: 'wedding' }, null, false],
    ['2025-01-10', { type: 'wedding' }, 'עשרה בטבת', true], // on a Friday
    ['2025-07-20', { type: 'wedding' }, 'בין המצרים', true],
    ['2025-07-20', { type: 'general' }, 'בין המצרים', false],
    ['2026-04-10', { type: 'wedding' }, 'ספירת העומר, ח׳ בעומר (המנהגים בימי הספירה שונים, כדאי לברר)', true],
    ['2026-04-10', { type: 'kiddush' }, 'ספירת העומר, ח׳ בעומר', false],
    ['2026-05-05', { type: 'wedding' }, 'ל״ג בעומר', false],
    // After sunset: the next Hebrew day, and a fast that begins at dawn has not begun.
    ['2026-03-13', { type: 'wedding', evening: true }, 'שבת קודש, פרשת ויקהל-פקודי', true],
    ['2026-03-14', { type: 'wedding', evening: true }, null, false],
    ['2022-07-16', { type: 'wedding', evening: true }, 'בין המצרים', true],
    ['2022-08-06', { type: 'wedding', evening: true }, 'תשעה באב (נדחה ליום ראשון) · בין המצרים', true],
    ['2026-04-09', { type: 'wedding', evening: true }, 'ספירת העומר, ח׳ בעומר (המנהגים בימי הספירה שונים, כדאי לברר)', true],
    // Outside the years the page answers for, and dates that are no dates.
    ['1899-12-30', { type: 'wedding' }, null, false],
    ['2240-01-04', { type: 'wedding' }, null, false],
    ['2239-12-31', { type: 'wedding', evening: true }, null, false],
    ['1900-01-06', { type: 'wedding' }, 'שבת קודש, פרשת בא', true], // its cycle began in 1899
    ['2026-3-1', { type: 'wedding' }, null, false],
    ['', { type: 'wedding' }, null, false],
  ];
  for (const [iso, opts, text, warn] of cases) {
    const got = Cal.dayLine(iso, opts);
    assert.deepEqual(got, text === null ? null : { text, warn }, `${iso} ${JSON.stringify(opts)}`);
  }
});

test('Hebrew birthdays: the Adar rules and the 30th of a month the year lacks', () => {
  // [birth, after sunset, which birthday, civil day of it, why]
  const cases = [
    ['1990-03-11', false, 13, '2003-03-18', 'Adar of a common year: Adar II of a leap year'],
    ['1997-02-17', false, 13, '2010-02-24', 'Adar I: Adar of a common year'],
    ['1992-02-14', false, 13, '2005-02-19', 'Adar I: Adar I of a leap year'],
    ['1992-03-15', false, 13, '2005-03-21', 'Adar II: Adar II of a leap year'],
    ['1997-03-16', false, 13, '2010-02-21', 'Adar II: Adar of a common year'],
    ['1997-03-09', false, 13, '2010-03-16', '30 Adar I, a common year: 1 Nisan'],
    ['1991-11-07', false, 13, '2004-11-14', '30 Cheshvan, a short Cheshvan: 1 Kislev'],
    ['1989-11-28', false, 13, '2002-11-05', '30 Cheshvan, a long Cheshvan: 30 Cheshvan'],
    ['1991-12-07', false, 13, '2004-12-13', '30 Kislev, a short Kislev: 1 Tevet'],
    ['1989-12-28', false, 3, '1992-12-25', 'third birthday, 30 Kislev: 1 Tevet'],
    ['1997-03-08', true, 13, '2010-03-16', 'after sunset of 29 Adar I: 30 Adar I'],
    ['2230-06-01', false, 13, null, 'beyond 2239'],
    ['1899-12-31', false, 3, null, 'before 1900'],
  ];
  for (const [birth, evening, count, want, why] of cases) assert.equal(Cal.birthday(birth, count, evening), want, why);
});

test('the proposals of the types that follow a birth', () => {
  const SHABBAT_NOTE = 'חל בשבת: ברית נערכת בו רק אחרי לידה טבעית, ואחרי ניתוח היא נדחית.';
  // [type, birth, after sunset, abroad, proposals]
  const cases = [
    ['brit', '2026-03-11', false, false, [{ iso: '2026-03-18', what: 'היום השמיני', note: '' }]],
    ['brit', '2026-03-10', true, false, [{ iso: '2026-03-18', what: 'היום השמיני', note: '' }]],
    ['brit', '2026-03-28', false, false, [{ iso: '2026-04-04', what: 'היום השמיני', note: SHABBAT_NOTE }]],
    ['brit', '2026-03-26', false, true, [{ iso: '2026-04-02', what: 'היום השמיני', note: 'חל בפסח: ברית נערכת בו רק אחרי לידה טבעית, ואחרי ניתוח היא נדחית.' }]],
    ['pidyon', '2026-01-01', false, false, [{ iso: '2026-02-01', what: 'היום השלושים ואחד, נדחה', note: 'היום השלושים ואחד חל בשבת, ולכן הפדיון נדחה.' }]],
    // The first day of Pesach on a Thursday: the next day in Israel, past the second day
    // and the Shabbat abroad.
    ['pidyon', '2026-03-03', false, false, [{ iso: '2026-04-03', what: 'היום השלושים ואחד, נדחה', note: 'היום השלושים ואחד חל בפסח, ולכן הפדיון נדחה.' }]],
    ['pidyon', '2026-03-03', false, true, [{ iso: '2026-04-05', what: 'היום השלושים ואחד, נדחה', note: 'היום השלושים ואחד חל בפסח, ולכן הפדיון נדחה.' }]],
    ['pidyon', '2026-03-04', false, false, [{ iso: '2026-04-03', what: 'היום השלושים ואחד', note: '' }]],
    ['pidyon', '2026-01-31', false, false, [{ iso: '2026-03-02', what: 'היום השלושים ואחד', note: 'היום חל בתענית אסתר: כדאי לברר עם הרב את סדר הסעודה.' }]],
    ['chalake', '2023-03-11', false, false, [{ iso: '2026-03-07', what: 'יום ההולדת העברי השלישי', note: '' }]],
    ['tefilin', '2013-03-11', false, false, [
      { iso: '2026-03-18', what: 'יום ההולדת העברי ה־13', note: '' },
      { iso: '2026-03-21', what: 'השבת שבו או אחריו', note: 'פרשת ויקרא' }]],
    ['barmitzva', '2013-03-11', false, false, [
      { iso: '2026-03-18', what: 'יום ההולדת העברי ה־13', note: '' },
      { iso: '2026-03-21', what: 'השבת שבו או אחריו', note: 'פרשת ויקרא' }]],
    // A thirteenth birthday on the Shabbat of Chol HaMoed has no weekly portion.
    ['barmitzva', '2000-04-22', false, false, [
      { iso: '2013-03-28', what: 'יום ההולדת העברי ה־13', note: '' },
      { iso: '2013-03-30', what: 'השבת שבו או אחריו', note: 'חול המועד פסח' }]],
    ['wedding', '2013-03-11', false, false, null],
    ['brit', '1899-12-31', false, false, null],
    ['brit', '2239-12-30', false, false, null],
    ['brit', 'no date', false, false, null],
  ];
  for (const [type, birth, evening, abroad, want] of cases) {
    assert.deepEqual(Cal.proposals(type, birth, evening, abroad), want, `${type} ${birth} ${evening} ${abroad}`);
  }
});

test('an engine without the Hebrew calendar gives no line and no proposal', () => {
  const src = fs.readFileSync(path.join(root, 'web', 'engine', 'hebrew-calendar.js'), 'utf8');
  class Gregorian extends Intl.DateTimeFormat {
    constructor(locale, opts) { super('he', opts); }
  }
  const sandbox = { Intl: { DateTimeFormat: Gregorian }, Core, Date, Math };
  vm.runInNewContext(src, sandbox);
  const NoHebrew = sandbox.HebrewCalendar;
  assert.equal(NoHebrew.dayLine('2025-10-18', { type: 'wedding' }), null);
  assert.equal(NoHebrew.proposals('brit', '2026-03-11', false, false), null);
  assert.equal(NoHebrew.dayFacts('2025-10-18', false), null);
});
