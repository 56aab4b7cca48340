// The editor's keyboard shortcuts: Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z, by the key's place so
// that any keyboard layout works. In a text field its own typing is taken back first; the
// browser's own undo, which would reach into another field, is never used. A question
// that is open keeps them from acting behind it.
var Keys = (function () {
  "use strict";
  var $ = Base.$;

  function start(ctx) {
    document.addEventListener("keydown", function (e) {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || (e.code !== "KeyZ" && e.code !== "KeyY")) return;
      e.preventDefault();
      if (!$("askDlg").hidden || !$("qDlg").hidden) return;
      var redo = e.code === "KeyY" || e.shiftKey;
      var el = document.activeElement;
      var f = el && Shared.FIELDS.indexOf(el.id) >= 0 ? el.id : "";
      if (redo) ctx.redo();
      else ctx.undo(f);
    });
    return {};
  }

  return { start: start };
})();
