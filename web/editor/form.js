// The form beside the preview: the type buttons, the design's frame, colours, font,
// alignment and text size, and the wording's fields, each bound to the invitation on
// screen; every change is one undo step, drawn and written.
var Form = (function () {
  "use strict";
  var $ = Base.$;
  var esc = Core.esc;
  var FIELDS = Shared.FIELDS, text = Shared.text, setText = Shared.setText;

  var NO_DATE = "ביום ___, ___ ב___ תשפ״ז";

  function setSelect(el, v) {
    el.value = text(v);
    if (el.selectedIndex < 0) el.selectedIndex = 0; // an unknown id is drawn as the first entry
  }

  // A group of radio buttons (the type and colour buttons): the chosen one is marked and
  // checked and is the group's one Tab stop; with none chosen the first one is.
  function markRadio(box, attr, value) {
    Shared.mark(box, attr, value);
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

  function options(el, list) {
    el.innerHTML = list.map(function (x) {
      return '<option value="' + esc(x.id) + '">' + esc(x.n) + "</option>";
    }).join("");
  }

  // The controls drawn from the catalogue.
  function build() {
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
  }

  // Returns {fill(), fillNew()}: the form filled from the invitation on screen and the
  // preview drawn; fillNew for a card put on screen anew (opened, or a new one), which
  // takes back no text that a type switch took from the card before.
  function start(ctx) {
    // Texts that a type switch took away (the venue and address a notice drops), by
    // member: a later switch to a type that has room for them brings them back.
    var dropped = {};

    function fill() {
      var inv = ctx.inv;
      FIELDS.forEach(function (k) {
        $(k).value = text(inv[k]);
      });
      $("dateText").placeholder = inv.date ? Core.hebDate(inv.date, true) : NO_DATE;
      $("bsd").checked = inv.bsd !== false;
      $("greg").checked = inv.greg === true;
      setSelect($("font"), inv.font);
      setSelect($("size"), inv.size);
      $("align").value = inv.align === "r" ? "r" : "c";
      $("scale").value = Shared.scaleOf(inv);
      setText($("scaleV"), Shared.pct(Shared.scaleOf(inv)));
      $("frame").value = Shared.frameOf(inv.design);
      markRadio($("dots"), "data-p", Shared.palOf(inv.design));
      markRadio($("types"), "data-t", inv.type);
      setText($("sizeLine"), sizeLine(inv.size));
      $("top").labels[0].firstChild.nodeValue = Core.type(inv.type).kind === "notice" ? "כותרת גדולה " : "שורה עליונה ";
      ctx.draw();
    }

    function switchType(to) {
      var inv = ctx.inv, before = Shared.copy(inv), was = Core.blank(before.type), fresh = Core.blank(to);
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

    // One change of the invitation as an undo step, then the form filled again and written.
    function change(fn) {
      ctx.step("", fn);
      fill();
      ctx.persist();
    }

    build();
    FIELDS.forEach(function (k) {
      $(k).addEventListener("input", function () {
        var v = this.value;
        ctx.step(k, function () { ctx.inv[k] = v; });
        if (k === "date") $("dateText").placeholder = ctx.inv.date ? Core.hebDate(ctx.inv.date, true) : "";
        ctx.edited();
      });
    });
    ["bsd", "greg"].forEach(function (k) {
      $(k).addEventListener("change", function () {
        var v = this.checked;
        ctx.step("", function () { ctx.inv[k] = v; });
        ctx.edited();
      });
    });
    ["font", "align", "size"].forEach(function (k) {
      $(k).addEventListener("change", function () {
        var v = this.value;
        ctx.step("", function () { ctx.inv[k] = v; });
        if (k === "size") setText($("sizeLine"), sizeLine(ctx.inv.size));
        ctx.edited();
      });
    });
    $("scale").addEventListener("input", function () {
      var v = Number(this.value);
      ctx.step("scale", function () { ctx.inv.scale = v; });
      setText($("scaleV"), Shared.pct(Shared.scaleOf(ctx.inv)));
      ctx.edited();
    });
    $("frame").addEventListener("change", function () {
      var v = this.value + "-" + Shared.palOf(ctx.inv.design);
      change(function () { ctx.inv.design = v; });
    });
    $("types").addEventListener("click", function (e) {
      var b = e.target.closest("[data-t]");
      if (b) change(function () { switchType(b.getAttribute("data-t")); });
    });
    $("dots").addEventListener("click", function (e) {
      var b = e.target.closest("[data-p]");
      if (!b) return;
      var v = Shared.frameOf(ctx.inv.design) + "-" + b.getAttribute("data-p");
      change(function () { ctx.inv.design = v; });
    });

    return {
      fill: fill,
      fillNew: function () {
        dropped = {};
        fill();
      }
    };
  }

  return { start: start };
})();
