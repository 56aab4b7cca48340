'use strict';
// Hebrew numerals and dates: gem, hebDate and gregDate, against fixed cases and
// against the independent calendar of @hebcal/core over a long run of civil days.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Core = require(path.join(root, 'web', 'core.js'));

const DAYS = ['ראשון', 'שני', 'שלישי', 'רביעי', 'חמישי', 'שישי'];
const SHABBAT = 'בשבת קודש, ';
const ON_DAY = 'ביום ';

let hebcal;
test.before(async () => {
  hebcal = await import('@hebcal/core');
});

// The civil day at an offset of whole days from a start, as a date input writes it.
function isoDay(startUtc, days) {
  return new Date(startUtc + days * 86400000).toISOString().slice(0, 10);
}

// What hebDate must give, from hebcal's conversion, month numbering and gematria.
function expected(iso, withDay) {
  const { HDate, months, gematriya } = hebcal;
  const [y, m, d] = iso.split('-').map(Number);
  const local = new Date(2000, 0, 1, 12);
  local.setFullYear(y, m - 1, d);
  const hd = new HDate(local);
  const leap = HDate.isLeapYear(hd.getFullYear());
  const names = {
    [months.NISAN]: 'ניסן', [months.IYYAR]: 'אייר', [months.SIVAN]: 'סיוון',
    [months.TAMUZ]: 'תמוז', [months.AV]: 'אב', [months.ELUL]: 'אלול',
    [months.TISHREI]: 'תשרי', [months.CHESHVAN]: 'חשוון', [months.KISLEV]: 'כסלו',
    [months.TEVET]: 'טבת', [months.SHVAT]: 'שבט',
    [months.ADAR_I]: leap ? 'אדר א׳' : 'אדר', [months.ADAR_II]: 'אדר ב׳',
  };
  const text = gematriya(hd.getDate()) + ' ב' + names[hd.getMonth()] + ' ' + gematriya(hd.getFullYear() % 1000);
  if (!withDay) return text;
  const wd = hd.getDay();
  return (wd === 6 ? SHABBAT : ON_DAY + DAYS[wd] + ', ') + text;
}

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
  ];
  for (const [iso, heb, greg] of cases) {
    assert.equal(Core.hebDate(iso, true), heb, iso);
    assert.equal(Core.hebDate(iso, false), heb.slice(heb.indexOf(', ') + 2), iso);
    assert.equal(Core.gregDate(iso), greg, iso);
  }
});

test('hebDate agrees with hebcal over a long run of civil days', () => {
  const seen = new Set();
  const check = (iso) => {
    const got = Core.hebDate(iso, true);
    assert.equal(got, expected(iso, true), iso);
    const date = got.slice(got.indexOf(', ') + 2);
    seen.add(date.slice(date.indexOf(' ב') + 2, date.lastIndexOf(' ')));
  };
  // Every day of fifty years: the leap years of more than two 19-year cycles.
  const start = Date.UTC(1995, 0, 1);
  for (let i = 0; isoDay(start, i) < '2045-01-01'; i++) check(isoDay(start, i));
  // Every 97th day from 1700 to 2200 (Hebrew years 5460 to 5960), and a few far ones.
  const far = Date.UTC(1700, 0, 1);
  for (let i = 0; isoDay(far, i) < '2200-01-01'; i += 97) check(isoDay(far, i));
  for (const iso of ['0099-06-15', '0001-01-01', '1000-03-01', '1582-10-10', '9999-12-31']) {
    assert.equal(Core.hebDate(iso, false), expected(iso, false), iso);
  }
  // Both Adars of a leap year and the single Adar of a common one came up.
  for (const m of ['אדר', 'אדר א׳', 'אדר ב׳']) assert.ok(seen.has(m), m);
  assert.equal(seen.size, 14);
});

test('hebDate is the civil day itself in every time zone', () => {
  const saved = process.env.TZ;
  try {
    for (const tz of ['Pacific/Pago_Pago', 'Pacific/Kiritimati', 'America/Sao_Paulo', 'America/St_Johns',
      'Asia/Jerusalem', 'UTC']) {
      process.env.TZ = tz;
      const start = Date.UTC(2017, 9, 1);
      for (let i = 0; i < 800; i++) {
        const iso = isoDay(start, i);
        assert.equal(Core.hebDate(iso, true), expected(iso, true), `${iso} in ${tz}`);
      }
      assert.equal(Core.hebDate('2025-09-23', true), 'ביום שלישי, א׳ בתשרי תשפ״ו', tz);
    }
  } finally {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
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
