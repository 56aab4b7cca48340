'use strict';
// Hebrew numerals and dates: gem, hebDate and gregDate, against fixed cases, and their
// handling of malformed input and of engines without the Hebrew calendar. The long run
// of civil days against @hebcal/core runs in Chromium (tests/browser/hebrew-dates),
// whose calendar is the one the cards are drawn with: Node's own may differ.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = require(path.join(root, 'web', 'engine', 'core.js'));

const { loadHebcal, expected } = require(path.join(root, 'tests', 'lib', 'hebrew-expected.js'));

let hebcal;
test.before(async () => {
  hebcal = await loadHebcal();
});

test('gem', async (t) => {
  await t.test('fixed cases', () => {
    const cases = [
      [1, 'א׳'],
      [10, 'י׳'],
      [11, 'י״א'],
      [15, 'ט״ו'],
      [16, 'ט״ז'],
      [19, 'י״ט'],
      [20, 'כ׳'],
      [29, 'כ״ט'],
      [30, 'ל׳'],
      [115, 'קט״ו'],
      [415, 'תט״ו'],
      [744, 'תשמ״ד'],
      [800, 'ת״ת'],
      [5785, 'תשפ״ה'],
      [5787, 'תשפ״ז'],
    ];
    for (const [n, want] of cases) assert.equal(Core.gem(n), want, String(n));
    assert.equal(Core.gem(270), 'ר\u05F4ע');
    assert.equal(Core.gem(5000 + 744), Core.gem(744));
  });

  await t.test('uses the Hebrew marks and agrees with hebcal for 1 to 999', () => {
    for (let n = 1; n < 1000; n++) {
      const s = Core.gem(n);
      assert.match(s, /^[\u05D0-\u05EA]+(\u05F3|\u05F4[\u05D0-\u05EA])$/, String(n));
      assert.doesNotMatch(s, /[\u05DA\u05DD\u05DF\u05E3\u05E5]/, `final letter in ${n}`);
      assert.equal(s, hebcal.gematriya(n), String(n));
    }
  });
});

test('hebDate and gregDate: fixed dates', () => {
  const cases = [
    ['2025-09-23', 'ביום שלישי, א׳ בתשרי תשפ״ו', '23.9.2025'],
    ['2025-09-27', 'בשבת קודש, ה׳ בתשרי תשפ״ו', '27.9.2025'],
    ['2025-10-07', 'ביום שלישי, ט״ו בתשרי תשפ״ו', '7.10.2025'],
    ['2024-02-10', 'בשבת קודש, א׳ באדר א׳ תשפ״ד', '10.2.2024'],
    ['2024-03-11', 'ביום שני, א׳ באדר ב׳ תשפ״ד', '11.3.2024'],
    ['2025-03-01', 'בשבת קודש, א׳ באדר תשפ״ה', '1.3.2025'],
    ['2026-03-12', 'ביום חמישי, כ״ג באדר תשפ״ו', '12.3.2026'],
    ['2027-03-09', 'ביום שלישי, ל׳ באדר א׳ תשפ״ז', '9.3.2027'],
    ['2000-01-01', 'בשבת קודש, כ״ג בטבת תש״ס', '1.1.2000'],
  ];
  for (const [iso, heb, greg] of cases) {
    assert.equal(Core.hebDate(iso, true), heb, iso);
    assert.equal(Core.hebDate(iso, false), heb.slice(heb.indexOf(', ') + 2), iso);
    assert.equal(Core.gregDate(iso), greg, iso);
  }
});

test('malformed dates give the empty text', () => {
  const cases = ['2025-9-23', '2025-09-3', '2025-09-23T18:00', '2025-09-23 ', ' 2025-09-23', '2025-09-23\n',
    '25-09-23', '02025-09-23', '2025/09/23', '23-09-2025', '\u0662\u0660\u0662\u0665-\u0660\u0669-\u0662\u0663',
    '', undefined, null, 20250923, new Date(2025, 8, 23), ['2025-09-23']];
  for (const iso of cases) {
    assert.equal(Core.hebDate(iso, true), '', String(iso));
    assert.equal(Core.hebDate(iso, false), '', String(iso));
    assert.equal(Core.gregDate(iso), '', String(iso));
  }
  assert.equal(Core.hebDate(), '');
  assert.equal(Core.gregDate(), '');
});

test('days and months out of range roll over in hebDate and stand as written in gregDate', () => {
  const cases = [
    ['2025-02-30', '2025-03-02', '30.2.2025'],
    ['2024-02-30', '2024-03-01', '30.2.2024'],
    ['2025-13-01', '2026-01-01', '1.13.2025'],
    ['2025-00-10', '2024-12-10', '10.0.2025'],
    ['2025-02-00', '2025-01-31', '0.2.2025'],
    ['2025-04-31', '2025-05-01', '31.4.2025'],
  ];
  for (const [iso, same, greg] of cases) {
    assert.equal(Core.hebDate(iso, true), Core.hebDate(same, true), iso);
    assert.equal(Core.hebDate(iso, true), expected(same, true), iso);
    assert.equal(Core.gregDate(iso), greg, iso);
  }
});

test('gregDate drops leading zeros from day and month, keeps the year as written', () => {
  const cases = [
    ['2026-01-05', '5.1.2026'],
    ['2025-12-31', '31.12.2025'],
    ['0099-06-15', '15.6.0099'],
    ['2000-10-10', '10.10.2000'],
  ];
  for (const [iso, want] of cases) assert.equal(Core.gregDate(iso), want, iso);
});

test('without the Hebrew calendar hebDate gives the empty text', async (t) => {
  const RealIntl = globalThis.Intl;
  const Real = RealIntl.DateTimeFormat;
  const engines = {
    'no Intl at all': { Intl: undefined },
    'a formatter that throws': {
      DateTimeFormat: function () { throw new RangeError('Incorrect locale information provided'); },
    },
    'an engine that ignores the calendar and formats the civil date': {
      DateTimeFormat: function (locale, options) { return new Real('he', options); },
    },
    'a formatter without formatToParts': {
      DateTimeFormat: function (locale, options) {
        const f = new Real(locale, options);
        return { resolvedOptions: () => f.resolvedOptions(), format: (d) => f.format(d) };
      },
    },
    'a formatter that writes its numbers in letters': {
      DateTimeFormat: function (locale, options) {
        const f = new Real(locale, options);
        return {
          resolvedOptions: () => f.resolvedOptions(),
          formatToParts: (d) => f.formatToParts(d).map((p) => (p.type === 'day' ? { type: 'day', value: 'א׳' } : p)),
        };
      },
    },
  };
  for (const [name, engine] of Object.entries(engines)) {
    await t.test(name, () => {
      let heb, greg;
      try {
        if ('Intl' in engine) globalThis.Intl = engine.Intl;
        else RealIntl.DateTimeFormat = engine.DateTimeFormat;
        heb = [Core.hebDate('2025-09-23', true), Core.hebDate('2025-09-23', false)];
        greg = Core.gregDate('2025-09-23');
      } finally {
        globalThis.Intl = RealIntl;
        RealIntl.DateTimeFormat = Real;
      }
      assert.deepEqual(heb, ['', '']);
      assert.equal(greg, '23.9.2025');
    });
  }
  await t.test('the real engine still works once restored', () => {
    assert.equal(Core.hebDate('2025-09-23', true), 'ביום שלישי, א׳ בתשרי תשפ״ו');
  });
});
