// The editor page: one invitation in a form beside its live preview, the design gallery,
// the saved list and the outputs. All work is one WorkData document that is written whole
// to the program after every change.
//
// The wiring: every part of the page is a module whose start(ctx) sets up its part and
// returns the calls it offers; they are put on ctx, the one editor context every module
// is handed. A module calls another only through ctx, and only once the page has started.
// The other scripts (Shared, Changes, Drafts, GuestList, Question, Blanks) are plain helpers.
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

  function offer(calls) {
    Object.keys(calls).forEach(function (k) {
      if (k in ctx) throw new Error("two modules offer " + k);
      ctx[k] = calls[k];
    });
    return calls;
  }

  var sync = Sync.start(ctx);
  offer({ persist: sync.persist, pending: sync.pending });
  offer(UndoHistory.start(ctx));
  offer({ draw: Preview.start(ctx).draw });
  offer(Form.start(ctx));
  var dateHelp = DateHelp.start(ctx);
  offer({ dateHelpDrawn: dateHelp.drawn });
  Gallery.start(ctx);
  offer({ savedChanged: SavedList.start(ctx).changed });
  var outputs = Outputs.start(ctx);
  offer({ outputChoicesShown: outputs.choicesShown, fileName: outputs.fileName, asImage: outputs.asImage });
  offer({ guestShown: Guests.start(ctx).shown });
  var backups = Backups.start(ctx);
  Keys.start(ctx);

  Base.toolbarKeys($("tools"));
  $("aboutBtn").addEventListener("click", function () {
    Base.showAbout(false);
  });
  $("updTop").addEventListener("click", function () {
    Base.showAbout(false);
    $("updBtn").click();
  });

  // ---- start ----

  function startWork(state) {
    return sync.ready(state).then(function (r) {
      ctx.doc = r.doc;
      if (r.cur && typeof r.cur === "object") ctx.inv = Object.assign(Core.blank(r.cur.type), r.cur);
      ctx.fill();
      if (r.recovered) ctx.persist(true);
    });
  }

  Base.start(ABOUT, {}).then(function (state) {
    dateHelp.ready(state);
    var data = state && state.data;
    if (data && typeof data === "object" && Array.isArray(data.items)) {
      ctx.doc = data;
      if (data.cur && typeof data.cur === "object") ctx.inv = Object.assign(Core.blank(data.cur.type), data.cur);
    }
    backups.ready(state);
    return startWork(state);
  }, function () {
    return startWork(null);
  }).catch(function () { ctx.fill(); });

  // The context, where the browser tests read the card on screen.
  return ctx;
})();
