// Cards laid out for printing: at home, A4 sheets holding as many cards of one size as fit
// (two A5, four A6; an image size at a chosen printed width), each card scaled alike and
// centred, with thin cut marks at its corners outside the card; for a print shop, the
// card alone on a page 10 mm larger on every side, its background and the frame's parts
// that run off its edges carried 3 mm past them (the bleed), crop marks beyond that. Plain
// functions over plain records; the kit page draws the pages with them, the editor names
// the files.
var Sheets = (function () {
  "use strict";

  var A4 = { w: 210, h: 297 };
  var MARGIN = 10; // mm of sheet kept clear around the cards: the printer's edge and the marks
  var GAP = 10; // mm between two cards, room for the marks of both
  var MARK = { off: 1.5, len: 3, line: 0.2 }; // a cut mark's distance from the card, length, width
  var PX = 96 / 25.4; // CSS pixels a millimetre
  // How many paper cards a sheet holds; a size not named here is one a sheet.
  var PER_SHEET = { a5: 2, a6: 4 };
  // Printed widths offered for image sizes, in millimetres, and the one taken by default.
  var WIDTHS = [60, 90, 120, 150];
  var WIDTH = 90;

  // The layout of a sheet for a card size: the sheet's size, the grid, the scale the card
  // is printed at, the printed card's size in mm with the box it is drawn in, and the
  // top-left corner of the grid. Paper cards are scaled to the largest size that leaves
  // the margins and gaps; image cards are printed width mm wide, as many as fit. Of the
  // two orientations the one with the larger cards (or more of them) wins.
  function layout(sizeId, width) {
    var s = Core.size(sizeId), box = Core.boxFor(s.id, !s.mm);
    var drawn = s.mm ? { w: s.w, h: s.h } : { w: box.pw, h: box.ph };
    var best = null;
    [A4, { w: A4.h, h: A4.w }].forEach(function (sheet) {
      var roomW = sheet.w - 2 * MARGIN + GAP, roomH = sheet.h - 2 * MARGIN + GAP;
      var grids = [];
      if (s.mm) {
        var n = PER_SHEET[s.id] || 1;
        for (var c = 1; c <= n; c++) if (n % c === 0) grids.push([c, n / c]);
        grids = grids.map(function (g) {
          var k = Math.min(1, (roomW / g[0] - GAP) / s.w, (roomH / g[1] - GAP) / s.h);
          return { cols: g[0], rows: g[1], scale: k };
        });
      } else {
        var w = Math.max(1, Number(width) || WIDTH), scale = w * PX / box.pw, h = box.ph * scale / PX;
        grids.push({ cols: Math.floor(roomW / (w + GAP)), rows: Math.floor(roomH / (h + GAP)), scale: scale });
      }
      grids.forEach(function (g) {
        var size = { w: (s.mm ? s.w * g.scale : drawn.w * g.scale / PX), h: (s.mm ? s.h * g.scale : drawn.h * g.scale / PX) };
        var better = !best || (s.mm ? g.scale > best.scale + 1e-9 : g.cols * g.rows > best.cols * best.rows);
        if (g.cols > 0 && g.rows > 0 && better) {
          best = {
            size: s.id, mm: !!s.mm, sheet: sheet, cols: g.cols, rows: g.rows, per: g.cols * g.rows,
            scale: g.scale, card: size, box: scaled(box, s.mm ? s.w : box.pw, s.mm ? "mm" : "px", g.scale),
            x: (sheet.w - g.cols * size.w - (g.cols - 1) * GAP) / 2,
            y: (sheet.h - g.rows * size.h - (g.rows - 1) * GAP) / 2
          };
        }
      });
    });
    return best;
  }

  // A card box drawn k times as large: the card's size, its unit and the length of one of
  // its output's pixels alike, so the card is laid out as at its own size, shrunk.
  function scaled(box, w, unit, k) {
    var h = parseFloat(box.h);
    return { w: (w * k).toFixed(4) + unit, h: (h * k).toFixed(4) + unit, unit: (w * k / 100).toFixed(5) + unit, px: k.toFixed(5) + "px" };
  }

  // The printed width an image card takes: the one asked for when it is offered, else the
  // default; null for a paper size, which takes no width.
  function widthFor(sizeId, width) {
    if (Core.size(sizeId).mm) return null;
    return WIDTHS.indexOf(Number(width)) >= 0 ? Number(width) : WIDTH;
  }

  // The place of card i (0 … per-1) on its sheet, in mm from the top-left corner; cards go
  // right to left, then down, as Hebrew is read.
  function slot(l, i) {
    var col = l.cols - 1 - (i % l.cols), row = Math.floor(i / l.cols);
    return { x: l.x + col * (l.card.w + GAP), y: l.y + row * (l.card.h + GAP) };
  }

  function mm(n) {
    return n.toFixed(3) + "mm";
  }

  function line(x, y, w, h) {
    return '<i class="cut" style="left:' + mm(x) + ";top:" + mm(y) + ";width:" + mm(w) + ";height:" + mm(h) + '"></i>';
  }

  // The eight cut marks of a card at p, each on the line of one of its edges, beginning
  // MARK.off outside the card and running away from it.
  function marks(l, p) {
    var w = l.card.w, h = l.card.h, o = MARK.off, n = MARK.len, t = MARK.line, out = "";
    [p.x, p.x + w].forEach(function (x, right) {
      [p.y, p.y + h].forEach(function (y, bottom) {
        out += line(right ? x + o : x - o - n, y - t / 2, n, t);
        out += line(x - t / 2, bottom ? y + o : y - o - n, t, n);
      });
    });
    return out;
  }

  // The style of a sheet page: A4 in the layout's orientation, the sheets and the marks.
  function css(l) {
    return "@page{size:" + l.sheet.w + "mm " + l.sheet.h + "mm;margin:0}\n" +
      "html,body{margin:0;padding:0;background:#fff}\n" +
      ".sheet{position:relative;overflow:hidden;width:" + l.sheet.w + "mm;height:" + l.sheet.h + "mm}\n" +
      ".sheet+.sheet{break-before:page}\n" +
      ".slot{position:absolute;overflow:hidden}\n" +
      ".cut{position:absolute;background:#000}\n";
  }

  // An empty sheet to put cards into with place.
  function sheet() {
    var el = document.createElement("div");
    el.className = "sheet";
    return el;
  }

  // Puts a card's markup (drawn in the layout's box) into place i of a sheet element with
  // its marks and fits its text. Returns the card element.
  function place(l, sheetEl, i, cardHTML) {
    var p = slot(l, i);
    var holder = document.createElement("div");
    holder.className = "slot";
    holder.style.cssText = "left:" + mm(p.x) + ";top:" + mm(p.y) + ";width:" + mm(l.card.w) + ";height:" + mm(l.card.h);
    holder.innerHTML = cardHTML;
    sheetEl.appendChild(holder);
    sheetEl.insertAdjacentHTML("beforeend", marks(l, p));
    var card = holder.firstChild;
    Core.fit(card);
    return card;
  }

  // ---- for a print shop ----

  // The trim lies 10 mm inside the page's edge and the bleed 3 mm past the trim; the
  // program writes the PDF's TrimBox and BleedBox at the same places. The crop marks run
  // on the trim's lines from 1 mm past the bleed to 1 mm before the page's edge.
  var SHOP = { trim: 10, bleed: 3, from: 4, to: 9, line: 0.1 };

  // The page of a card for a print shop: the card's box as its plain PDF draws it, its
  // size in mm and the page's.
  function shopLayout(sizeId, image) {
    var box = Core.boxFor(sizeId, image);
    var w = box.page ? parseFloat(box.w) : box.pw / PX, h = box.page ? parseFloat(box.h) : box.ph / PX;
    return { box: box, card: { w: w, h: h }, page: { w: w + 2 * SHOP.trim, h: h + 2 * SHOP.trim } };
  }

  function shopCSS(l) {
    var b = SHOP.bleed, edge = SHOP.trim - b;
    return "@page{size:" + mm(l.page.w) + " " + mm(l.page.h) + ";margin:0}\n" +
      "html,body{margin:0;padding:0;background:#fff}\n" +
      ".shop{position:relative;overflow:hidden;width:" + mm(l.page.w) + ";height:" + mm(l.page.h) + "}\n" +
      ".shop+.shop{break-before:page}\n" +
      ".bleed{position:absolute;overflow:hidden;left:" + edge + "mm;top:" + edge + "mm;width:" + mm(l.card.w + 2 * b) +
        ";height:" + mm(l.card.h + 2 * b) + "}\n" +
      ".bleed>.cd{position:absolute;left:" + b + "mm;top:" + b + "mm}\n" +
      ".cut{position:absolute;background:#000}\n";
  }

  // The crop marks of the card: two at each corner, on the lines of its edges.
  function cropMarks(l) {
    var t = SHOP.trim, w = l.card.w, h = l.card.h, n = SHOP.to - SHOP.from, k = SHOP.line, out = "";
    [t, t + w].forEach(function (x, right) {
      [t, t + h].forEach(function (y, bottom) {
        out += line(right ? x + SHOP.from : x - SHOP.to, y - k / 2, n, k);
        out += line(x - k / 2, bottom ? y + SHOP.from : y - SHOP.to, k, n);
      });
    });
    return out;
  }

  // The card's background carried into the bleed: a radial gradient given in shares of the
  // card's box is written again in lengths, so that on the larger bleed box it draws the
  // same colours under the card and goes on past its edges; any other background gives
  // its colour.
  function bleedBackground(card, wrap, b) {
    var cs = getComputedStyle(card), W = card.offsetWidth, H = card.offsetHeight;
    var m = /^radial-gradient\(([\d.]+)% ([\d.]+)% at ([\d.]+)% ([\d.]+)%,/.exec(cs.backgroundImage);
    wrap.style.backgroundColor = cs.backgroundColor;
    if (m) {
      var px = function (share, of, off) { return (off + Number(share) * of / 100).toFixed(3) + "px"; };
      wrap.style.backgroundImage = cs.backgroundImage.replace(m[0], "radial-gradient(" + px(m[1], W, 0) + " " +
        px(m[2], H, 0) + " at " + px(m[3], W, b) + " " + px(m[4], H, b) + ",");
    }
  }

  // The frame's solid parts (a coloured box, no picture, no transform) that reach an edge
  // of the card are carried past it into the bleed; the rest stays as drawn.
  function bleedFrame(card, b) {
    var layer = card.firstElementChild, c = card.getBoundingClientRect(), W = c.width, H = c.height;
    if (!layer || layer.classList.contains("in")) return;
    for (var el = layer.firstElementChild; el; el = el.nextElementSibling) {
      var cs = getComputedStyle(el);
      if (cs.backgroundImage !== "none" || cs.transform !== "none" || /rgba\(.*, 0\)$|transparent/.test(cs.backgroundColor)) continue;
      var r = el.getBoundingClientRect();
      var x0 = r.left - c.left, y0 = r.top - c.top, x1 = r.right - c.left, y1 = r.bottom - c.top;
      var L = x0 <= 0.5, T = y0 <= 0.5, Rt = x1 >= W - 0.5, B = y1 >= H - 0.5;
      if (!(L || T || Rt || B)) continue;
      if (L) x0 = -b;
      if (T) y0 = -b;
      if (Rt) x1 = W + b;
      if (B) y1 = H + b;
      el.style.left = x0 + "px";
      el.style.top = y0 + "px";
      el.style.width = x1 - x0 + "px";
      el.style.height = y1 - y0 + "px";
      el.style.right = el.style.bottom = "auto";
    }
  }

  // A print-shop page of a card's markup (drawn in the layout's box), added to parent: the
  // card fitted at its own size, then its bleed and the crop marks. Returns the card.
  function shopPage(l, parent, cardHTML) {
    var page = document.createElement("div"), wrap = document.createElement("div");
    page.className = "shop";
    wrap.className = "bleed";
    wrap.innerHTML = cardHTML;
    page.appendChild(wrap);
    page.insertAdjacentHTML("beforeend", cropMarks(l));
    parent.appendChild(page);
    var card = wrap.firstChild, b = SHOP.bleed * PX;
    Core.fit(card);
    bleedBackground(card, wrap, b);
    bleedFrame(card, b);
    // The card clips what lies past its edges twice: by its overflow and by the paint
    // containment of contain:strict. Both give way here, so the bleed is drawn; the size and
    // layout containment stay, and the card keeps the layout it was fitted in.
    card.style.overflow = "visible";
    card.style.contain = "size layout style";
    return card;
  }

  return {
    layout: layout, widthFor: widthFor, css: css, sheet: sheet, place: place, WIDTHS: WIDTHS,
    shopLayout: shopLayout, shopCSS: shopCSS, shopPage: shopPage
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = Sheets;
