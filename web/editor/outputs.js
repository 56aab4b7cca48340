// The outputs of the editor: the image, PDF, print and folder buttons; the kind of PDF
// beside the PDF button (plain, sheets to print at home, for a print shop) and an image
// card's printed width on a home sheet, both kept in the card (`print`, `printWidth`);
// the name of every output file, which says what the file is; and "העתקה", the card's
// image on the clipboard to paste into a messaging app.
var Outputs = (function () {
  "use strict";
  var $ = Base.$;

  var KINDS = [
    { id: "", n: "PDF רגיל" },
    { id: "home", n: "להדפסה בבית (2 או 4 בדף A4)" },
    { id: "shop", n: "לבית דפוס (עם שוליים לחיתוך)" }
  ];
  // The short name of a size in a file name.
  var SHORT = { a5: "A5", a4: "A4", a6: "A6", sq: "ריבוע", story: "סטורי", wide: "לרוחב" };

  // The card's PDF kind: "", "home" or "shop"; anything else is the plain PDF.
  function kindOf(inv) {
    return inv.print === "home" || inv.print === "shop" ? inv.print : "";
  }

  // The printed width of an image card on a home sheet, null for a paper card.
  function widthOf(inv) {
    return Sheets.widthFor(inv.size, inv.printWidth);
  }

  // What the file of an output is, after the card's title: the size when it is not the
  // one the card's type starts with, "אורחים" for a guest list's, the PDF's kind.
  // what: "png", "pdf", "guestpngs" (the folder) or "guestpdf".
  function fileName(inv, title, what) {
    var parts = [title], size = Core.size(inv.size);
    if (size.id !== Core.blank(inv.type).size) parts.push(SHORT[size.id] || size.id);
    if (what === "guestpngs" || what === "guestpdf") parts.push("אורחים");
    var kind = what === "pdf" || what === "guestpdf" ? kindOf(inv) : "";
    if (kind === "home") {
      var per = Sheets.layout(size.id, widthOf(inv)).per;
      parts.push(per > 1 ? per + " בדף" : "להדפסה בבית");
    } else if (kind === "shop") {
      parts.push("לבית דפוס");
    }
    return parts.join(" - ");
  }

  // The members a PDF request adds for the card's kind: none for the plain PDF.
  function pdfMembers(inv) {
    var kind = kindOf(inv);
    if (kind === "home" && widthOf(inv) !== null) return { print: kind, width: widthOf(inv) };
    return kind ? { print: kind } : {};
  }

  function option(value, text) {
    var o = document.createElement("option");
    o.value = String(value);
    o.textContent = text;
    return o;
  }

  function pngBlob(b64) {
    var bin = atob(b64), bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new Blob([bytes], { type: "image/png" });
  }

  // The last part of a path, whichever separator the program's system uses.
  function baseName(p) {
    return Shared.text(p).split(/[\\/]/).pop();
  }

  // The success message says on a second line which file was written.
  function output(path, busyText, done, body) {
    Base.busy(busyText);
    Base.api(path, body).then(function (reply) {
      var name = baseName(reply && reply.path);
      Base.toast(done + (name ? "\n" + Shared.fileText(name) : ""));
    }, function (e) {
      Base.toast(e.message, null, true);
    }).then(function () {
      Base.busy("");
    });
  }

  function noop() {}

  // Returns {outputChoicesShown(inv), fileName(what), asImage()}: the card's choices shown,
  // told of every redraw so that a card opened or changed in size shows its own; the file
  // name of an output ("png", "pdf", "guestpngs", "guestpdf") of the card on screen;
  // whether the card goes out as an image.
  function start(ctx) {
    function kit(image) {
      return { inv: ctx.inv, image: image };
    }

    // Paper sizes go to PDF and print at their paper size, the others as images.
    function asImage() {
      return !Core.size(ctx.inv.size).mm;
    }

    function fileNameNow(what) {
      return fileName(ctx.inv, Shared.titleOf(ctx.inv).split(":").join(" -"), what);
    }

    // Before an output, a card with places still to fill asks first (Blanks).
    function checkBlanks(go) {
      Blanks.check(ctx.inv, Shared.FIELDS, go);
    }

    function choicesShown(inv) {
      var kind = kindOf(inv), width = widthOf(inv);
      if ($("pdfKind").value !== kind) $("pdfKind").value = kind;
      $("printWidth").hidden = !(kind === "home" && width !== null);
      if (width !== null && $("printWidth").value !== String(width)) $("printWidth").value = String(width);
      $("storyHint").hidden = inv.size !== "story";
    }

    // The program makes the card's PNG, as for the image button, and hands its bytes back;
    // the clipboard is given the promise of it at once, while the click still counts as the
    // user's.
    function copy() {
      var png = Base.api("/api/pngcopy", { data: kit(true) }).then(function (r) {
        if (!r || typeof r.png !== "string" || !r.png) throw new Error("שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.");
        return pngBlob(r.png);
      });
      Base.busy("מכינים תמונה להעתקה...");
      var wrote;
      try {
        wrote = navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
      } catch (e) {
        wrote = Promise.reject(e);
      }
      wrote.then(function () {
        Base.toast("✓ התמונה הועתקה. אפשר להדביק אותה בווטסאפ.");
      }, function () {
        // The program's message when it made no image, else the clipboard's refusal.
        return png.then(function () {
          Base.toast("ההעתקה לא הצליחה. אפשר לשמור כתמונה ולצרף את הקובץ.", null, true);
        }, function (e) {
          Base.toast(e.message, null, true);
        });
      }).then(function () {
        Base.busy("");
      });
    }

    KINDS.forEach(function (k) { $("pdfKind").appendChild(option(k.id, k.n)); });
    Sheets.WIDTHS.forEach(function (w) { $("printWidth").appendChild(option(w, "ברוחב " + w / 10 + " ס״מ")); });

    $("pdfKind").addEventListener("change", function () {
      var inv = ctx.inv;
      if (this.value) inv.print = this.value;
      else delete inv.print;
      ctx.edited();
    });
    $("printWidth").addEventListener("change", function () {
      ctx.inv.printWidth = Number(this.value);
      ctx.edited();
    });
    $("pngBtn").addEventListener("click", function () {
      checkBlanks(function () {
        output("/api/png", "מכינים תמונה באיכות גבוהה...", "✓ התמונה נשמרה. אפשר לשלוח אותה בווטסאפ.",
          { name: fileNameNow("png"), data: kit(true) });
      });
    });
    $("copyBtn").addEventListener("click", function () {
      checkBlanks(copy);
    });
    $("pdfBtn").addEventListener("click", function () {
      checkBlanks(function () {
        var body = Object.assign({ name: fileNameNow("pdf"), data: kit(asImage()) }, pdfMembers(ctx.inv));
        output("/api/pdf", "מכינים PDF...", "✓ קובץ ה-PDF נשמר.", body);
      });
    });
    $("printBtn").addEventListener("click", function () {
      checkBlanks(function () {
        Base.api("/api/print", { data: kit(asImage()) }).catch(function (e) {
          Base.toast(e.message, null, true);
        });
      });
    });
    $("folderBtn").addEventListener("click", function () {
      Base.api("/api/folder", {}).catch(noop);
    });

    return { outputChoicesShown: choicesShown, fileName: fileNameNow, asImage: asImage };
  }

  return { start: start, pdfMembers: pdfMembers };
})();
