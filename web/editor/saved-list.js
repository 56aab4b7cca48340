// "השמורות שלי": the saved list with a small picture of each card, drawn as its row comes
// into view; opening, copying and deleting a saved card; the save button, and the new
// card in place of the one on screen.
var SavedList = (function () {
  "use strict";
  var $ = Base.$;
  var esc = Core.esc;

  var DRAFT_NOTE = "לא נשמרה, נשארה מחלון שנסגר";

  function savedTime(s) {
    var t = new Date(s);
    return s && !isNaN(t) ? t.toLocaleString("he-IL") : "";
  }

  // A small picture of a saved card in its own proportions, drawn as the gallery draws:
  // at 420 px wide, scaled into at most 60 by 84 px. The row gets an empty box of the
  // picture's size; the picture itself is drawn only when its row comes into view.
  function thumbBox(x) {
    var s = Core.size(x.size), W = 420, H = Math.round(W * s.h / s.w);
    var k = Math.min(60 / W, 84 / H);
    return { W: W, H: H, k: k, w: Math.round(W * k), h: Math.round(H * k) };
  }
  // The item as the card engine sees it: an older item's missing members take their defaults.
  function cardOf(item) {
    return Object.assign(Core.blank(item.type), item);
  }
  // What a picture shows: the card without the members it never draws.
  function pictureKey(x) {
    var rest = Object.assign({}, x);
    delete rest.saved;
    delete rest.id;
    return JSON.stringify(rest);
  }

  // Returns {savedChanged()}: the saved list changed, drawn again when it is open.
  function start(ctx) {
    function itemIndex(id) {
      for (var i = 0; i < ctx.doc.items.length; i++) if (ctx.doc.items[i] && ctx.doc.items[i].id === id) return i;
      return -1;
    }

    // The pictures drawn and fitted, by pictureKey, kept between openings of the list: a card
    // unchanged is never drawn or fitted again. Only the keys of cards still saved are kept.
    var pictures = new Map();
    var shownRows = []; // the rows' cards, in the list's order
    function savedThumb(x, i) {
      var b = thumbBox(x);
      return '<div class="svthumb" aria-hidden="true" data-row="' + i + '" style="width:' + b.w + "px;height:" + b.h + 'px"></div>';
    }
    function picture(x) {
      var key = pictureKey(x), el = pictures.get(key);
      if (el) return { el: el, fresh: false };
      var b = thumbBox(x);
      el = document.createElement("div");
      el.className = "svcard";
      el.innerHTML = Core.render(x, { w: b.W + "px", h: b.H + "px", unit: b.W / 100 + "px" });
      el.setAttribute("data-k", b.k);
      pictures.set(key, el);
      return { el: el, fresh: true };
    }
    // Puts its picture into every empty box of a row in view; the others get theirs as the
    // list is scrolled to them.
    // New pictures are fitted once laid out, that is with the dialog shown, and at their full
    // size: scaled this far down, the measures of their lines are too coarse.
    function fillThumbs() {
      var list = $("savedList");
      var top = list.scrollTop, bottom = list.scrollTop + list.clientHeight;
      var fresh = [];
      [].forEach.call(list.querySelectorAll(".svthumb:empty"), function (box) {
        var row = box.parentNode, at = row.offsetTop - list.offsetTop;
        if (at + row.offsetHeight < top || at > bottom) return;
        var p = picture(shownRows[Number(box.getAttribute("data-row"))]);
        box.appendChild(p.el);
        if (p.fresh) fresh.push(p.el);
      });
      fresh.forEach(function (el) {
        Core.fit(el);
        el.style.transform = "scale(" + el.getAttribute("data-k") + ")";
      });
    }
    var fillQueued = false;
    $("savedList").addEventListener("scroll", function () {
      if (fillQueued) return;
      fillQueued = true;
      requestAnimationFrame(function () {
        fillQueued = false;
        fillThumbs();
      });
    }, { passive: true });

    function drawSaved() {
      var list = $("savedList");
      var rows = ctx.doc.items.filter(function (x) { return x && typeof x === "object"; });
      shownRows = rows.map(cardOf);
      var kept = new Map();
      shownRows.forEach(function (x) {
        var key = pictureKey(x);
        if (pictures.has(key)) kept.set(key, pictures.get(key));
      });
      pictures = kept;
      if (!rows.length) {
        list.innerHTML = "<p>עוד לא נשמרו הזמנות. לוחצים \"💾 שמירה\" כדי לשמור את ההזמנה שעל המסך.</p>";
        return;
      }
      list.innerHTML = rows.map(function (x, i) {
        var id = esc(x.id);
        var mark = Drafts.isDraft(x) ? '<span class="draftMark">טיוטה</span> ' + esc(DRAFT_NOTE) + " · " : "";
        return '<div class="sv">' + savedThumb(shownRows[i], i) + "<div><b>" + esc(Shared.titleOf(x)) + "</b><small>" + mark + esc(savedTime(x.saved)) + "</small></div>" +
          '<button type="button" class="btn btn--gold" data-o="' + id + '">פתיחה</button>' +
          '<button type="button" class="btn" data-c="' + id + '">שכפול</button>' +
          '<button type="button" class="x" data-del="' + id + '" aria-label="מחיקה" title="מחיקה">🗑</button></div>';
      }).join("");
      fillThumbs();
    }

    function save(asNew) {
      ctx.step("", function () {
        if (asNew || !ctx.inv.id) ctx.inv.id = Shared.newId();
        ctx.inv.saved = new Date().toISOString();
        var i = itemIndex(ctx.inv.id);
        if (i >= 0) ctx.doc.items[i] = Shared.copy(ctx.inv);
        else ctx.doc.items.unshift(Shared.copy(ctx.inv));
      });
      ctx.persist(true);
      Base.toast("✓ נשמר ב\"השמורות שלי\".");
    }

    // A saved invitation whose type was switched since is likely another invitation made
    // from it: saving asks before it replaces the saved one, and offers a new one first.
    $("saveBtn").addEventListener("click", function () {
      var i = ctx.inv.id ? itemIndex(ctx.inv.id) : -1;
      if (i < 0 || ctx.doc.items[i].type === ctx.inv.type) {
        save(false);
        return;
      }
      Question.ask("לשמור כהזמנה נוספת?",
        "סוג השמחה הוחלף מאז ש\"" + Shared.titleOf(ctx.doc.items[i]) + "\" נשמרה. אפשר לשמור את ההזמנה שעל המסך כהזמנה נוספת, או להחליף בה את השמורה.",
        [{ label: "💾 כהזמנה נוספת", gold: true, run: function () { save(true); } },
          { label: "להחליף את השמורה", run: function () { save(false); } },
          { label: "ביטול" }], 0);
    });

    // The invitation on screen holds work that is in no saved item (Drafts).
    function unsaved() {
      return Drafts.unsaved(ctx.inv, ctx.doc.items);
    }

    $("savedBtn").addEventListener("click", function () {
      Base.open("savedDlg");
      drawSaved();
    });

    $("savedList").addEventListener("click", function (e) {
      var b = e.target.closest("[data-o],[data-c],[data-del]");
      if (!b) return;
      var key = b.hasAttribute("data-o") ? "data-o" : b.hasAttribute("data-c") ? "data-c" : "data-del";
      var id = b.getAttribute(key);
      var i = itemIndex(id);
      if (i < 0) return;
      if (key === "data-del") {
        Base.ask("למחוק את ההזמנה?", Shared.titleOf(ctx.doc.items[i]), "🗑 מחיקה", function () {
          var j = itemIndex(id);
          if (j < 0) return;
          var title = Shared.titleOf(ctx.doc.items[j]);
          var done = ctx.step("", function () { ctx.doc.items.splice(j, 1); });
          ctx.persist(true);
          drawSaved();
          Base.toast("ההזמנה \"" + title + "\" נמחקה.", done ? [{ label: "ביטול", run: function () { ctx.undo(done); } }] : null);
        }, true);
        return;
      }
      var openIt = function () {
        var j = itemIndex(id);
        if (j < 0) return;
        ctx.step("", function () {
          var item = ctx.doc.items[j];
          // A draft comes back to the screen as the card it was, and leaves the list.
          ctx.inv = Drafts.isDraft(item) ? Drafts.cardOf(item) : Shared.copy(item);
          if (Drafts.isDraft(item) && key === "data-o") ctx.doc.items.splice(j, 1);
          if (key === "data-c") ctx.inv.id = "";
        });
        ctx.fillNew();
        ctx.persist();
        Base.close("savedDlg");
      };
      if (!unsaved()) openIt();
      else Base.ask("לפתוח בלי לשמור?", "בהזמנה שעל המסך יש שינויים שלא נשמרו. אפשר לחזור אליהם אחר כך בכפתור ↶.", key === "data-c" ? "שכפול" : "פתיחה", openIt, true);
    });

    // A card whose work is all in the saved list is replaced without a question.
    $("newBtn").addEventListener("click", function () {
      var fresh = function () {
        ctx.step("", function () {
          var design = ctx.inv.design;
          ctx.inv = Core.blank(ctx.inv.type);
          ctx.inv.design = design;
        });
        ctx.fillNew();
        ctx.persist();
      };
      if (!unsaved()) {
        fresh();
        return;
      }
      Base.ask("להתחיל הזמנה חדשה?",
        "ההזמנה שעל המסך תוחלף. אם רוצים לשמור אותה, לוחצים קודם \"💾 שמירה\".", "➕ חדשה", fresh, true);
    });

    return {
      savedChanged: function () {
        if (!$("savedDlg").hidden) drawSaved();
      }
    };
  }

  return { start: start };
})();
