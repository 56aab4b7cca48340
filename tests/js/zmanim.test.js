'use strict';
// The hours of the day against the independent zmanim of @hebcal/core, at the same
// coordinates and sea level: sunset, candle lighting by each city's custom, the end of
// Shabbat by the sun's depression and by the fixed minutes, the end of a fast and dawn,
// for every listed city and every day of 2025-2030, each within one minute. Then the
// places a preference text names, and clock times across the daylight-saving changes.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const Zmanim = require(path.join(root, 'web', 'engine', 'zmanim.js'));
const Sun = require(path.join(root, 'web', 'engine', 'sun.js'));

const MINUTE = 60000;
const floorMin = (d) => Math.floor(d.getTime() / MINUTE) * MINUTE;
const ceilMin = (d) => Math.ceil(d.getTime() / MINUTE) * MINUTE;

test('every listed city, every day of 2025-2030, within a minute of hebcal', async (t) => {
  const { Zmanim: HebcalZmanim, GeoLocation } = await import('@hebcal/core');
  const first = Date.UTC(2025, 0, 1) / 86400000, last = Date.UTC(2030, 11, 31) / 86400000;
  // Hebcal's times rounded as ours are: beginnings down, ends up; candle lighting and the
  // fixed minutes as hebcal itself rounds them for its calendars.
  const quantities = {
    sunset: (z) => floorMin(z.sunset()),
    candles: (z, p) => z.sunsetOffset(-p.candles, true).getTime(),
    night: (z) => ceilMin(z.tzeit(Zmanim.NIGHT)),
    night72: (z) => z.sunsetOffset(Zmanim.FIXED_END, true).getTime(),
    fastEnd: (z) => ceilMin(z.tzeit(Zmanim.FAST_NIGHT)),
    dawn: (z) => floorMin(z.alotHaShachar()),
  };
  // The moments themselves, before rounding: [name, degrees below the horizon, rising, hebcal].
  const moments = [
    ['sunset', Sun.SUNSET, false, (z) => z.sunset()], ['night', Zmanim.NIGHT, false, (z) => z.tzeit(Zmanim.NIGHT)],
    ['fastEnd', Zmanim.FAST_NIGHT, false, (z) => z.tzeit(Zmanim.FAST_NIGHT)], ['dawn', Zmanim.DAWN, true, (z) => z.alotHaShachar()],
  ];
  const worst = Object.fromEntries(Object.keys(quantities).map((k) => [k, { diff: 0, at: '' }]));
  const worstSeconds = Object.fromEntries(moments.map(([k]) => [k, 0]));
  const bad = [];
  let compared = 0;
  for (const city of Zmanim.PLACES) {
    const p = Zmanim.place(city.id);
    const gloc = new GeoLocation(city.id, p.lat, p.lon, 0, p.zone);
    for (let day = first; day <= last; day++) {
      const civil = new Date(day * 86400000);
      const z = new HebcalZmanim(gloc, new Date(civil.getUTCFullYear(), civil.getUTCMonth(), civil.getUTCDate()), false);
      const ours = { ...Zmanim.hours(day, p, ''), night72: Zmanim.hours(day, p, '72').night };
      for (const [k, ref] of Object.entries(quantities)) {
        const want = ref(z, p), got = ours[k];
        const what = `${city.id} ${civil.toISOString().slice(0, 10)} ${k}`;
        if (Number.isNaN(want) || got === null) {
          if (!(Number.isNaN(want) && got === null)) bad.push(`${what}: ${got} / ${want}`);
          continue;
        }
        const diff = Math.abs(got - want) / MINUTE;
        compared++;
        if (diff > worst[k].diff) worst[k] = { diff, at: what };
        if (diff > 1) bad.push(`${what}: ${new Date(got).toISOString()} / ${new Date(want).toISOString()}`);
      }
      for (const [k, below, rising, ref] of moments) {
        const want = ref(z).getTime(), got = Sun.at(day, p.lat, p.lon, below, rising);
        if (Number.isNaN(want) || got === null) continue; // told apart above
        const diff = Math.abs(got - want) / 1000;
        worstSeconds[k] = Math.max(worstSeconds[k], diff);
        if (diff > 60) bad.push(`${city.id} ${civil.toISOString().slice(0, 10)} ${k} unrounded: ${diff} s`);
      }
    }
  }
  t.diagnostic(`${compared} times compared; largest differences in minutes: ` +
    Object.entries(worst).map(([k, w]) => `${k} ${w.diff} (${w.at})`).join(', ') +
    '; before rounding, in seconds: ' + Object.entries(worstSeconds).map(([k, s]) => `${k} ${s.toFixed(1)}`).join(', '));
  assert.deepEqual(bad.slice(0, 10), []);
  // London's summer nights never reach dawn's depression: those days have no dawn at all.
  assert.equal(Zmanim.hours(Date.UTC(2026, 5, 21) / 86400000, Zmanim.place('london'), '').dawn, null);
});

