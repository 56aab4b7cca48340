'use strict';
// The hours the line under the date field gives for an event: the end of Shabbat and Yom
// Tov, candle lighting on their eve, fasts; each compared with the card's hours. The
// clock times in the expected texts come from @hebcal/core's zmanim, rounded as the page
// rounds them (beginnings down, ends up), so each row checks the words and the hours.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const EventHours = require(path.join(root, 'web', 'engine', 'event-hours.js'));
const Zmanim = require(path.join(root, 'web', 'engine', 'zmanim.js'));

const MINUTE = 60000;

// "HH:MM" at a city of the list, by hebcal, for {name} in a row: night (the end of Shabbat,
// or the fixed minutes with night72), candles, sunset, dawn, fastEnd; "-1" takes the day before.
async function referenceClock() {
  const { Zmanim: HZ, GeoLocation } = await import('@hebcal/core');
  return (placeId, iso, name) => {
    const p = Zmanim.place(placeId);
    const [key, back] = name.split('-');
    const d = new Date(iso + 'T12:00:00Z');
    d.setUTCDate(d.getUTCDate() - (back ? Number(back) : 0));
    const z = new HZ(new GeoLocation(p.id, p.lat, p.lon, 0, p.zone), new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()), false);
    const ms = {
      night: () => Math.ceil(z.tzeit(Zmanim.NIGHT).getTime() / MINUTE) * MINUTE,
      night72: () => Math.ceil((z.sunset().getTime() + Zmanim.FIXED_END * MINUTE) / MINUTE) * MINUTE,
      candles: () => z.sunsetOffset(-p.candles, true).getTime(),
      sunset: () => Math.floor(z.sunset().getTime() / MINUTE) * MINUTE,
      dawn: () => Math.floor(z.alotHaShachar().getTime() / MINUTE) * MINUTE,
      fastEnd: () => Math.ceil(z.tzeit(Zmanim.FAST_NIGHT).getTime() / MINUTE) * MINUTE,
    }[key]();
    return new Intl.DateTimeFormat('en-GB', { timeZone: p.zone, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(new Date(ms));
  };
}

test('the times an hours text gives: the first is the start, an end only when it says so', () => {
  // [text, start, end]
  const cases = [
    ['בשעה 19:30', '19:30', null],
    ['קבלת פנים בשעה 19:00 · החופה בשעה 20:00', '19:00', null],
    ['תפילת שחרית בשעה 7:00 · הברית בשעה 08:00', '07:00', null],
    ['בשעה 14:00 עד 17:30', '14:00', '17:30'],
    ['מ-14:00 ועד השעה 16:45', '14:00', '16:45'],
    ['12:00-15:00', '12:00', '15:00'],
    ['12:00 – 15:00', '12:00', '15:00'],
    ['אחר התפילה', null, null],
    ['בשעה 25:00', null, null], // no hour of the day
    ['בשעה 19:300', null, null],
    ['', null, null],
    [undefined, null, null],
  ];
  const clock = (m) => (m === null ? null : Zmanim.clock(m));
  for (const [text, start, end] of cases) {
    const t = EventHours.times(text);
    assert.deepEqual([clock(t.start), clock(t.end)], [start, end], String(text));
  }
});

test('the hours of an event where it is held', async () => {
  const at = await referenceClock();
  // [event: date, type, hours text, place, and options; the lines as [text, warning]]
  const cases = [
    // Saturday 19:30 in Jerusalem: before Shabbat ends in July, after it in December.
    [{ date: '2026-07-18', type: 'wedding', time: 'קבלת פנים בשעה 19:30', place: 'jerusalem' },
      [['שבת יוצאת בשעה {night} בירושלים; האירוע מתחיל ב-19:30', true]]],
    [{ date: '2026-12-19', type: 'wedding', time: 'קבלת פנים בשעה 19:30', place: 'jerusalem' },
      [['שבת יוצאת בשעה {night} בירושלים; האירוע מתחיל ב-19:30', false]]],
    // The fixed-minutes custom ends it later.
    [{ date: '2026-12-19', type: 'wedding', time: 'בשעה 17:45', place: 'jerusalem', shabbatEnd: '72' },
      [['שבת יוצאת בשעה {night72} בירושלים; האירוע מתחיל ב-17:45', true]]],
    // A Shabbat kiddush is held on Shabbat: the hour is told, without a warning.
    [{ date: '2026-12-19', type: 'kiddush', time: 'בשעה 11:00', place: 'jerusalem' },
      [['שבת יוצאת בשעה {night} בירושלים; האירוע מתחיל ב-11:00', false]]],
    [{ date: '2026-12-19', type: 'wedding', time: '', place: 'london' },
      [['שבת יוצאת בשעה {night} בלונדון', false]]],
    // Friday 14:00 in Tel Aviv in December: a meal that runs on, an end past candle
    // lighting, an end before it, a morning brit, an event that begins after it.
    [{ date: '2026-12-18', type: 'brit', time: 'בשעה 14:00', place: 'telaviv' },
      [['הדלקת נרות שבת בשעה {candles} בתל אביב; האירוע מתחיל ב-14:00, וסעודה נמשכת לרוב כמה שעות', true]]],
    [{ date: '2026-12-18', type: 'chalake', time: 'בשעה 14:00', place: 'telaviv' },
      [['הדלקת נרות שבת בשעה {candles} בתל אביב', false]]],
    [{ date: '2026-12-18', type: 'chalake', time: 'בשעה 14:00 עד 16:30', place: 'telaviv' },
      [['הדלקת נרות שבת בשעה {candles} בתל אביב; האירוע מסתיים ב-16:30', true]]],
    [{ date: '2026-12-18', type: 'brit', time: '13:00-15:30', place: 'telaviv' },
      [['הדלקת נרות שבת בשעה {candles} בתל אביב', false]]],
    [{ date: '2026-12-18', type: 'brit', time: 'שחרית בשעה 07:00 · הברית בשעה 08:00', place: 'telaviv' },
      [['הדלקת נרות שבת בשעה {candles} בתל אביב', false]]],
    [{ date: '2026-12-18', type: 'general', time: 'בשעה 20:00', place: 'jerusalem' },
      [['הדלקת נרות שבת בשעה {candles} בירושלים; האירוע מתחיל ב-20:00', true]]],
    [{ date: '2026-12-18', type: 'general', time: '', evening: true, place: 'haifa' },
      [['הדלקת נרות שבת בשעה {candles} בחיפה; האירוע אחרי השקיעה', true]]],
    // Yom Kippur's end, and its eve.
    [{ date: '2026-09-21', type: 'general', time: 'בשעה 19:00', place: 'jerusalem' },
      [['יום כיפור יוצא בשעה {night} בירושלים; האירוע מתחיל ב-19:00', true]]],
    [{ date: '2026-09-20', type: 'general', time: 'בשעה 12:00', place: 'newyork' },
      [['הדלקת נרות יום כיפור בשעה {candles} בניו יורק', false]]],
    // Rosh HaShana on Shabbat and Sunday: the holy days end on Sunday night.
    [{ date: '2026-09-12', type: 'wedding', time: 'בשעה 20:00', place: 'jerusalem' },
      [['השבת והחג יוצאים רק ביום ראשון בשעה {night+1} בירושלים; האירוע מתחיל ב-20:00', true]]],
    [{ date: '2026-09-11', type: 'wedding', time: '', place: 'paris' },
      [['הדלקת נרות שבת וראש השנה בשעה {candles} בפריז', false]]],
    // Pesach on a Thursday: one day of Yom Tov in Israel; abroad two, and Shabbat after them.
    [{ date: '2026-04-02', type: 'wedding', time: 'בשעה 21:00', place: 'jerusalem' },
      [['החג יוצא בשעה {night} בירושלים; האירוע מתחיל ב-21:00', false]]],
    [{ date: '2026-04-02', type: 'wedding', time: 'בשעה 21:00', place: 'antwerp', abroad: true },
      [['השבת והחג יוצאים רק בשבת בשעה {night+2} באנטוורפן; האירוע מתחיל ב-21:00', true]]],
    // A fast day evening (17 Tammuz): before its end and after it; the dawn it began at.
    [{ date: '2026-07-02', type: 'wedding', time: 'בשעה 20:00', place: 'jerusalem' },
      [['הצום מתחיל בשעה {dawn} ומסתיים בשעה {fastEnd} בירושלים; האירוע מתחיל ב-20:00', true]]],
    [{ date: '2026-07-02', type: 'wedding', time: 'בשעה 21:00', place: 'jerusalem' },
      [['הצום מתחיל בשעה {dawn} ומסתיים בשעה {fastEnd} בירושלים; האירוע מתחיל ב-21:00', false]]],
    // London's June night never reaches dawn's depression: only the end is told.
    [{ date: '2026-07-02', type: 'wedding', time: '', place: 'london' },
      [['הצום מסתיים בשעה {fastEnd} בלונדון', false]]],
    // 9 Av from the sunset before, and its eve.
    [{ date: '2026-07-23', type: 'general', time: 'בשעה 20:00', place: 'jerusalem' },
      [['הצום מתחיל אמש בשעה {sunset-1} ומסתיים בשעה {fastEnd} בירושלים; האירוע מתחיל ב-20:00', true]]],
    [{ date: '2026-07-22', type: 'general', time: 'בשעה 20:00', place: 'melbourne' },
      [['תשעה באב מתחיל בשקיעה, בשעה {sunset} במלבורן; האירוע מתחיל ב-20:00', true]]],
    [{ date: '2026-07-22', type: 'general', time: 'בשעה 12:00', place: 'jerusalem' },
      [['תשעה באב מתחיל בשקיעה, בשעה {sunset} בירושלים; האירוע מתחיל ב-12:00', false]]],
    // A fast on a Friday (10 Tevet): its hours and candle lighting both.
    [{ date: '2025-01-10', type: 'general', time: '', place: 'johannesburg' },
      [['הדלקת נרות שבת בשעה {candles} ביוהנסבורג', false], ['הצום מתחיל בשעה {dawn} ומסתיים בשעה {fastEnd} ביוהנסבורג', false]]],
    // 9 Av on Shabbat moves to Sunday: Shabbat's end and the fast that begins at its sunset.
    [{ date: '2029-07-21', type: 'general', time: '', place: 'montreal' },
      [['שבת יוצאת בשעה {night} במונטריאול', false], ['תשעה באב מתחיל בשקיעה, בשעה {sunset} במונטריאול', false]]],
    // Coordinates of the user's own, and a place text that names nothing: Jerusalem.
    [{ date: '2026-12-19', type: 'wedding', time: '', place: 'nowhere' },
      [['שבת יוצאת בשעה {night} בירושלים', false]]],
    // After sunset on Saturday with no hour written: the end is told, not a warning.
    [{ date: '2026-07-18', type: 'wedding', time: '', evening: true, place: 'jerusalem' },
      [['שבת יוצאת בשעה {night} בירושלים', false]]],
    [{ date: '2026-07-22', type: 'wedding', time: '', evening: true, place: 'jerusalem' },
      [['תשעה באב מתחיל בשקיעה, בשעה {sunset} בירושלים; האירוע אחרי השקיעה', true]]],
    // Near the pole in June the sun does not set: no hours to tell.
    [{ date: '2026-06-20', type: 'wedding', time: 'בשעה 19:30', place: '78.2,15.6' }, []],
    // A plain weekday, a date the calendar does not answer, no date.
    [{ date: '2026-12-16', type: 'wedding', time: 'בשעה 19:30', place: 'jerusalem' }, []],
    [{ date: '2240-01-04', type: 'wedding', time: 'בשעה 19:30', place: 'jerusalem' }, []],
    [{ date: '', type: 'wedding', time: 'בשעה 19:30', place: 'jerusalem' }, []],
  ];
  for (const [opts, want] of cases) {
    const place = Zmanim.place(opts.place).id;
    const fill = (text) => text.replace(/\{([a-zA-Z0-9]+)(?:([+-])(\d))?\}/g, (m, key, sign, n) => {
      const d = new Date(opts.date + 'T12:00:00Z');
      if (sign === '+') d.setUTCDate(d.getUTCDate() + Number(n));
      return at(place, d.toISOString().slice(0, 10), sign === '-' ? `${key}-${n}` : key);
    });
    const got = EventHours.lines(opts).map(({ text, warn }) => ({ text, warn }));
    assert.deepEqual(got, want.map(([text, warn]) => ({ text: fill(text), warn })), JSON.stringify(opts));
  }
  // Each line says what it is of, for the customs told under it.
  const kinds = (date, place) => EventHours.lines({ date, type: 'general', time: '', place }).map((l) => l.kind);
  assert.deepEqual([kinds('2025-01-10', 'jerusalem'), kinds('2029-07-21', 'jerusalem'), kinds('2026-07-23', 'jerusalem')],
    [['candles', 'fast'], ['end', 'fastEve'], ['fast']]);
});

test('a place of coordinates speaks of "the place chosen" in the computer\'s time zone', () => {
  const [line] = EventHours.lines({ date: '2026-12-19', type: 'wedding', time: '', place: '31.778,35.235' });
  const jerusalem = EventHours.lines({ date: '2026-12-19', type: 'wedding', time: '', place: 'jerusalem' })[0];
  assert.match(line.text, /^שבת יוצאת בשעה \d\d:\d\d במיקום שנבחר$/);
  if (new Intl.DateTimeFormat().resolvedOptions().timeZone === 'UTC') {
    // Jerusalem's own coordinates, two hours behind in December.
    const clock = (t) => t.match(/\d\d:\d\d/)[0].split(':').map(Number);
    const [h, m] = clock(line.text), [jh, jm] = clock(jerusalem.text);
    assert.equal((jh * 60 + jm) - (h * 60 + m), 120);
  }
});
