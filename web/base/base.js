var TOKEN = "__TOKEN__";
// Client base of every editing window: the one road to the program (api), the
// toast, the busy mark, dialogs, the about and terms dialog, the update check and
// the announcement bar. Needs the base fragment in the page.
var Base = (function () {
  "use strict";

  var SITE = "__SITE__"; // the maker's site, also the signature's link
  var GONE = "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.";
  var FAILED = "משהו לא הצליח. נסו שוב.";
  var WAIT = "רגע...";

  var toastTimer = null;
  var focusStack = [];
  var lastNews = null;

  function noop() {}

  function $(id) {
    return document.getElementById(id);
  }

  function make(tag, cls, text) {
    var el = document.createElement(tag);
    if (cls) el.className = cls;
    if (text !== undefined) el.textContent = text;
    if (tag === "button") el.type = "button";
    return el;
  }

  // ---- the API call ----

  // The browser refuses keepalive requests whose bodies pass 64 KiB in all.
  var KEEPALIVE_BYTES = 60000;

  // GET without a body, POST with one. Resolves with the parsed reply; rejects
  // with an Error whose message is a text to show the user as it is.
  // opts.keepalive: the request outlives the page, as when the window closes. A body
  // of 60000 bytes (UTF-8) or more cannot, and goes as a plain request.
  // opts.headers: further request headers.
  function api(path, body, opts) {
    var post = body !== undefined;
    var req = {
      method: post ? "POST" : "GET",
      headers: Object.assign({ "X-Token": TOKEN, "Content-Type": "application/json" }, opts && opts.headers)
    };
    if (post) req.body = JSON.stringify(body);
    if (opts && opts.keepalive && (!post || new TextEncoder().encode(req.body).length < KEEPALIVE_BYTES)) {
      req.keepalive = true;
    }
    return fetch(path, req).then(function (res) {
      return res.text().catch(function () { return ""; }).then(function (text) {
        var reply;
        try { reply = JSON.parse(text); } catch (e) { reply = {}; }
        if (!res.ok) {
          var msg = reply && typeof reply.error === "string" && reply.error ? reply.error : FAILED;
          throw new Error(msg);
        }
        return reply;
      });
    }, function () {
      throw new Error(GONE);
    });
  }

  function openLink(url) {
    api("/api/link", { url: url }).catch(noop);
  }

  // ---- toast ----

  function hideToast() {
    clearTimeout(toastTimer);
    toastTimer = null;
    $("toast").hidden = true;
  }

  // Replaces any toast before it whole: text, buttons, colour and timer.
  function toast(text, buttons, bad) {
    var list = buttons || [];
    var row = $("toastBtns");
    $("toastText").textContent = text == null ? "" : String(text);
    row.textContent = "";
    list.forEach(function (b) {
      var el = make("button", "btn", b.label);
      el.addEventListener("click", function () {
        hideToast();
        if (typeof b.run === "function") b.run();
      });
      row.appendChild(el);
    });
    $("toast").classList.toggle("bad", !!bad);
    $("toast").hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(hideToast, list.length ? 12000 : 5000);
  }

  // ---- busy mark ----

  function busy(text) {
    $("busyText").textContent = text || WAIT;
    $("busy").hidden = !text;
  }

  // ---- dialogs ----

  var FIRST_FOCUS = 'input:not([type="hidden"]), textarea, select, button:not(.x)';

  function canFocus(el) {
    return !el.disabled && el.getClientRects().length > 0;
  }

  function firstFocusable(box) {
    var pick = [].filter.call(box.querySelectorAll(FIRST_FOCUS), canFocus)[0];
    return pick || [].filter.call(box.querySelectorAll("button"), canFocus)[0] || null;
  }

  // Shows a dialog and, a moment later, focuses its first control, or the element that
  // pick() returns when a pick is given and returns one.
  function open(id, pick) {
    var o = $(id);
    if (!o) return;
    // An open of a dialog already shown keeps its one entry, so the stack
    // stays paired with the closes.
    if (o.hidden) focusStack.push(document.activeElement);
    o.hidden = false;
    setTimeout(function () {
      if (o.hidden) return;
      // The caller's pick first, then an element marked data-first, then the first in order.
      var safe = o.querySelector("[data-first]");
      var el = (typeof pick === "function" && pick()) || (safe && canFocus(safe) ? safe : firstFocusable(o));
      if (el) el.focus();
    }, 30);
  }

  // Everything in a box that Tab can reach, in Tab's order (no positive tabindex is used).
  var TABBABLE = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"])';

  function tabbable(box) {
    return [].filter.call(box.querySelectorAll(TABBABLE), function (el) {
      return el.tabIndex >= 0 && canFocus(el);
    });
  }

  // Tab and Shift+Tab stay inside the dialog on top: past its last control they come
  // round to its first, and back; from outside it they go into it.
  function keepTabInside(e, overlay) {
    var all = tabbable(overlay);
    if (!all.length) {
      e.preventDefault();
      return;
    }
    var first = all[0], last = all[all.length - 1], at = document.activeElement;
    var inside = overlay.contains(at);
    if (!inside || (e.shiftKey && at === first) || (!e.shiftKey && at === last)) {
      e.preventDefault();
      (e.shiftKey ? last : first).focus();
    }
  }

  function close(id) {
    var o = $(id);
    if (!o || o.hidden) return;
    o.hidden = true;
    var back = focusStack.pop();
    if (back && typeof back.focus === "function" && back.isConnected) back.focus();
  }

  // safe: the question destroys something, so the focus starts on the cancel button
  // and Enter never confirms.
  function ask(title, text, yes, run, safe) {
    if (typeof yes === "function" && (run === undefined || typeof run === "boolean")) {
      safe = run;
      run = yes;
      yes = "";
    }
    var no = $("askDlg").querySelector(".foot [data-close]");
    if (safe) no.setAttribute("data-first", "");
    else no.removeAttribute("data-first");
    $("askTitle").textContent = title || "";
    $("askText").textContent = text || "";
    var b = $("askYes");
    b.textContent = yes || "כן";
    b.onclick = function () {
      close("askDlg");
      if (typeof run === "function") run();
    };
    open("askDlg");
  }

  function shownOverlays() {
    return [].filter.call(document.querySelectorAll(".overlay"), function (o) {
      return !o.hidden;
    });
  }

  // https links go to the user's own browser, never into this window.
  function catchLink(e) {
    var a = e.target.closest("a[href]");
    if (!a || a.href.indexOf("https://") !== 0) return false;
    e.preventDefault();
    openLink(a.href);
    return true;
  }

  document.addEventListener("click", function (e) {
    var t = e.target;
    if (!(t instanceof Element)) return;
    var closer = t.closest("[data-close]");
    if (closer) {
      close(closer.getAttribute("data-close"));
      return;
    }
    if (t.classList.contains("overlay") && t.id !== "about") {
      close(t.id);
      return;
    }
    catchLink(e);
  });

  // A middle click would open the link in a new tab of the program's browser.
  document.addEventListener("auxclick", function (e) {
    if (e.button === 1 && e.target instanceof Element) catchLink(e);
  });

  document.addEventListener("keydown", function (e) {
    if (e.key === "Tab" && !e.altKey && !e.ctrlKey && !e.metaKey) {
      var over = shownOverlays();
      if (over.length) keepTabInside(e, over[over.length - 1]);
      return;
    }
    if (e.key !== "Escape") return;
    var shown = shownOverlays();
    var top = shown[shown.length - 1];
    if (top && !(top.id === "about" && !$("firstRun").hidden)) {
      close(top.id);
      e.preventDefault();
      return;
    }
    if (!$("toast").hidden) hideToast();
  });

  // ---- about dialog ----

  // On the first run the focus goes to the terms' checkbox, the one thing to do there.
  function showAbout(first) {
    $("firstRun").hidden = !first;
    $("aboutX").hidden = !!first;
    open("about", first ? function () { return $("agree"); } : null);
  }

  $("toastX").addEventListener("click", hideToast);
  $("aboutX").addEventListener("click", function () { close("about"); });
  $("agree").addEventListener("change", function () {
    $("startBtn").disabled = !$("agree").checked;
  });
  $("siteBtn").addEventListener("click", function () { openLink(SITE); });
  $("updBtn").addEventListener("click", function () { checkUpdates(true); });

  // ---- update check and announcement bar ----

  function checkUpdates(loud) {
    var out = $("updText");
    if (loud) {
      out.textContent = "בודקים...";
      out.hidden = false;
    }
    api("/api/news").then(function (reply) {
      var n = reply && typeof reply === "object" ? reply : {};
      lastNews = n;
      var download = function () { openLink(n.url); };
      if (loud) {
        if (n.error === true) out.textContent = "לא הצלחנו לבדוק עכשיו. אולי אין חיבור לאינטרנט.";
        else if (n.newer === true) out.textContent = "יש גרסה חדשה: " + n.latest + (n.notes ? ". " + n.notes : "");
        else out.textContent = "יש לכם את הגרסה החדשה ביותר.";
      }
      if (n.newer === true) {
        if (loud) {
          var b = make("button", "btn btn--gold", "⬇ להורדת הגרסה החדשה");
          b.addEventListener("click", download);
          out.appendChild(document.createElement("br"));
          out.appendChild(b);
        } else {
          toast("יש גרסה חדשה של התוכנה (" + n.latest + "). העבודות השמורות יישארו.",
            [{ label: "⬇ להורדה", run: download }]);
        }
      }
      showAd();
    }, function () {
      if (loud) out.textContent = "לא הצלחנו לבדוק עכשיו.";
    });
  }

  function showAd() {
    var bar = $("news");
    if (!bar) return;
    var ads = lastNews && Array.isArray(lastNews.ads) ? lastNews.ads : [];
    if (!ads.length) {
      bar.hidden = true;
      return;
    }
    var ad = ads[0] || {};
    bar.textContent = "";
    bar.appendChild(make("span", "ic", "📣"));
    var p = make("p");
    if (ad.title) {
      p.appendChild(make("b", "", ad.title));
      p.appendChild(document.createTextNode(" "));
    }
    p.appendChild(document.createTextNode(ad.text || ""));
    bar.appendChild(p);
    if (ad.link) {
      var go = make("button", "btn btn--gold", ad.label || "לפרטים");
      go.addEventListener("click", function () { openLink(ad.link); });
      bar.appendChild(go);
    }
    var x = make("button", "x", "×");
    x.setAttribute("aria-label", "סגירת ההודעה");
    x.addEventListener("click", function () {
      api("/api/adseen", { id: ad.id }).catch(noop);
      if (lastNews && Array.isArray(lastNews.ads)) lastNews.ads.shift();
      showAd();
    });
    bar.appendChild(x);
    bar.hidden = false;
  }

  // ---- start ----

  function start(aboutText, onReady) {
    $("aboutText").textContent = aboutText == null ? "" : String(aboutText);
    return api("/api/state").then(function (state) {
      $("startBtn").onclick = function () {
        // The choice is kept only when it was saved; a refusal is said, not hidden.
        api("/api/accept", {}).catch(function (e) { toast(e.message, null, true); });
        close("about");
        if (onReady && typeof onReady.firstRunDone === "function") onReady.firstRunDone();
      };
      var prefs = state && state.prefs;
      if (!prefs || prefs.accepted !== true) showAbout(true);
      setTimeout(function () { checkUpdates(false); }, 1500);
      return state;
    });
  }

  // Arrow keys move through a radio group and choose as they go, in the page's reading
  // order: on a right-to-left page the left arrow goes on and the right arrow back; down
  // and up go on and back too; Home and End go to the ends. Past an end they wrap round.
  var STEPS = { ArrowLeft: 1, ArrowDown: 1, ArrowRight: -1, ArrowUp: -1 };

  function radioKeys(box) {
    box.addEventListener("keydown", function (e) {
      var b = e.target.closest("[role=radio]");
      if (!b || e.altKey || e.ctrlKey || e.metaKey) return;
      var all = [].slice.call(box.children), i = all.indexOf(b), n = all.length, to;
      var step = STEPS[e.key];
      if (step && getComputedStyle(box).direction !== "rtl" && /Left|Right/.test(e.key)) step = -step;
      if (step) to = (i + step + n) % n;
      else if (e.key === "Home") to = 0;
      else if (e.key === "End") to = n - 1;
      else return;
      e.preventDefault();
      all[to].click();
      // The click marks the new choice, which makes it the group's Tab stop.
      all[to].focus();
    });
  }

  return {
    $: $,
    api: api,
    toast: toast,
    busy: busy,
    open: open,
    close: close,
    ask: ask,
    radioKeys: radioKeys,
    showAbout: showAbout,
    start: start
  };
})();
