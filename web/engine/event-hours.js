// The hours that matter to an event on its civil day where it is held: the end of Shabbat
// or Yom Tov, candle lighting on their eve, a fast's start and end, each compared with the
// hours written on the card. Only information: the line under the date field shows it and
// nothing is ever refused. Loaded inline by the editor page, and by Node for tests.
var EventHours = (function () {
  "use strict";

  var node = typeof module === "object" && module && module.exports;
  var Cal = node ? require("./hebrew-calendar.js") : window.HebrewCalendar;
  var Z = node ? require("./zmanim.js") : window.Zmanim;

  // A clock time as a card writes it: 7:00, 07:00, 19:30.
  var TIME = /(\d{1,2}):([0-5]\d)(?![\d:])/g;
  // The end of an event: "עד (השעה) 23:00", or the second time of "19:00-23:00".
  var UNTIL = /עד\s+(?:השעה\s+)?(\d{1,2}:[0-5]\d)|(\d{1,2}:[0-5]\d)\s*[-–—]\s*(\d{1,2}:[0-5]\d)/;

  function minutesOf(hhmm) {
    var p = hhmm.split(":");
    return +p[0] < 24 ? +p[0] * 60 + +p[1] : null;
  }

  // The start and end of an event, minutes from midnight, in the card's hours text: the
  // first time written is the start; an end only when the text says so. null when absent.
  function times(text) {
    var out = { start: null, end: null };
    if (typeof text !== "string") return out;
    TIME.lastIndex = 0;
    var m;
    while ((m = TIME.exec(text)) && out.start === null) out.start = minutesOf(m[0]);
    var u = UNTIL.exec(text);
    if (u) out.end = minutesOf(u[1] || u[3]);
    return out;
  }

  // The types whose meal usually goes on for hours.
  var MEALS = { wedding: true, vort: true, sheva: true, barmitzva: true, brit: true, pidyon: true, siyum: true, bayit: true };
  // How long such a meal is taken to run when the card gives no end.
  var MEAL_MINUTES = 180;
  // The types held on Shabbat by their nature, for which its hours are no warning.
  var HELD_ON_SHABBAT = { kiddush: true };
  var WEEKDAY = ["ביום ראשון", "ביום שני", "ביום שלישי", "ביום רביעי", "ביום חמישי", "ביום שישי", "בשבת"];

  function facts(n, abroad) {
    return Cal.dayFacts(Cal.isoOf(n), abroad);
  }
  function holy(f) {
    return !!f && (f.shabbat || f.yomTov);
  }

  // What a stretch of holy days is called and its verb: "שבת יוצאת", "החג יוצא", "יום כיפור
  // יוצא", "השבת והחג יוצאים".
  function holyName(list) {
    var shabbat = list.some(function (f) { return f.shabbat; });
    var fest = list.filter(function (f) { return f.yomTov; });
    var festName = fest.length && fest.every(function (f) { return f.festival === "יום כיפור"; }) ? "יום כיפור" : "החג";
    if (!fest.length) return "שבת יוצאת";
    if (!shabbat) return festName + " יוצא";
    return (festName === "החג" ? "השבת והחג" : "השבת ויום כיפור") + " יוצאים";
  }
  // What is lit on the eve of a holy day: "שבת", "פסח", "שבת ושבועות".
  function candlesOf(f) {
    var fest = f.yomTov ? f.festival.replace(/, .*$/, "") : "";
    return f.shabbat ? (fest ? "שבת ו" + fest : "שבת") : fest;
  }

  // The lines for an event: a list of {kind, text, warn}, empty when the day has nothing to
  // say; kind is "end" (of Shabbat or Yom Tov), "candles", "fast" or "fastEve" (of 9 Av).
  // opts: {date (civil day), evening (after sunset), type, time (the card's hours text),
  // place (a preference text), shabbatEnd ("" or "72"), abroad}.
  function lines(opts) {
    var n = Cal.dayOf(opts.date);
    var today = n === null ? null : facts(n, opts.abroad === true);
    if (!today) return [];
    var abroad = opts.abroad === true, place = Z.place(opts.place), end = opts.shabbatEnd === "72" ? "72" : "";
    var at = place.where, out = [];
    var t = times(opts.time), start = t.start, evening = opts.evening === true;
    var hours = function (day) { return Z.hours(day, place, end); };
    var local = function (ms, day) { return ms === null ? null : Z.localMinutes(ms, place.zone, day); };
    var startText = start === null ? "" : "; האירוע מתחיל ב-" + Z.clock(start);
    function add(kind, text, warn) {
      out.push({ kind: kind, text: text, warn: warn === true });
    }

    var tomorrow = facts(n + 1, abroad);
    if (holy(today)) {
      // The holy days from today to the last of them, whose night ends them.
      var stretch = [today], last = n;
      for (var f = tomorrow; holy(f); f = facts(last + 1, abroad)) {
        stretch.push(f);
        last++;
      }
      var night = local(hours(last).night, last);
      if (night !== null) {
        var when = last === n ? "" : " רק " + WEEKDAY[weekdayOf(last)];
        var base = holyName(stretch) + when + " בשעה " + Z.clock(night) + " " + at;
        add("end", base + startText, start !== null && (last > n || start < night) && !HELD_ON_SHABBAT[opts.type]);
      }
    } else if (holy(tomorrow)) {
      var sunsetDay = hours(n), candles = local(sunsetDay.candles, n);
      if (candles !== null) {
        var lit = "הדלקת נרות " + candlesOf(tomorrow) + " בשעה " + Z.clock(candles) + " " + at;
        if (evening && start === null) add("candles", lit + "; האירוע אחרי השקיעה", true);
        else if (start !== null && start >= candles) add("candles", lit + startText, true);
        else if (start !== null && t.end !== null && t.end > candles) add("candles", lit + "; האירוע מסתיים ב-" + Z.clock(t.end), true);
        else if (start !== null && t.end === null && MEALS[opts.type] && start + MEAL_MINUTES > candles) {
          add("candles", lit + startText + ", וסעודה נמשכת לרוב כמה שעות", true);
        } else add("candles", lit, false);
      }
    }

    // A fast on this day: from dawn, or for 9 Av from the sunset before, to its night. Yom
    // Kippur is a holy day above.
    if (today.fast) {
      var h = hours(n), fastEnd = local(h.fastEnd, n);
      var from = today.majorFast ? local(hours(n - 1).sunset, n - 1) : local(h.dawn, n);
      var head = from === null ? "הצום" : "הצום מתחיל " + (today.majorFast ? "אמש " : "") + "בשעה " + Z.clock(from) + " ו";
      if (fastEnd !== null) {
        var fastText = head + (from === null ? " מסתיים" : "מסתיים") + " בשעה " + Z.clock(fastEnd) + " " + at;
        add("fast", fastText + startText, start !== null && start < fastEnd);
      }
    } else if (tomorrow && tomorrow.majorFast) {
      // The eve of 9 Av: the fast begins at sunset.
      var sunset = local(hours(n).sunset, n);
      if (sunset !== null) {
        var eve = "תשעה באב מתחיל בשקיעה, בשעה " + Z.clock(sunset) + " " + at;
        if (evening && start === null) add("fastEve", eve + "; האירוע אחרי השקיעה", true);
        else add("fastEve", eve + startText, start !== null && start >= sunset);
      }
    }
    return out;
  }

  function weekdayOf(n) {
    return (((n + 4) % 7) + 7) % 7;
  }

  return { times: times, lines: lines };
})();
if (typeof module === "object" && module && module.exports) module.exports = EventHours;
