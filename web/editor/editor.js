// The editor: one invitation in a form beside its live preview, the design gallery,
// the saved list, and the output buttons. All work is one WorkData document that is
// written whole to the program after every change.
(function () {
  "use strict";
  var $ = Base.$;
  var esc = Core.esc;

  // The eleven text members, each bound to the control of the same id.
  var FIELDS = ["top", "intro", "names", "sub", "date", "dateText", "time", "place", "address", "closing", "parents"];
  var NO_DATE = "ביום ___, ___ ב___ תשפ״ז";
  var SHRUNK = " (הוקטן להתאמה)";
  var ABOUT = "Velitrum לשמחות ומודעות \"מזל טוב\": בוחרים סוג שמחה ועיצוב מתוך " + Core.DESIGNS.length + ", ממלאים את הנוסח, ומקבלים הזמנה מוכנה להדפסה, ל-PDF או כתמונה לווטסאפ.";
  var RESIZE_WAIT = 120;
  var THUMB = { w: "420px", h: "596px", unit: "4.2px" };

  var D = { items: [], cur: null }; // the WorkData document
  var inv = Core.blank("wedding"); // the invitation on screen
  var resizeTimer = null;
  var galFilter = "all";

  function noop() {}

  function copy(x) {
    return JSON.parse(JSON.stringify(x));
  }

  function text(v) {
    return v == null ? "" : String(v);
  }

  function scaleOf(x) {
    return Number(x.scale) || 1;
  }

  function pct(n) {
    return Math.round(n * 100) + "%";
  }

  // ---- the design id: frame before the first "-", colour set after it ----

  function designOf(id) {
    for (var i = 0; i < Core.DESIGNS.length; i++) if (Core.DESIGNS[i].id === id) return Core.DESIGNS[i];
    return null;
  }

  // An id that names no design is drawn as the first one, so the choosers show that.
  function frameOf(id) {
    return (designOf(id) || Core.DESIGNS[0]).frame;
  }

  function palOf(id) {
    return (designOf(id) || Core.DESIGNS[0]).pal;
  }

  // ---- titles ----

  // A line of the names that is only a label or a connector ("החתן", "עב״ג") names no one.
  var LABELS = ["החתן", "הכלה", "חתן", "כלה", "עב״ג", "עב\"ג", "הי״ו", "הי\"ו", "נ״י", "נ\"י", "שיחי'", "שתחי'"];

  // The type's name and the first line of the names that names someone.
  function titleOf(x) {
    var lines = text(x.names).split("\n"), first = "";
    for (var i = 0; i < lines.length && !first; i++) {
      var line = lines[i].replace(/_/g, "").trim();
      if (LABELS.indexOf(line.replace(/:$/, "").trim()) < 0) first = line;
    }
    return Core.type(x.type).n + (first ? ": " + first : "");
  }

  // ---- the preview ----

  // The preview area's inner size, read again only after the area changed size, so a
  // keystroke costs one layout (the fit's) rather than two.
  var room = null;

  function setText(el, s) {
    if (el.textContent !== s) el.textContent = s;
  }

  // Makes the live node a equal to b, replacing only the subtrees that differ, so a
  // keystroke lays out again the paragraph it changed and not the whole card.
  function morph(a, b) {
    if (a.isEqualNode(b)) return;
    if (a.nodeType === 3 && b.nodeType === 3) {
      a.data = b.data;
      return;
    }
    if (a.nodeType !== 1 || a.nodeName !== b.nodeName || a.childNodes.length !== b.childNodes.length) {
      a.replaceWith(b);
      return;
    }
    [].slice.call(a.attributes).forEach(function (at) {
      if (!b.hasAttribute(at.name)) a.removeAttribute(at.name);
    });
    [].forEach.call(b.attributes, function (at) {
      if (a.getAttribute(at.name) !== at.value) a.setAttribute(at.name, at.value);
    });
    var ac = [].slice.call(a.childNodes), bc = [].slice.call(b.childNodes);
    for (var i = 0; i < ac.length; i++) morph(ac[i], bc[i]);
  }

  // The markup now in the preview as the engine wrote it, and the fit factor it got.
  var IN = '<div class="in';
  var shown = { html: "", k: 1 };

  // Puts a card's markup into the preview. When the card, its frame and its mark are
  // what they were, only the inner area is parsed and patched, and the card keeps the
  // size its text had, where the next fit starts. Otherwise the whole card is, and its
  // style attribute comes back as the engine wrote it.
  function place(area, html) {
    var t = document.createElement("template"), at = html.indexOf(IN), prev = shown.html;
    var old = area.childNodes.length === 1 ? area.firstElementChild : null;
    var inner = old && old.querySelector(":scope > .in");
    if (inner && at > 0 && prev.indexOf(IN) === at && prev.slice(0, at) === html.slice(0, at)) {
      t.innerHTML = html.slice(at); // the card's own closing tag at the end is dropped by the parser
      morph(inner, t.content.firstElementChild);
    } else {
      t.innerHTML = html;
      if (old && t.content.childNodes.length === 1) morph(old, t.content.firstElementChild);
      else area.replaceChildren(t.content);
    }
    shown.html = html;
  }

  function draw() {
    var pv = $("pv"), s = Core.size(inv.size), r = s.w / s.h;
    if (!room) room = { w: pv.clientWidth, h: pv.clientHeight };
    var W = Math.max(120, Math.floor(Math.min(room.w - 40, (room.h - 40) * r)));
    var H = Math.floor(W / r);
    var box = { w: W + "px", h: H + "px", unit: W / 100 + "px" };
    var guest = typeof Guests === "object" ? Guests.sync(inv) : null; // the guest list's guest shown, if any
    if (typeof Outputs === "object") Outputs.sync(inv);
    place(pv, guest === null ? Core.render(inv, box) : Core.render(inv, box, guest));
    var k = shown.k = Core.fit(pv);
    setText($("scaleV"), pct(scaleOf(inv)) + (k < 0.995 ? SHRUNK : ""));
    if (dateHelp) dateHelp.drawn();
  }

  function redrawSoon() {
    room = null;
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(draw, RESIZE_WAIT);
  }

  function setSelect(el, v) {
    el.value = text(v);
    if (el.selectedIndex < 0) el.selectedIndex = 0; // an unknown id is drawn as the first entry
  }

  function mark(box, attr, value) {
    [].forEach.call(box.children, function (b) {
      b.classList.toggle("on", b.getAttribute(attr) === value);
    });
  }

  // A group of radio buttons (the type and colour buttons): the chosen one is marked and
  // checked and is the group's one Tab stop; with none chosen the first one is.
  function markRadio(box, attr, value) {
    mark(box, attr, value);
    var on = box.querySelector(".on") || box.firstElementChild;
    [].forEach.call(box.children, function (b) {
      b.setAttribute("aria-checked", b.classList.contains("on") ? "true" : "false");
      b.tabIndex = b === on ? 0 : -1;
    });
  }

  // The output's size as a short line: paper in millimetres, images in pixels.
  function sizeLine(id) {
    var s = Core.size(id);
    return s.mm ? String(s.id).toUpperCase() + " · " + s.w + "×" + s.h + " מ״מ" : s.w + "×" + s.h + " פיקסלים";
  }

  function fill() {
    FIELDS.forEach(function (k) {
      $(k).value = text(inv[k]);
    });
    $("dateText").placeholder = inv.date ? Core.hebDate(inv.date, true) : NO_DATE;
    $("bsd").checked = inv.bsd !== false;
    $("greg").checked = inv.greg === true;
    setSelect($("font"), inv.font);
    setSelect($("size"), inv.size);
    $("align").value = inv.align === "r" ? "r" : "c";
    $("scale").value = scaleOf(inv);
    setText($("scaleV"), pct(scaleOf(inv)));
    $("frame").value = frameOf(inv.design);
    markRadio($("dots"), "data-p", palOf(inv.design));
    markRadio($("types"), "data-t", inv.type);
    setText($("sizeLine"), sizeLine(inv.size));
    $("top").labels[0].firstChild.nodeValue = Core.type(inv.type).kind === "notice" ? "כותרת גדולה " : "שורה עליונה ";
    draw();
  }

  // ---- writing the work ----

  // Writes the whole document, one write at a time (Sync): at once, or 600 ms after the
  // last of a burst of edits.
  function persist(now) {
    Sync.persist(now === true);
  }

  // One user action as one step of the undo history (History).
  function step(group, fn) {
    return History.step(group, fn);
  }

  // ---- editing ----

  function edited() {
    draw();
    persist();
  }

  // The date help under the date field (date-help.js, loaded before this script): told of
  // the start-up state and of every redraw; it edits the invitation through these.
  var dateHelp = window.DateHelp ? DateHelp.attach({
    inv: function () { return inv; },
    edited: edited,
    refill: function () { fill(); persist(); },
    step: step
  }) : null;

  FIELDS.forEach(function (k) {
    $(k).addEventListener("input", function () {
      var v = this.value;
      step(k, function () { inv[k] = v; });
      if (k === "date") $("dateText").placeholder = inv.date ? Core.hebDate(inv.date, true) : "";
      edited();
    });
  });
  ["bsd", "greg"].forEach(function (k) {
    $(k).addEventListener("change", function () {
      var v = this.checked;
      step("", function () { inv[k] = v; });
      edited();
    });
  });
  ["font", "align", "size"].forEach(function (k) {
    $(k).addEventListener("change", function () {
      var v = this.value;
      step("", function () { inv[k] = v; });
      if (k === "size") setText($("sizeLine"), sizeLine(inv.size));
      edited();
    });
  });
  $("scale").addEventListener("input", function () {
    var v = Number(this.value);
    step("scale", function () { inv.scale = v; });
    setText($("scaleV"), pct(scaleOf(inv)));
    edited();
  });
  $("frame").addEventListener("change", function () {
    var v = this.value + "-" + palOf(inv.design);
    step("", function () { inv.design = v; });
    fill();
    persist();
  });
  // Texts that a type switch took away (the venue and address a notice drops), by
  // member: a later switch to a type that has room for them brings them back.
  var dropped = {};

  function switchType(to) {
    var before = copy(inv), was = Core.blank(before.type), fresh = Core.blank(to);
    Core.applyType(inv, to);
    FIELDS.forEach(function (k) {
      var old = text(before[k]), now = text(inv[k]);
      if (old !== now && old && old !== text(was[k]) && old !== text(Core.type(before.type).f[k])) {
        dropped[k] = old;
      } else if (k in dropped && text(fresh[k]) !== "" && (now === "" || now === text(fresh[k]))) {
        inv[k] = dropped[k];
        delete dropped[k];
      }
    });
  }

  $("types").addEventListener("click", function (e) {
    var b = e.target.closest("[data-t]");
    if (!b) return;
    step("", function () { switchType(b.getAttribute("data-t")); });
    fill();
    persist();
  });
  $("dots").addEventListener("click", function (e) {
    var b = e.target.closest("[data-p]");
    if (!b) return;
    var v = frameOf(inv.design) + "-" + b.getAttribute("data-p");
    step("", function () { inv.design = v; });
    fill();
    persist();
  });

  // A resize redraws 120 ms after the last resize event. The observer catches the area
  // changing size in any other way; its first report, at the start, changes nothing.
  window.addEventListener("resize", redrawSoon);
  if (window.ResizeObserver) {
    new ResizeObserver(function () {
      var pv = $("pv");
      if (room && (room.w !== pv.clientWidth || room.h !== pv.clientHeight)) redrawSoon();
    }).observe($("pv"));
  }

  // ---- the gallery ----

  // The designs the grid shows, in sections. Under a frame's tab, that frame's designs;
  // under the tab of all, first the designs of the frames drawn for the invitation's type,
  // then the others under "כל העיצובים" (one section without a heading when no frame is
  // drawn for the type).
  function gallerySections(filter, typeId) {
    if (filter !== "all") return [{ list: Core.DESIGNS.filter(function (d) { return d.frame === filter; }) }];
    var drawn = {};
    Core.FRAMES.forEach(function (f) {
      if (f.suits && f.suits.indexOf(typeId) >= 0) drawn[f.id] = true;
    });
    var mine = Core.DESIGNS.filter(function (d) { return drawn[d.frame]; });
    var rest = Core.DESIGNS.filter(function (d) { return !drawn[d.frame]; });
    if (!mine.length) return [{ list: rest }];
    return [{ head: "עיצובים ל" + Core.type(typeId).n, list: mine }, { head: "כל העיצובים", list: rest }];
  }

  // What the grid was last drawn from: the sample's texts and settings and the filter.
  var galDrawn = "";

  function drawGallery() {
    var sample = copy(inv);
    sample.size = "a5";
    sample.design = "";
    var key = galFilter + "\n" + JSON.stringify(sample);
    var gal = $("gal");
    if (key === galDrawn) {
      [].forEach.call(gal.querySelectorAll(".gi"), function (it) {
        it.classList.toggle("on", it.getAttribute("data-d") === inv.design);
      });
      return;
    }
    var h = "";
    gallerySections(galFilter, inv.type).forEach(function (sec) {
      if (sec.head) h += '<h3 class="ghead">' + esc(sec.head) + " (" + sec.list.length + ")</h3>";
      sec.list.forEach(function (d) {
        sample.design = d.id;
        h += '<div class="gi' + (d.id === inv.design ? " on" : "") + '" data-d="' + esc(d.id) +
          '" role="button" tabindex="0" aria-label="' + esc(d.n) + '"><div class="gthumb">' +
          Core.render(sample, THUMB) + "</div><span>" + esc(d.n) + "</span></div>";
      });
    });
    gal.innerHTML = h;
    galDrawn = key;
    // A colour set changes no length on the card: the twelve colourings of a frame fit
    // alike, so each frame's first card is fitted and the others take its fit. The same
    // text in the frame before fits at about the same size: its factor is where the next
    // frame's fit starts.
    var fitted = {}, last = null;
    [].forEach.call(gal.querySelectorAll(".gi"), function (it) {
      var frame = designOf(it.getAttribute("data-d")).frame, cd = it.querySelector(".cd");
      if (fitted[frame]) Core.fit(cd, fitted[frame]);
      else {
        if (last !== null) cd.setAttribute("data-k", last);
        Core.fit(cd);
        fitted[frame] = cd;
        last = cd.getAttribute("data-k");
      }
    });
  }

  function choose(id) {
    if (!designOf(id)) return;
    step("", function () { inv.design = id; });
    fill();
    persist();
    Base.close("galDlg");
    Base.toast("העיצוב נבחר. אפשר להחליף צבעים ומסגרת בכל רגע.");
  }

  // The current design, scrolled into the middle of the grid, takes the focus; under a
  // frame tab that does not hold it, the first design does.
  function galleryFocus() {
    var gal = $("gal"), it = gal.querySelector(".gi.on") || gal.querySelector(".gi");
    if (!it) return null;
    gal.scrollTop = it.offsetTop - gal.offsetTop - (gal.clientHeight - it.offsetHeight) / 2;
    return it;
  }

  // The dialog opens first: the thumbnails can only be fitted once they are laid out.
  $("galBtn").addEventListener("click", function () {
    Base.open("galDlg", galleryFocus);
    drawGallery();
  });
  $("ftabs").addEventListener("click", function (e) {
    var b = e.target.closest("[data-f]");
    if (!b) return;
    galFilter = b.getAttribute("data-f");
    mark($("ftabs"), "data-f", galFilter);
    drawGallery();
  });
  $("gal").addEventListener("click", function (e) {
    var it = e.target.closest(".gi");
    if (it) choose(it.getAttribute("data-d"));
  });
  // Arrow keys move the focus through the grid without choosing: the left arrow to the
  // next design (the page reads right to left), the right arrow to the one before, down
  // and up a row; Home and End to the ends. Enter or Space chooses.
  function galleryStep(items, i, key) {
    var rtl = getComputedStyle($("gal")).direction === "rtl";
    var by = { ArrowLeft: rtl ? 1 : -1, ArrowRight: rtl ? -1 : 1 }[key];
    if (key === "Home") return 0;
    if (key === "End") return items.length - 1;
    if (by) return Math.min(items.length - 1, Math.max(0, i + by));
    if (key !== "ArrowDown" && key !== "ArrowUp") return -1;
    // Up and down: the nearest item across in the row above or below, which may lie past
    // a section's heading and hold fewer items.
    var down = key === "ArrowDown", top = items[i].offsetTop, row = null, best = i;
    items.forEach(function (it) {
      var t = it.offsetTop;
      if (down ? t > top && (row === null || t < row) : t < top && (row === null || t > row)) row = t;
    });
    if (row === null) return i;
    var x = items[i].offsetLeft, gap = Infinity;
    items.forEach(function (it, k) {
      if (it.offsetTop === row && Math.abs(it.offsetLeft - x) < gap) {
        gap = Math.abs(it.offsetLeft - x);
        best = k;
      }
    });
    return best;
  }

  $("gal").addEventListener("keydown", function (e) {
    var it = e.target.closest(".gi");
    if (!it || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      choose(it.getAttribute("data-d"));
      return;
    }
    var items = [].slice.call($("gal").querySelectorAll(".gi")), to = galleryStep(items, items.indexOf(it), e.key);
    if (to < 0) return;
    e.preventDefault();
    items[to].focus();
  });

  // ---- the saved list ----

  function itemIndex(id) {
    for (var i = 0; i < D.items.length; i++) if (D.items[i] && D.items[i].id === id) return i;
    return -1;
  }

  function newId() {
    return Date.now().toString(36) + (Math.random().toString(36).slice(2) + "0000").slice(0, 4);
  }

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
  // list is scrolled to them. New
  // pictures are fitted once laid out, that is with the dialog shown, and at their full size:
  // scaled this far down, the measures of their lines are too coarse.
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

  var DRAFT_NOTE = "לא נשמרה, נשארה מחלון שנסגר";
  var DRAFT_KEPT = "הזמנה שלא נשמרה בחלון אחר נשמרה כ\"טיוטה\" ב\"השמורות שלי\".";

  function drawSaved() {
    var list = $("savedList");
    var rows = D.items.filter(function (x) { return x && typeof x === "object"; });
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
      return '<div class="sv">' + savedThumb(shownRows[i], i) + "<div><b>" + esc(titleOf(x)) + "</b><small>" + mark + esc(savedTime(x.saved)) + "</small></div>" +
        '<button type="button" class="btn btn--gold" data-o="' + id + '">פתיחה</button>' +
        '<button type="button" class="btn" data-c="' + id + '">שכפול</button>' +
        '<button type="button" class="x" data-del="' + id + '" aria-label="מחיקה" title="מחיקה">🗑</button></div>';
    }).join("");
    fillThumbs();
  }

  function save(asNew) {
    step("", function () {
      if (asNew || !inv.id) inv.id = newId();
      inv.saved = new Date().toISOString();
      var i = itemIndex(inv.id);
      if (i >= 0) D.items[i] = copy(inv);
      else D.items.unshift(copy(inv));
    });
    persist(true);
    Base.toast("✓ נשמר ב\"השמורות שלי\".");
  }

  // A saved invitation whose type was switched since is likely another invitation made
  // from it: saving asks before it replaces the saved one, and offers a new one first.
  $("saveBtn").addEventListener("click", function () {
    var i = inv.id ? itemIndex(inv.id) : -1;
    if (i < 0 || D.items[i].type === inv.type) {
      save(false);
      return;
    }
    Question.ask("לשמור כהזמנה נוספת?",
      "סוג השמחה הוחלף מאז ש\"" + titleOf(D.items[i]) + "\" נשמרה. אפשר לשמור את ההזמנה שעל המסך כהזמנה נוספת, או להחליף בה את השמורה.",
      [{ label: "💾 כהזמנה נוספת", gold: true, run: function () { save(true); } },
        { label: "להחליף את השמורה", run: function () { save(false); } },
        { label: "ביטול" }], 0);
  });

  // The invitation on screen holds work that is in no saved item (Drafts).
  function unsaved() {
    return Drafts.unsaved(inv, D.items);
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
      Base.ask("למחוק את ההזמנה?", titleOf(D.items[i]), "🗑 מחיקה", function () {
        var j = itemIndex(id);
        if (j < 0) return;
        var title = titleOf(D.items[j]);
        var done = step("", function () { D.items.splice(j, 1); });
        persist(true);
        drawSaved();
        Base.toast("ההזמנה \"" + title + "\" נמחקה.", done ? [{ label: "ביטול", run: function () { History.undo(done); } }] : null);
      }, true);
      return;
    }
    var openIt = function () {
      var j = itemIndex(id);
      if (j < 0) return;
      step("", function () {
        var item = D.items[j];
        // A draft comes back to the screen as the card it was, and leaves the list.
        inv = Drafts.isDraft(item) ? Drafts.cardOf(item) : copy(item);
        if (Drafts.isDraft(item) && key === "data-o") D.items.splice(j, 1);
        if (key === "data-c") inv.id = "";
      });
      dropped = {};
      fill();
      persist();
      Base.close("savedDlg");
    };
    if (!unsaved()) openIt();
    else Base.ask("לפתוח בלי לשמור?", "בהזמנה שעל המסך יש שינויים שלא נשמרו. אפשר לחזור אליהם אחר כך בכפתור ↶.", key === "data-c" ? "שכפול" : "פתיחה", openIt, true);
  });

  // ---- header buttons ----

  // A card whose work is all in the saved list is replaced without a question.
  $("newBtn").addEventListener("click", function () {
    var fresh = function () {
      step("", function () {
        var design = inv.design;
        inv = Core.blank(inv.type);
        inv.design = design;
      });
      dropped = {};
      fill();
      persist();
    };
    if (!unsaved()) {
      fresh();
      return;
    }
    Base.ask("להתחיל הזמנה חדשה?",
      "ההזמנה שעל המסך תוחלף. אם רוצים לשמור אותה, לוחצים קודם \"💾 שמירה\".", "➕ חדשה", fresh, true);
  });
  $("aboutBtn").addEventListener("click", function () {
    Base.showAbout(false);
  });
  $("updTop").addEventListener("click", function () {
    Base.showAbout(false);
    $("updBtn").click();
  });

  // ---- output ----

  function kit(image) {
    return { inv: inv, image: image };
  }

  // Paper sizes go to PDF and print at their paper size, the others as images.
  function asImage() {
    return !Core.size(inv.size).mm;
  }

  // The file name of an output ("png", "pdf", "guestpngs", "guestpdf"; Outputs).
  function fileName(what) {
    return Outputs.fileName(inv, titleOf(inv).split(":").join(" -"), what);
  }

  // The last part of a path, whichever separator the program's system uses.
  function baseName(p) {
    return text(p).split(/[\\/]/).pop();
  }

  // A file name in a Hebrew sentence: isolated in its own direction, and its extension
  // kept left to right, so that "…הי״ו (3).pdf" does not read "…הי״ו pdf.(3)".
  function fileText(name) {
    var m = /^(.*?)(\.[A-Za-z0-9]{1,8})$/.exec(text(name));
    return "\u2068" + (m ? m[1] + "\u2066" + m[2] + "\u2069" : text(name)) + "\u2069";
  }

  // The success message says on a second line which file was written.
  function output(path, busyText, done, body) {
    Base.busy(busyText);
    Base.api(path, body).then(function (reply) {
      var name = baseName(reply && reply.path);
      Base.toast(done + (name ? "\n" + fileText(name) : ""));
    }, function (e) {
      Base.toast(e.message, null, true);
    }).then(function () {
      Base.busy("");
    });
  }

  // Before an output, a card with places still to fill asks first (Blanks).
  function checkBlanks(go) {
    Blanks.check(inv, FIELDS, go);
  }

  $("pngBtn").addEventListener("click", function () {
    checkBlanks(function () {
      output("/api/png", "מכינים תמונה באיכות גבוהה...", "✓ התמונה נשמרה. אפשר לשלוח אותה בווטסאפ.",
        { name: fileName("png"), data: kit(true) });
    });
  });
  $("pdfBtn").addEventListener("click", function () {
    checkBlanks(function () {
      var body = Object.assign({ name: fileName("pdf"), data: kit(asImage()) }, Outputs.pdfMembers(inv));
      output("/api/pdf", "מכינים PDF...", "✓ קובץ ה-PDF נשמר.", body);
    });
  });
  $("printBtn").addEventListener("click", function () {
    checkBlanks(function () {
      Base.api("/api/print", { data: kit(asImage()) }).catch(function (e) {
        Base.toast(e.message, null, true);
      });
    });
  });
  $("folderBtn").addEventListener("click", function () {
    Base.api("/api/folder", {}).catch(noop);
  });

  // ---- what the guest list (guests.js) reaches ----

  window.Editor = {
    inv: function () { return inv; },
    edited: edited,
    redraw: draw,
    fileName: fileName,
    asImage: asImage,
    checkBlanks: checkBlanks,
    fileText: fileText,
    step: step
  };

  // ---- start ----

  function options(el, list) {
    el.innerHTML = list.map(function (x) {
      return '<option value="' + esc(x.id) + '">' + esc(x.n) + "</option>";
    }).join("");
  }

  $("cardcss").textContent = Core.cardCSS();
  // The icon is left out of the name a screen reader reads.
  $("types").innerHTML = Core.TYPES.map(function (t) {
    return '<button type="button" class="ty" role="radio" aria-checked="false" tabindex="-1" data-t="' + esc(t.id) +
      '"><span aria-hidden="true">' + esc(t.ic) + "</span>" + esc(t.n) + "</button>";
  }).join("");
  $("dots").innerHTML = Core.PAL.map(function (p) {
    return '<button type="button" class="dot" role="radio" aria-checked="false" tabindex="-1" data-p="' + esc(p.id) +
      '" title="' + esc(p.n) + '" aria-label="' + esc(p.n) +
      '" style="background:' + esc(p.bg) + '"><i style="background:' + esc(p.acc) + '"></i></button>';
  }).join("");
  // The colour buttons stand in rows of equal length: one row when few, else two.
  $("dots").style.setProperty("--dot-cols", Core.PAL.length <= 8 ? Core.PAL.length : Math.ceil(Core.PAL.length / 2));
  Base.radioKeys($("types"));
  Base.radioKeys($("dots"));
  options($("frame"), Core.FRAMES);
  options($("font"), Core.FONTS);
  options($("size"), Core.SIZES);
  // The page's counts of designs come from the catalogue.
  [].forEach.call(document.querySelectorAll('[data-count="designs"]'), function (el) {
    el.textContent = Core.DESIGNS.length;
  });
  $("ftabs").innerHTML = '<button type="button" class="ftab on" data-f="all">הכל (' + Core.DESIGNS.length + ")</button>" +
    Core.FRAMES.map(function (f) {
      return '<button type="button" class="ftab" data-f="' + esc(f.id) + '">' + esc(f.n) + "</button>";
    }).join("");

  // ---- undo, redo, backups and the other windows ----

  History.init({
    inv: function () { return inv; },
    items: function () { return D.items; },
    set: function (next, items, group) {
      var listChanged = !Changes.same(items, D.items);
      inv = next;
      D.items = items;
      fill();
      if (!$("savedDlg").hidden) drawSaved();
      persist(listChanged);
      var el = FIELDS.indexOf(group) >= 0 ? $(group) : null;
      if (el) {
        el.focus();
        if (el.type !== "date") el.setSelectionRange(el.value.length, el.value.length);
      }
    }
  });

  function showHistory() {
    $("undoBtn").disabled = !History.canUndo();
    $("redoBtn").disabled = !History.canRedo();
  }
  History.onChange(showHistory);
  showHistory();
  $("undoBtn").addEventListener("click", function () { History.undo(); });
  $("redoBtn").addEventListener("click", function () { History.redo(); });

  // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z, by the key's place so that any keyboard layout
  // works. In a text field its own typing is taken back first; the browser's own undo,
  // which would reach into another field, is never used. A question that is open keeps
  // them from acting behind it.
  document.addEventListener("keydown", function (e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || (e.code !== "KeyZ" && e.code !== "KeyY")) return;
    e.preventDefault();
    if (!$("askDlg").hidden || !$("qDlg").hidden) return;
    var redo = e.code === "KeyY" || e.shiftKey;
    var f = document.activeElement && FIELDS.indexOf(document.activeElement.id) >= 0 ? document.activeElement.id : "";
    if (redo) History.redo();
    else History.undo(f);
  });

  Backups.init({
    items: function () { return D.items; },
    titleOf: titleOf,
    restore: function (items) {
      var done = step("", function () { D.items = items; });
      persist(true);
      if (!$("savedDlg").hidden) drawSaved();
      return done;
    }
  });
  $("backupsBtn").addEventListener("click", Backups.open);

  var syncHooks = {
    doc: function () {
      D.cur = inv;
      return D;
    },
    // Another window's save, laid under this window's own changes.
    replace: function (doc) {
      var before = D.items;
      D = doc;
      if (!$("savedDlg").hidden) drawSaved();
      if (Drafts.added(before, D.items).length) Base.toast(DRAFT_KEPT);
    },
    // A card of a window gone was kept as a draft.
    drafted: function () {
      if (!$("savedDlg").hidden) drawSaved();
      Base.toast(DRAFT_KEPT);
    }
  };

  function startWork(state) {
    var before = D.items.slice();
    return Sync.start(state, syncHooks).then(function (r) {
      D = r.doc;
      if (r.cur && typeof r.cur === "object") inv = Object.assign(Core.blank(r.cur.type), r.cur);
      fill();
      if (Drafts.added(before, D.items).length) Base.toast(DRAFT_KEPT);
      if (r.recovered) persist(true);
    });
  }

  Base.start(ABOUT, {}).then(function (state) {
    if (dateHelp) dateHelp.start(state);
    var data = state && state.data;
    if (data && typeof data === "object" && Array.isArray(data.items)) {
      D = data;
      if (data.cur && typeof data.cur === "object") inv = Object.assign(Core.blank(data.cur.type), data.cur);
    }
    Backups.checkBroken(state);
    return startWork(state);
  }, function () {
    return startWork(null);
  }).catch(function () { fill(); });
})();
