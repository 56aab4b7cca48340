// Undo and redo of what the user does to the invitation on screen and to the saved list.
// A step keeps the members of the invitation it changed, before and after, and the
// changes it made to the list (Changes), so taking one back touches nothing else: not a
// later step in another field, and not what another window saved meanwhile. Typing in one
// field is one step until a pause. The undo and redo buttons show what can be taken back.
var UndoHistory = (function () {
  "use strict";

  var LIMIT = 200;
  var PAUSE = 1000; // typing after this long a pause starts a step of its own

  var ctx = null;
  var undos = [], redos = [];
  var copy = Shared.copy;

  function patchOf(a, b) {
    var before = {}, after = {}, n = 0;
    Object.keys(a).concat(Object.keys(b)).forEach(function (k) {
      if (k in before || Changes.same(a[k], b[k])) return;
      before[k] = copy(a[k]);
      after[k] = copy(b[k]);
      n++;
    });
    return n ? { before: before, after: after } : null;
  }

  function showButtons() {
    Base.$("undoBtn").disabled = !undos.length;
    Base.$("redoBtn").disabled = !redos.length;
  }

  // Runs fn, which changes the invitation or the list, as one step. group: a field id
  // for typing, so that a burst of typing in one field makes one step; "" otherwise.
  // Returns the step, or null when fn changed nothing.
  function step(group, fn) {
    var inv0 = copy(ctx.inv), items0 = ctx.doc.items.slice();
    fn();
    var patch = patchOf(inv0, ctx.inv);
    var changes = Changes.diff(items0, ctx.doc.items);
    if (!patch && !changes.length) return null;
    var now = Date.now(), top = undos[undos.length - 1];
    if (group && top && top.group === group && now - top.t < PAUSE && !changes.length && !top.changes.length && top.live) {
      Object.keys(patch ? patch.after : {}).forEach(function (k) {
        if (!(k in top.inv.before)) top.inv.before[k] = patch.before[k];
        top.inv.after[k] = patch.after[k];
      });
      top.t = now;
      redos = [];
      showButtons();
      return top;
    }
    var s = { group: group, t: now, inv: patch || { before: {}, after: {} }, changes: changes, live: true };
    undos.push(s);
    if (undos.length > LIMIT) undos.shift();
    redos = [];
    showButtons();
    return s;
  }

  // Puts a step's side on screen and writes it; a step of typing gives the focus back to
  // its field, at the end of its text.
  function lay(s, back) {
    var members = back ? s.inv.before : s.inv.after;
    var inv = copy(ctx.inv);
    Object.keys(members).forEach(function (k) {
      if (members[k] === undefined) delete inv[k];
      else inv[k] = copy(members[k]);
    });
    var items = Changes.apply(back ? Changes.reverse(s.changes) : s.changes, ctx.doc.items);
    s.live = false;
    var listChanged = !Changes.same(items, ctx.doc.items);
    ctx.inv = inv;
    ctx.doc.items = items;
    ctx.fill();
    ctx.savedChanged();
    ctx.persist(listChanged);
    var el = Shared.FIELDS.indexOf(s.group) >= 0 ? Base.$(s.group) : null;
    if (el) {
      el.focus();
      if (el.type !== "date") el.setSelectionRange(el.value.length, el.value.length);
    }
  }

  // Takes back the newest step, or the newest one of the given field when it has one
  // (the focused field's own typing first), or the given step itself.
  function undo(which) {
    var i = undos.length - 1;
    if (which === null) return false;
    if (typeof which === "object") i = undos.indexOf(which);
    else if (which) {
      for (var j = undos.length - 1; j >= 0; j--) if (undos[j].group === which) { i = j; break; }
    }
    if (i < 0) return false;
    var s = undos.splice(i, 1)[0];
    lay(s, true);
    redos.push(s);
    showButtons();
    return true;
  }

  function redo() {
    var s = redos.pop();
    if (!s) return false;
    lay(s, false);
    undos.push(s);
    showButtons();
    return true;
  }

  // Returns {step(group, fn), undo(which), redo()}.
  function start(c) {
    ctx = c;
    showButtons();
    Base.$("undoBtn").addEventListener("click", function () { undo(); });
    Base.$("redoBtn").addEventListener("click", function () { redo(); });
    return { step: step, undo: undo, redo: redo };
  }

  return { start: start };
})();
