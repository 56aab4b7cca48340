// The guest list read from what the user gives: names pasted one to a line, or a CSV or
// text file from a spreadsheet. Plain functions over texts and bytes, so that Node can
// load them as well as the page.
var GuestList = (function () {
  "use strict";

  var MAX = 1000;
  var FILE_BYTES = 2 * 1024 * 1024;
  var HEADS = { name: ["שם", "name"], first: "שם פרטי", last: "שם משפחה" };

  function num(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  }

  // One name as it is kept: no byte-order mark, runs of spaces as one space, no spaces
  // at either end.
  function tidy(s) {
    return String(s == null ? "" : s).replace(/\uFEFF/g, "").replace(/\s+/g, " ").trim();
  }

  // The text of a file's bytes. A byte-order mark decides; without one, bytes that are
  // valid UTF-8 are read as UTF-8 and any others as Windows-1255, the Hebrew code page
  // that spreadsheet programs on Hebrew Windows save in.
  function decode(bytes) {
    var b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf) return new TextDecoder("utf-8").decode(b.subarray(3));
    if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder("utf-16le").decode(b.subarray(2));
    if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder("utf-16be").decode(b.subarray(2));
    try {
      return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(b);
    } catch (e) {
      return new TextDecoder("windows-1255").decode(b);
    }
  }

  // The field separator of a table: the one of comma, semicolon and tab found most often
  // in its first line (outside quotes), else a comma.
  function separatorOf(text) {
    var line = text.split(/\r\n|\r|\n/, 1)[0].replace(/"[^"]*"/g, "");
    var best = ",", most = 0;
    [",", ";", "\t"].forEach(function (s) {
      var n = line.split(s).length - 1;
      if (n > most) {
        most = n;
        best = s;
      }
    });
    return best;
  }

  // The rows of a table, each a list of fields. A field that begins with a quote runs to
  // the closing quote, across separators and line ends, with "" standing for one quote;
  // a quote inside an unquoted field is part of it (as in ש"ץ).
  function rows(text, sep) {
    var out = [], row = [], cell = "", quoted = false;
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (quoted) {
        if (c !== '"') cell += c;
        else if (text[i + 1] === '"') {
          cell += '"';
          i++;
        } else quoted = false;
      } else if (c === '"' && !/\S/.test(cell)) {
        quoted = true;
        cell = "";
      } else if (c === sep) {
        row.push(cell);
        cell = "";
      } else if (c === "\n" || c === "\r") {
        if (c === "\r" && text[i + 1] === "\n") i++;
        row.push(cell);
        out.push(row);
        row = [];
        cell = "";
      } else cell += c;
    }
    if (cell !== "" || row.length) {
      row.push(cell);
      out.push(row);
    }
    return out;
  }

  // Which fields of a header row hold the name: {col} for a column "שם" or "name" (any
  // case), else {first, last} for "שם פרטי" and "שם משפחה" (either may be missing);
  // null when the row is no header.
  function headerOf(row) {
    var keys = row.map(function (k) { return tidy(k).toLowerCase(); });
    var col = -1;
    HEADS.name.forEach(function (h) {
      if (col < 0) col = keys.indexOf(h);
    });
    if (col >= 0) return { col: col };
    var first = keys.indexOf(HEADS.first), last = keys.indexOf(HEADS.last);
    return first >= 0 || last >= 0 ? { first: first, last: last } : null;
  }

  function nameIn(row, h) {
    if (h.col !== undefined) return tidy(row[h.col]);
    return tidy((h.first >= 0 ? tidy(row[h.first]) : "") + " " + (h.last >= 0 ? tidy(row[h.last]) : ""));
  }

  // The names in a text, in order, before repeats are taken out. table: the text is a
  // CSV file. Otherwise it is one name a line, unless it holds tabs, as a block copied
  // from a spreadsheet does; then it is a table with tabs between its fields.
  function rawNames(text, table) {
    var list;
    if (table) list = rows(text, separatorOf(text));
    else if (text.indexOf("\t") >= 0) list = rows(text, "\t");
    else list = text.split(/\r\n|\r|\n/).map(function (l) { return [l]; });
    var h = list.length ? headerOf(list[0]) : null;
    if (h) list = list.slice(1);
    else h = { col: 0 };
    return list.map(function (r) { return nameIn(r, h); });
  }

  // The guest list of a text: {names, repeats, dropped, error}. Empty names are skipped and
  // a name met again is kept once (repeats counts the ones taken out, dropped names them
  // once each), unless keepRepeats: then every one stays, a guest of its own. More than MAX names give
  // an error message, and no list is to be made from them.
  function read(text, table, keepRepeats) {
    var seen = Object.create(null), names = [], repeats = 0, dropped = [];
    rawNames(String(text == null ? "" : text), table).forEach(function (n) {
      if (!n) return;
      if (seen[n]) {
        repeats++;
        if (seen[n] === 1) dropped.push(n);
        seen[n]++;
        if (keepRepeats) names.push(n);
      } else {
        seen[n] = 1;
        names.push(n);
      }
    });
    var error = "";
    if (names.length > MAX) {
      error = "ברשימה יש " + num(names.length) + " שמות, ואפשר עד " + num(MAX) +
        " אורחים ברשימה אחת. כדאי לחלק אותה לכמה רשימות.";
    }
    return { names: names, repeats: repeats, dropped: dropped, error: error };
  }

  // The guest list of a file's bytes, as read gives it; name: the file's name, whose
  // ending tells a CSV file from a text file; keepRepeats as for read.
  function fromFile(bytes, name, keepRepeats) {
    var b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    var fail = function (m) { return { names: [], repeats: 0, dropped: [], error: m }; };
    if (/\.(xlsx?|xlsm|ods|numbers)$/i.test(name || "")) {
      return fail("זה קובץ של גיליון אלקטרוני. שומרים אותו קודם כקובץ CSV (ב\"שמירה בשם\") ופותחים את קובץ ה-CSV.");
    }
    if (b.length > FILE_BYTES) return fail("הקובץ גדול מדי בשביל רשימת אורחים. פותחים קובץ CSV או טקסט של שמות.");
    var text = decode(b);
    if (text.indexOf("\u0000") >= 0) return fail("הקובץ לא נראה כמו רשימת שמות. פותחים קובץ CSV או טקסט.");
    return read(text, /\.csv$/i.test(name || ""), !!keepRepeats);
  }

  // The note on repeated names, naming them when dropped is given, or "" when there were
  // none. Each name keeps its own direction in the Hebrew sentence.
  function repeatsNote(n, dropped) {
    if (!n) return "";
    var which = dropped && dropped.length ? " (" + dropped.map(function (d) { return "\u2068" + d + "\u2069"; }).join(", ") + ")" : "";
    return n === 1 ? "הושמט שם אחד שחזר על עצמו" + which + ": כל אורח נשמר פעם אחת." :
      "הושמטו " + num(n) + " שמות שחזרו על עצמם" + which + ": כל אורח נשמר פעם אחת.";
  }

  return {
    MAX: MAX,
    num: num,
    tidy: tidy,
    decode: decode,
    rows: rows,
    read: read,
    fromFile: fromFile,
    repeatsNote: repeatsNote
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = GuestList;
