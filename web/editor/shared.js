// Helpers that several parts of the editor use: copies and ids, the invitation's text
// members, the design lookup, a card's title, and small pieces of text and marking.
var Shared = (function () {
  "use strict";

  // The eleven text members of an invitation, each bound to the form's control of the same id.
  var FIELDS = ["top", "intro", "names", "sub", "date", "dateText", "time", "place", "address", "closing", "parents"];

  function copy(x) {
    return x === undefined ? undefined : JSON.parse(JSON.stringify(x));
  }

  function newId() {
    return Date.now().toString(36) + (Math.random().toString(36).slice(2) + "0000").slice(0, 4);
  }

  function text(v) {
    return v == null ? "" : String(v);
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

  // A file name in a Hebrew sentence: isolated in its own direction, and its extension
  // kept left to right, so that "…הי״ו (3).pdf" does not read "…הי״ו pdf.(3)".
  function fileText(name) {
    var m = /^(.*?)(\.[A-Za-z0-9]{1,8})$/.exec(text(name));
    return "\u2068" + (m ? m[1] + "\u2066" + m[2] + "\u2069" : text(name)) + "\u2069";
  }

  // ---- the page ----

  function setText(el, s) {
    if (el.textContent !== s) el.textContent = s;
  }

  // Marks the one child of box whose attr is value.
  function mark(box, attr, value) {
    [].forEach.call(box.children, function (b) {
      b.classList.toggle("on", b.getAttribute(attr) === value);
    });
  }

  function scaleOf(x) {
    return Number(x.scale) || 1;
  }

  function pct(n) {
    return Math.round(n * 100) + "%";
  }

  return {
    FIELDS: FIELDS, copy: copy, newId: newId, text: text, designOf: designOf, frameOf: frameOf, palOf: palOf,
    titleOf: titleOf, fileText: fileText, setText: setText, mark: mark, scaleOf: scaleOf, pct: pct
  };
})();
if (typeof module === "object" && module && module.exports) module.exports = Shared;
