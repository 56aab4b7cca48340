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
  // an engine that cannot give the Hebrew calendar. evening: the event is after sunset,
  // so the date is the next Hebrew day's, led by the phrase for the evening before it
  // ("אור ליום חמישי, כ״ג באדר תשפ״ו").
  function hebDate(iso, withDay, evening) {
    var p = dateParts(iso);
    if (!p) return "";
    // setFullYear keeps years below 100 as written; the Date constructor would add 1900.
    var noon = new Date(2000, 0, 1, 12, 0, 0, 0);
    noon.setFullYear(p.y, p.m - 1, evening === true ? p.d + 1 : p.d);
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
    if (evening === true) return "אור ל" + (wd === 6 ? "שבת קודש" : "יום " + DAYS[wd]) + ", " + text;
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
    { id: "batmitzva", n: "בת מצווה", ic: "\u{1F338}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו מתכבדים להזמינכם לשמחת בת המצווה של בתנו היקרה",
      names: "___ תחי׳",
      sub: "בהגיעה לגיל מצוות",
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
    { id: "zeved", n: "שמחת בת / זבד הבת", ic: "\u{1F380}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לשמחת זבד הבת ולקריאת שמה של בתנו",
      names: "___ תחי׳",
      sub: "",
      time: "בשעה 19:00",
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
    { id: "henna", n: "חינה", ic: "\u{1FAB7}", f: {
      top: "",
      intro: "באהבה ובשמחה רבה\nהננו מתכבדים להזמינכם לערב החינה של",
      names: "החתן ___\nוהכלה ___",
      sub: "",
      time: "בשעה 20:00",
      parents: "משפחות ___ ו___",
      closing: "ובבואכם תשמחונו"
    } },
    { id: "birthday", n: "יום הולדת", ic: "\u{1F382}", f: {
      top: "",
      intro: "הננו שמחים להזמינכם למסיבת יום ההולדת ה־___ של",
      names: "___",
      sub: "",
      time: "בשעה 20:00",
      parents: "משפחת ___",
      closing: "נשמח לראותכם"
    } },
    { id: "anniversary", n: "יום נישואין", ic: "\u{1F495}", f: {
      top: "",
      intro: "בשבח והודיה להשי״ת\nהננו שמחים להזמינכם לחגוג איתנו ___ שנות נישואין",
      names: "___ ו___ ___",
      sub: "",
      time: "בשעה 20:00",
      parents: "הילדים והנכדים",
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
    { id: "mt-girl", n: "מזל טוב: הולדת בת", ic: "\u{1F37C}", kind: "notice", f: {
      top: "מזל טוב!",
      intro: "אנו מברכים בברכת מזל טוב חמה ולבבית את",
      names: "ידידנו היקר ___ ומשפחתו הי״ו",
      sub: "להולדת הבת",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שתזכו לגדלה לתורה לחופה ולמעשים טובים"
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
    { id: "mt-batmitzva", n: "מזל טוב: בת מצווה", ic: "\u{1F337}", kind: "notice", f: {
      top: "מזל טוב!",
      intro: "אנו מברכים בברכת מזל טוב את",
      names: "___ ומשפחתו הי״ו",
      sub: "לרגל בת המצווה של בתו ___",
      time: "",
      parents: "המברכים: ___",
      closing: "יהי רצון שתגדל לתורה ולמעשים טובים"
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

  // Colour sets: background gradient stops, text, accent and the thin frame lines. Against
  // both stops of its background, every accent reads at 4.5:1 or more, the text at 7:1, and
  // the frame lines at 3:1.
  var PAL = [
    { id: "navy", n: "כחול לילה וזהב", bg: "#0b1d49", bg2: "#071331", ink: "#f4f6fc", acc: "#e9bd52", soft: "#c3cde6" },
    { id: "ivory", n: "שמנת וזהב", bg: "#fffaf0", bg2: "#f6ead2", ink: "#3a2c14", acc: "#8a6112", soft: "#a07f3e" },
    { id: "burgundy", n: "בורדו וזהב", bg: "#5a1020", bg2: "#3a0812", ink: "#fff3e6", acc: "#e8c26a", soft: "#e2b8b8" },
    { id: "emerald", n: "ירוק אמרלד וזהב", bg: "#0f4a3a", bg2: "#082e24", ink: "#f1faf6", acc: "#e3c06a", soft: "#a9d3c4" },
    { id: "black", n: "שחור וזהב", bg: "#17171b", bg2: "#050507", ink: "#f5f2ea", acc: "#d9b25a", soft: "#8f8a80" },
    { id: "white", n: "לבן וכחול", bg: "#ffffff", bg2: "#eef3fb", ink: "#16264d", acc: "#1d4fae", soft: "#6889c9" },
    { id: "sky", n: "תכלת ולבן", bg: "#eaf5ff", bg2: "#cfe7fb", ink: "#123a63", acc: "#2467a3", soft: "#2c83ce" },
    { id: "royal", n: "כחול מלכותי וכסף", bg: "#1b3f9b", bg2: "#0e2566", ink: "#ffffff", acc: "#dfe6f2", soft: "#a9bbe6" },
    { id: "teal", n: "טורקיז ונחושת", bg: "#0f5a63", bg2: "#083b42", ink: "#f2fbfb", acc: "#ebbd96", soft: "#9fcfd2" },
    { id: "silver", n: "אפור וכסף", bg: "#f3f4f6", bg2: "#dfe2e7", ink: "#262b33", acc: "#5c636e", soft: "#737f93" },
    { id: "olive", n: "זית וזהב", bg: "#f5f3e6", bg2: "#e6e2c6", ink: "#3b3a1e", acc: "#666422", soft: "#857f43" },
    { id: "plum", n: "סגול עמוק וזהב", bg: "#3a1f4f", bg2: "#22102f", ink: "#f8f1ff", acc: "#e7c46e", soft: "#c6b2d8" }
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

  // --- frames and ornaments ---
  // Every length is written in card units of the frame layer: n u is var(--u) times n.
  // The pictures are pieces of ART, drawn as SVG in art/.

  function u(n) {
    return "calc(var(--u) * " + n + ")";
  }

  // A frame element: absolutely placed by the .fr rule, its place and size from `style`.
  function fr(style, inner, cls) {
    return '<div class="fr' + (cls ? " " + cls : "") + '" style="' + style + '">' + (inner || "") + "</div>";
  }

  // An inset rectangle d u inside every card edge; w is a border width (a CSS length or a number of u).
  function inset(d, w, c, r) {
    var bw = typeof w === "number" ? u(w) : w;
    return fr("inset:" + u(d) + ";border:" + bw + " solid " + c + ";border-radius:" + (r ? u(r) : "0"));
  }

  // The same top-left ornament in all four corners, mirrored so its edge lines run along
  // the card edges of its corner and its leaves point into the card.
  function corners(svg, cls) {
    var d = u(2.4);
    return fr("top:" + d + ";left:" + d, svg, cls) +
      fr("top:" + d + ";right:" + d + ";transform:scaleX(-1)", svg, cls) +
      fr("bottom:" + d + ";left:" + d + ";transform:scaleY(-1)", svg, cls) +
      fr("bottom:" + d + ";right:" + d + ";transform:scale(-1,-1)", svg, cls);
  }

  // A piece of the frames' art in the colours of a colour set. The sources paint with the
  // card's custom properties; the pieces stand as background images too, which inherit
  // nothing from the card, so the colours are written into the SVG.
  function paint(name, p) {
    return ART[name].replace(/var\(--acc\)/g, p.acc).replace(/var\(--soft\)/g, p.soft);
  }

  // <art> The frames' art, written from its SVG sources in art/ by tools/art_splice.cpp:
  // edit the sources, not these lines.
  var ART = {
    'artdeco-corner': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 68 68"><g fill="none" stroke-width="var(--hair)" stroke-linejoin="miter"><path d="M68 30.6H51.6V37.6H44.6V44.6H37.6V51.6H30.6V68" stroke="var(--acc)" vector-effect="non-scaling-stroke"/><path d="M68 46.6H64.6V52.6H58.6V58.6H52.6V64.6H46.6V68" stroke="var(--soft)" vector-effect="non-scaling-stroke"/></g><path d="M6 6H40A34 34 0 0 1 6 40Z" fill="var(--acc)" opacity=".16"/><g stroke="var(--acc)" stroke-width="1.1" stroke-linecap="round"><path d="M6 6L40 6M6 6L37.4 19M6 6L30 30M6 6L19 37.4M6 6L6 40"/></g><path d="M40 6A34 34 0 0 1 6 40" fill="none" stroke="var(--acc)" stroke-width="1.3"/><path d="M23 6A17 17 0 0 1 6 23" fill="none" stroke="var(--soft)" stroke-width=".8"/><path d="M6 6H14A8 8 0 0 1 6 14Z" fill="var(--acc)"/></svg>',
    'bunting': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 16"><path d="M0 2Q20 7 40 2" fill="none" stroke="var(--acc)" stroke-width=".8"/><path d="M6 3.6L10 15L14 4.8Z" fill="var(--acc)"/><path d="M26 4.8L30 15L34 3.6Z" fill="var(--soft)"/><circle cx="20" cy="4.6" r="1" fill="var(--acc)"/></svg>',
    'chuppah-canopy': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 16"><path d="M0 1.2H40" stroke="var(--acc)" stroke-width="1.6"/><path d="M0 2Q20 15 40 2Z" fill="var(--acc)" opacity=".28"/><path d="M0 2Q20 15 40 2" fill="none" stroke="var(--acc)" stroke-width="1"/><path d="M0 2V9M40 2V9" stroke="var(--acc)" stroke-width=".8"/><circle cx="0" cy="10.5" r="1.6" fill="var(--acc)"/><circle cx="40" cy="10.5" r="1.6" fill="var(--acc)"/><circle cx="20" cy="6" r=".9" fill="var(--soft)"/></svg>',
    'chuppah-finial': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 12"><circle cx="5" cy="3.4" r="3" fill="var(--acc)"/><path d="M1.5 7h7L6.5 12h-3z" fill="var(--acc)"/></svg>',
    'corners': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><g fill="none" stroke="var(--acc)" stroke-width="2.2" stroke-linecap="round"><path d="M4 60V12q0-8 8-8h48"/><path d="M12 48V20q0-8 8-8h28"/><path d="M20 20q18 2 26 18q-16-6-26-18z" fill="var(--acc)" opacity=".85"/><path d="M20 20q2 18 18 26q-6-16-18-26z" fill="var(--acc)" opacity=".55"/><circle cx="12" cy="12" r="3.4" fill="var(--acc)"/><circle cx="60" cy="4" r="2" fill="var(--acc)"/><circle cx="4" cy="60" r="2" fill="var(--acc)"/></g></svg>',
    'cradle': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"><g fill="none" stroke="var(--acc)" stroke-width="2" stroke-linecap="round"><path d="M14 44Q50 54 86 44"/><path d="M30 40L26 48M70 40L74 48"/></g><path d="M20 22H80Q80 40 62 42H38Q20 40 20 22Z" fill="var(--acc)"/><path d="M56 22Q58 4 80 6Q86 14 80 22Z" fill="var(--acc)" opacity=".7"/><path d="M24 26H76" stroke="var(--soft)" stroke-width="1.2" stroke-dasharray="2 2.4"/><circle cx="36" cy="18" r="5" fill="var(--soft)"/></svg>',
    'cradle-moon': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 20"><path d="M30 2A8 8 0 1 0 30 18A10 10 0 0 1 30 2Z" fill="var(--acc)"/><path d="M14 7l1.2 2.6 2.8.3-2.1 1.9.6 2.8L14 13.2l-2.5 1.4.6-2.8-2.1-1.9 2.8-.3z" fill="var(--soft)"/><path d="M46 7l1.2 2.6 2.8.3-2.1 1.9.6 2.8L46 13.2l-2.5 1.4.6-2.8-2.1-1.9 2.8-.3z" fill="var(--soft)"/></svg>',
    'deco-fan': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 90"><g fill="none" stroke="var(--acc)" stroke-width="3"><path d="M20 30h200M40 30l80 50l80-50M70 30l50 32l50-32M100 30l20 14l20-14"/></g></svg>',
    'jerusalem': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 354 70"><g fill="var(--acc)"><path d="M0 70V52H14V40H18V34H26V40H30V52H50V46L56 40L62 46V52H80V42H84V36H86V16H88V36H90V42H94V52H108V44H114V38H128V44H134V52H146V36Q162 14 178 36V52H188V40L200 24L212 40V52H230V42H236V36H240V42H246V52H260V34H268V30H274V34H282V52H302V46H312V52H328V38H330V32H338V38H340V52H354V70Z"/><rect x="0" y="62" width="354" height="8"/></g></svg>',
    'monogram': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><circle cx="50" cy="50" r="47" fill="none" stroke="var(--acc)" stroke-width=".45"/><circle cx="50" cy="50" r="45.2" fill="none" stroke="var(--soft)" stroke-width=".25"/><g fill="var(--acc)"><path d="M50 1.4L51.6 3L50 4.6L48.4 3Z"/><path d="M50 95.4L51.6 97L50 98.6L48.4 97Z"/><path d="M1.4 50L3 48.4L4.6 50L3 51.6Z"/><path d="M95.4 50L97 48.4L98.6 50L97 51.6Z"/></g></svg>',
    'olive': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 30"><path d="M6 20Q60 2 114 20" fill="none" stroke="var(--acc)" stroke-width="1.4"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(18 17) rotate(-150)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(18 17) rotate(160)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(36 13) rotate(-165)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(36 13) rotate(140)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(60 11) rotate(-180)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(60 11) rotate(170)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(84 13) rotate(15)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(84 13) rotate(40)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(102 17) rotate(30)"/><path d="M0 0q8-5 16 0q-8 5-16 0z" fill="var(--acc)" opacity=".85" transform="translate(102 17) rotate(-20)"/><path d="M48 11.4V15M72 11.4V15M60 11V17" stroke="var(--acc)" stroke-width="1"/><g fill="var(--soft)"><ellipse cx="48" cy="18" rx="2.6" ry="3.4"/><ellipse cx="72" cy="18" rx="2.6" ry="3.4"/><ellipse cx="60" cy="20" rx="2.4" ry="3.2"/></g></svg>',
    'papercut': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 14"><path fill="var(--acc)" fill-rule="evenodd" d="M0 0H40V6Q30 14 20 6Q10 14 0 6ZM10 1.5L12 3.5L10 5.5L8 3.5ZM30 1.5L32 3.5L30 5.5L28 3.5ZM20 2L21.3 3.5L20 5L18.7 3.5ZM10 7.2Q11.6 9 10 10.6Q8.4 9 10 7.2ZM30 7.2Q31.6 9 30 10.6Q28.4 9 30 7.2Z"/><circle cx="20" cy="9.6" r="1.3" fill="var(--acc)"/><circle cx="0" cy="9.6" r="1.3" fill="var(--acc)"/><circle cx="40" cy="9.6" r="1.3" fill="var(--acc)"/></svg>',
    'pomegranate': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 60 60"><g fill="none" stroke="var(--acc)" stroke-width="1.6" stroke-linecap="round"><path d="M4 56V14q0-10 10-10h42"/><path d="M34 16q3-1 5-3M16 34q-1 3-3 5"/></g><path d="M38 12q8-8 18-4q-8 8-18 4z" fill="var(--acc)" opacity=".8"/><path d="M12 38q-8 8-4 18q8-8 4-18z" fill="var(--acc)" opacity=".6"/><circle cx="25" cy="25" r="11" fill="var(--acc)"/><path d="M18 19.5L10 14l5-1-1.8-6 5 3.6 1.8-5 2.3 6z" fill="var(--acc)"/><g fill="var(--soft)" opacity=".7"><circle cx="23" cy="27" r="1.4"/><circle cx="27" cy="23" r="1.4"/><circle cx="28" cy="29" r="1.4"/><circle cx="23" cy="32" r="1.2"/><circle cx="32" cy="25" r="1.2"/></g></svg>',
    'scroll-handle': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 24"><path d="M6 8L4 2l3 2.5L10 0l3 4.5L16 2l-2 6z" fill="var(--acc)"/><rect x="8.5" y="8" width="3" height="7" fill="var(--acc)"/><ellipse cx="10" cy="17" rx="9" ry="2.6" fill="var(--acc)"/><ellipse cx="10" cy="16.4" rx="6" ry="1.1" fill="var(--soft)" opacity=".6"/><rect x="8.5" y="19" width="3" height="5" fill="var(--acc)"/></svg>',
    'stars': '<svg viewBox="0 0 24 24" width="100%" height="100%"><path d="M12 2l2.9 6.3 6.9.8-5.1 4.7 1.4 6.8L12 17.3 5.9 20.6l1.4-6.8L2.2 9.1l6.9-.8z" fill="var(--acc)"/></svg>',
    'vine': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 120"><path d="M6 114Q10 40 40 22T114 6" fill="none" stroke="var(--acc)" stroke-width="2"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(12 86) rotate(-70)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(16 70) rotate(-110)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(22 54) rotate(-60)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(30 40) rotate(-100)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(44 28) rotate(-40)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(58 20) rotate(-80)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(74 13) rotate(-20)"/><path d="M0 0q7-9 16 0q-9 9-16 0z" fill="var(--acc)" opacity=".8" transform="translate(90 9) rotate(-60)"/><circle cx="40" cy="22" r="3" fill="var(--acc)"/><circle cx="20" cy="62" r="2.5" fill="var(--acc)"/><circle cx="82" cy="11" r="2.5" fill="var(--acc)"/></svg>',
    'watercolour': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 110 60"><defs><radialGradient id="w"><stop offset="0" stop-color="var(--acc)"/><stop offset=".65" stop-color="var(--acc)" stop-opacity=".6"/><stop offset="1" stop-color="var(--soft)" stop-opacity=".1"/></radialGradient><linearGradient id="l" x2="1"><stop offset="0" stop-color="var(--soft)" stop-opacity=".9"/><stop offset="1" stop-color="var(--soft)" stop-opacity=".2"/></linearGradient></defs><g fill="url(#l)"><path d="M66 30q-18 14-34 8q16-14 34-8z"/><path d="M92 38q2 16-10 22q-4-14 10-22z"/><path d="M46 18q-14-2-22 6q14 4 22-6z"/></g><g transform="translate(84 22)" fill="url(#w)"><ellipse cx="0" cy="-8.25" rx="6.3" ry="9" transform="rotate(0)"/><ellipse cx="0" cy="-8.25" rx="6.3" ry="9" transform="rotate(72)"/><ellipse cx="0" cy="-8.25" rx="6.3" ry="9" transform="rotate(144)"/><ellipse cx="0" cy="-8.25" rx="6.3" ry="9" transform="rotate(216)"/><ellipse cx="0" cy="-8.25" rx="6.3" ry="9" transform="rotate(288)"/><circle r="3.3" fill="var(--acc)"/></g><g transform="translate(56 14)" fill="url(#w)"><ellipse cx="0" cy="-5.5" rx="4.2" ry="6" transform="rotate(20)"/><ellipse cx="0" cy="-5.5" rx="4.2" ry="6" transform="rotate(92)"/><ellipse cx="0" cy="-5.5" rx="4.2" ry="6" transform="rotate(164)"/><ellipse cx="0" cy="-5.5" rx="4.2" ry="6" transform="rotate(236)"/><ellipse cx="0" cy="-5.5" rx="4.2" ry="6" transform="rotate(308)"/><circle r="2.2" fill="var(--acc)"/></g><g transform="translate(100 46)" fill="url(#w)"><ellipse cx="0" cy="-4.95" rx="3.78" ry="5.3999999999999995" transform="rotate(40)"/><ellipse cx="0" cy="-4.95" rx="3.78" ry="5.3999999999999995" transform="rotate(112)"/><ellipse cx="0" cy="-4.95" rx="3.78" ry="5.3999999999999995" transform="rotate(184)"/><ellipse cx="0" cy="-4.95" rx="3.78" ry="5.3999999999999995" transform="rotate(256)"/><ellipse cx="0" cy="-4.95" rx="3.78" ry="5.3999999999999995" transform="rotate(328)"/><circle r="1.98" fill="var(--acc)"/></g><g transform="translate(36 8)" fill="url(#w)"><ellipse cx="0" cy="-3.8500000000000005" rx="2.94" ry="4.2" transform="rotate(10)"/><ellipse cx="0" cy="-3.8500000000000005" rx="2.94" ry="4.2" transform="rotate(82)"/><ellipse cx="0" cy="-3.8500000000000005" rx="2.94" ry="4.2" transform="rotate(154)"/><ellipse cx="0" cy="-3.8500000000000005" rx="2.94" ry="4.2" transform="rotate(226)"/><ellipse cx="0" cy="-3.8500000000000005" rx="2.94" ry="4.2" transform="rotate(298)"/><circle r="1.54" fill="var(--acc)"/></g></svg>',
    'wheat': '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 42"><g stroke="var(--acc)" stroke-width="1.4" stroke-linecap="round"><path d="M4 40L34 6"/><path d="M4 40L62 14"/><path d="M4 40L92 24"/></g><g transform="translate(34 6) rotate(-48.6)"><path d="M4 0h8M4 0l7-2.5M4 0l7 2.5" stroke="var(--acc)" stroke-width=".7"/><g transform="translate(-4 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-9.4 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-14.8 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-20.200000000000003 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-25.6 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g></g><g transform="translate(62 14) rotate(-24.1)"><path d="M4 0h8M4 0l7-2.5M4 0l7 2.5" stroke="var(--acc)" stroke-width=".7"/><g transform="translate(-4 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-9.4 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-14.8 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-20.200000000000003 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-25.6 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g></g><g transform="translate(92 24) rotate(-10.3)"><path d="M4 0h8M4 0l7-2.5M4 0l7 2.5" stroke="var(--acc)" stroke-width=".7"/><g transform="translate(-4 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-9.4 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-14.8 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-20.200000000000003 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g><g transform="translate(-25.6 0)"><path d="M0 0q4-6.5 10-4.5q-4 5-10 4.5z" fill="var(--acc)"/><path d="M0 0q4 6.5 10 4.5q-4-5-10-4.5z" fill="var(--acc)"/></g></g><path d="M6 39q20-4 34-16q-20 2-34 16z" fill="var(--soft)" opacity=".8"/></svg>'
  };
  // </art>

  // SVG text as a CSS image value that can stand in a double-quoted style attribute.
  function svgURL(svg) {
    return "url('data:image/svg+xml," + encodeURIComponent(svg).replace(/'/g, "%27") + "')";
  }

  // The star field: the same 19 stars on every card, from a fixed pseudo-random sequence.
  var STAR_FIELD = (function () {
    var state = 7, out = [];
    function draw() {
      state = (state * 9301 + 49297) % 233280;
      return state / 233280;
    }
    for (var i = 0; i < 36; i++) {
      var x = draw() * 100, y = draw() * 100;
      if (x > 16 && x < 84 && y > 12 && y < 88) continue;
      var w = 1 + 2.6 * draw(), h = 1 + 2.6 * draw(), o = 0.45 + 0.55 * draw();
      out.push({ x: x.toFixed(1), y: y.toFixed(1), w: w.toFixed(1), h: h.toFixed(1), o: o.toFixed(2) });
    }
    return out;
  })();

  function starField(p) {
    var star = paint("stars", p);
    return STAR_FIELD.map(function (s) {
      return fr("left:" + s.x + "%;top:" + s.y + "%;width:" + u(s.w) + ";height:" + u(s.h) +
        ";opacity:" + s.o, star, "st");
    }).join("");
  }

  // The frame styles, one record each: id, Hebrew name n, the markup of its lines and
  // ornaments in the colours of a colour set (draw), the room it keeps free for the text
  // (room), and whether the card lies on a flat colour rather than the gradient (flat).
  // room: in frame units, pad is top, sides, bottom, 3 units clear of the innermost line; mark
  // is where the בס״ד mark sits clear of the lines (top, right; 4.2 and 5 when not given);
  // widePad and tallPad are the pads of the landscape card and of a card taller than 1.6
  // times its width, where the frame keeps other room there; colPad adds room at the top and
  // bottom of each column of the landscape card, under an ornament in its corner; solid sets
  // the mark at line height 1, so that it stands between the ribbon's outer line and its bar.
  // ring marks a frame whose rings stand round the text (the columns then go without the
  // line between them). The inner area's padding and the mark's place never come closer to
  // the edge than this, however far the text scale or the fit shrink the card unit:
  // otherwise a shrunk card runs its text over the frame.
  // The arch's corners: r u across at the top, at most 30% of its height down, so that a
  // low card keeps room under the curve; foot u at the bottom.
  function archTop(r, foot) {
    var down = "min(" + u(r) + ", 30%)";
    return u(r) + " " + u(r) + " " + u(foot) + " " + u(foot) + " / " + down + " " + down + " " + u(foot) + " " + u(foot);
  }

  // The thinnest line of a frame: 0.12 u, but never under one pixel of the card's output
  // (var(--px), see render).
  var HAIR = "max(var(--px, 1px), " + u(0.12) + ")";

  var FRAMES = [
    { id: "classic", n: "קלאסי כפול", room: { pad: [8.8, 8.8, 8.8], mark: [6.6, 7] },
      draw: function (p) {
        return inset(3, 0.6, p.acc) + inset(4.6, HAIR, p.acc) + inset(5.6, HAIR, p.soft);
      } },
    { id: "corners", n: "פינות מעוטרות", room: { pad: [7.2, 12, 7.2], mark: [5.6, 13] },
      draw: function (p) {
        // The 4 u line runs between the corner pieces, 16 u from each corner, clear of them.
        var line = ";background:" + p.acc;
        return fr("top:" + u(4) + ";left:" + u(16) + ";right:" + u(16) + ";height:" + HAIR + line) +
          fr("bottom:" + u(4) + ";left:" + u(16) + ";right:" + u(16) + ";height:" + HAIR + line) +
          fr("left:" + u(4) + ";top:" + u(16) + ";bottom:" + u(16) + ";width:" + HAIR + line) +
          fr("right:" + u(4) + ";top:" + u(16) + ";bottom:" + u(16) + ";width:" + HAIR + line) +
          corners(paint("corners", p), "crn");
      } },
    { id: "arch", n: "קשת", room: { pad: [10, 10.8, 9.8] },
      draw: function (p) {
        return fr("top:" + u(5) + ";bottom:" + u(5) + ";left:" + u(6) + ";right:" + u(6) +
            ";border:" + u(0.5) + " solid " + p.acc + ";border-radius:" + archTop(44, 2), "", "cv") +
          fr("top:" + u(6.6) + ";bottom:" + u(6.6) + ";left:" + u(7.6) + ";right:" + u(7.6) +
            ";border:" + HAIR + " solid " + p.soft + ";border-radius:" + archTop(42, 1), "", "cv");
      } },
    { id: "deco", n: "ארט דקו", room: { pad: [9, 7.8, 9], mark: [5.6, 6] },
      draw: function (p) {
        var bg = ";width:" + u(24) + ";height:" + u(9) + ";background:" + svgURL(paint("deco-fan", p)) + " center/contain no-repeat";
        return inset(3, 0.35, p.acc) + inset(4.4, 0.35, p.acc) +
          fr("top:0;left:50%" + bg + ";transform:translateX(-50%)") +
          fr("bottom:0;left:50%" + bg + ";transform:translateX(-50%) scaleY(-1)");
      } },
    // The vine's mark stands beside its top spray, clear of the stem and leaves.
    { id: "vine", n: "ענפים ועלים", room: { pad: [9, 12, 9], widePad: [9, 14, 9], mark: [4.2, 31.5] },
      draw: function (p) {
        return inset(3.4, HAIR, p.soft) +
          fr("top:" + u(1.5) + ";right:" + u(1.5) + ";transform:scaleX(-1)", paint("vine", p), "vn") +
          fr("bottom:" + u(1.5) + ";left:" + u(1.5) + ";transform:scaleY(-1)", paint("vine", p), "vn");
      } },
    { id: "band", n: "מודרני עם פס", flat: true, room: { pad: [4, 9.6, 8.2], mark: [4.2, 8.2] },
      draw: function (p) {
        return fr("top:0;bottom:0;right:0;width:" + u(5) + ";background:" + p.acc) +
          fr("top:0;bottom:0;right:" + u(6.4) + ";width:" + HAIR + ";background:" + p.acc) +
          fr("left:" + u(10) + ";right:" + u(16) + ";bottom:" + u(5) + ";height:" + HAIR + ";background:" + p.soft);
      } },
    { id: "jerusalem", n: "חומות ירושלים", room: { pad: [6.2, 6.2, 17] },
      draw: function (p) {
        return inset(3, HAIR, p.acc) +
          fr("left:" + u(3) + ";right:" + u(3) + ";bottom:" + u(3) + ";height:" + u(13) + ";opacity:.9;background:" +
            svgURL(paint("jerusalem", p)) + " right bottom/auto 100% repeat-x");
      } },
    { id: "stars", n: "שמי כוכבים", room: { pad: [6.6, 6.6, 6.6] },
      draw: function (p) {
        return inset(3.4, HAIR, p.acc) + starField(p);
      } },
    { id: "ribbon", n: "סרט כותרת", room: { pad: [11.4, 6.6, 11.4], solid: true },
      draw: function (p) {
        var bar = "left:-2%;right:-2%;height:" + u(1.2) + ";background:" + p.acc + ";opacity:.85;";
        return inset(3, 0.4, p.acc) + fr(bar + "top:" + u(7)) + fr(bar + "bottom:" + u(7));
      } },
    // The rings follow the card: 7 and 10 u inside its edges, a circle on the square card
    // and an ellipse on the tall ones; on the landscape card a wider ellipse, 4.6 and 6.6 u
    // inside, holds two columns of text.
    { id: "medallion", n: "מדליון", flat: true, ring: true, room: { pad: [6.2, 6.2, 6.2], widePad: [9, 12, 9], tallPad: [6.2, 18, 6.2] },
      draw: function (p, box) {
        var wide = box && parseFloat(box.w) > parseFloat(box.h), a = wide ? 4.6 : 7, b = wide ? 6.6 : 10;
        return inset(3, HAIR, p.soft) +
          fr("inset:" + u(a) + ";border-radius:50%;border:" + u(0.45) + " solid " + p.acc + ";opacity:.55", "", "cv") +
          fr("inset:" + u(b) + ";border-radius:50%;border:" + HAIR + " dashed " + p.acc + ";opacity:.5", "", "cv");
      } }
  ];

  // --- frames drawn for occasions ---
  // Each draws a thing of its celebration; suits lists the event types it is drawn for
  // (a frame without suits is for any celebration). Their pictures are pieces of ART, placed
  // here in card units and never stretched (bands repeat whole tiles along an edge); their
  // lines and bars are CSS, since they follow the card's size.

  // An SVG image as a background of size w by h u (h alone: a band of whole tiles along x).
  function art(svg, place, w, h, extra, cls) {
    return fr(place + ";width:" + (w === null ? "auto" : u(w)) + ";height:" + u(h) + ";background:" + svgURL(svg) +
      (w === null ? " left top/auto 100% round" : " center/contain no-repeat") + (extra || ""), "", cls);
  }

  // A straight bar of the frame's line colour c, t u thick, where place says.
  function bar(place, c) {
    return fr(place + ";background:" + c);
  }

  var WEDDINGS = ["wedding", "vort", "sheva", "henna", "anniversary", "mt-wedding", "mt-engage"];
  var TORAH = ["barmitzva", "batmitzva", "tefilin", "siyum", "torah", "mt-barmitzva", "mt-batmitzva", "mt-siyum"];
  var BIRTHS = ["brit", "zeved", "pidyon", "chalake", "kiddush", "mt-birth", "mt-girl"];
  var HOME = ["bayit", "kiddush", "birthday", "anniversary", "general"];

  FRAMES.push(
    // Two poles and a canopy of swags across the top; the text stands under it.
    { id: "chuppah", n: "חופה", suits: WEDDINGS, room: { pad: [13.6, 10.5, 8.5], widePad: [13, 8.5, 7.5], mark: [11.2, 11] },
      draw: function (p) {
        var pole = "width:" + u(0.8) + ";top:" + u(4.5) + ";bottom:" + u(3);
        return art(paint("chuppah-canopy", p), "top:" + u(3) + ";left:" + u(4.4) + ";right:" + u(4.4), null, 7) +
          bar(pole + ";left:" + u(4.4), p.acc) + bar(pole + ";right:" + u(4.4), p.acc) +
          art(paint("chuppah-finial", p), "top:" + u(0.6) + ";left:" + u(3.3), 3, 3.6) +
          art(paint("chuppah-finial", p), "top:" + u(0.6) + ";right:" + u(3.3), 3, 3.6) +
          bar("left:" + u(8) + ";right:" + u(8) + ";bottom:" + u(4) + ";height:" + HAIR, p.soft);
      } },
    // An open scroll: a roller at each side with its crowned handles, the parchment's
    // edges running between them.
    { id: "scroll", n: "ספר תורה", suits: TORAH, room: { pad: [10, 13, 10], widePad: [9, 11.8, 9], mark: [7, 14] },
      draw: function (p) {
        var roll = "top:" + u(6.5) + ";bottom:" + u(6.5) + ";width:" + u(4.4) + ";border-radius:" + u(1.2) +
          ";background:linear-gradient(90deg," + p.acc + "," + p.soft + " 45%," + p.acc + ")";
        var end = function (side, flip) {
          return art(paint("scroll-handle", p), (flip ? "bottom:" : "top:") + u(0.8) + ";" + side + ":" + u(3.2), 6.4, 7.4,
            flip ? ";transform:scaleY(-1)" : "");
        };
        var edge = "left:" + u(9.4) + ";right:" + u(9.4) + ";height:" + HAIR;
        return fr(roll + ";left:" + u(4.2)) + fr(roll + ";right:" + u(4.2)) +
          end("left", false) + end("right", false) + end("left", true) + end("right", true) +
          bar(edge + ";top:" + u(5.6), p.acc) + bar(edge + ";bottom:" + u(5.6), p.acc);
      } },
    // A tallit's stripes across the top and the bottom, its fringes along the bottom edge.
    { id: "tallit", n: "פסי טלית", suits: ["barmitzva", "tefilin", "torah", "siyum", "mt-barmitzva"],
      room: { pad: [10.6, 6.6, 11.6], mark: [9.4, 5] },
      draw: function (p) {
        var stripes = function (side, from) {
          return bar("left:0;right:0;" + side + ":" + u(from) + ";height:" + u(1.8), p.acc) +
            bar("left:0;right:0;" + side + ":" + u(from + 2.6) + ";height:" + u(0.5), p.soft) +
            bar("left:0;right:0;" + side + ":" + u(from + 3.7) + ";height:" + u(0.5), p.soft);
        };
        return stripes("top", 2.6) + stripes("bottom", 4.2) +
          fr("left:" + u(2) + ";right:" + u(2) + ";bottom:0;height:" + u(3.6) +
            ";opacity:.8;background:repeating-linear-gradient(90deg," + p.soft + " 0 " + HAIR + ",transparent 0 " + u(2) + ")");
      } },
    // A pomegranate on a branch in each corner, lines between them.
    { id: "pomegranate", n: "רימונים", suits: ["wedding", "sheva", "anniversary", "batmitzva", "bayit", "henna", "general"],
      room: { pad: [8, 15.5, 8], mark: [5.6, 17] },
      draw: function (p) {
        var piece = "width:" + u(12) + ";height:" + u(12) + ";", d = u(2.4), svg = paint("pomegranate", p);
        var along = "left:" + u(15.4) + ";right:" + u(15.4) + ";height:" + HAIR;
        var down = "top:" + u(15.4) + ";bottom:" + u(15.4) + ";width:" + HAIR;
        return bar(along + ";top:" + u(3.4), p.soft) + bar(along + ";bottom:" + u(3.4), p.soft) +
          bar(down + ";left:" + u(3.4), p.soft) + bar(down + ";right:" + u(3.4), p.soft) +
          fr(piece + "top:" + d + ";left:" + d, svg, "vn") +
          fr(piece + "top:" + d + ";right:" + d + ";transform:scaleX(-1)", svg, "vn") +
          fr(piece + "bottom:" + d + ";left:" + d + ";transform:scaleY(-1)", svg, "vn") +
          fr(piece + "bottom:" + d + ";right:" + d + ";transform:scale(-1,-1)", svg, "vn");
      } },
    // A young olive shoot at the top and the bottom, inside a thin line.
    { id: "olive", n: "שתיל זית", suits: BIRTHS, room: { pad: [13, 8, 13], widePad: [12, 6.6, 12], mark: [5.6, 6.5] },
      draw: function (p) {
        var shoot = function (side, flip) {
          return art(paint("olive", p), side + ":" + u(4.2) + ";left:50%", 26, 6.5,
            ";transform:translateX(-50%)" + (flip ? " scaleY(-1)" : ""));
        };
        return inset(3, HAIR, p.acc) + shoot("top", false) + shoot("bottom", true);
      } },
    // A cut-paper border of scallops and pierced diamonds at the top and the bottom.
    { id: "papercut", n: "חיתוך נייר", suits: ["wedding", "barmitzva", "batmitzva", "zeved", "bayit", "henna", "birthday", "general"],
      room: { pad: [11.5, 7, 11.5], mark: [9.2, 5.5] },
      draw: function (p) {
        var band = "left:" + u(2.5) + ";right:" + u(2.5);
        return art(paint("papercut", p), band + ";top:" + u(2.2), null, 6) +
          art(paint("papercut", p), band + ";bottom:" + u(2.2), null, 6, ";transform:scaleY(-1)") +
          bar("left:" + u(2.5) + ";top:" + u(8.2) + ";bottom:" + u(8.2) + ";width:" + HAIR, p.soft) +
          bar("right:" + u(2.5) + ";top:" + u(8.2) + ";bottom:" + u(8.2) + ";width:" + HAIR, p.soft);
      } },
    // Ears of wheat rising from the two bottom corners, a thin line around.
    { id: "wheat", n: "שיבולי חיטה", suits: HOME.concat(["siyum", "pidyon"]), room: { pad: [8, 8, 17.5], widePad: [6.6, 6.6, 17.5] },
      draw: function (p) {
        var ears = "width:" + u(26) + ";height:" + u(10.9) + ";bottom:" + u(3.6);
        return inset(3, HAIR, p.soft) +
          fr(ears + ";left:" + u(2.2), paint("wheat", p), "vn") +
          fr(ears + ";right:" + u(2.2) + ";transform:scaleX(-1)", paint("wheat", p), "vn");
      } }
  );

  FRAMES.push(
    // A cradle at the bottom, a crescent moon with two stars at the top, a thin line around.
    // On the landscape card they stand in opposite corners, the moon over the left column
    // and the cradle under the right one, so that neither sits where the columns meet.
    { id: "cradle", n: "עריסה", suits: BIRTHS,
      room: { pad: [12.5, 8, 15.5], widePad: [6.6, 6.6, 6.6], colPad: [[2.4, 7.6], [3.8, 0]], mark: [5.6, 6.5] },
      draw: function (p, box) {
        var wide = box && parseFloat(box.w) > parseFloat(box.h);
        return inset(3, HAIR, p.soft) + (wide ?
          art(paint("cradle-moon", p), "top:" + u(4.4) + ";left:" + u(5), 15, 5) +
          art(paint("cradle", p), "bottom:" + u(4.2) + ";right:" + u(5), 18, 9) :
          art(paint("cradle-moon", p), "top:" + u(4.4) + ";left:50%", 15, 5, ";transform:translateX(-50%)") +
          art(paint("cradle", p), "bottom:" + u(4.2) + ";left:50%", 18, 9, ";transform:translateX(-50%)"));
      } },
    // Watercolour flowers in the top right and the bottom left corners.
    { id: "watercolour", n: "פרחים בצבעי מים", suits: ["wedding", "vort", "henna", "batmitzva", "zeved", "birthday", "anniversary", "mt-girl", "mt-engage"],
      room: { pad: [14.2, 8, 14.2], widePad: [8, 8, 8], colPad: [[6.2, 0], [0, 6.2]], mark: [5.6, 27] },
      draw: function (p) {
        return art(paint("watercolour", p), "top:" + u(1.4) + ";right:" + u(1.4), 23, 12.5) +
          art(paint("watercolour", p), "bottom:" + u(1.4) + ";left:" + u(1.4), 23, 12.5, ";transform:scale(-1,-1)");
      } },
    // Pennants strung across the top, a thin line along the bottom.
    { id: "bunting", n: "דגלוני שמחה", suits: ["birthday", "chalake", "zeved", "kiddush", "bayit", "general"],
      room: { pad: [14, 8, 8], mark: [11.5, 5.5] },
      draw: function (p) {
        return art(paint("bunting", p), "top:" + u(2.4) + ";left:" + u(2) + ";right:" + u(2), null, 8) +
          bar("left:" + u(4) + ";right:" + u(4) + ";bottom:" + u(4) + ";height:" + HAIR, p.acc);
      } }
  );

  // Words of a names line that are no one's name: titles, blessings and family words.
  var TITLE_WORDS = ["החתן", "הכלה", "והחתן", "והכלה", "ידידנו", "ידידתנו", "היקר", "היקרה", "הי״ו", 'הי"ו',
    "תחי׳", "תחי'", "ומשפחתו", "ומשפחתה", "משפחת", "בננו", "בתנו", "של", "מר", "גב׳", "הרב", "ר׳"];
  var LETTER = /^[\u05D0-\u05EAA-Za-z]/;

  // The initials of a card's names, at most two: the first letter of each line's first name
  // (the couple's lines, a connector between them), or of two names joined by ו on one line
  // ("משה ורחל"). Titles and the "___" a family fills in give none.
  function initials(names) {
    var out = [];
    String(names == null ? "" : names).split("\n").forEach(function (line) {
      if (CONNECTORS.indexOf(line.trim()) >= 0) return;
      var found = false;
      line.trim().split(/\s+/).forEach(function (w, i) {
        if (out.length >= 2 || TITLE_WORDS.indexOf(w) >= 0 || w.indexOf("_") >= 0) return;
        var joined = i > 0 && w.charAt(0) === "ו" && w.length > 1;
        if (found && !joined) return;
        var name = joined ? w.slice(1) : w;
        if (!LETTER.test(name)) return;
        out.push(name.charAt(0).toUpperCase());
        found = true;
      });
    });
    return out.slice(0, 2);
  }

  FRAMES.push(
    // Modern and minimal: a thin line around, and the initials of the names drawn large and
    // light behind the text, in a ring as wide as the card allows; a card without names yet
    // shows the ring alone.
    // Its ring and letters are of class "under": they lie under the text by design. The ring
    // stands round the text, so the landscape card's columns go without the line between
    // them, which would cut through the ring and the letters.
    { id: "monogram", n: "מונוגרמה", ring: true, suits: ["wedding", "vort", "sheva", "henna", "anniversary", "barmitzva", "batmitzva",
      "birthday", "mt-engage", "mt-wedding", "general"],
      room: { pad: [7, 7, 7], mark: [5, 6] },
      draw: function (p, box, inv) {
        // The ring: 80 u across, or 80% of a card lower than 100 u.
        var high = parseFloat(box.h) / parseFloat(box.unit), d = Math.min(80, 0.8 * (high > 0 ? high : 100));
        var mid = "top:50%;left:50%";
        var letters = initials(inv && inv.names), diamond = function (n) {
          return '<span style="width:' + u(n) + ";height:" + u(n) + ";background:" + p.acc + ';transform:rotate(45deg)"></span>';
        };
        var ring = art(paint("monogram", p), mid, d, d, ";transform:translate(-50%,-50%);opacity:.4", "under");
        if (!letters.length) return inset(3.4, HAIR, p.soft) + ring;
        // The letters stand a little above the middle, where the eye puts the middle of a letter.
        return inset(3.4, HAIR, p.soft) + ring +
          fr(mid + ";width:" + u(d) + ";height:" + u(d) + ";transform:translate(-50%,-54%);display:flex;align-items:center;" +
            "justify-content:center;gap:" + u(d * 0.04) + ";font-family:var(--tf);line-height:1;font-size:" +
            u(d * (letters.length > 1 ? 0.42 : 0.62)) +
            ";color:" + p.acc + ";opacity:.16", letters.map(esc).join(diamond(d * 0.03)), "under mono");
      } },
    // Art deco: two parallel lines along each edge that step in towards each corner, where a
    // sunburst fan fills the notch.
    { id: "artdeco", n: "ארט דקו מדורג", suits: ["wedding", "vort", "anniversary", "birthday", "barmitzva", "batmitzva",
      "mt-engage", "mt-wedding", "general"],
      room: { pad: [7.8, 7.8, 7.8], mark: [5.2, 8.5] },
      draw: function (p) {
        // The lines run between the 6.8 u corner pieces, a little into them so that no seam
        // shows, centred 3.06 and 4.66 u in, where the pieces' steps meet the box edges.
        var lines = "";
        [[3.06, p.acc], [4.66, p.soft]].forEach(function (l) {
          var d = "calc(" + u(l[0]) + " - " + HAIR + " / 2)";
          var along = ";left:" + u(6.6) + ";right:" + u(6.6) + ";height:" + HAIR,
            down = ";top:" + u(6.6) + ";bottom:" + u(6.6) + ";width:" + HAIR;
          lines += bar("top:" + d + along, l[1]) + bar("bottom:" + d + along, l[1]) +
            bar("left:" + d + down, l[1]) + bar("right:" + d + down, l[1]);
        });
        // The steps take the width of the thinnest line (--hair), as the lines do.
        var piece = paint("artdeco-corner", p), at = "width:" + u(6.8) + ";height:" + u(6.8) + ";--hair:" + HAIR + ";";
        return lines +
          fr(at + "top:0;left:0", piece, "vn") +
          fr(at + "top:0;right:0;transform:scaleX(-1)", piece, "vn") +
          fr(at + "bottom:0;left:0;transform:scaleY(-1)", piece, "vn") +
          fr(at + "bottom:0;right:0;transform:scale(-1,-1)", piece, "vn");
      } }
  );

  // Every frame in every colour set, frame-major: classic-navy … medallion-plum.
  var DESIGNS = [];
  FRAMES.forEach(function (fr) {
    PAL.forEach(function (p) {
      DESIGNS.push({ id: fr.id + "-" + p.id, frame: fr.id, pal: p.id, n: fr.n + " \u00B7 " + p.n });
    });
  });

  // The frame record of an id; an unknown id has none, and draws no frame.
  function frameOf(id) {
    for (var i = 0; i < FRAMES.length; i++) if (FRAMES[i].id === id) return FRAMES[i];
    return null;
  }

  // The HTML of one frame style in the colours of p for the card inv (the monogram draws
  // the initials of its names); an unknown id draws no frame.
  function frameHTML(id, p, box, inv) {
    var f = frameOf(id);
    return f ? f.draw(p, box, inv) : "";
  }

  // --- card drawing ---

  // The card style sheet, one rule a line; n u is written as calc(var(--u) * n). The card
  // sets its own line height, so that it lays out alike on every page that shows it. The top
  // line, opening, names, sub line, closing and signature are balanced so that no line is
  // left with one word; past a few lines the browser keeps the natural breaks.
  var CARD_CSS = [
    ".cd{position:relative;overflow:hidden;box-sizing:border-box;display:flex;flex-direction:column;align-items:center;justify-content:center;text-align:center;direction:rtl;line-height:1.3;contain:strict;-webkit-print-color-adjust:exact;print-color-adjust:exact}",
    ".cd *{box-sizing:border-box;margin:0}",
    ".cd .in{position:relative;z-index:2;overflow:hidden;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:" + u(1.1) + ";width:100%;height:100%;padding:" + u(13) + " " + u(12) + ";line-height:var(--lh,1.3)}",
    ".cd .bsd{position:absolute;top:" + u(4.2) + ";right:" + u(5) + ";font-size:" + u(2.6) + ";z-index:3;opacity:.9}",
    ".cd .hd{font-size:" + u(3.6) + ";letter-spacing:.02em;color:var(--acc);font-family:var(--tf);text-wrap:balance}",
    ".cd .intro{font-size:" + u(3.6) + ";line-height:var(--lh,1.35);text-wrap:balance}",
    ".cd .names{font-family:var(--tf);font-weight:700;font-size:" + u(6.6) + ";line-height:1.18;color:var(--acc);text-wrap:balance}",
    ".cd .names .sm{display:block;font-size:.55em;font-weight:400;color:var(--ink);margin:.15em 0}",
    ".cd .names .lb{font-size:.55em}",
    ".cd .sub{font-size:" + u(3.8) + ";text-wrap:balance}",
    ".cd .rule{width:" + u(30) + ";height:" + u(2.4) + ";display:flex;align-items:center;gap:" + u(1.4) + ";color:var(--acc)}",
    '.cd .rule:before,.cd .rule:after{content:"";flex:1;height:max(var(--px, 1px),' + u(0.12) + ');background:currentColor;opacity:.75}',
    ".cd .rule i{width:" + u(1.6) + ";height:" + u(1.6) + ";transform:rotate(45deg);background:currentColor;flex:none}",
    ".cd .when{font-size:" + u(3.8) + ";font-weight:700;line-height:var(--lh,1.35);text-wrap:balance}",
    ".cd .greg{font-size:1em;font-weight:400}",
    ".cd .time{font-size:" + u(3.6) + ";text-wrap:balance}",
    ".cd .place{font-size:" + u(3.9) + ";font-weight:700;color:var(--acc);text-wrap:balance}",
    ".cd .addr{font-size:" + u(3.6) + ";text-wrap:balance}",
    ".cd .closing{font-family:var(--tf);font-size:" + u(3.6) + ";text-wrap:balance}",
    ".cd .parents{font-size:" + u(3.6) + ";line-height:var(--lh,1.35);font-weight:700;text-wrap:balance}",
    ".cd .parents.pair{display:flex;justify-content:center;gap:" + u(6) + "}",
    ".cd .in .gs{margin-top:var(--gap," + u(2) + ")}",
    ".cd.notice .hd{font-size:" + u(13) + ";font-weight:700;line-height:1.2;color:var(--acc)}",
    ".cd.notice .names{font-size:" + u(6.2) + "}",
    ".cd.wide .in{padding:" + u(7) + " " + u(8) + "}",
    ".cd.wide .col{gap:" + u(0.6) + "}",
    ".cd.wide .in .gs{margin-top:var(--gap," + u(1.6) + ")}",
    ".cd.wide .names{line-height:1.12}",
    ".cd .in.cols{flex-direction:row;align-items:stretch;gap:" + u(2.2) + "}",
    ".cd .col{flex:1 1 0;min-width:0;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:" + u(1.1) + "}",
    ".cd .in .col>:first-child{margin-top:0}",
    ".cd .col.wider{flex-grow:1.2}.cd .col.narrower{flex-grow:.83}",
    ".cd .col+.col{border-right:max(var(--px, 1px)," + u(0.12) + ") solid var(--acc);padding-right:" + u(2.2) + "}",
    ".cd .col .rule{display:none}",
    ".cd.ring:not(.plain) .col+.col{border-right-color:transparent}",
    ".cd .fr{position:absolute;pointer-events:none;z-index:1}",
    ".cd.plain .cv{display:none}",
    ".cd .crn{width:" + u(20) + ";height:" + u(20) + "}",
    ".cd .crn svg,.cd .vn svg{width:100%;height:100%;display:block}",
    ".cd .vn{width:" + u(30) + ";height:" + u(30) + "}",
    ".cd.al-r .in:not(.cols),.cd.al-r .col{align-items:flex-start;text-align:right}.cd.al-r .rule{align-self:flex-start}"
  ];

  function cardCSS() {
    return CARD_CSS.join("\n");
  }

  // Runs of text that must not be broken across lines: a time with the words before it
  // ("בשעה 19:30", "עד השעה 01:00", "קבלת פנים 19:30") and the part of the day after it
  // ("19:30 בערב"), a weekday's phrase ("ביום שלישי,", "אור ליום חמישי,", "במוצאי שבת
  // קודש,"), a date with its month and year ("ד׳ בתשרי תשפ״ז", "15 בספטמבר 2026"), a
  // phrase of two words bound together ("קבלת פנים"), a label with its number ("לבירורים:
  // 054-…"), a time or a time range, a date in figures, a phone number, a number with its
  // unit, and any word joined by a hyphen, a dash or a maqaf. Alternatives are tried in this
  // order at each place.
  var UNITS = "ש״ח|ש\"ח|ק״מ|ק\"מ|ק״ג|ק\"ג|ס״מ|ס\"מ|מ״ר|מ\"ר|מטר|דקות|דקה|שעות|שעה|ימים|אחוז|%|₪|km|kg|m";
  var TIME = "\\d{1,2}:\\d{2}(?:\\s*[-\u2013\u2014\u05BE]\\s*\\d{1,2}:\\d{2})?";
  var DAY_PART = "(?:\\s+(?:בערב|בבוקר|בצהריים|בצהרים|בלילה|אחה״צ|אחה\"צ)(?![\u05D0-\u05EA]))?";
  // Words that bind to the word after them ("קבלת פנים", "תפילת ערבית").
  var BOUND = "(?:קבלת|תפילת|סעודת|ארוחת)\\s+";
  var WEEKDAY = "(?:(?:יום|ליל)\\s+(?:ראשון|שני|שלישי|רביעי|חמישי|שישי|ששי|[\u05D0-\u05D5][׳'])|(?:(?:מוצאי|ליל|ערב)\\s+)?שבת(?:\\s+קודש)?)";
  var HEB_MONTH = "(?:תשרי|מרחשוון|מרחשון|חשוון|חשון|כסלו|כסליו|טבת|שבט|אדר|ניסן|אייר|סיוון|סיון|תמוז|אב|אלול)(?![\u05D0-\u05EA])" +
    "(?:\\s+(?:[אב][׳']|ראשון|שני)(?![\u05D0-\u05EA]))?";
  var HEB_YEAR = "(?:ה[׳']\\s?)?[\u05D0-\u05EA]{1,3}[״\"][\u05D0-\u05EA](?:\\s+לפ[״\"]ק)?(?![\u05D0-\u05EA])";
  var CIVIL_MONTH = "(?:ינואר|פברואר|מרץ|מרס|אפריל|מאי|יוני|יולי|אוגוסט|ספטמבר|אוקטובר|נובמבר|דצמבר)(?![\u05D0-\u05EA])";
  var KEEP = new RegExp([
    "(?<!\\S)(?:(?:ו?(?:עד|החל|בין)|מ|החל מ)\\s+(?=\\S*השע))?(?:" + BOUND + ")?[^\\s\\d]\\S*\\s+" + TIME + DAY_PART,
    "(?<!\\S)(?:אור\\s+ל|ו?ב|ל)?" + WEEKDAY + "(?![\u05D0-\u05EA])" + DAY_PART + ",?",
    "(?<!\\S)(?:(?:[\u05D0-\u05EA](?:[׳']|[״\"][\u05D0-\u05EA])|\\d{1,2})\\s+)?ב?" + HEB_MONTH + "(?:\\s+" + HEB_YEAR + ")?",
    "(?<!\\S)(?:\\d{1,2}\\s+)?ב" + CIVIL_MONTH + "(?:\\s+\\d{4}(?!\\d))?",
    "(?<!\\S)" + BOUND + "[^\\s\\d]+",
    "(?<!\\S)\\S+:\\s+[+(]*\\d(?:[\\d()\\-\u2013 ]*\\d)?\\)?",
    TIME + DAY_PART,
    "\\d{1,2}\\s?[./]\\s?\\d{1,2}\\s?[./]\\s?\\d{2,4}",
    "[+(]*\\d[\\d()\\-\u2013 ]{5,}\\d\\)?",
    "₪\\s?\\d[\\d,.]*",
    "\\d[\\d,.]*\\s(?:" + UNITS + ")(?![\u0590-\u05FFA-Za-z\\d])",
    "\\S+[-\u2013\u2014\u05BE]\\S+"
  ].join("|"), "g");
  // What a run needs for the browser to be able to break it: a space, a slash or a dash.
  var BREAKABLE = /[\s\/\-\u2013\u2014\u05BE]/;

  // Escaped text with each unbreakable run that could otherwise break held in a no-wrap
  // span; the characters themselves stay as the user wrote them.
  function keep(s) {
    s = s == null ? "" : String(s);
    var out = "", at = 0, m;
    KEEP.lastIndex = 0;
    while ((m = KEEP.exec(s))) {
      if (!BREAKABLE.test(m[0])) continue;
      out += esc(s.slice(at, m.index)) + '<span style="white-space:nowrap">' + esc(m[0]) + "</span>";
      at = KEEP.lastIndex;
    }
    return out + esc(s.slice(at));
  }

  // Lines of markup joined by <br>. The browser does not balance a block that holds a
  // forced break, so in a text of several lines each line that may wrap (three words or
  // more) stands in an inline block of its own, which it balances by itself.
  function joinLines(lines, words) {
    if (lines.length > 1) {
      lines = lines.map(function (l, i) {
        return words[i] >= 3 ? '<span style="display:inline-block">' + l + "</span>" : l;
      });
    }
    return lines.join("<br>");
  }

  function wordCount(s) {
    return s.split(/\s+/).filter(Boolean).length;
  }

  // The direction a line of text takes by itself: that of its first strong letter.
  var FIRST_STRONG = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u04FF\u0590-\u05FF\u0600-\u06FF]/;
  function ltr(s) {
    var m = FIRST_STRONG.exec(s);
    return !!m && !/[\u0590-\u06FF]/.test(m[0]);
  }

  // A line for markup: set in its own direction (a Latin line keeps its punctuation where its
  // own language puts it), its unbreakable runs whole, and a list separated by "·" broken
  // only before a "·" (held to the item after it by a no-break space), so that none ends a line.
  function line(s) {
    return ltr(s) ? '<span dir="ltr">' + listLine(s) + "</span>" : listLine(s);
  }

  function listLine(s) {
    var items = s.split(/\s+\u00B7\s+/);
    if (items.length < 2) return keep(s);
    return items.map(function (x, i) {
      return '<span style="display:inline-block">' + (i ? "\u00B7\u00A0" : "") + keep(x) + "</span>";
    }).join(" ");
  }

  // A text for markup: escaped, unbreakable runs kept whole, each line break a <br>.
  function br(s) {
    var lines = (s == null ? "" : String(s)).split("\n");
    return joinLines(lines.map(line), lines.map(wordCount));
  }

  // Lines of the names that are only a connector are drawn small between the names.
  var CONNECTORS = ["עב״ג", 'עב"ג', "הי״ו", 'הי"ו', "נ״י", 'נ"י', "שיחי'", "שתחי'"];

  // Words that stand before a name as its label, drawn smaller than the name.
  var LABEL = /^(החתן|הכלה|ידידנו היקר|ידידתנו היקרה|ידידינו היקרים|לכבוד|בננו|בתנו|נכדנו|נכדתנו)\s+(?=\S)/;

  // One line of names: its label small, the rest (a first name with its surname) on one line.
  function nameLine(line) {
    var m = LABEL.exec(line), rest = m ? line.slice(m[0].length) : line;
    var words = rest.trim().split(/\s+/).length;
    var name = words > 1 && words <= 5 ? '<span style="white-space:nowrap">' + keep(rest) + "</span>" : keep(rest);
    return (m ? '<span class="lb">' + esc(m[1]) + "</span> " : "") + name;
  }

  function namesHTML(s) {
    // A connector is a block of its own: no line break before or after it. The lines
    // between connectors are joined like any other text.
    var out = "", run = [];
    function flush() {
      if (run.length) out += joinLines(run.map(nameLine), run.map(function () { return 0; }));
      run = [];
    }
    (s == null ? "" : String(s)).split("\n").forEach(function (line) {
      if (CONNECTORS.indexOf(line.trim()) < 0) return run.push(line);
      flush();
      out += '<span class="sm">' + esc(line) + "</span>";
    });
    flush();
    return out;
  }

  function design(id) {
    for (var i = 0; i < DESIGNS.length; i++) if (DESIGNS[i].id === id) return DESIGNS[i];
    return DESIGNS[0];
  }

  function para(cls, html) {
    return '<p class="' + cls + '">' + html + "</p>";
  }

  // Two signature lines of two families ("___ ___" and "___ ___"), which a card with the
  // width sets side by side; not a heading with its names ("ההורים", "המברכים: …").
  var SIGN_HEAD = /^(ההורים|המזמינים|המברכים|משפחת|הסבים|הסבתות)|:\s*$/;
  function pair(s) {
    var lines = String(s).split("\n");
    if (lines.length !== 2) return null;
    for (var i = 0; i < 2; i++) {
      var t = lines[i].trim();
      if (!t || SIGN_HEAD.test(t) || t.split(/\s+/).length > 4) return null;
    }
    return lines;
  }

  // The markup of groups of blocks (a block is a ready text or [class, markup] of a
  // paragraph); the first block of each group after the first starts with a wider gap.
  function blocks(groups, any) {
    var out = "";
    groups.forEach(function (g) {
      g.forEach(function (b, i) {
        var gs = any && i === 0;
        if (typeof b === "string") out += gs ? b.replace(/^<(\w+) class="([^"]*)"/, '<$1 class="$2 gs"') : b;
        else out += para(b[0] + (gs ? " gs" : ""), b[1]);
      });
      if (g.length) any = true;
    });
    return out;
  }

  // Whether a record's text member holds anything to draw.
  function has(v) {
    return v != null && String(v) !== "";
  }

  // max(n u of the card, m units of the frame), for a frame unit written as a CSS length.
  function floor(n, unit, m) {
    return "max(" + u(n) + ", calc(" + unit + " * " + m + "))";
  }

  // The guest line of an invitation for one guest: the template of its `guests` member
  // (default "לכבוד {שם}") with every "{שם}" replaced by the name; a template without the
  // placeholder is the line itself.
  var GUEST_LINE = "לכבוד {שם}";
  function guestText(inv, name) {
    var g = inv && inv.guests, line = g && typeof g.line === "string" ? g.line : GUEST_LINE;
    return line.split("{שם}").join(name == null ? "" : String(name));
  }

  // The guest line's paragraph, first in the card's text, in the card's title face and
  // accent; a name too long for one line wraps anywhere rather than widening the card.
  function guestHTML(inv, name) {
    return '<p class="guest" style="font-family:var(--tf);font-weight:700;font-size:' + u(4.6) +
      ";line-height:1.25;color:var(--acc);text-wrap:balance;overflow-wrap:anywhere;max-width:100%" +
      '">' + br(guestText(inv, name)) + "</p>";
  }

  // The HTML of one card for an invitation in a CardBox; given a guest name (a text), the
  // card carries that guest's line at the top of its text. A box drawn k times as large as
  // the card's output (a home sheet's) gives px, the length of one of the output's pixels
  // ("0.9px"): the card's thinnest lines and the fit's tolerances and steps are taken in it,
  // so that the card is drawn as its output's card scaled.
  function render(inv, box, guest) {
    var t = type(inv.type), d = design(inv.design), p = pal(d.pal), f = font(inv.font), sz = size(inv.size);
    var sc = Number(inv.scale);
    if (!sc) sc = 1;
    var cls = "cd" + (t.kind === "notice" ? " notice" : "") + (sz.w > sz.h ? " wide" : "") + (inv.align === "r" ? " al-r" : "");
    var frame = frameOf(d.frame) || { room: { pad: [0, 0, 0] } };
    if (frame.ring) cls += " ring";
    var bg = frame.flat ? p.bg :
      "radial-gradient(120% 90% at 50% 30%," + p.bg + "," + p.bg2 + ")";
    var style = "width:" + esc(box.w) + ";height:" + esc(box.h) + ";--u:calc(" + esc(box.unit) + " * " + sc + ");--acc:" + p.acc +
      (box.px ? ";--px:" + esc(box.px) : "") + ";--ink:" + p.ink + ";--tf:" + f.t + ";background:" + bg + ";color:" + p.ink + ";font-family:" + f.b;

    var when = has(inv.dateText) ? String(inv.dateText) : has(inv.date) ? hebDate(inv.date, true, inv.evening === true) : "";
    var civil = inv.greg === true && has(inv.date) ? gregDate(inv.date) : "";
    // The text in four groups, spaced apart more than the blocks inside a group: the
    // opening, the names, the date, time and place, the closing and the signature.
    var groups = [[], [], [], []];
    if (typeof guest === "string") groups[0].push(guestHTML(inv, guest));
    // A notice's headline of a few words ("מזל טוב!") is held on one line, set smaller if need be.
    var headline = t.kind === "notice" && wordCount(String(inv.top || "")) <= 3 && String(inv.top || "").indexOf("\n") < 0;
    if (has(inv.top)) groups[0].push(["hd", headline ? '<span style="white-space:nowrap">' + br(inv.top) + "</span>" : br(inv.top)]);
    if (has(inv.intro)) groups[0].push(["intro", br(inv.intro)]);
    if (has(inv.names)) groups[1].push(["names", namesHTML(inv.names)]);
    if (has(inv.sub)) groups[1].push(["sub", br(inv.sub)]);
    if (when || has(inv.time) || has(inv.place)) groups[2].push('<div class="rule"><i></i></div>');
    // A malformed date gives no civil date; then no empty line is left under the date line.
    if (when) groups[2].push(["when", br(when) + (civil ? '<br><span class="greg">' + esc(civil) + "</span>" : "")]);
    if (has(inv.time)) groups[2].push(["time", br(inv.time)]);
    if (has(inv.place)) groups[2].push(["place", br(inv.place)]);
    if (has(inv.address)) groups[2].push(["addr", br(inv.address)]);
    if (has(inv.closing)) groups[3].push(["closing", br(inv.closing)]);
    if (has(inv.parents)) groups[3].push(sz.h < sz.w * 1.2 && pair(inv.parents) ?
      ["parents pair", pair(inv.parents).map(function (l) { return "<span>" + br(l) + "</span>"; }).join("")] :
      ["parents", br(inv.parents)]);
    var wide = sz.w > sz.h;
    // The landscape card sets the names and the event beside the date, time and place.
    var h = blocks(groups.slice(0, 2), false), cols = wide && h !== "" && blocks(groups.slice(2), false) !== "";
    var h2 = blocks(groups.slice(2), !cols && h !== "");
    var fu = esc(box.unit), room = frame.room, mark = room.mark || [4.2, 5], rp = wide && room.widePad || sz.h > sz.w * 1.6 && room.tallPad || room.pad;
    // Each column keeps off the ornament above or below it (colPad: more room at its top
    // and bottom, in frame units).
    var col = function (i) {
      var cp = room.colPad && room.colPad[i];
      return cp ? '<div class="col" style="padding-top:calc(' + fu + " * " + cp[0] + ");padding-bottom:calc(" + fu + " * " + cp[1] + ')">' :
        '<div class="col">';
    };
    h = cols ? col(0) + h + "</div>" + col(1) + h2 + "</div>" : h + h2;

    // The room above and below the text: less on the low landscape and square cards.
    var v = wide ? 6 : sz.h < sz.w * 1.2 ? 8 : 13;
    // The low cards set their lines closer rather than their type smaller: the landscape
    // one most (its short texts spread further apart by the fit, --lead), the square a little.
    var lead = wide ? ";--lh:var(--lead,1.22)" : sz.h < sz.w * 1.2 ? ";--lh:1.25" : "";
    var pad = "padding:" + floor(v, fu, rp[0]) + " " + floor(wide ? 6 : 12, fu, rp[1]) + " " + floor(v, fu, rp[2]) + lead;
    return '<div class="' + cls + '" data-u="' + fu + '" data-sc="' + sc + '" style="' + style + '">' +
      '<div style="position:absolute;inset:0;--u:' + fu + '">' + frameHTML(d.frame, p, box, inv) + "</div>" +
      (inv.bsd === false ? "" : '<span class="bsd" style="top:calc(' + fu + " * " + mark[0] + ");right:calc(" +
        fu + " * " + mark[1] + ");font-size:min(" + u(2.6) + ", calc(" + fu + " * 2.6))" +
        (room.solid ? ";line-height:1" : "") + '">בס״ד</span>') +
      (cols ? '<div class="in cols" style="' : '<div class="in" style="') + pad + '">' + h + "</div></div>";
  }

  // The room inside an element's padding and borders (every box of a card is sized as a
  // border box), in layout pixels to a fraction and untouched by transforms: clientWidth and
  // offsetWidth round to whole pixels, which weighs more on a card drawn small.
  function content(el, cs) {
    cs = cs || getComputedStyle(el);
    var n = function (k) { return parseFloat(cs[k]) || 0; };
    return {
      w: n("width") - n("paddingLeft") - n("paddingRight") - n("borderLeftWidth") - n("borderRightWidth"),
      h: n("height") - n("paddingTop") - n("paddingBottom") - n("borderTopWidth") - n("borderBottomWidth")
    };
  }

  // How many page pixels a layout pixel of the card takes (below 1 in a scaled thumbnail).
  function zoomOf(card) {
    var w = parseFloat(getComputedStyle(card).width);
    return w > 0 ? card.getBoundingClientRect().width / w : 1;
  }

  // One pixel of the card's output in layout pixels: the --px render wrote, else 1.
  function outPx(card) {
    return parseFloat(card.style.getPropertyValue("--px")) || 1;
  }

  // Sets a card's unit to the one render wrote (data-u times data-sc) times k.
  function shrink(card, k) {
    var sc = Number(card.getAttribute("data-sc")) || 1;
    card.style.setProperty("--u", "calc(" + card.getAttribute("data-u") + " * " + (sc * k).toFixed(4) + ")");
  }

  // The line boxes of the text inside el.
  function lineRects(el, out) {
    var walker = el.ownerDocument.createTreeWalker(el, 4), range = el.ownerDocument.createRange();
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!/\S/.test(n.data)) continue;
      range.selectNodeContents(n);
      var rs = range.getClientRects();
      for (var i = 0; i < rs.length; i++) if (rs[i].width > 0.5) out.push(rs[i]);
    }
    return out;
  }

  // The curved lines of the frame that text must keep off, read from the drawn frame
  // layer: rings (a border radius of 50%) and rounded tops (the arch). Lengths are in the
  // page's pixels, so a card drawn scaled (a gallery thumbnail) is measured alike.
  function curves(card) {
    var layer = card.firstElementChild, out = [];
    if (!layer || layer.classList.contains("in") || !card.offsetWidth) return out;
    var zoom = zoomOf(card);
    for (var e = layer.firstElementChild; e; e = e.nextElementSibling) {
      var cs = getComputedStyle(e), rad = cs.borderTopLeftRadius;
      if (!parseFloat(rad) || !e.offsetWidth) continue;
      var b = e.getBoundingClientRect(), bw = (parseFloat(cs.borderTopWidth) || 0) * zoom;
      if (rad === "50%") {
        out.push({ ring: true, cx: b.left + b.width / 2, cy: b.top + b.height / 2, rx: b.width / 2, ry: b.height / 2, bw: bw });
      } else {
        var radii = rad.split(" ").map(parseFloat);
        out.push({ ring: false, left: b.left + bw, right: b.right - bw, top: b.top + bw,
          rx: radii[0] * zoom - bw, ry: (radii.length > 1 ? radii[1] : radii[0]) * zoom - bw });
      }
    }
    return out;
  }

  // Whether a line box crosses a curve, with a clearance of gap pixels: a ring's line box
  // lies wholly inside its inner edge or wholly outside it; under a rounded top every
  // corner of the box lies inside the curve.
  function crossesCurve(r, c, gap) {
    var pts = [[r.left, r.top], [r.right, r.top], [r.left, r.bottom], [r.right, r.bottom]];
    var i, dx, dy;
    if (c.ring) {
      // An ellipse: distances are taken in its own axes, 1 on the curve.
      var ix = c.rx - c.bw - gap, iy = c.ry - c.bw - gap, far = 0;
      for (i = 0; i < 4; i++) far = Math.max(far, Math.hypot((pts[i][0] - c.cx) / ix, (pts[i][1] - c.cy) / iy));
      dx = Math.max(r.left, Math.min(c.cx, r.right)) - c.cx;
      dy = Math.max(r.top, Math.min(c.cy, r.bottom)) - c.cy;
      return !(far <= 1 || Math.hypot(dx / (c.rx + gap), dy / (c.ry + gap)) >= 1);
    }
    // A rounded top, its corners quarter ellipses rx across and ry down.
    var cy = c.top + c.ry, mid = (c.left + c.right) / 2;
    for (i = 0; i < 4; i++) {
      var x = pts[i][0], y = pts[i][1];
      if (y >= cy) continue;
      var cx = x < mid ? Math.min(c.left + c.rx, mid) : Math.max(c.right - c.rx, mid);
      if ((x < mid ? x < cx : x > cx) && Math.hypot((x - cx) / (c.rx - gap), (y - cy) / (c.ry - gap)) > 1) return true;
      if (y < c.top + gap) return true;
    }
    return false;
  }

  // Whether any line of the inner area's text crosses one of the curves.
  function offCurves(inner, cs, gap) {
    if (!cs.length) return false;
    var lines = lineRects(inner, []);
    for (var i = 0; i < lines.length; i++) {
      for (var j = 0; j < cs.length; j++) if (crossesCurve(lines[i], cs[j], gap)) return true;
    }
    return false;
  }

  // Stars stand at fixed places: each one whose box meets a line of text (the mark's
  // included) is hidden once the text is laid out.
  function clearStars(card) {
    var stars = card.querySelectorAll(".st");
    if (!stars.length) return;
    var lines = lineRects(card.querySelector(".in"), []);
    var mark = card.querySelector(".bsd");
    if (mark) lineRects(mark, lines);
    for (var i = 0; i < stars.length; i++) {
      var s = stars[i].getBoundingClientRect();
      for (var j = 0; j < lines.length; j++) {
        var r = lines[j];
        if (r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom) {
          stars[i].style.visibility = "hidden";
          break;
        }
      }
    }
  }

  // The fit's bounds: the text shrinks to at most 0.96 to the 24th power of its designed
  // size and grows to at most 1.35 times it.
  var KMIN = Math.pow(0.96, 24), GROW = 1.35;

  // A card taller than A5 is designed with larger text, up to 1.25 times: its unit
  // follows the height as well as the width, so a story card is not a square card with
  // empty bands.
  function tallness(card) {
    // Read from the size render wrote (both in one CSS unit), which needs no layout.
    var w = parseFloat(card.style.width), h = parseFloat(card.style.height);
    return w > 0 && h > 0 ? Math.min(1.25, Math.max(1, h / w / 1.45)) : 1;
  }

  // The height the text takes and the height it has: the blocks of the inner area, or of
  // each of its columns, from the top of the first to the bottom of the last.
  function measure(inner) {
    var room = content(inner).h;
    var cols = inner.querySelectorAll(":scope > .col"), flows = cols.length ? cols : [inner], used = 0, lay = 0;
    // Heights in layout pixels, to a fraction, also for a card drawn scaled.
    var zoom = zoomOf(inner);
    for (var i = 0; i < flows.length; i++) {
      // Blocks that are not drawn (the divider in a column) take no room.
      var first = null, last = null;
      for (var c = flows[i].firstElementChild; c; c = c.nextElementSibling) {
        if (!c.offsetParent) continue;
        if (!first) first = c;
        last = c;
      }
      // A column's own padding (room kept off an ornament) counts as taken.
      var own = flows[i] === inner ? 0 : room - content(flows[i]).h;
      if (first) {
        used = Math.max(used, (last.getBoundingClientRect().bottom - first.getBoundingClientRect().top) / zoom + own);
        lay = Math.max(lay, last.offsetTop + last.offsetHeight - first.offsetTop + Math.round(own));
      }
    }
    // lay: the same in whole layout pixels, alike for a card drawn scaled and one drawn at
    // its size (the growth the fit notes in data-grow is taken from it).
    return { used: used, room: room, lay: lay };
  }

  // Whether a block is wider than the inner area's content box (a word that cannot wrap
  // widens its paragraph past the padding) by more than px, one pixel of the output.
  function tooWide(inner, px) {
    var cols = inner.querySelectorAll(":scope > .col"), flows = cols.length ? cols : [inner], zoom = zoomOf(inner);
    for (var i = 0; i < flows.length; i++) {
      var room = content(flows[i]).w;
      for (var c = flows[i].firstElementChild; c; c = c.nextElementSibling) {
        if (c.getBoundingClientRect().width / zoom > room + px) return true;
      }
    }
    return false;
  }

  // Sizes the text of a card already in the page: the largest factor, between 0.96 to the
  // 24th power and 1.35 times the designed size, at which its inner area holds the text in
  // height and width and no line crosses a curve of the frame; then hides the stars that
  // meet the text. Each try is one layout: the first is at the factor the card last had
  // (data-k), the next ones are estimated from the height the text took. When the frame's
  // curves hold the text below 0.8 of its size or not at all, the card drops them (class
  // plain) if that lets the text be clearly larger.
  // Returns the factor. Given a factor k, the card is set to it at once, unmeasured; given a
  // fitted card that lays out alike (the same text and frame in other colours), the card
  // takes its factor and its names' sizes: such cards need one fit.
  function fit(root, k) {
    if (!root) return 1;
    var card = root.classList && root.classList.contains("cd") ? root : root.querySelector && root.querySelector(".cd");
    if (!card) return 1;
    if (k && k.nodeType === 1) {
      var from = k.querySelector(".in").querySelectorAll(ONE_LINE), to = card.querySelector(".in").querySelectorAll(ONE_LINE);
      card.style.setProperty("--u", k.style.getPropertyValue("--u"));
      ["--gap", "--lead"].forEach(function (v) {
        if (k.style.getPropertyValue(v)) card.style.setProperty(v, k.style.getPropertyValue(v));
      });
      ["data-k", "data-grow"].forEach(function (a) {
        if (k.hasAttribute(a)) card.setAttribute(a, k.getAttribute(a));
      });
      if (k.classList.contains("plain")) card.classList.add("plain");
      arrangeLike(card.querySelector(".in"), k.querySelector(".in"));
      for (var i = 0; i < to.length && i < from.length; i++) if (from[i].style.fontSize) to[i].style.fontSize = from[i].style.fontSize;
      clearStars(card);
      return Number(k.getAttribute("data-k")) || KMIN;
    }
    if (typeof k === "number") {
      if (k !== 1) shrink(card, k);
      clearStars(card);
      return k;
    }
    var inner = card.querySelector(".in");
    if (!inner) return 1;
    card.style.removeProperty("--gap");
    card.style.removeProperty("--lead");
    redrawn(inner);
    k = search(card, inner);
    if (k !== null && inner.classList.contains("cols")) k = balance(card, inner, k);
    // Text that a frame's curves hold to below 0.8 of its size, or cannot hold at all, is
    // set without the curves when that lets it be clearly larger.
    if ((k === null || k < 0.8) && curves(card).length) {
      var held = k;
      var again = function () {
        redrawn(inner);
        k = search(card, inner);
        if (k !== null && inner.classList.contains("cols")) k = balance(card, inner, k);
      };
      card.classList.add("plain");
      again();
      if (held !== null && !(k !== null && k > held * 1.15)) {
        card.classList.remove("plain");
        card.setAttribute("data-k", held.toFixed(4));
        again();
      }
    }
    if (k === null) {
      k = KMIN;
      shrink(card, k);
    }
    clearStars(card);
    return k;
  }

  // Names wider than their column (a long name is held on one line), and a notice's
  // headline, are set smaller on their own, so that one long name does not shrink the
  // whole card.
  var ONE_LINE = ".names, .cd.notice .hd";
  function narrowNames(card, inner, k) {
    var names = inner.querySelectorAll(ONE_LINE), px = outPx(card), zoom = zoomOf(card);
    for (var i = 0; i < names.length; i++) {
      var el = names[i];
      if (el.style.fontSize) el.style.removeProperty("font-size");
      if (!el.getAttribute("style")) el.removeAttribute("style");
      var room = content(el.parentElement).w, wide = el.getBoundingClientRect().width / zoom;
      if (wide <= room + px) continue;
      var unit = parseFloat(getComputedStyle(card).width) / 100 * (Number(card.getAttribute("data-sc")) || 1) * k;
      var size = parseFloat(getComputedStyle(el).fontSize) * room / wide * 0.98;
      el.style.fontSize = u((size / unit).toFixed(3));
    }
  }

  // A short text at its largest size that still leaves its area mostly empty: the space
  // between its groups grows, up to 20 units, until the text spans 62% of the area; a
  // landscape card without such gaps (a block in each column) sets its lines further apart
  // instead, up to 1.5 times their height.
  function spread(card, inner) {
    var gaps = inner.querySelectorAll(".gs"), m = measure(inner);
    if (!(m.used < 0.62 * m.room)) return;
    if (!gaps.length) {
      if (card.classList.contains("wide")) card.style.setProperty("--lead", Math.min(1.5, 1.22 * 0.62 * m.room / m.used).toFixed(3));
      return;
    }
    var unit = parseFloat(getComputedStyle(card).width) / 100;
    var now = parseFloat(getComputedStyle(gaps[0]).marginTop) || 0;
    var more = Math.min(20 * unit, now + (0.62 * m.room - m.used) / gaps.length);
    card.style.setProperty("--gap", more.toFixed(2) + "px");
  }

  // How much of the width a landscape card's first column takes against the second: a
  // fifth more ("wider"), a fifth less ("narrower"), or as drawn ("").
  var WIDTHS = ["wider", "narrower"];
  function widen(col, g) {
    WIDTHS.forEach(function (w) { if (w !== g) col.classList.remove(w); });
    if (g) col.classList.add(g);
  }

  // Sets the columns of a landscape card as those of a fitted card of the same text.
  function arrangeLike(inner, from) {
    var to = inner.querySelectorAll(":scope > .col"), src = from.querySelectorAll(":scope > .col");
    if (to.length !== 2 || src.length !== 2) return;
    var blocks = [].slice.call(to[0].children).concat([].slice.call(to[1].children));
    for (var i = 0; i < 2; i++) {
      for (var c = src[i].firstElementChild; c; c = c.nextElementSibling) {
        for (var j = 0; j < blocks.length; j++) {
          if (blocks[j] && blocks[j].classList[0] === c.classList[0]) {
            to[i].appendChild(blocks[j]);
            blocks[j] = null;
            break;
          }
        }
      }
    }
    widen(to[0], WIDTHS.filter(function (w) { return src[0].classList.contains(w); })[0] || "");
  }

  // The blocks a landscape card draws in its second column, in their order.
  var SECOND = ["rule", "when", "time", "place", "addr", "closing", "parents"];

  // Sets the columns of a landscape card back as drawn (balance moves blocks of the second
  // into the first and widens the first).
  function redrawn(inner) {
    var cols = inner.querySelectorAll(":scope > .col");
    if (cols.length !== 2) return;
    var at = function (c) { return SECOND.indexOf(c.classList[0]); };
    [].slice.call(cols[0].children).concat([].slice.call(cols[1].children))
      .filter(function (c) { return at(c) >= 0; })
      .sort(function (a, b) { return at(a) - at(b); })
      .forEach(function (c) { cols[1].appendChild(c); });
    widen(cols[0], "");
  }

  // A landscape card sets the names and the event in its first column and the date, time,
  // place, closing and signature in its second; when the columns come out of unequal height
  // it tries the arrangements a reader still follows (the date under the names, the
  // signature or the closing and signature under the names), each measured in one layout at
  // the factor found, and the taller column a fifth wider than the other; it fits again the
  // arrangement whose taller column is the lowest, keeping it when it lets the text be larger.
  function balance(card, inner, k) {
    var cols = inner.querySelectorAll(":scope > .col");
    if (cols.length !== 2) return k;
    var shown = function (col) {
      return [].filter.call(col.children, function (c) { return c.offsetParent; });
    };
    var height = function (col) {
      var kids = shown(col), cs = getComputedStyle(col);
      return (parseFloat(cs.paddingTop) || 0) + (parseFloat(cs.paddingBottom) || 0) +
        (kids.length ? kids[kids.length - 1].getBoundingClientRect().bottom - kids[0].getBoundingClientRect().top : 0);
    };
    var taller = function () { return Math.max(height(cols[0]), height(cols[1])); };
    var all = [].slice.call(cols[1].children);
    var put = function (way) {
      all.forEach(function (c) { cols[1].appendChild(c); });
      way.forEach(function (c) { cols[0].appendChild(c); });
    };
    var second = shown(cols[1]), tail = [];
    for (var i = second.length - 1; i >= 0 && /\b(closing|parents)\b/.test(second[i].className); i--) tail.unshift(second[i]);
    var ways = [[]];
    if (!second.length) return k;
    if (second.length > 1 && !/\b(closing|parents)\b/.test(second[0].className)) ways.push([second[0]]);
    for (i = tail.length - 1; i >= 0; i--) if (tail.length - i < second.length) ways.push(tail.slice(i));
    var best = ways[0], least = taller(), h;
    for (i = 1; i < ways.length; i++) {
      put(ways[i]);
      h = taller();
      if (h < least * 0.98) {
        least = h;
        best = ways[i];
      }
    }
    put(best);
    // The taller column may also take more of the width, up to 1.2 times the other's.
    var grow = "";
    WIDTHS.forEach(function (g) {
      widen(cols[0], g);
      h = taller();
      if (h < least * 0.98) {
        least = h;
        grow = g;
      }
    });
    widen(cols[0], grow);
    if (best === ways[0] && !grow) return k;
    var before = { u: card.style.getPropertyValue("--u"), k: card.getAttribute("data-k") };
    card.style.removeProperty("--gap");
    card.style.removeProperty("--lead");
    var k2 = search(card, inner);
    if (k2 !== null && k2 > k) return k2;
    // The first arrangement was better: put the blocks back as they were.
    put(ways[0]);
    widen(cols[0], "");
    card.style.setProperty("--u", before.u);
    card.setAttribute("data-k", before.k);
    narrowNames(card, inner, k);
    return k;
  }

  // The search of fit: the largest factor on a grid of hundredths (fiftieths on a card
  // under 640 px across, a thumbnail or a preview, where the finer steps are not seen; and
  // the top bound itself) at which the card fits, or null when even the smallest does not. The answer
  // does not depend on where the search starts, so a patched preview and a fresh card end
  // alike; starting from the factor the card last had, a small edit costs two layouts.
  function search(card, inner) {
    var cs = null, gap = 0, top = GROW * tallness(card), lo = null, bad = null, m, fill, px = outPx(card);
    // The output's width decides the grid, not the box the card is drawn in (a home sheet
    // draws it smaller than its output).
    var step = parseFloat(getComputedStyle(card).width) / px < 640 ? 0.02 : 0.01;
    var at = function (x) { return Math.min(top, Math.max(KMIN, Math.round(x / step) * step)); };
    var seen = {}, wide = {};
    var fits = function (x) {
      shrink(card, x);
      narrowNames(card, inner, x);
      m = measure(inner);
      seen[x.toFixed(2)] = m.lay;
      fill = m.room > 0 ? m.used / m.room : Infinity;
      // The frame does not move with the text: its curves are read once, in the first layout.
      if (!cs) {
        cs = curves(card);
        gap = 3 * card.getBoundingClientRect().width / 100;
      }
      if (!(m.room > 0 && m.used <= m.room + px)) return false;
      // A factor that fails on the width alone: a run held on one line is wider than its room.
      if ((wide[x.toFixed(2)] = tooWide(inner, px))) return false;
      return !offCurves(inner, cs, gap);
    };
    var k = at(Number(card.getAttribute("data-k")) || 1), grow = Number(card.getAttribute("data-grow"));
    var up = at(k + step);
    if (card.hasAttribute("data-k") && up > k && grow > 1) {
      // The last fit saw how much the text grew over the step above its factor (data-grow):
      // when the text now at that factor would run clearly past its room even so, the
      // factor is the answer, in one layout.
      if (fits(k)) {
        lo = k;
        if (m.used * grow > m.room * 1.01 + 2 * px) bad = up;
        else k = up;
      } else {
        bad = k;
        k = at(Math.min(fill > 1 ? k * Math.pow(0.98 / fill, 0.67) : k * 0.85, k - step));
      }
    } else if (card.hasAttribute("data-k") && up > k) {
      // Else the step above is tried first: when that does not fit and the factor does, the
      // factor is the last one tried, in two layouts.
      if (fits(up)) {
        lo = up;
        k = at(lo + step);
      } else bad = up;
    }
    for (var i = 0; i < 16; i++) {
      if (lo !== null && (lo >= top || (bad !== null && at(lo + step) >= bad))) break;
      var ok = fits(k);
      if (ok) lo = k;
      else bad = k;
      if (lo !== null && (lo >= top || (bad !== null && at(lo + step) >= bad))) break;
      if (bad !== null && bad <= KMIN) break;
      // Height grows about as the factor to the power 1.5 while lines wrap; a card that fails
      // on its width or a curve rather than its height steps down by 15% until one fits.
      var guess = isFinite(fill) && fill > 0 ? k * Math.pow(0.98 / fill, 0.67) : k * 0.9;
      var next = lo !== null && bad !== null ? at((lo + bad) / 2) :
        ok ? at(Math.max(guess, k + step)) : at(Math.min(fill > 1 ? guess : k * 0.85, k - step));
      if (lo !== null && next <= lo) next = at(lo + step);
      if (bad !== null && next >= bad) next = at(bad - step);
      k = next;
    }
    if (lo === null) return null;
    if (lo !== k || bad === k) fits(lo);
    card.setAttribute("data-k", lo.toFixed(4));
    var above = seen[at(lo + step).toFixed(2)], here = seen[lo.toFixed(2)];
    if (above && here && at(lo + step) > lo) card.setAttribute("data-grow", (above / here).toFixed(4));
    // Text at its largest size spreads into the height it leaves; so does text held below
    // it by a run wider than the step above allows, unless that takes it across a curve.
    if (lo >= top || wide[at(lo + step).toFixed(2)]) {
      spread(card, inner);
      if (lo < top && offCurves(inner, cs, gap)) {
        card.style.removeProperty("--gap");
        card.style.removeProperty("--lead");
      }
    }
    return lo;
  }

  // The box of a card size: millimetres on paper, whole pixels (11.8 a millimetre) as an image.
  function boxFor(sizeId, forImage) {
    var s = size(sizeId);
    if (s.mm && !forImage) {
      return { w: s.w + "mm", h: s.h + "mm", unit: s.w / 100 + "mm", page: s.w + "mm " + s.h + "mm" };
    }
    var W = s.mm ? Math.round(s.w * 11.8) : s.w, H = s.mm ? Math.round(s.h * 11.8) : s.h;
    return { w: W + "px", h: H + "px", unit: W / 100 + "px", pw: W, ph: H };
  }

  // --- the one-card page ---

  // Title, style and body of the kit page for a job's KitData; a parts list is ignored, and
  // a guest name (a text) in its place draws that guest's card.
  function kitParts(job, guest) {
    var inv = job.inv, box = boxFor(inv.size, job.image);
    return {
      title: has(inv.title) ? String(inv.title) : type(inv.type).n,
      css: "@page{size:" + (box.page || box.pw + "px " + box.ph + "px") + ";margin:0}\n" +
        "html,body{margin:0;padding:0;background:#fff}\n" + cardCSS(),
      body: typeof guest === "string" ? render(inv, box, guest) : render(inv, box)
    };
  }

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
    render: render,
    guestText: guestText,
    cardCSS: cardCSS,
    boxFor: boxFor,
    blank: blank,
    applyType: applyType,
    kitParts: kitParts,
    fit: fit
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = Core;
