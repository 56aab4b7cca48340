// Changes to the saved list, as records that can be laid over another copy of it: what
// one window did is kept when another window saved meanwhile, and an undo takes back
// only its own step. A change is {id, before, after, from, at, prevFrom, prev}: the item
// before and after (null where it is absent), its places in the two lists and the ids of
// the items just before it there (null when it is first).
var Changes = (function () {
  "use strict";

  function same(a, b) {
    return a === b || (a != null && b != null && JSON.stringify(a) === JSON.stringify(b));
  }

  function indexById(items) {
    var at = {};
    items.forEach(function (x, i) {
      if (x && typeof x === "object" && typeof x.id === "string" && !(x.id in at)) at[x.id] = i;
    });
    return at;
  }

  var newId = (typeof Shared === "object" ? Shared : require("./shared.js")).newId;

  function prevId(items, i) {
    var x = i > 0 ? items[i - 1] : null;
    return x && typeof x.id === "string" ? x.id : null;
  }

  // The changes that turn the list before into the list after, item by item (by id).
  function diff(before, after) {
    before = before || [];
    after = after || [];
    var b = indexById(before), a = indexById(after), out = [];
    function change(id) {
      var i = id in b ? b[id] : -1, j = id in a ? a[id] : -1;
      return { id: id, before: i < 0 ? null : before[i], after: j < 0 ? null : after[j],
        from: i, at: j, prevFrom: prevId(before, i), prev: prevId(after, j) };
    }
    Object.keys(b).forEach(function (id) {
      if (!same(before[b[id]], id in a ? after[a[id]] : null)) out.push(change(id));
    });
    Object.keys(a).forEach(function (id) {
      if (!(id in b)) out.push(change(id));
    });
    return out;
  }

  function reverse(changes) {
    return changes.map(function (c) {
      return { id: c.id, before: c.after, after: c.before, from: c.at, at: c.from, prevFrom: c.prev, prev: c.prevFrom };
    });
  }

  // Lays the changes over items and gives the new list. An item that the other copy
  // changed as well is never lost: when both changed it, both stay (this change's
  // version first, under an id of its own); a removal of an item the other copy changed
  // is dropped; a change of an item the other copy removed puts it back.
  function apply(changes, items) {
    var out = (items || []).slice();
    var inserts = [];
    changes.forEach(function (c) {
      var i = indexById(out)[c.id];
      var have = i === undefined ? null : out[i];
      if (same(have, c.after)) return;
      if (same(have, c.before)) {
        if (c.after === null) out.splice(i, 1);
        else if (have !== null) out[i] = c.after;
        else inserts.push(c);
        return;
      }
      if (c.after === null) return;
      if (have === null) inserts.push(c);
      else inserts.push({ id: c.id, after: Object.assign({}, c.after, { id: newId() }), at: 0, prev: null });
    });
    // An item goes back just after the item it followed, or first when it was first;
    // where that item is gone, at its old place.
    inserts.sort(function (x, y) { return x.at - y.at; }).forEach(function (c) {
      var p = c.prev === null ? -1 : indexById(out)[c.prev];
      var at = c.prev === null ? 0 : p === undefined ? Math.min(c.at, out.length) : p + 1;
      out.splice(Math.max(0, at), 0, c.after);
    });
    return out;
  }

  return { diff: diff, reverse: reverse, apply: apply, same: same };
})();
if (typeof module === "object" && module && module.exports) module.exports = Changes;
