// A card for every guest: the guest list dialog, the preview stepping through the
// guests, and the two batch outputs with their progress. The list lives in the
// invitation on screen as inv.guests = {line, names}.
var Guests = (function () {
  "use strict";
  var $ = Base.$;

  var LINE = "לכבוד {שם}";
  var POLL = 400;
  var POLL_MISSES = 3; // failed status calls in a row before the run is given up
  var SHOWN_FAILS = 3; // guests named in the closing message

  // The usable names of an invitation's list: non-empty texts only.
  function namesOf(inv) {
    var g = inv && inv.guests;
    if (!g || typeof g !== "object" || !Array.isArray(g.names)) return [];
    return g.names.filter(function (n) { return typeof n === "string" && n.trim() !== ""; });
  }

  function lineOf(inv) {
    var g = inv && inv.guests;
    return g && typeof g.line === "string" ? g.line : LINE;
  }

  // Returns {guestShown(inv)}: the guest bar brought in line with the invitation, and the
  // name of the guest the preview draws, or null when the invitation has no list.
  function start(ctx) {
    var at = 0; // the guest the preview shows, an index into the list
    var synced = null; // the list that index belongs to
    var run = null; // the batch under way: {id, kind, total, timer, misses}
    var panelKind = "png"; // the kind of batch the progress panel shows

    // ---- the preview's guest ----

    // Brings the guest bar in line with the invitation on screen and returns the name of
    // the guest the preview draws, or null when the invitation has no list.
    function shown(inv) {
      var names = namesOf(inv);
      var bar = $("guestBar");
      // Another list (another invitation opened, or a new list) starts at its first guest.
      if (inv.guests !== synced) at = 0;
      synced = inv.guests;
      bar.hidden = !names.length;
      document.body.classList.toggle("has-guests", names.length > 0);
      if (!names.length) {
        at = 0;
        return null;
      }
      if (at >= names.length) at = names.length - 1;
      $("guestPos").textContent = GuestList.num(at + 1) + " מתוך " + GuestList.num(names.length);
      $("guestName").textContent = names[at];
      $("guestName").title = names[at];
      $("guestPrev").disabled = at === 0;
      $("guestNext").disabled = at === names.length - 1;
      return names[at];
    }

    function stepGuest(by) {
      var n = namesOf(ctx.inv).length;
      if (!n) return;
      at = Math.max(0, Math.min(n - 1, at + by));
      ctx.draw();
    }

    $("guestPrev").addEventListener("click", function () { stepGuest(-1); });
    $("guestNext").addEventListener("click", function () { stepGuest(1); });

    // ---- the dialog ----

    // What the names box holds now, read as pasted text.
    function boxList() {
      return GuestList.read($("guestNames").value, false, $("guestKeep").checked);
    }

    // A name met again may be a second guest of that name: the box below the note keeps
    // every one of them, each a guest and a card of its own.
    $("guestNote").insertAdjacentHTML("afterend", '<label class="check" id="guestKeepBox" hidden>' +
      '<input type="checkbox" id="guestKeep">שמות שחוזרים הם אורחים שונים: כרטיס לכל אחד</label>');
    $("guestKeep").addEventListener("change", function () {
      countNote(boxList());
    });

    // A file name in a Hebrew sentence keeps its own direction.
    var isolate = Shared.fileText;

    function note(parts, bad) {
      var el = $("guestNote");
      el.textContent = parts.filter(Boolean).join(" ");
      el.classList.toggle("bad", !!bad);
    }

    function countNote(list) {
      if (list.error) return note([list.error], true);
      var n = list.names.length, keep = $("guestKeep").checked;
      $("guestKeepBox").hidden = !list.repeats && !keep;
      note([n === 1 ? "אורח אחד ברשימה." : GuestList.num(n) + " אורחים ברשימה.",
        keep ? (list.repeats ? "השמות שחוזרים נשארו כאורחים נוספים." : "") : GuestList.repeatsNote(list.repeats, list.dropped)]);
    }

    // The guest line as typed; an empty one is the default.
    function typedLine() {
      return $("guestLine").value.trim() ? $("guestLine").value : LINE;
    }

    // The line the first guest gets, under the template field, when the engine can say it.
    function sample() {
      var el = $("guestSample"), first = boxList().names[0] || "משפחת כהן";
      var line = typedLine();
      el.hidden = typeof Core.guestText !== "function";
      if (!el.hidden) el.textContent = "בראש הכרטיס: " + Core.guestText({ guests: { line: line, names: [first] } }, first);
    }

    function openDialog() {
      var inv = ctx.inv, names = namesOf(inv);
      $("guestNames").value = names.join("\n");
      $("guestLine").value = lineOf(inv);
      $("guestKeep").checked = GuestList.read(names.join("\n"), false).repeats > 0; // a list kept with its repeats
      $("guestDrop").hidden = !names.length;
      countNote(boxList());
      sample();
      Base.open("guestsDlg");
    }

    $("guestsBtn").addEventListener("click", openDialog);
    $("guestEdit").addEventListener("click", openDialog);
    $("guestNames").addEventListener("input", function () {
      countNote(boxList());
      sample();
    });
    $("guestLine").addEventListener("input", sample);

    $("guestOpen").addEventListener("click", function () {
      $("guestFile").value = "";
      $("guestFile").click();
    });
    $("guestFile").addEventListener("change", function () {
      var file = this.files && this.files[0];
      if (!file) return;
      file.arrayBuffer().then(function (buf) {
        // Every name goes into the box, repeats too, so that they can still be kept.
        var list = GuestList.fromFile(new Uint8Array(buf), file.name, true);
        if (!list.error || list.names.length) $("guestNames").value = list.names.join("\n");
        if (list.error) return note([list.error], true);
        var n = list.names.length - ($("guestKeep").checked ? 0 : list.repeats);
        if (!n) return note(["לא נמצאו שמות בקובץ \"" + isolate(file.name) + "\"."], true);
        note(["נקראו " + (n === 1 ? "שם אחד" : GuestList.num(n) + " שמות") + " מהקובץ \"" + isolate(file.name) + "\".",
          !list.repeats ? "" : $("guestKeep").checked ? "השמות שחוזרים נשארו כאורחים נוספים." : GuestList.repeatsNote(list.repeats, list.dropped)]);
        $("guestKeepBox").hidden = !list.repeats && !$("guestKeep").checked;
        sample();
      }, function () {
        note(["לא הצלחנו לקרוא את הקובץ \"" + isolate(file.name) + "\"."], true);
      });
    });

    $("guestSave").addEventListener("click", function () {
      var list = boxList();
      if (list.error) return note([list.error], true);
      if (!list.names.length) return note(["אין שמות ברשימה. מדביקים שם בכל שורה, או פותחים קובץ."], true);
      var guests = { line: typedLine(), names: list.names };
      ctx.step("", function () { ctx.inv.guests = guests; });
      at = 0;
      Base.close("guestsDlg");
      ctx.edited();
      Base.toast("✓ רשימת האורחים נשמרה: " + (list.names.length === 1 ? "אורח אחד." : GuestList.num(list.names.length) + " אורחים.") +
        (list.repeats && !$("guestKeep").checked ? " " + GuestList.repeatsNote(list.repeats, list.dropped) : ""));
    });

    $("guestDrop").addEventListener("click", function () {
      Base.ask("להסיר את רשימת האורחים?", "ההזמנה תחזור להיות כרטיס אחד בלי שם אורח.", "🗑 הסרה", function () {
        ctx.step("", function () { delete ctx.inv.guests; });
        at = 0;
        Base.close("guestsDlg");
        ctx.edited();
      });
    });

    // ---- the batch outputs ----

    var KINDS = {
      png: { route: "/api/guestpngs", title: "מכינים קובץ לכל אורח...", image: function () { return true; } },
      pdf: { route: "/api/guestpdf", title: "מכינים PDF אחד לכולם...", image: function () { return ctx.asImage(); } }
    };

    function showProgress(done, total) {
      var d = Math.max(0, Math.min(total, Number(done) || 0));
      $("guestRunFill").style.width = (total ? (100 * d) / total : 0) + "%";
      $("guestRunBar").setAttribute("aria-valuenow", String(d));
      $("guestRunBar").setAttribute("aria-valuemax", String(total));
      $("guestRunCount").textContent = GuestList.num(d) + " מתוך " + GuestList.num(total);
    }

    function guestOf(f) {
      return f.guest == null ? "" : String(f.guest);
    }

    // The failures of a status reply: each names its guest, or none when the batch as a
    // whole failed (then its message says why).
    function validFails(list) {
      return (Array.isArray(list) ? list : []).filter(function (f) { return f && typeof f === "object"; });
    }

    function showFails(fails) {
      var ul = $("guestRunFails").querySelector("ul");
      $("guestRunFails").hidden = !fails.length;
      if (ul.children.length === fails.length) return;
      ul.textContent = "";
      fails.forEach(function (f) {
        var li = document.createElement("li"), msg = f.message == null ? "" : String(f.message);
        if (guestOf(f)) {
          var b = document.createElement("b");
          b.textContent = guestOf(f);
          li.appendChild(b);
          if (msg) li.appendChild(document.createTextNode(": " + msg));
        } else li.textContent = msg || "משהו לא הצליח.";
        ul.appendChild(li);
      });
    }

    // While the panel is up, the page behind it takes neither clicks nor the keyboard.
    function holdPage(on) {
      ["header.top", "#news", "main.layout"].forEach(function (sel) {
        var el = document.querySelector(sel);
        if (el) el.inert = on;
      });
    }

    function openPanel(kind, total) {
      panelKind = kind;
      $("guestRunT").textContent = KINDS[kind].title;
      $("guestRunFails").querySelector("ul").textContent = "";
      $("guestRunFails").hidden = true;
      $("guestCancel").hidden = false;
      $("guestCancel").disabled = false;
      $("guestCancel").textContent = "ביטול";
      $("guestRunClose").hidden = true;
      showProgress(0, total);
      $("guestRun").hidden = false;
      holdPage(true);
    }

    function closePanel() {
      if ($("guestRun").hidden) return;
      $("guestRun").hidden = true;
      holdPage(false);
      var back = $(panelKind === "pdf" ? "guestPdf" : "guestPngs");
      if (back && !back.closest("[hidden]")) back.focus();
    }

    // The guests of the first failures, and how many more there are.
    function namesOf3(named) {
      var shown = named.slice(0, SHOWN_FAILS).map(guestOf).join(", ");
      return shown + (named.length > SHOWN_FAILS ? " ועוד " + GuestList.num(named.length - SHOWN_FAILS) : "");
    }

    // The end of a batch, as its last status tells it. A batch that kept nothing (its path
    // empty) made no card, whatever its count says.
    function finish(r, s) {
      clearTimeout(r.timer);
      run = null;
      var total = r.total, fails = validFails(s.failed);
      var named = fails.filter(guestOf), whole = fails.filter(function (f) { return !guestOf(f); });
      var kept = typeof s.path === "string" ? s.path !== "" : true;
      var made = kept ? Math.max(0, Math.min(total, Number(s.done) || 0) - named.length) : 0;
      showProgress(s.done, total);
      showFails(fails);
      var of = GuestList.num(made) + " מתוך " + GuestList.num(total);
      var why = (named.length ? " לא הצליחו: " + namesOf3(named) + "." : "") +
        (whole.length && whole[0].message ? " " + String(whole[0].message) : "");
      if (s.cancelled === true) {
        closePanelUnlessFails(fails, "הופסק");
        return Base.toast((made ? "הופסק. נשמרו " + of + "." : "הופסק. לא נשמר אף כרטיס.") + why, null, fails.length > 0);
      }
      if (fails.length || !made) {
        closePanelUnlessFails(fails, made ? "חלק מהכרטיסים לא הצליחו" : "הכרטיסים לא נשמרו");
        return Base.toast((made ? "נשמרו " + of + "." : "לא נשמר אף כרטיס.") + why, null, true);
      }
      closePanel();
      Base.toast(r.kind === "png" ? "✓ נשמרו " + GuestList.num(total) + " תמונות, קובץ לכל אורח, בתיקייה חדשה." :
        r.sheets ? "✓ קובץ ה-PDF נשמר: " + sheetsText(Math.ceil(total / r.sheets)) + " להדפסה בבית, " + GuestList.num(r.sheets) + " כרטיסים בדף." :
        "✓ קובץ ה-PDF נשמר: " + GuestList.num(total) + " עמודים, עמוד לכל אורח.");
    }

    function sheetsText(n) {
      return n === 1 ? "דף A4 אחד" : GuestList.num(n) + " דפי A4";
    }

    // A batch that ended with failures keeps its panel open, listing them, until closed.
    function closePanelUnlessFails(fails, title) {
      if (!fails.length) return closePanel();
      $("guestRunT").textContent = title;
      $("guestCancel").hidden = true;
      $("guestRunClose").hidden = false;
      $("guestRunClose").focus();
    }

    function giveUp(r, message) {
      clearTimeout(r.timer);
      run = null;
      closePanel();
      Base.toast(message, null, true);
    }

    function poll(r) {
      Base.api("/api/batch", { batch: r.id }).then(function (s) {
        if (run !== r) return;
        r.misses = 0;
        s = s && typeof s === "object" ? s : {};
        // The program's count wins: it may have left out names it could not use.
        if (Number(s.total) > 0) r.total = Math.floor(Number(s.total));
        if (s.finished === true) return finish(r, s);
        showProgress(s.done, r.total);
        showFails(validFails(s.failed));
        r.timer = setTimeout(function () { poll(r); }, POLL);
      }, function (e) {
        if (run !== r) return;
        if (++r.misses >= POLL_MISSES) return giveUp(r, e.message);
        r.timer = setTimeout(function () { poll(r); }, POLL);
      });
    }

    function startBatch(kind) {
      var inv = ctx.inv, total = namesOf(inv).length;
      if (!total || run) return;
      Blanks.check(inv, Shared.FIELDS, function () { begin(kind, total); });
    }

    // Starts the batch once the card's blanks were answered for.
    function begin(kind, total) {
      if (run) return;
      var inv = ctx.inv;
      var r = run = { id: "", kind: kind, total: total, timer: null, misses: 0, sheets: 0 };
      openPanel(kind, total);
      $("guestCancel").disabled = true; // until the batch has an id to cancel
      var body = { name: ctx.fileName(kind === "pdf" ? "guestpdf" : "guestpngs"), data: { inv: inv, image: KINDS[kind].image() } };
      if (kind === "pdf") Object.assign(body, Outputs.pdfMembers(inv));
      // Cards a home sheet holds, for the message at the end.
      if (body.print === "home") r.sheets = Sheets.layout(inv.size, body.width).per;
      Base.api(KINDS[kind].route, body).then(function (reply) {
        if (!reply || typeof reply.batch !== "string" || !reply.batch) throw new Error("משהו לא הצליח. נסו שוב.");
        r.id = reply.batch;
        $("guestCancel").disabled = false;
        $("guestCancel").focus();
        poll(r);
      }).catch(function (e) {
        if (run === r) giveUp(r, e.message);
      });
    }

    $("guestPngs").addEventListener("click", function () { startBatch("png"); });
    $("guestPdf").addEventListener("click", function () { startBatch("pdf"); });

    // Cancelling asks the program to stop at the next card; the status calls go on until
    // it reports the batch finished.
    $("guestCancel").addEventListener("click", function () {
      var r = run;
      if (!r || !r.id) return;
      var b = this;
      b.disabled = true;
      b.textContent = "עוצרים...";
      Base.api("/api/batchcancel", { batch: r.id }).catch(function (e) {
        if (run !== r) return;
        b.disabled = false;
        b.textContent = "ביטול";
        Base.toast(e.message, null, true);
      });
    });
    $("guestRunClose").addEventListener("click", closePanel);

    return { guestShown: shown };
  }

  return { start: start };
})();
