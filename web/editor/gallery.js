// The design gallery: every design drawn with the invitation's own texts, under tabs by
// frame, the designs drawn for the invitation's type first; a click, Enter or Space
// chooses one, the arrow keys move through the grid.
var Gallery = (function () {
  "use strict";
  var $ = Base.$;
  var esc = Core.esc;

  var THUMB = { w: "420px", h: "596px", unit: "4.2px" };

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

  function start(ctx) {
    var galFilter = "all";

    // What the grid was last drawn from: the sample's texts and settings and the filter.
    var galDrawn = "";

    function drawGallery() {
      var sample = Shared.copy(ctx.inv);
      sample.size = "a5";
      sample.design = "";
      var key = galFilter + "\n" + JSON.stringify(sample);
      var gal = $("gal");
      if (key === galDrawn) {
        [].forEach.call(gal.querySelectorAll(".gi"), function (it) {
          it.classList.toggle("on", it.getAttribute("data-d") === ctx.inv.design);
        });
        return;
      }
      var h = "";
      gallerySections(galFilter, ctx.inv.type).forEach(function (sec) {
        if (sec.head) h += '<h3 class="ghead">' + esc(sec.head) + " (" + sec.list.length + ")</h3>";
        sec.list.forEach(function (d) {
          sample.design = d.id;
          h += '<div class="gi' + (d.id === ctx.inv.design ? " on" : "") + '" data-d="' + esc(d.id) +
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
        var frame = Shared.designOf(it.getAttribute("data-d")).frame, cd = it.querySelector(".cd");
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
      if (!Shared.designOf(id)) return;
      ctx.step("", function () { ctx.inv.design = id; });
      ctx.fill();
      ctx.persist();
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

    $("ftabs").innerHTML = '<button type="button" class="ftab on" data-f="all">הכל (' + Core.DESIGNS.length + ")</button>" +
      Core.FRAMES.map(function (f) {
        return '<button type="button" class="ftab" data-f="' + esc(f.id) + '">' + esc(f.n) + "</button>";
      }).join("");
    // The dialog opens first: the thumbnails can only be fitted once they are laid out.
    $("galBtn").addEventListener("click", function () {
      Base.open("galDlg", galleryFocus);
      drawGallery();
    });
    $("ftabs").addEventListener("click", function (e) {
      var b = e.target.closest("[data-f]");
      if (!b) return;
      galFilter = b.getAttribute("data-f");
      Shared.mark($("ftabs"), "data-f", galFilter);
      drawGallery();
    });
    $("gal").addEventListener("click", function (e) {
      var it = e.target.closest(".gi");
      if (it) choose(it.getAttribute("data-d"));
    });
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
    return {};
  }

  return { start: start };
})();
