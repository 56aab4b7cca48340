// Cards that were on screen in a window and are in no saved item. The stored document has
// one `cur`, the card of the window that wrote last; a card that would be lost with its
// window (closed, or its `cur` replaced by another window's) is kept as a draft: an item
// of the saved list marked `draft`, with `of` the id of the saved card it was made from
// ("" when never saved) and `from` the window it came from. A window has at most one
// draft; a newer one replaces it. Opening a draft puts the card back on screen as it was.
var Drafts = (function () {
  "use strict";

  var newId = (typeof Shared === "object" ? Shared : require("./shared.js")).newId;
  var OWN = { id: 1, saved: 1, draft: 1, of: 1, from: 1 }; // members that are the item's, not the card's

  // A member as compared with a new card's: absent, empty and false are alike.
  function text(v) {
    return v == null || v === false ? "" : typeof v === "object" ? JSON.stringify(v) : String(v);
  }

  function same(a, b) {
    return JSON.stringify(a) === JSON.stringify(b);
  }

  function isDraft(x) {
    return !!(x && typeof x === "object" && x.draft === true);
  }

  // The card a draft holds, as it was on screen.
  function cardOf(x) {
    var card = content(x);
    card.id = text(x.of);
    return card;
  }

  function content(x) {
    var c = {};
    Object.keys(x || {}).sort().forEach(function (k) { if (!OWN[k]) c[k] = x[k]; });
    return c;
  }

  // The card holds work that is in no saved item: it differs from its saved item, or,
  // never saved, from a new card of its type (its design aside).
  function unsaved(card, items) {
    if (!card || typeof card !== "object") return false;
    items = items || [];
    for (var i = 0; i < items.length; i++) {
      var x = items[i];
      if (x && x.id && x.id === card.id && !isDraft(x)) return !same(content(card), content(x));
    }
    var fresh = Core.blank(card.type);
    return Object.keys(card).some(function (k) {
      return !OWN[k] && k !== "design" && text(card[k]) !== text(fresh[k]);
    });
  }

  // Is the card already in the list as a draft, word for word?
  function kept(card, items) {
    var c = JSON.stringify(content(card));
    return (items || []).some(function (x) { return isDraft(x) && JSON.stringify(content(x)) === c; });
  }

  // The list with card kept as the draft of window from, first; a draft of the same
  // window is replaced. The list as it is when the card is saved or already kept.
  function keep(items, card, from) {
    items = items || [];
    if (!unsaved(card, items) || kept(card, items)) return items;
    var out = items.filter(function (x) { return !(isDraft(x) && x.from === from); });
    var d = content(card);
    d.id = newId();
    d.saved = new Date().toISOString();
    d.draft = true;
    d.of = text(card.id);
    d.from = text(from);
    out.unshift(d);
    return out;
  }

  // The drafts in after that were not in before.
  function added(before, after) {
    var had = {};
    (before || []).forEach(function (x) { if (isDraft(x)) had[x.id] = true; });
    return (after || []).filter(function (x) { return isDraft(x) && !had[x.id]; });
  }

  return { isDraft: isDraft, cardOf: cardOf, unsaved: unsaved, keep: keep, added: added };
})();
if (typeof module === "object" && module && module.exports) module.exports = Drafts;
