// The hours of a civil day where the event is: sunset, candle lighting, the end of Shabbat
// and Yom Tov, and the start and end of a fast, from the sun's position (Sun) and the
// customs stated here. The places are a fixed list of cities or a latitude and longitude;
// clock times and their daylight saving come from the browser's Intl time zones.
// Loaded inline by the editor page, and by Node for tests.
var Zmanim = (function () {
  "use strict";

  var Sun = typeof module === "object" && module && module.exports ? require("./sun.js") : window.Sun;

  // Candle lighting is 18 minutes before sunset, 40 in Jerusalem and 30 in Haifa, by each
  // city's custom.
  var CANDLES = 18;
  var PLACES = [
    { id: "jerusalem", name: "ירושלים", lat: 31.778, lon: 35.235, zone: "Asia/Jerusalem", candles: 40 },
    { id: "telaviv", name: "תל אביב", lat: 32.081, lon: 34.781, zone: "Asia/Jerusalem" },
    { id: "haifa", name: "חיפה", lat: 32.818, lon: 34.989, zone: "Asia/Jerusalem", candles: 30 },
    { id: "beersheva", name: "באר שבע", lat: 31.252, lon: 34.791, zone: "Asia/Jerusalem" },
    { id: "bneibrak", name: "בני ברק", lat: 32.084, lon: 34.834, zone: "Asia/Jerusalem" },
    { id: "petahtikva", name: "פתח תקווה", lat: 32.087, lon: 34.887, zone: "Asia/Jerusalem" },
    { id: "netanya", name: "נתניה", lat: 32.332, lon: 34.86, zone: "Asia/Jerusalem" },
    { id: "ashdod", name: "אשדוד", lat: 31.792, lon: 34.65, zone: "Asia/Jerusalem" },
    { id: "rishon", name: "ראשון לציון", lat: 31.964, lon: 34.804, zone: "Asia/Jerusalem" },
    { id: "beitshemesh", name: "בית שמש", lat: 31.747, lon: 34.989, zone: "Asia/Jerusalem" },
    { id: "tiberias", name: "טבריה", lat: 32.792, lon: 35.531, zone: "Asia/Jerusalem" },
    { id: "safed", name: "צפת", lat: 32.965, lon: 35.496, zone: "Asia/Jerusalem" },
    { id: "eilat", name: "אילת", lat: 29.558, lon: 34.948, zone: "Asia/Jerusalem" },
    { id: "newyork", name: "ניו יורק", lat: 40.714, lon: -74.006, zone: "America/New_York", abroad: true },
    { id: "london", name: "לונדון", lat: 51.509, lon: -0.126, zone: "Europe/London", abroad: true },
    { id: "paris", name: "פריז", lat: 48.853, lon: 2.349, zone: "Europe/Paris", abroad: true },
    { id: "antwerp", name: "אנטוורפן", lat: 51.22, lon: 4.402, zone: "Europe/Brussels", abroad: true },
    { id: "montreal", name: "מונטריאול", lat: 45.509, lon: -73.588, zone: "America/Toronto", abroad: true },
    { id: "melbourne", name: "מלבורן", lat: -37.814, lon: 144.963, zone: "Australia/Melbourne", abroad: true },
    { id: "johannesburg", name: "יוהנסבורג", lat: -26.202, lon: 28.044, zone: "Africa/Johannesburg", abroad: true }
  ];

  // Depressions of the sun below the horizon, in degrees: the night that ends Shabbat and
  // Yom Tov (three small stars), the night that ends a fast (three medium stars), and dawn,
  // when a fast that is kept by day begins.
  var NIGHT = 8.5, FAST_NIGHT = 7.083, DAWN = 16.1;
  // The fixed-minutes custom for the end of Shabbat and Yom Tov (Rabbenu Tam).
  var FIXED_END = 72;

  function computerZone() {
    try {
      return new Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
    } catch (e) {
      return "UTC";
    }
  }

  // A time zone the browser knows, or null.
  function knownZone(name) {
    try {
      new Intl.DateTimeFormat("en-US", { timeZone: name });
      return name;
    } catch (e) {
      return null;
    }
  }

  // The place of a preference text: a city id, or "latitude,longitude" in degrees with the
  // name of a time zone after another comma, else the computer's own. Anything else is
  // Jerusalem. `where` is its name as a sentence says "in" it; `ownZone` that a zone was given.
  var COORDS = /^(-?\d{1,2}(?:\.\d{1,6})?),(-?\d{1,3}(?:\.\d{1,6})?)(?:,([A-Za-z][\w+\/-]*))?$/;
  function place(text) {
    var m = typeof text === "string" ? COORDS.exec(text) : null;
    if (m && Math.abs(+m[1]) <= 90 && Math.abs(+m[2]) <= 180) {
      var zone = m[3] ? knownZone(m[3]) : null;
      return { id: text, name: "המיקום שנבחר", where: "במיקום שנבחר", lat: +m[1], lon: +m[2],
        zone: zone || computerZone(), ownZone: !!zone, candles: CANDLES, custom: true };
    }
    for (var i = 0; i < PLACES.length; i++) {
      if (PLACES[i].id === text) return withCandles(PLACES[i]);
    }
    return withCandles(PLACES[0]);
  }
  function withCandles(p) {
    var out = {};
    for (var k in p) out[k] = p[k];
    out.ownCandles = !!out.candles; // the city keeps a custom of its own
    if (!out.candles) out.candles = CANDLES;
    out.where = "ב" + out.name;
    return out;
  }

  var MINUTE = 60000;
  function down(ms) {
    return ms === null ? null : Math.floor(ms / MINUTE) * MINUTE;
  }
  function up(ms) {
    return ms === null ? null : Math.ceil(ms / MINUTE) * MINUTE;
  }

  // The hours of civil day `day` (days since 1970-01-01) at a place, as UTC milliseconds on
  // whole minutes, or null where the sun does not reach the angle. The beginnings are
  // rounded down and the ends up, so a shown time is never late for a beginning nor early
  // for an end. end: "" for the night by the sun's depression, "72" for the fixed minutes.
  function hours(day, p, end) {
    var exact = Sun.at(day, p.lat, p.lon, Sun.SUNSET, false), sunset = down(exact);
    return {
      sunset: sunset,
      candles: sunset === null ? null : sunset - p.candles * MINUTE,
      night: end === "72" ? (exact === null ? null : up(exact + FIXED_END * MINUTE)) : up(Sun.at(day, p.lat, p.lon, NIGHT, false)),
      fastEnd: up(Sun.at(day, p.lat, p.lon, FAST_NIGHT, false)),
      dawn: down(Sun.at(day, p.lat, p.lon, DAWN, true))
    };
  }

  // Minutes from the local midnight that begins civil day `day` in a time zone to the
  // moment ms (more than 1440 past the next midnight).
  var clocks = {};
  function localMinutes(ms, zone, day) {
    var f = clocks[zone];
    if (!f) {
      f = clocks[zone] = new Intl.DateTimeFormat("en-US", {
        timeZone: zone, hourCycle: "h23", year: "numeric", month: "numeric", day: "numeric", hour: "numeric", minute: "numeric"
      });
    }
    var v = {};
    f.formatToParts(new Date(ms)).forEach(function (x) { v[x.type] = x.value; });
    var localDay = Math.round(Date.UTC(+v.year, +v.month - 1, +v.day) / 86400000);
    return (localDay - day) * 1440 + (+v.hour % 24) * 60 + +v.minute;
  }

  // "HH:MM" of minutes from midnight.
  function clock(min) {
    var m = ((min % 1440) + 1440) % 1440;
    return ("0" + Math.floor(m / 60)).slice(-2) + ":" + ("0" + (m % 60)).slice(-2);
  }

  // The time zones the browser can name, for a place of coordinates: the computer's first.
  function zones() {
    var all = typeof Intl.supportedValuesOf === "function" ? Intl.supportedValuesOf("timeZone") : [];
    var own = computerZone();
    return [own].concat(all.filter(function (z) { return z !== own; }));
  }

  return {
    PLACES: PLACES,
    zones: zones,
    NIGHT: NIGHT,
    FAST_NIGHT: FAST_NIGHT,
    DAWN: DAWN,
    FIXED_END: FIXED_END,
    place: place,
    hours: hours,
    localMinutes: localMinutes,
    clock: clock
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = Zmanim;
