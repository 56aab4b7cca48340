// The Hebrew calendar's rules for the editor's date help: what a civil day is (Shabbat
// with its weekly portion, festivals, fasts, Rosh Chodesh, Chanukah, Purim, the Omer,
// the Three Weeks), in Israel or abroad, and the Hebrew birthdays a celebration follows.
// Which civil day begins which Hebrew year is the browser's own (Intl with the Hebrew
// calendar); everything else follows from the length of the year. Only civil days of
// 1900 to 2239 are answered; outside them every function gives null.
// Loaded inline by the editor page, and by Node for tests.
var HebrewCalendar = (function () {
  "use strict";

  // ==== days and years ====

  // Civil days are counted from 1 January 1970 (a Thursday).
  var ISO = /^(\d{4})-(\d{2})-(\d{2})$/;
  function dayOf(iso) {
    var m = typeof iso === "string" ? ISO.exec(iso) : null;
    if (!m) return null;
    var t = new Date(0);
    t.setUTCFullYear(+m[1], +m[2] - 1, +m[3]); // out-of-range parts roll over, as the card's date does
    return Math.round(t.getTime() / 86400000);
  }
  function isoOf(n) {
    var t = new Date(n * 86400000);
    var y = String(t.getUTCFullYear()), mo = String(t.getUTCMonth() + 1), d = String(t.getUTCDate());
    return ("000" + y).slice(-4) + "-" + ("0" + mo).slice(-2) + "-" + ("0" + d).slice(-2);
  }
  function weekday(n) {
    return (((n + 4) % 7) + 7) % 7; // 0 Sunday .. 6 Saturday
  }
  var FIRST = dayOf("1900-01-01"), LAST = dayOf("2239-12-31");
  function inRange(n) {
    return n !== null && n >= FIRST && n <= LAST;
  }

  // The Hebrew year and day of the month of a civil day, from the browser's calendar.
  var fmt = null;
  function intlParts(n) {
    if (fmt === null) {
      fmt = false;
      try {
        var f = new Intl.DateTimeFormat("he-u-ca-hebrew", { timeZone: "UTC", day: "numeric", month: "long", year: "numeric" });
        if (f.resolvedOptions().calendar === "hebrew") fmt = f;
      } catch (e) {
        fmt = false;
      }
    }
    if (!fmt) return null;
    var v = {}, parts = fmt.formatToParts(new Date(n * 86400000 + 43200000));
    for (var i = 0; i < parts.length; i++) v[parts[i].type] = parts[i].value;
    return /^\d+$/.test(v.year) && /^\d+$/.test(v.day) ? { y: +v.year, d: +v.day } : null;
  }

  // Months in the order of the year from Tishrei. ADAR is the Adar of a common year and
  // Adar II of a leap year; ADAR_I exists in leap years only.
  var TISHREI = 1, CHESHVAN = 2, KISLEV = 3, TEVET = 4, SHEVAT = 5, ADAR_I = 6, ADAR = 7,
    NISAN = 8, IYAR = 9, SIVAN = 10, TAMMUZ = 11, AV = 12, ELUL = 13;
  var MONTH_DAYS = [0, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30, 29, 30, 29];

  // The first civil day of a Hebrew year: 1 Tishrei falls between 5 September and
  // 5 October of the civil year 3761 years lower, so it is looked for in that span.
  var starts = {};
  function yearStart(y) {
    if (starts[y] !== undefined) return starts[y];
    var lo = dayOf(("000" + (y - 3761)).slice(-4) + "-09-01"), hi = lo + 40, found = null;
    var a = intlParts(lo), b = intlParts(hi);
    if (a && b && a.y === y - 1 && b.y === y) {
      while (hi - lo > 1) {
        var mid = (lo + hi) >> 1, p = intlParts(mid);
        if (!p) break;
        if (p.y >= y) hi = mid;
        else lo = mid;
      }
      var first = intlParts(hi);
      if (first && first.y === y && first.d === 1) found = hi;
    }
    starts[y] = found;
    return found;
  }

  // A Hebrew year: its first civil day, its length and the first civil day of each month.
  // Its length alone says which months are long: 353/383 days shorten Kislev, 355/385
  // lengthen Cheshvan, 383 and up add Adar I.
  var years = {};
  function year(y) {
    if (years[y] !== undefined) return years[y];
    var start = yearStart(y), next = yearStart(y + 1), info = null;
    var len = start !== null && next !== null ? next - start : 0;
    if ([353, 354, 355, 383, 384, 385].indexOf(len) >= 0) {
      info = { y: y, start: start, len: len, leap: len > 380, first: [], days: [] };
      var n = start;
      for (var m = TISHREI; m <= ELUL; m++) {
        var days = MONTH_DAYS[m];
        if (m === CHESHVAN && len % 10 === 5) days = 30;
        if (m === KISLEV && len % 10 === 3) days = 29;
        if (m === ADAR_I && !info.leap) days = 0;
        info.first[m] = n;
        info.days[m] = days;
        n += days;
      }
    }
    years[y] = info;
    return info;
  }

  // The Hebrew date {y, m, d} of a civil day, or null. hebrewAt answers outside the
  // range too, for the readings of a cycle that began before it.
  function hebrewOf(n) {
    return inRange(n) ? hebrewAt(n) : null;
  }
  function hebrewAt(n) {
    var p = intlParts(n), info = p && year(p.y);
    if (!info || n < info.start || n >= info.start + info.len) return null;
    var m = ELUL;
    while (info.first[m] > n || info.days[m] === 0) m--;
    return { y: info.y, m: m, d: n - info.first[m] + 1 };
  }

  // The civil day of a Hebrew date, or null when the year lacks that day.
  function civilOf(y, m, d) {
    var info = year(y);
    if (!info || !info.days[m] || d < 1 || d > info.days[m]) return null;
    return info.first[m] + d - 1;
  }

  // ==== what a day is ====

  var MONTH_NAMES = ["", "תשרי", "חשוון", "כסלו", "טבת", "שבט", "אדר א׳", "אדר", "ניסן", "אייר", "סיוון", "תמוז", "אב", "אלול"];
  function monthName(m, leap) {
    return m === ADAR && leap ? "אדר ב׳" : MONTH_NAMES[m];
  }

  // The festival days by month and day: [name, kind, where]. kind "tov" is a Yom Tov,
  // "moed" Chol HaMoed; where "il" in Israel only, "abroad" abroad only, else both.
  var FESTIVALS = [
    [TISHREI, 1, "ראש השנה", "tov"], [TISHREI, 2, "ראש השנה", "tov"], [TISHREI, 10, "יום כיפור", "tov"],
    [TISHREI, 15, "סוכות", "tov"], [TISHREI, 16, "סוכות, יום טוב שני", "tov", "abroad"],
    [TISHREI, 16, "חול המועד סוכות", "moed", "il"], [TISHREI, 17, "חול המועד סוכות", "moed"],
    [TISHREI, 18, "חול המועד סוכות", "moed"], [TISHREI, 19, "חול המועד סוכות", "moed"],
    [TISHREI, 20, "חול המועד סוכות", "moed"], [TISHREI, 21, "הושענא רבה", "moed"],
    [TISHREI, 22, "שמיני עצרת ושמחת תורה", "tov", "il"], [TISHREI, 22, "שמיני עצרת", "tov", "abroad"],
    [TISHREI, 23, "שמחת תורה", "tov", "abroad"],
    [NISAN, 15, "פסח", "tov"], [NISAN, 16, "פסח, יום טוב שני", "tov", "abroad"],
    [NISAN, 16, "חול המועד פסח", "moed", "il"], [NISAN, 17, "חול המועד פסח", "moed"],
    [NISAN, 18, "חול המועד פסח", "moed"], [NISAN, 19, "חול המועד פסח", "moed"],
    [NISAN, 20, "חול המועד פסח", "moed"], [NISAN, 21, "שביעי של פסח", "tov"],
    [NISAN, 22, "אחרון של פסח", "tov", "abroad"],
    [SIVAN, 6, "שבועות", "tov"], [SIVAN, 7, "שבועות, יום טוב שני", "tov", "abroad"]
  ];

  function festival(h, abroad) {
    for (var i = 0; i < FESTIVALS.length; i++) {
      var f = FESTIVALS[i];
      if (f[0] === h.m && f[1] === h.d && (!f[4] || f[4] === (abroad ? "abroad" : "il"))) return { name: f[2], kind: f[3] };
    }
    return null;
  }

  // The public fasts by their date, each with the day it moves to from Shabbat: the
  // Fast of Esther two days earlier (to Thursday), the others a day later (to Sunday).
  // 10 Tevet never falls on Shabbat.
  var FASTS = [
    [TISHREI, 3, "צום גדליה", 1], [TEVET, 10, "עשרה בטבת", 0], [ADAR, 13, "תענית אסתר", -2],
    [TAMMUZ, 17, "שבעה עשר בתמוז", 1], [AV, 9, "תשעה באב", 1]
  ];
  var MOVED = { "-2": " (מוקדמת ליום חמישי)", "1": " (נדחה ליום ראשון)" };

  function fast(h, n) {
    for (var i = 0; i < FASTS.length; i++) {
      var f = FASTS[i], on = civilOf(h.y, f[0], f[1]);
      if (on === null) continue;
      var moved = weekday(on) === 6 ? f[3] : 0;
      if (on + moved === n) return { name: f[2] + (moved ? MOVED[moved] : ""), major: f[0] === AV };
    }
    return null;
  }

  // Everything the calendar says of a civil day, or null outside the range or without the
  // browser's Hebrew calendar. abroad: the second days of Yom Tov and the readings abroad.
  function dayFacts(iso, abroad) {
    var n = dayOf(iso), h = hebrewOf(n);
    if (!h) return null;
    var info = year(h.y), fest = festival(h, abroad === true), f = {
      hebrew: h,
      shabbat: weekday(n) === 6,
      festival: fest ? fest.name : "",
      yomTov: !!fest && fest.kind === "tov",
      cholHamoed: !!fest && fest.kind === "moed",
      roshChodesh: "",
      chanukah: 0,
      purim: h.m === ADAR && h.d === 14,
      shushanPurim: h.m === ADAR && h.d === 15,
      fast: "",
      majorFast: false,
      threeWeeks: false,
      omer: 0,
      portion: null
    };
    var after = h.m === SHEVAT && !info.leap ? ADAR : h.m + 1; // a 30th is never in Elul
    if (h.d === 30) f.roshChodesh = monthName(after, info.leap);
    else if (h.d === 1 && h.m !== TISHREI) f.roshChodesh = monthName(h.m, info.leap);
    var chanukah = n - civilOf(h.y, KISLEV, 25) + 1;
    if (chanukah >= 1 && chanukah <= 8) f.chanukah = chanukah;
    var fd = fast(h, n);
    if (fd) {
      f.fast = fd.name;
      f.majorFast = fd.major;
    }
    // The Three Weeks run from 17 Tammuz to the fast of 9 Av, to its Sunday when it moves.
    var av9 = civilOf(h.y, AV, 9);
    f.threeWeeks = n >= civilOf(h.y, TAMMUZ, 17) && n <= av9 + (weekday(av9) === 6 ? 1 : 0);
    var omer = n - civilOf(h.y, NISAN, 15);
    if (omer >= 1 && omer <= 49) f.omer = omer;
    if (f.shabbat) f.portion = portionOn(n, abroad === true);
    return f;
  }

  // ==== the weekly portions ====

  var PORTIONS = ["בראשית", "נח", "לך לך", "וירא", "חיי שרה", "תולדות", "ויצא", "וישלח", "וישב", "מקץ",
    "ויגש", "ויחי", "שמות", "וארא", "בא", "בשלח", "יתרו", "משפטים", "תרומה", "תצוה", "כי תשא", "ויקהל",
    "פקודי", "ויקרא", "צו", "שמיני", "תזריע", "מצורע", "אחרי מות", "קדושים", "אמור", "בהר", "בחוקותי",
    "במדבר", "נשא", "בהעלותך", "שלח לך", "קורח", "חוקת", "בלק", "פינחס", "מטות", "מסעי", "דברים",
    "ואתחנן", "עקב", "ראה", "שופטים", "כי תצא", "כי תבוא", "נצבים", "וילך", "האזינו", "וזאת הברכה"];
  // The portions that are read together when the year has too few Shabbatot, by the first
  // of each pair, in the order in which a pair is joined first.
  var VAYAKHEL = 21, TAZRIA = 26, ACHAREI = 28, BEHAR = 31, CHUKAT = 38, MATOT = 41, NITZAVIM = 50;

  // Whether a Shabbat has a weekly portion: no Yom Tov and no Chol HaMoed.
  function reading(n, abroad) {
    var h = hebrewAt(n), fest = h && festival(h, abroad);
    return !!h && !fest;
  }

  // Reading Shabbatot from day a up to and excluding day b.
  function shabbatot(a, b, abroad) {
    var out = [];
    for (var n = a + ((6 - weekday(a)) + 7) % 7; n < b; n += 7) if (reading(n, abroad)) out.push(n);
    return out;
  }

  // The readings of one cycle: from the Shabbat after Simchat Torah of Hebrew year y to
  // the last Shabbat before Sukkot of the next year, as {day: [portion indices]}.
  // Anchors split the cycle: Devarim on the last Shabbat up to 9 Av, Nitzavim on the last
  // before Rosh HaShana, and in a common year Tzav before Pesach and Bamidbar before
  // Shavuot. Between two anchors the Shabbatot that are missing are made up by joining
  // pairs, in a fixed order. Null when the count cannot be made to fit.
  var cycles = {};
  function cycle(y, abroad) {
    var key = y + (abroad ? "a" : "i");
    if (cycles[key] !== undefined) return cycles[key];
    cycles[key] = null;
    var info = year(y), next = year(y + 1);
    if (!info || !next) return null;
    var from = civilOf(y, TISHREI, abroad ? 24 : 23), av9 = civilOf(y, AV, 9);
    var toAv = shabbatot(from, av9 + 1, abroad), toRH = shabbatot(av9 + 1, next.start, abroad);
    var tishrei = shabbatot(next.start, civilOf(y + 1, TISHREI, 15), abroad);
    if (toRH.length !== 7 || tishrei.length < 1 || tishrei.length > 2) return null;
    var joined = {};
    // Makes up `missing` Shabbatot in a stretch by joining its pairs in the order given.
    function join(missing, pairs) {
      if (missing < 0 || missing > pairs.length) return false;
      for (var i = 0; i < missing; i++) joined[pairs[i]] = true;
      return true;
    }
    var ok;
    if (!info.leap) {
      var pesach = civilOf(y, NISAN, 15), shavuot = civilOf(y, SIVAN, 6);
      var beforePesach = toAv.filter(function (n) { return n < pesach; }).length;
      var beforeShavuot = toAv.filter(function (n) { return n >= pesach && n < shavuot; }).length;
      var rest = toAv.length - beforePesach - beforeShavuot;
      ok = join(25 - beforePesach, [VAYAKHEL]) && join(9 - beforeShavuot, [TAZRIA, ACHAREI, BEHAR]) &&
        join(10 - rest, [MATOT, CHUKAT]);
    } else {
      ok = join(44 - toAv.length, [MATOT, CHUKAT]);
    }
    if (!ok) return null;
    if (tishrei.length === 1) joined[NITZAVIM] = true;
    var out = {}, p = 0;
    toAv.concat(toRH).forEach(function (n) {
      out[n] = joined[p] ? [p, p + 1] : [p];
      p += out[n].length;
    });
    if (p !== 51 && !(p === 52 && joined[NITZAVIM])) return null;
    if (tishrei.length === 2) out[tishrei[0]] = [51];
    out[tishrei[tishrei.length - 1]] = [52];
    cycles[key] = out;
    return out;
  }

  // The weekly portion of a Shabbat: {index: [0-based indices], name}, or null on a
  // Shabbat of Yom Tov or Chol HaMoed and on other days.
  function portionOn(n, abroad) {
    var h = hebrewOf(n);
    if (!h || weekday(n) !== 6) return null;
    var st = civilOf(h.y, TISHREI, abroad ? 23 : 22);
    var c = cycle(n > st ? h.y : h.y - 1, abroad);
    var idx = c && c[n];
    if (!idx) return null;
    return { index: idx, name: idx.map(function (i) { return PORTIONS[i]; }).join("-") };
  }

  // ==== Hebrew birthdays and the celebrations that follow a birth ====

  // The Hebrew day of a birth: after sunset it is the next civil day's.
  function birthDay(iso, evening) {
    var n = dayOf(iso);
    if (!inRange(n)) return null;
    return evening ? n + 1 : n;
  }

  // The civil day of the count-th Hebrew birthday of a birth on civil day n. Adar I of a
  // leap year becomes Adar in a common year (Adar of a common year and Adar II are the
  // same month here, so a birth in either keeps it); the 30th of a month that the year
  // lacks becomes the 1st of the next month.
  function birthday(n, count) {
    var b = hebrewOf(n);
    if (!b) return null;
    var y = b.y + count, info = year(y);
    if (!info) return null;
    var m = b.m === ADAR_I && !info.leap ? ADAR : b.m;
    var day = b.d > info.days[m] ? civilOf(y, m, info.days[m]) + 1 : civilOf(y, m, b.d);
    return inRange(day) ? day : null;
  }

  function holyDay(n, abroad) {
    var f = dayFacts(isoOf(n), abroad);
    return !!f && (f.shabbat || f.yomTov);
  }

  // The proposals of a celebration type for a birth: a list of {iso, what, note} (note ""
  // or a caution), or null when the type follows no birth or the dates are out of range.
  function proposals(typeId, birthIso, evening, abroad) {
    var n = birthDay(birthIso, evening === true);
    abroad = abroad === true;
    if (n === null || !inRange(n)) return null;
    var out = [], d, f;
    if (typeId === "brit") {
      d = n + 7;
      f = dayFacts(isoOf(d), abroad);
      if (!f) return null;
      out.push({ iso: isoOf(d), what: "היום השמיני", note: f.shabbat || f.yomTov ?
        "חל ב" + (f.yomTov ? f.festival : "שבת") + ": ברית נערכת בו רק אחרי לידה טבעית, ואחרי ניתוח היא נדחית." : "" });
    } else if (typeId === "pidyon") {
      d = n + 30;
      var first = dayFacts(isoOf(d), abroad), note = "", moved = !!first && (first.shabbat || first.yomTov);
      if (moved) {
        note = "היום השלושים ואחד חל ב" + (first.yomTov ? first.festival : "שבת") + ", ולכן הפדיון נדחה.";
      }
      while (inRange(d) && holyDay(d, abroad)) d++;
      f = dayFacts(isoOf(d), abroad);
      if (!f) return null;
      if (f.fast) note += (note ? " " : "") + "היום חל ב" + f.fast + ": כדאי לברר עם הרב את סדר הסעודה.";
      out.push({ iso: isoOf(d), what: moved ? "היום השלושים ואחד, נדחה" : "היום השלושים ואחד", note: note });
    } else if (typeId === "chalake") {
      d = birthday(n, 3);
      if (d === null) return null;
      out.push({ iso: isoOf(d), what: "יום ההולדת העברי השלישי", note: "" });
    } else if (typeId === "barmitzva" || typeId === "tefilin") {
      d = birthday(n, 13);
      if (d === null) return null;
      out.push({ iso: isoOf(d), what: "יום ההולדת העברי ה־13", note: "" });
      var sh = d + (6 - weekday(d));
      f = inRange(sh) ? dayFacts(isoOf(sh), abroad) : null;
      if (f) out.push({ iso: isoOf(sh), what: "השבת שבו או אחריו", note: f.portion ? "פרשת " + f.portion.name : f.festival });
    } else {
      return null;
    }
    return out;
  }

  // ==== the line under the date field ====

  // The types for which a day of mourning, a fast or a holy day is a reason to look twice.
  var WARN_TYPES = { wedding: true, vort: true, sheva: true };
  var ORDINAL = ["", "הראשון", "השני", "השלישי", "הרביעי", "החמישי", "השישי", "השביעי", "השמיני"];
  var gem = typeof Core === "object" && Core ? Core.gem : require("./core.js").gem;

  // What the day of an event is: {text, warn} or null when it is only a weekday (or out of
  // range). evening: the event is after sunset, so it falls on the next Hebrew day, and a
  // fast that begins at dawn has not begun.
  function dayLine(iso, opts) {
    opts = opts || {};
    var n = dayOf(iso);
    if (!inRange(n)) return null;
    if (opts.evening === true) n++;
    var f = dayFacts(isoOf(n), opts.abroad === true);
    if (!f) return null;
    if (opts.evening === true && f.fast && !f.majorFast) f.fast = "";
    var warnType = WARN_TYPES[opts.type] === true, parts = [], warn = false, omerNote = false;
    if (f.shabbat) parts.push("שבת קודש" + (f.portion ? ", פרשת " + f.portion.name : ""));
    if (f.festival) parts.push(f.festival);
    if (f.roshChodesh) parts.push("ראש חודש " + f.roshChodesh);
    if (f.chanukah) parts.push("חנוכה, היום " + ORDINAL[f.chanukah]);
    if (f.purim) parts.push("פורים");
    if (f.shushanPurim) parts.push("שושן פורים");
    if (f.fast) parts.push(f.fast);
    if (f.threeWeeks) parts.push("בין המצרים");
    if (f.omer) parts.push(f.omer === 33 ? "ל״ג בעומר" : "ספירת העומר, " + gem(f.omer) + " בעומר");
    if (warnType) {
      warn = f.shabbat || f.yomTov || f.cholHamoed || !!f.fast || f.threeWeeks || (f.omer > 0 && f.omer !== 33);
      omerNote = f.omer > 0 && f.omer !== 33 && !(f.shabbat || f.yomTov || f.cholHamoed);
    }
    if (!parts.length) return null;
    var text = parts.join(" · ");
    if (omerNote) text += " (המנהגים בימי הספירה שונים, כדאי לברר)";
    return { text: text, warn: warn };
  }

  return {
    dayOf: dayOf,
    isoOf: isoOf,
    hebrewOf: hebrewOf,
    civilOf: civilOf,
    dayFacts: dayFacts,
    portionOn: function (iso, abroad) { return portionOn(dayOf(iso), abroad === true); },
    birthday: function (iso, count, evening) {
      var n = birthDay(iso, evening === true), d = n === null ? null : birthday(n, count);
      return d === null ? null : isoOf(d);
    },
    proposals: proposals,
    dayLine: dayLine,
    PORTIONS: PORTIONS,
    MONTHS: { TISHREI: TISHREI, CHESHVAN: CHESHVAN, KISLEV: KISLEV, TEVET: TEVET, SHEVAT: SHEVAT, ADAR_I: ADAR_I,
      ADAR: ADAR, NISAN: NISAN, IYAR: IYAR, SIVAN: SIVAN, TAMMUZ: TAMMUZ, AV: AV, ELUL: ELUL }
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = HebrewCalendar;
