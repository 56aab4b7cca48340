// The live preview: the invitation on screen drawn at the largest size its area holds,
// patched in place on every change, and drawn again after the area changes size.
var Preview = (function () {
  "use strict";
  var $ = Base.$;

  var SHRUNK = " (הוקטן להתאמה)";
  var RESIZE_WAIT = 120;
  var IN = '<div class="in';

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

  // Returns {draw()}: the preview drawn again, with the guest the guest bar shows and the
  // output choices of the card; the date help is told after it.
  function start(ctx) {
    // The preview area's inner size, read again only after the area changed size, so a
    // keystroke costs one layout (the fit's) rather than two.
    var room = null;
    var resizeTimer = null;
    // The markup now in the preview as the engine wrote it.
    var shown = "";

    // Puts a card's markup into the preview. When the card, its frame and its mark are
    // what they were, only the inner area is parsed and patched, and the card keeps the
    // size its text had, where the next fit starts. Otherwise the whole card is, and its
    // style attribute comes back as the engine wrote it.
    function place(area, html) {
      var t = document.createElement("template"), at = html.indexOf(IN), prev = shown;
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
      shown = html;
    }

    function draw() {
      var inv = ctx.inv, pv = $("pv"), s = Core.size(inv.size), r = s.w / s.h;
      if (!room) room = { w: pv.clientWidth, h: pv.clientHeight };
      var W = Math.max(120, Math.floor(Math.min(room.w - 40, (room.h - 40) * r)));
      var H = Math.floor(W / r);
      var box = { w: W + "px", h: H + "px", unit: W / 100 + "px" };
      var guest = ctx.guestShown(inv); // the guest list's guest shown, if any
      ctx.outputChoicesShown(inv);
      place(pv, guest === null ? Core.render(inv, box) : Core.render(inv, box, guest));
      var k = Core.fit(pv);
      Shared.setText($("scaleV"), Shared.pct(Shared.scaleOf(inv)) + (k < 0.995 ? SHRUNK : ""));
      ctx.dateHelpDrawn();
    }

    function redrawSoon() {
      room = null;
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(draw, RESIZE_WAIT);
    }

    $("cardcss").textContent = Core.cardCSS();
    // A resize redraws 120 ms after the last resize event. The observer catches the area
    // changing size in any other way; its first report, at the start, changes nothing.
    window.addEventListener("resize", redrawSoon);
    if (window.ResizeObserver) {
      new ResizeObserver(function () {
        var pv = $("pv");
        if (room && (room.w !== pv.clientWidth || room.h !== pv.clientHeight)) redrawSoon();
      }).observe($("pv"));
    }

    return { draw: draw };
  }

  return { start: start };
})();
