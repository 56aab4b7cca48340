// The daily backups within reach: the "גיבויים" dialog lists the days, newest first, with
// the number of saved invitations of each; a day shows its list, and its invitations can
// be put back: those missing from the list now (the default) or, after a second question,
// in place of the whole list. Both are one undo step, so both can be taken back.
// At start-up it also says when the stored work could not be read, and offers what can
// still be read of it with the newest backup that holds cards.
var Backups = (function () {
  "use strict";

  var DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
  var UNREADABLE = "לא ניתן לקרוא את הגיבוי הזה";

  var ctx = null;
  var read = {}; // day: its document, or false when it cannot be read
  var shown = null; // the day in the view

  function $(id) { return Base.$(id); }

  // A file name in a Hebrew sentence, isolated so that it keeps its own direction.
  function isolate(name) { return "\u2068" + name + "\u2069"; }

  // A backup is named by its day, followed by LATEST for the day's latest copy.
  var LATEST = " latest";

  function refOf(entry) {
    return String(entry.day) + (entry.latest === true ? LATEST : "");
  }

  function isLatest(ref) {
    return ref.slice(-LATEST.length) === LATEST;
  }

  function dayOf(ref) {
    return isLatest(ref) ? ref.slice(0, -LATEST.length) : ref;
  }

  function dayText(ref) {
    return isLatest(ref) ? civilText(dayOf(ref)) + ", העותק האחרון מאותו יום" : civilText(ref);
  }

  function civilText(day) {
    var m = DAY.exec(day);
    if (!m) return day;
    var heb = Core.hebDate(day);
    var civil = Number(m[3]) + "." + Number(m[2]) + "." + m[1];
    return heb ? heb + " (" + civil + ")" : civil;
  }

  function countText(doc) {
    if (!doc) return UNREADABLE;
    var n = doc.items.length;
    return n === 0 ? "אין בו הזמנות שמורות" : n === 1 ? "הזמנה שמורה אחת" : n + " הזמנות שמורות";
  }

  function load(day) {
    if (day in read) return Promise.resolve(read[day]);
    return Base.api("/api/backupread", { day: dayOf(day), latest: isLatest(day) }).then(function (doc) {
      return (read[day] = doc && typeof doc === "object" && Array.isArray(doc.items) ? doc : false);
    }, function () {
      return (read[day] = false);
    });
  }

  function ids(items) {
    var s = {};
    items.forEach(function (x) { if (x && x.id) s[x.id] = true; });
    return s;
  }

  // The list's item of that id, or null.
  function listItem(id) {
    return ctx.doc.items.filter(function (x) { return x && x.id === id; })[0] || null;
  }

  function sorted(x) {
    if (Array.isArray(x)) return x.map(sorted);
    if (!x || typeof x !== "object") return x;
    var out = {};
    Object.keys(x).sort().forEach(function (k) { out[k] = sorted(x[k]); });
    return out;
  }

  // The same card word for word, whatever the order of its members.
  function sameCard(a, b) {
    return JSON.stringify(sorted(a)) === JSON.stringify(sorted(b));
  }

  function savedText(x) {
    var t = new Date(x.saved);
    return x.saved && !isNaN(t) ? ", שנשמרה ב-" + t.toLocaleString("he-IL") : "";
  }

  // The backup's version of a card the list holds in another version is added as a card
  // of its own, just after it.
  function addCopy(day, i) {
    return load(day).then(function (doc) {
      var x = doc && doc.items[i];
      if (!x || !x.id) return;
      var items = ctx.doc.items.slice(), at = -1;
      items.forEach(function (y, j) { if (y && y.id === x.id && at < 0) at = j; });
      var copy = Shared.copy(x);
      copy.id = Shared.newId();
      items.splice(at + 1, 0, copy);
      var step = restore(items);
      Base.close("backupsDlg");
      undoToast("✓ הגרסה מהגיבוי נוספה לרשימה כהזמנה נוספת.", step);
    });
  }

  function missingFrom(doc) {
    var have = ids(ctx.doc.items);
    return doc.items.filter(function (x) { return x && typeof x === "object" && !have[x.id]; });
  }

  // Every open reads the folder again: a save may have made today's backup meanwhile.
  function open() {
    read = {};
    shown = null;
    $("bkView").hidden = true;
    $("bkList").textContent = "רגע...";
    Base.open("backupsDlg");
    Base.api("/api/backups").then(function (days) {
      days = Array.isArray(days) ? days : [];
      if (!days.length) {
        $("bkList").innerHTML = "<p>עוד אין גיבויים. הגיבוי הראשון נשמר עם השמירה הראשונה של היום.</p>";
        return;
      }
      $("bkList").innerHTML = days.map(function (d) {
        var day = Core.esc(refOf(d));
        return '<div class="sv"><div><b>' + Core.esc(dayText(refOf(d))) + '</b><small data-count="' + day + '">…</small></div>' +
          '<button type="button" class="btn" data-day="' + day + '">הצגה</button></div>';
      }).join("");
      // One at a time, newest first, so the program is never asked for them all at once.
      days.reduce(function (p, d) {
        return p.then(function () {
          return load(refOf(d)).then(function (doc) {
            var el = [].filter.call($("bkList").querySelectorAll("[data-count]"), function (s) {
              return s.getAttribute("data-count") === refOf(d);
            })[0];
            if (el) el.textContent = countText(doc);
          });
        });
      }, Promise.resolve());
    }, function (e) {
      $("bkList").textContent = e.message;
    });
  }

  function show(day) {
    load(day).then(function (doc) {
      shown = day;
      $("bkView").hidden = false;
      $("bkDay").textContent = "הגיבוי של " + dayText(day);
      if (!doc) {
        $("bkItems").innerHTML = "<p>" + UNREADABLE + ". שום דבר לא השתנה.</p>";
        $("bkAdd").hidden = $("bkReplace").hidden = true;
        return;
      }
      $("bkItems").innerHTML = doc.items.length ? doc.items.map(function (x, i) {
        var now = x && x.id ? listItem(x.id) : null;
        var state = !now ? "חסרה ברשימה" : sameCard(now, x) ? "כבר ברשימה" : "גרסה אחרת" + savedText(x);
        return '<div class="sv"><div><b>' + Core.esc(Shared.titleOf(x)) + "</b><small>" + Core.esc(state) + "</small></div>" +
          (now && !sameCard(now, x) ? '<button type="button" class="btn" data-copy="' + i + '">➕ להוסיף כעותק</button>' : "") + "</div>";
      }).join("") : "<p>" + countText(doc) + ".</p>";
      var n = missingFrom(doc).length;
      $("bkAdd").hidden = false;
      $("bkAdd").disabled = n === 0;
      $("bkAdd").textContent = n === 1 ? "↩ להחזיר את ההזמנה החסרה" : "↩ להחזיר " + n + " הזמנות חסרות";
      $("bkReplace").hidden = false;
      $("bkView").scrollIntoView({ block: "nearest" });
    });
  }

  // One undo step that makes items the saved list and writes it; returns the step.
  function restore(items) {
    var done = ctx.step("", function () { ctx.doc.items = items; });
    ctx.persist(true);
    ctx.savedChanged();
    return done;
  }

  function undoToast(text, step) {
    Base.toast(text, step ? [{ label: "ביטול", run: function () { ctx.undo(step); } }] : null);
  }

  function addFrom(day) {
    return load(day).then(function (doc) {
      if (!doc) {
        Base.toast(UNREADABLE + ". שום דבר לא השתנה.", null, true);
        return;
      }
      var missing = missingFrom(doc);
      if (!missing.length) {
        Base.toast("כל ההזמנות של הגיבוי כבר ברשימה.");
        return;
      }
      var step = restore(ctx.doc.items.concat(Shared.copy(missing)));
      Base.close("backupsDlg");
      undoToast(missing.length === 1 ? "✓ הוחזרה הזמנה אחת מהגיבוי." : "✓ הוחזרו " + missing.length + " הזמנות מהגיבוי.", step);
    });
  }

  function replaceFrom(day) {
    load(day).then(function (doc) {
      if (!doc) return;
      Question.ask("להחליף את כל הרשימה?",
        "ההזמנות השמורות עכשיו יוחלפו בהזמנות של " + dayText(day) + ". אפשר לבטל אחר כך בכפתור ↶.",
        [{ label: "ביטול" }, { label: "להחליף את הרשימה", run: function () {
          var step = restore(Shared.copy(doc.items));
          Base.close("backupsDlg");
          undoToast("✓ הרשימה הוחלפה ברשימה של הגיבוי.", step);
        } }], 0);
    });
  }

  function objects(list) {
    return (Array.isArray(list) ? list : []).filter(function (x) { return x && typeof x === "object"; });
  }

  // The newest backup that holds saved invitations, as {day, doc}, or null: an empty
  // backup (the day's first save may come before any card) is no way back.
  function newestWithCards() {
    return Base.api("/api/backups").then(function (days) {
      days = Array.isArray(days) ? days : [];
      var i = 0;
      function next() {
        if (i >= days.length) return null;
        var day = refOf(days[i++]);
        return load(day).then(function (doc) {
          return doc && objects(doc.items).length ? { day: day, doc: doc } : next();
        });
      }
      return next();
    }, function () { return null; });
  }

  // The list with every item of the lists given, in order, whose id it lacks.
  function withMissing(items, lists) {
    var out = items.slice(), have = ids(items);
    lists.forEach(function (list) {
      objects(list).forEach(function (x) {
        if (x.id && have[x.id]) return;
        have[x.id] = true;
        out.push(Shared.copy(x));
      });
    });
    return out;
  }

  function cardsText(n) {
    return n === 1 ? "הזמנה שלמה אחת" : n + " הזמנות שלמות";
  }

  // The start-up state names a data.json that could not be read and was set aside. What
  // can still be read of it (the state's "salvaged") and the newest backup that holds
  // cards are offered together: the salvaged cards first, then those only the backup has.
  function checkBroken(state) {
    var broken = state && Array.isArray(state.broken) ? state.broken : [];
    var data = broken.filter(function (b) { return b && b.file === "data.json"; })[0];
    if (!data) return Promise.resolve();
    var kept = data.keptAs ? "הקובץ נשמר בצד בשם " + isolate(data.keptAs) + ", ושום דבר לא נמחק." :
      "הקובץ נשאר במקומו ולא יוחלף.";
    var salvaged = objects(state.salvaged).filter(function (x) { return typeof x.id === "string" && x.id; });
    return newestWithCards().then(function (found) {
      var title = "לא הצלחנו לקרוא את העבודה השמורה";
      var text = kept;
      if (salvaged.length) text += " מתוך הקובץ אפשר עוד לקרוא " + cardsText(salvaged.length) + ".";
      if (found) {
        text += (salvaged.length ? " הגיבוי האחרון שיש בו הזמנות הוא של " : " אפשר להחזיר את ההזמנות מהגיבוי האחרון, של ") +
          dayText(found.day) + ", ובו " + countText(found.doc) + ".";
      } else {
        text += " אין גיבוי להחזיר ממנו.";
      }
      if (!salvaged.length && !found) {
        Question.ask(title, text, [{ label: "הבנתי" }]);
        return;
      }
      var label = salvaged.length ? "↩ להחזיר את ההזמנות" : "↩ להחזיר מהגיבוי";
      Question.ask(title, text, [{ label: label, gold: true, run: function () {
        var before = ctx.doc.items.length;
        var items = withMissing(ctx.doc.items, [salvaged, found ? found.doc.items : []]);
        var n = items.length - before;
        if (!n) {
          Base.toast("כל ההזמנות כבר ברשימה.");
          return;
        }
        undoToast(n === 1 ? "✓ הוחזרה הזמנה אחת." : "✓ הוחזרו " + n + " הזמנות.", restore(items));
      } }, { label: "להמשיך בלי" }], 0);
    });
  }

  // Returns {ready(state)}: the start-up state has come, with what could not be read.
  function start(c) {
    ctx = c;
    $("backupsBtn").addEventListener("click", open);
    $("bkList").addEventListener("click", function (e) {
      var b = e.target.closest("[data-day]");
      if (b) show(b.getAttribute("data-day"));
    });
    $("bkAdd").addEventListener("click", function () { if (shown) addFrom(shown); });
    $("bkItems").addEventListener("click", function (e) {
      var b = e.target.closest("[data-copy]");
      if (b && shown) addCopy(shown, Number(b.getAttribute("data-copy")));
    });
    $("bkReplace").addEventListener("click", function () { if (shown) replaceFrom(shown); });
    return { ready: checkBroken };
  }

  return { start: start };
})();
