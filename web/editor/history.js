// Undo and redo of what the user does to the invitation on screen and to the saved list.
// A step keeps the members of the invitation it changed, before and after, and the
// changes it made to the list (Changes), so taking one back touches nothing else: not a
// later step in another field, and not what another window saved meanwhile. Typing in one
// field is one step until a pause.
var History = (function () {
  "use strict";

  var LIMIT = 200;
  var PAUSE = 1000; // typing after this long a pause starts a step of its own

  var hooks = null; // {inv(), items(), set(inv, items, focus)}
  var undos = [], redos = [];
  var listeners = [];

  function copy(x) {
    return x === undefined ? undefined : JSON.parse(JSON.stringify(x));
  }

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

  function told() {
    listeners.forEach(function (f) { f(); });
  }

  // Runs fn, which changes the invitation or the list, as one step. group: a field id
  // for typing, so that a burst of typing in one field makes one step; "" otherwise.
  // Returns the step, or null when fn changed nothing.
  function step(group, fn) {
    if (!hooks) {
      fn();
      return null;
    }
    var inv0 = copy(hooks.inv()), items0 = hooks.items().slice();
    fn();
    var patch = patchOf(inv0, hooks.inv());
    var changes = Changes.diff(items0, hooks.items());
    if (!patch && !changes.length) return null;
    var now = Date.now(), top = undos[undos.length - 1];
    if (group && top && top.group === group && now - top.t < PAUSE && !changes.length && !top.changes.length && top.live) {
      Object.keys(patch ? patch.after : {}).forEach(function (k) {
        if (!(k in top.inv.before)) top.inv.before[k] = patch.before[k];
        top.inv.after[k] = patch.after[k];
      });
      top.t = now;
      redos = [];
      told();
      return top;
    }
    var s = { group: group, t: now, inv: patch || { before: {}, after: {} }, changes: changes, live: true };
    undos.push(s);
    if (undos.length > LIMIT) undos.shift();
    redos = [];
    told();
    return s;
  }

  function lay(s, back) {
    var members = back ? s.inv.before : s.inv.after;
    var inv = copy(hooks.inv());
    Object.keys(members).forEach(function (k) {
      if (members[k] === undefined) delete inv[k];
      else inv[k] = copy(members[k]);
    });
    var items = Changes.apply(back ? Changes.reverse(s.changes) : s.changes, hooks.items());
    s.live = false;
    hooks.set(inv, items, s.group);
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
    told();
    return true;
  }

  function redo() {
    var s = redos.pop();
    if (!s) return false;
    lay(s, false);
    undos.push(s);
    told();
    return true;
  }

  return {
    init: function (h) { hooks = h; },
    step: step,
    undo: undo,
    redo: redo,
    canUndo: function () { return undos.length > 0; },
    canRedo: function () { return redos.length > 0; },
    onChange: function (f) { listeners.push(f); }
  };
})();
