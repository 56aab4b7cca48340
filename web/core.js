// Card engine: the catalogue, Hebrew dates, and the drawing of one card at any size.
// Loaded inline by every page that draws cards, and by Node for tests.
var Core = (function () {
  "use strict";

  // ==== catalogue and dates ====

  // HTML escaping for every text that reaches a card or a page.
  var ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;" };
  function esc(s) {
    if (s === null || s === undefined) return "";
    return String(s).replace(/[&<>"']/g, function (c) { return ESC[c]; });
  }

  // Letter values for gematria, largest first; final letter forms are never used.
  var LETTERS = [[400, "ת"], [300, "ש"], [200, "ר"], [100, "ק"], [90, "צ"], [80, "פ"], [70, "ע"], [60, "ס"], [50, "נ"], [40, "מ"], [30, "ל"], [20, "כ"], [10, "י"], [9, "ט"], [8, "ח"], [7, "ז"], [6, "ו"], [5, "ה"], [4, "ד"], [3, "ג"], [2, "ב"], [1, "א"]];
  var GERSHAYIM = "\u05F4";
  var GERESH = "\u05F3";

  // The letters of n, taking the largest value that fits again and again.
  function letters(n) {
    var s = "";
    for (var i = 0; i < LETTERS.length; i++) {
      while (n >= LETTERS[i][0]) {
        s += LETTERS[i][1];
        n -= LETTERS[i][0];
      }
    }
    return s;
  }

  // A whole number in Hebrew letters with its geresh (one letter) or gershayim
  // (before the last letter). Thousands are dropped (5786 is written as 786);
  // 15 and 16 are written 9+6 and 9+7 rather than as a divine name.
  function gem(n) {
    n = Math.floor(Number(n)) % 1000;
    var s = "";
    while (n >= 400) {
      s += "ת";
      n -= 400;
    }
    var rest = n % 100;
    s += letters(n - rest);
    s += rest === 15 ? "טו" : rest === 16 ? "טז" : letters(rest);
    if (s.length > 1) return s.slice(0, -1) + GERSHAYIM + s.slice(-1);
    return s.length === 1 ? s + GERESH : "";
  }

  // A civil date in the form a date input gives: yyyy-mm-dd. The parts are not
  // range-checked; the date arithmetic rolls them over.
  var ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
  function dateParts(iso) {
    var m = typeof iso === "string" ? ISO_DATE.exec(iso) : null;
    return m ? { y: +m[1], m: +m[2], d: +m[3], year: m[1] } : null;
  }

  // Weekday names by Date#getDay, Sunday to Friday; Saturday has a phrase of its own.
  var DAYS = ["ראשון", "שני", "שלישי", "רביעי", "חמישי", "שישי"];
  var SHABBAT = "בשבת קודש, ";

  // The Hebrew date of a civil day in letters ("א׳ בתשרי תשפ״ו"), led by the weekday
  // phrase when withDay is set. The calendar conversion is the browser's own
  // (Intl with the Hebrew calendar) at noon local time of that day, so time zones and
  // daylight saving never move it to a neighbouring day. "" for a malformed date or
  // an engine that cannot give the Hebrew calendar.
  function hebDate(iso, withDay) {
    var p = dateParts(iso);
    if (!p) return "";
    // setFullYear keeps years below 100 as written; the Date constructor would add 1900.
    var noon = new Date(2000, 0, 1, 12, 0, 0, 0);
    noon.setFullYear(p.y, p.m - 1, p.d);
    var parts;
    try {
      var fmt = new Intl.DateTimeFormat("he-u-ca-hebrew", { day: "numeric", month: "long", year: "numeric" });
      // An engine without the Hebrew calendar ignores the request instead of failing,
      // and would write the civil date in Hebrew dress.
      if (fmt.resolvedOptions().calendar !== "hebrew") return "";
      parts = fmt.formatToParts(noon);
    } catch (e) {
      return "";
    }
    var v = {};
    for (var i = 0; i < parts.length; i++) v[parts[i].type] = parts[i].value;
    if (!/^\d+$/.test(v.day) || !/^\d+$/.test(v.year) || !v.month) return "";
    var text = gem(+v.day) + " " + "ב" + v.month + " " + gem(+v.year);
    if (!withDay) return text;
    var wd = noon.getDay();
    return (wd === 6 ? SHABBAT : "ביום " + DAYS[wd] + ", ") + text;
  }

  // The civil date as day.month.year, without leading zeros on day and month.
  function gregDate(iso) {
    var p = dateParts(iso);
    return p ? p.d + "." + p.m + "." + p.year : "";
  }

  // Event types with the default wording of their seven fields. "___" marks a place
  // for the user to fill in; kind "notice" is a Mazal Tov notice.
  var TYPES = [
    { id: "wedding", n: "חתונה", ic: "\u{1F48D}", f: {
      top: "קול ששון וקול שמחה קול חתן וקול כלה",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם להשתתף בשמחת נישואי צאצאינו",
      names: "החתן ___\nעב״ג\nהכלה ___",
      sub: "",
      time: "קבלת פנים בשעה 19:00 · החופה בשעה 20:00",
      parents: "___ ___\n___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "vort", n: "אירוסין / תנאים", ic: "\u{1F91D}", f: {
      top: "מזל טוב!",
      intro: "בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לשמחת אירוסי צאצאינו",
      names: "החתן ___\nעב״ג\nהכלה ___",
      sub: "",
      time: "בשעה 20:00",
      parents: "___ ___\n___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "sheva", n: "שבע ברכות", ic: "\u{1F377}", f: {
      top: "ששון ושמחה גילה רינה",
      intro: "הננו מתכבדים להזמינכם לסעודת שבע ברכות\nלכבוד החתן והכלה",
      names: "___ ___\nהי״ו",
      sub: "",
      time: "בשעה 20:00",
      parents: "המזמינים: ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "barmitzva", n: "בר מצווה", ic: "\u{1F4DC}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם לשמחת בר המצווה של בננו היקר",
      names: "___ הי״ו",
      sub: "בהגיעו לעול תורה ומצוות",
      time: "בשעה 19:30",
      parents: "ההורים המאושרים\n___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "tefilin", n: "הנחת תפילין", ic: "\u{1F54D}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם להשתתף בשמחת הנחת תפילין של בננו",
      names: "___ הי״ו",
      sub: "",
      time: "תפילת שחרית בשעה 07:00",
      parents: "ההורים ___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "brit", n: "ברית מילה", ic: "\u{1F476}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם לשמחת הכנסת בננו",
      names: "בבריתו של אברהם אבינו",
      sub: "",
      time: "תפילת שחרית בשעה 07:00 · הברית בשעה 08:00",
      parents: "ההורים ___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "pidyon", n: "פדיון הבן", ic: "\u{1FA99}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם להשתתף בסעודת מצוות פדיון הבן",
      names: "של בננו בכורנו ___ הי״ו",
      sub: "",
      time: "בשעה 18:00",
      parents: "ההורים ___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "chalake", n: "חלאקה (אפשערניש)", ic: "\u2702\uFE0F", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לשמחת החלאקה של בננו",
      names: "___ הי״ו",
      sub: "בהגיעו לגיל שלוש",
      time: "בשעה 17:00",
      parents: "ההורים ___ ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "siyum", n: "סיום מסכת / ש״ס", ic: "\u{1F4DA}", f: {
      top: "הדרן עלך",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם לסעודת מצווה לרגל סיום",
      names: "מסכת ___",
      sub: "",
      time: "בשעה 20:00",
      parents: "המזמינים: ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "torah", n: "הכנסת ספר תורה", ic: "\u{1F54E}", f: {
      top: "שישו ושמחו בשמחת תורה",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם להשתתף בשמחת הכנסת ספר תורה",
      names: "לעילוי נשמת ___",
      sub: "",
      time: "כתיבת האותיות בשעה 17:00 · התהלוכה בשעה 18:30",
      parents: "המזמינים: ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "bayit", n: "חנוכת בית", ic: "\u{1F3E0}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לשמחת חנוכת הבית ולקביעת מזוזה",
      names: "בביתנו החדש",
      sub: "",
      time: "בשעה 20:00",
      parents: "משפחת ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "kiddush", n: "קידוש / שלום זכר", ic: "\u{1F370}", f: {
      top: "",
      intro: "הננו שמחים להזמינכם לקידוש",
      names: "לרגל ___",
      sub: "",
      time: "אחר התפילה",
      parents: "משפחת ___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "mt-birth", n: "מזל טוב: הולדת בן / בת", ic: "\u{1F389}", kind: "notice", f: {
      top: "מזל טוב!",
      intro: "אנו מברכים בברכת מזל טוב חמה ולבבית את",
      names: "ידידנו היקר ___ ומשפחתו הי״ו",
      sub: "להולדת הבן / הבת",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שתזכו לגדלו לתורה לחופה ולמעשים טובים"
    } },
    { id: "mt-engage", n: "מזל טוב: אירוסין", ic: "\u{1F942}", kind: "notice", f: {
      top: "מזל טוב!",
      intro: "אנו מברכים בברכת מזל טוב את",
      names: "ידידנו היקר ___ הי״ו",
      sub: "לרגל אירוסי בנו / בתו",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שיזכו לבנות בית נאמן בישראל"
    } },
    { id: "mt-wedding", n: "מזל טוב: נישואין", ic: "\u{1F490}", kind: "notice", f: {
      top: "מזל טוב!",
      intro: "בשמחה ובהתרגשות אנו מברכים את",
      names: "___ ומשפחתו הי״ו",
      sub: "לרגל נישואי בנו / בתו",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שתרוו מהם רוב נחת"
    } },
    { id: "mt-barmitzva", n: "מזל טוב: בר מצווה", ic: "\u{1F31F}", kind: "notice", f: {
      top: "מזל טוב!",
      intro: "אנו מברכים בברכת מזל טוב את",
      names: "___ ומשפחתו הי״ו",
      sub: "לרגל בר המצווה של בנו ___",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שיגדל לתורה ולמעשים טובים"
    } },
    { id: "mt-siyum", n: "מזל טוב: סיום / חיבור", ic: "\u{1F3C6}", kind: "notice", f: {
      top: "יישר כח!",
      intro: "אנו מברכים מקרב לב את",
      names: "___ הי״ו",
      sub: "לרגל סיום ___",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שתזכה להגדיל תורה ולהאדירה"
    } },
    { id: "general", n: "הזמנה כללית", ic: "\u2709\uFE0F", f: {
      top: "",
      intro: "הננו שמחים להזמינכם",
      names: "___",
      sub: "",
      time: "בשעה 20:00",
      parents: "___",
      closing: "ובבואכם תשמחונו"
    } }
  ];

  // Colour sets: background gradient stops, text, accent and the thin frame lines.
  var PAL = [
    { id: "navy", n: "כחול לילה וזהב", bg: "#0b1d49", bg2: "#071331", ink: "#f4f6fc", acc: "#e9bd52", soft: "#c3cde6" },
    { id: "ivory", n: "שמנת וזהב", bg: "#fffaf0", bg2: "#f6ead2", ink: "#3a2c14", acc: "#b98318", soft: "#d8c39a" },
    { id: "burgundy", n: "בורדו וזהב", bg: "#5a1020", bg2: "#3a0812", ink: "#fff3e6", acc: "#e8c26a", soft: "#e2b8b8" },
    { id: "emerald", n: "ירוק אמרלד וזהב", bg: "#0f4a3a", bg2: "#082e24", ink: "#f1faf6", acc: "#e3c06a", soft: "#a9d3c4" },
    { id: "black", n: "שחור וזהב", bg: "#17171b", bg2: "#050507", ink: "#f5f2ea", acc: "#d9b25a", soft: "#8f8a80" },
    { id: "white", n: "לבן וכחול", bg: "#ffffff", bg2: "#eef3fb", ink: "#16264d", acc: "#1d4fae", soft: "#b9c8e6" },
    { id: "sky", n: "תכלת ולבן", bg: "#eaf5ff", bg2: "#cfe7fb", ink: "#123a63", acc: "#2b7cc4", soft: "#9cc6ea" },
    { id: "royal", n: "כחול מלכותי וכסף", bg: "#1b3f9b", bg2: "#0e2566", ink: "#ffffff", acc: "#dfe6f2", soft: "#a9bbe6" },
    { id: "teal", n: "טורקיז ונחושת", bg: "#0f5a63", bg2: "#083b42", ink: "#f2fbfb", acc: "#e3a26b", soft: "#9fcfd2" },
    { id: "silver", n: "אפור וכסף", bg: "#f3f4f6", bg2: "#dfe2e7", ink: "#262b33", acc: "#6b7380", soft: "#b8bec8" },
    { id: "olive", n: "זית וזהב", bg: "#f5f3e6", bg2: "#e6e2c6", ink: "#3b3a1e", acc: "#7d7a2a", soft: "#c9c493" },
    { id: "plum", n: "סגול עמוק וזהב", bg: "#3a1f4f", bg2: "#22102f", ink: "#f8f1ff", acc: "#e7c46e", soft: "#c6b2d8" }
  ];

  // Frame styles; each is drawn by the frame code below.
  var FRAMES = [
    { id: "classic", n: "קלאסי כפול" },
    { id: "corners", n: "פינות מעוטרות" },
    { id: "arch", n: "קשת" },
    { id: "deco", n: "ארט דקו" },
    { id: "vine", n: "ענפים ועלים" },
    { id: "band", n: "מודרני עם פס" },
    { id: "jerusalem", n: "חומות ירושלים" },
    { id: "stars", n: "שמי כוכבים" },
    { id: "ribbon", n: "סרט כותרת" },
    { id: "medallion", n: "מדליון" }
  ];

  // Title (t) and body (b) font lists, written into the card's style as they stand.
  var FONTS = [
    { id: "david", n: "דוד (קלאסי)", t: "David,'Frank Ruehl','FrankRuehl','Frank Ruhl Libre',serif", b: "David,'Frank Ruehl',serif" },
    { id: "frank", n: "פרנק-רוהל (ספר)", t: "'FrankRuehl','Frank Ruehl','Frank Ruhl Libre',David,serif", b: "'FrankRuehl','Frank Ruehl',David,serif" },
    { id: "narkisim", n: "נרקיסים (מכובד)", t: "Narkisim,David,serif", b: "Narkisim,David,serif" },
    { id: "modern", n: "מודרני", t: "'Segoe UI','Gisha',Arial,sans-serif", b: "'Segoe UI','Gisha',Arial,sans-serif" },
    { id: "aharoni", n: "אהרוני (בולט)", t: "Aharoni,'Segoe UI',Arial,sans-serif", b: "'Segoe UI',Arial,sans-serif" }
  ];

  // Card sizes: millimetres when mm is set (paper), else pixels (image).
  var SIZES = [
    { id: "a5", n: "A5 להדפסה", w: 148, h: 210, mm: true },
    { id: "a4", n: "A4 להדפסה", w: 210, h: 297, mm: true },
    { id: "a6", n: "גלויה (A6)", w: 105, h: 148, mm: true },
    { id: "sq", n: "ריבוע לווטסאפ", w: 1080, h: 1080 },
    { id: "story", n: "סטטוס / סטורי", w: 1080, h: 1920 },
    { id: "wide", n: "מודעה לרוחב", w: 1600, h: 1000 }
  ];

  // Every frame in every colour set, frame-major: classic-navy … medallion-plum.
  var DESIGNS = [];
  FRAMES.forEach(function (fr) {
    PAL.forEach(function (p) {
      DESIGNS.push({ id: fr.id + "-" + p.id, frame: fr.id, pal: p.id, n: fr.n + " \u00B7 " + p.n });
    });
  });

  // The first entry of a table whose id is exactly id, else the table's first entry.
  function byId(table, id) {
    for (var i = 0; i < table.length; i++) {
      if (table[i].id === id) return table[i];
    }
    return table[0];
  }
  function type(id) { return byId(TYPES, id); }
  function pal(id) { return byId(PAL, id); }
  function font(id) { return byId(FONTS, id); }
  function size(id) { return byId(SIZES, id); }

  // The seven wording fields that an event type gives defaults for.
  var WORDING = ["top", "intro", "names", "sub", "time", "parents", "closing"];

  // A new invitation of the given type (an unknown or empty id gives a wedding).
  function blank(typeId) {
    var t = type(typeId || "wedding");
    var notice = t.kind === "notice";
    return {
      id: "",
      type: t.id,
      design: notice ? "corners-burgundy" : "corners-navy",
      font: "david",
      size: notice ? "sq" : "a5",
      bsd: true,
      top: t.f.top,
      intro: t.f.intro,
      names: t.f.names,
      sub: t.f.sub,
      date: "",
      dateText: "",
      greg: true,
      time: t.f.time,
      place: notice ? "" : "באולם ___",
      address: notice ? "" : "רחוב ___, ___",
      parents: t.f.parents,
      closing: t.f.closing,
      align: "c",
      scale: 1,
      title: "",
      saved: ""
    };
  }

  // Switches inv to another event type in place. A wording field takes the new
  // type's default only when it is empty or still the old type's default, so what
  // the user wrote survives. Becoming a notice clears the venue and turns A5 into the
  // square image; nothing is restored on the way back.
  function applyType(inv, typeId) {
    var from = type(inv.type);
    var to = type(typeId);
    WORDING.forEach(function (k) {
      var v = inv[k];
      if (v === undefined || v === null || v === "" || v === from.f[k]) inv[k] = to.f[k];
    });
    if (to.kind === "notice" && from.kind !== "notice") {
      inv.place = "";
      inv.address = "";
      if (inv.size === "a5") inv.size = "sq";
    }
    inv.type = typeId;
    return inv;
  }

  // ==== end catalogue and dates ====

  // ==== frames, drawing and the one-card page ====

  // ==== end frames, drawing and the one-card page ====

  return {
    esc: esc,
    gem: gem,
    hebDate: hebDate,
    gregDate: gregDate,
    TYPES: TYPES,
    type: type,
    PAL: PAL,
    FRAMES: FRAMES,
    FONTS: FONTS,
    DESIGNS: DESIGNS,
    SIZES: SIZES,
    size: size,
    blank: blank,
    applyType: applyType
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = Core;
