// Places still to fill before an output: "___", the catalogue's own alternatives such
// as "הבן / הבת", of which the user is to keep one, and an empty date, names or place
// (an invitation has all three; a notice only names). A card that has any asks first:
// "להשלים", the default, marks each such field and selects the first place in it;
// "להמשיך בכל זאת" goes on to the output.
var Blanks = (function () {
  "use strict";

  var CHOICES = (function () {
    var found = {};
    Core.TYPES.forEach(function (t) {
      Object.keys(t.f || {}).forEach(function (k) {
        (String(t.f[k]).match(/[^\s\/]+ \/ [^\s\/]+/g) || []).forEach(function (m) { found[m] = true; });
      });
    });
    return Object.keys(found);
  })();

  var watched = {}; // fields whose mark goes once nothing in them is left to fill

  // Where in a text the first place to fill begins and ends, or null.
  function blankIn(s) {
    var best = null;
    ["___"].concat(CHOICES).forEach(function (m) {
      var i = s.indexOf(m);
      if (i >= 0 && (!best || i < best.from)) best = { from: i, to: i + m.length };
    });
    return best;
  }

  function labelOf(el) {
    var l = el.labels && el.labels[0];
    return l ? l.firstChild.nodeValue.trim() : el.id;
  }

  function watch(el) {
    if (watched[el.id]) return;
    watched[el.id] = true;
    el.addEventListener("input", function () {
      if (!blankIn(el.value) && el.value.trim()) el.classList.remove("blank");
    });
  }

  function text(v) {
    return v == null ? "" : String(v).trim();
  }

  // The fields the card leaves empty that it should not: the names, and for an
  // invitation its date (unless written out by hand) and its place.
  function emptyIn(inv) {
    var out = [];
    var notice = Core.type(inv.type).kind === "notice";
    if (!notice && !text(inv.date) && !text(inv.dateText)) out.push("date");
    if (!text(inv.names)) out.push("names");
    if (!notice && !text(inv.place)) out.push("place");
    return out;
  }

  function listText(labels, one, many) {
    return (labels.length === 1 ? one : many) + labels.join(", ");
  }

  // inv: the invitation; fields: the ids of its text members, each its control's id;
  // go: the output.
  function check(inv, fields, go) {
    var open = fields.filter(function (k) { return blankIn(inv[k] == null ? "" : String(inv[k])); });
    var empty = emptyIn(inv);
    if (!open.length && !empty.length) {
      go();
      return;
    }
    var els = open.map(function (k) { return Base.$(k); });
    var emptyEls = empty.map(function (k) { return Base.$(k); });
    var said = [];
    if (open.length) {
      said.push("עדיין יש ___ או מילים לבחירה (כמו \"הבן / הבת\") " + listText(els.map(labelOf), "בשדה: ", "בשדות: ") + ".");
    }
    if (empty.length) said.push(listText(emptyEls.map(labelOf), "נשאר ריק: ", "נשארו ריקים: ") + ".");
    els = els.concat(emptyEls);
    Question.ask("נשארו בהזמנה מקומות למלא", said.join(" ") + " כדאי להשלים לפני שמוציאים את ההזמנה.",
      [{ label: "להשלים", gold: true, run: function () {
        els.forEach(function (el) {
          el.classList.add("blank");
          watch(el);
        });
        var el = els[0], at = blankIn(el.value);
        // After the question has given the focus back.
        setTimeout(function () {
          el.focus();
          if (at && el.type !== "date") el.setSelectionRange(at.from, at.to);
        }, 0);
      } }, { label: "להמשיך בכל זאת", run: go }], 0);
  }

  return { check: check };
})();
