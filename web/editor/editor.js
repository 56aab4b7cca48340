// The editor page: one invitation in a form beside its live preview, the design gallery,
// the saved list and the outputs. All work is one WorkData document that is written whole
// to the program after every change.
//
// The wiring: every part of the page is a module whose start(ctx) sets up its part and
// returns the calls it offers, by their names on ctx, the one editor context every module
// is handed, and ready(state) when it waits for the start-up state. A module calls another
// only through ctx, and only once the page has started. The other scripts (Shared,
// Changes, Drafts, GuestList, Question, Blanks) are plain helpers.
var Editor = (function () {
  "use strict";
  var $ = Base.$;

  var ABOUT = "Velitrum לשמחות ומודעות \"מזל טוב\": בוחרים סוג שמחה ועיצוב מתוך " + Core.DESIGNS.length + ", ממלאים את הנוסח, ומקבלים הזמנה מוכנה להדפסה, ל-PDF או כתמונה לווטסאפ.";

  var ctx = {
    doc: { items: [], cur: null }, // the WorkData document
    inv: Core.blank("wedding"), // the invitation on screen
    // Redraw and write, after an edit that changed nothing the form shows differently.
    edited: function () {
      ctx.draw();
      ctx.persist();
    }
  };

  // Each module's calls by their names on ctx; its ready(state), if any, is kept apart.
  var readies = [];
  function start(module) {
    var calls = module.start(ctx);
    Object.keys(calls).forEach(function (k) {
      if (k === "ready") readies.push(calls.ready);
      else if (k in ctx) throw new Error("two modules offer " + k);
      else ctx[k] = calls[k];
    });
  }

  // Sync last: its ready puts the card on screen, once the others know the state.
  [UndoHistory, Preview, Form, DateHelp, Gallery, SavedList, Outputs, Guests, Backups, Keys, Sync].forEach(start);

  Base.toolbarKeys($("tools"));
  $("aboutBtn").addEventListener("click", function () {
    Base.showAbout(false);
  });
  $("updTop").addEventListener("click", function () {
    Base.showAbout(false);
    $("updBtn").click();
  });

  // ---- start ----

  // The stored work as the state reply brings it, until the other windows' and the
  // unstored changes are laid over it.
  function takeStored(state) {
    var data = state && state.data;
    if (data && typeof data === "object" && Array.isArray(data.items)) {
      ctx.doc = data;
      if (data.cur && typeof data.cur === "object") ctx.inv = Object.assign(Core.blank(data.cur.type), data.cur);
    }
    return state;
  }

  Base.start(ABOUT, {}).then(takeStored, function () { return null; }).then(function (state) {
    readies.forEach(function (ready) { ready(state); });
  }).catch(function () { ctx.fill(); });

  // The context, where the browser tests read the card on screen.
  return ctx;
})();