test('the place of a preference text', () => {
  const zone = new Intl.DateTimeFormat().resolvedOptions().timeZone;
  // [text, id, name, candle minutes, time zone]
  const cases = [
    ['jerusalem', 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
    ['haifa', 'haifa', 'חיפה', 30, 'Asia/Jerusalem'],
    ['telaviv', 'telaviv', 'תל אביב', 18, 'Asia/Jerusalem'],
    ['london', 'london', 'לונדון', 18, 'Europe/London'],
    ['31.5,-0.25', '31.5,-0.25', 'המיקום שנבחר', 18, zone],
    ['-90,180', '-90,180', 'המיקום שנבחר', 18, zone],
    ['34.05,-118.24,America/Los_Angeles', '34.05,-118.24,America/Los_Angeles', 'המיקום שנבחר', 18, 'America/Los_Angeles'],
    ['-34.6,-58.38,America/Argentina/Buenos_Aires', '-34.6,-58.38,America/Argentina/Buenos_Aires', 'המיקום שנבחר', 18, 'America/Argentina/Buenos_Aires'],
    // A zone the browser does not know: the computer's.
    ['34.05,-118.24,Mars/Olympus', '34.05,-118.24,Mars/Olympus', 'המיקום שנבחר', 18, zone],
    // Out of range, of another form, or no text: Jerusalem.
    ['91,0', 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
    ['0,181', 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
    ['31.5, 35', 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
    ['Jerusalem', 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
    ['', 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
    [undefined, 'jerusalem', 'ירושלים', 40, 'Asia/Jerusalem'],
  ];
  for (const [text, id, name, candles, tz] of cases) {
    const p = Zmanim.place(text);
    assert.deepEqual([p.id, p.name, p.candles, p.zone], [id, name, candles, tz], String(text));
  }
  assert.equal(Zmanim.PLACES[0].candles, 40, 'reading a place leaves the list as it was');
  assert.deepEqual([Zmanim.place('1,2,Asia/Tokyo').ownZone, Zmanim.place('1,2,Mars/Olympus').ownZone, Zmanim.place('1,2').ownZone],
    [true, false, false]);
});

test('clock times follow each zone\'s daylight saving, on both sides of its change', () => {
  const day = (iso) => Date.parse(iso + 'T00:00:00Z') / 86400000;
  // [zone, civil day, UTC moment, local minutes from that day's midnight]
  const cases = [
    ['Asia/Jerusalem', '2026-03-26', '2026-03-26T16:00:00Z', 18 * 60], // winter, +2
    ['Asia/Jerusalem', '2026-03-27', '2026-03-27T16:00:00Z', 19 * 60], // summer from Friday 27 March
    ['Asia/Jerusalem', '2026-10-25', '2026-10-25T16:00:00Z', 18 * 60],
    ['America/New_York', '2026-03-07', '2026-03-07T23:00:00Z', 18 * 60],
    ['America/New_York', '2026-03-08', '2026-03-08T23:00:00Z', 19 * 60],
    ['Australia/Melbourne', '2026-04-04', '2026-04-04T08:00:00Z', 19 * 60], // the southern summer ends
    ['Australia/Melbourne', '2026-04-05', '2026-04-05T08:00:00Z', 18 * 60],
    ['Africa/Johannesburg', '2026-07-01', '2026-07-01T16:00:00Z', 18 * 60],
    // Past the local midnight: more than a day's minutes.
    ['Europe/London', '2026-06-21', '2026-06-21T23:30:00Z', 24 * 60 + 30],
  ];
  for (const [zone, civil, utc, want] of cases) {
    assert.equal(Zmanim.localMinutes(Date.parse(utc), zone, day(civil)), want, `${zone} ${utc}`);
  }
  assert.deepEqual([Zmanim.clock(0), Zmanim.clock(19 * 60 + 5), Zmanim.clock(24 * 60 + 30)], ['00:00', '19:05', '00:30']);
});
