var TOKEN = "__TOKEN__";
// Client base of every editing window: the one road to the program (api), the
// toast, the busy mark, dialogs, the about and terms dialog, the update check and
// the announcement bar. Needs the base fragment in the page.
var Base = (function () {
  "use strict";

  var SITE = "__SITE__"; // the maker's site, also the signature's link
  // Held by the page and never sent: every reply of the program proves it knows PROOF_KEY;
  // what the pages keep in localStorage is sealed under STORE_KEY.
  var PROOF_KEY = "__PROOFKEY__";
  var STORE_KEY = "__STOREKEY__";
  var GONE = "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.";
  var CLOSED = "התוכנה נסגרה. פותחים אותה מחדש";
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

  // ---- SHA-256 and HMAC-SHA256, for the proofs and the sealed storage ----

  var K = [
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
  ];

  // The digest (32 bytes) of a Uint8Array.
  function sha256(bytes) {
    var n = bytes.length, padded = new Uint8Array(((n + 9 + 63) >> 6) << 6);
    padded.set(bytes);
    padded[n] = 0x80;
    var bits = n * 8, view = new DataView(padded.buffer);
    view.setUint32(padded.length - 8, Math.floor(bits / 0x100000000));
    view.setUint32(padded.length - 4, bits >>> 0);
    var h = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
    var w = new Int32Array(64);
    for (var at = 0; at < padded.length; at += 64) {
      for (var i = 0; i < 16; i++) w[i] = view.getInt32(at + 4 * i);
      for (i = 16; i < 64; i++) {
        var x = w[i - 15], y = w[i - 2];
        var s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        var s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
      }
      var a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
      for (i = 0; i < 64; i++) {
        var t1 = (k + (((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7))) +
          ((e & f) ^ (~e & g)) + K[i] + w[i]) | 0;
        var t2 = ((((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10))) +
          ((a & b) ^ (a & c) ^ (b & c))) | 0;
        k = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
      }
      h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
      h[4] = (h[4] + e) | 0; h[5] = (h[5] + f) | 0; h[6] = (h[6] + g) | 0; h[7] = (h[7] + k) | 0;
    }
    var out = new Uint8Array(32), ov = new DataView(out.buffer);
    for (i = 0; i < 8; i++) ov.setInt32(4 * i, h[i]);
    return out;
  }

  function utf8(text) {
    return new TextEncoder().encode(text);
  }

  function join(a, b) {
    var out = new Uint8Array(a.length + b.length);
    out.set(a);
    out.set(b, a.length);
    return out;
  }

  function hmac(key, message) {
    var k = key.length > 64 ? sha256(key) : key, inner = new Uint8Array(64), outer = new Uint8Array(64);
    for (var i = 0; i < 64; i++) {
      inner[i] = (k[i] || 0) ^ 0x36;
      outer[i] = (k[i] || 0) ^ 0x5c;
    }
    return sha256(join(outer, sha256(join(inner, message))));
  }

  function hex(bytes) {
    var out = "";
    for (var i = 0; i < bytes.length; i++) out += (bytes[i] < 16 ? "0" : "") + bytes[i].toString(16);
    return out;
  }

  function unhex(text) {
    if (!/^(?:[0-9a-f]{2})*$/.test(text)) return null;
    var out = new Uint8Array(text.length / 2);
    for (var i = 0; i < out.length; i++) out[i] = parseInt(text.substr(2 * i, 2), 16);
    return out;
  }

  function randomHex(n) {
    return hex(crypto.getRandomValues(new Uint8Array(n)));
  }

  // ---- sealed storage ----

  // What a page keeps in localStorage is sealed, so that a page that another listener
  // serves on our port (after the program ended) can neither read it nor put its own in
  // its place: a keystream of HMAC blocks under one key derived from STORE_KEY, then an
  // HMAC under another over the nonce and the sealed bytes.
  var SEAL_KEY = hmac(utf8(STORE_KEY), utf8("seal")), CHECK_KEY = hmac(utf8(STORE_KEY), utf8("check"));

  function stream(nonce, bytes) {
    var out = new Uint8Array(bytes.length), block = new Uint8Array(nonce.length + 4);
    block.set(nonce);
    for (var at = 0, n = 0; at < bytes.length; at += 32, n++) {
      new DataView(block.buffer).setUint32(nonce.length, n);
      var pad = hmac(SEAL_KEY, block);
      for (var i = 0; i < 32 && at + i < bytes.length; i++) out[at + i] = bytes[at + i] ^ pad[i];
    }
    return out;
  }

  // A text as a sealed text: "s1:" + nonce + ":" + sealed bytes + ":" + check, in hex.
  function seal(text) {
    var nonce = crypto.getRandomValues(new Uint8Array(16)), sealed = stream(nonce, utf8(text));
    return "s1:" + hex(nonce) + ":" + hex(sealed) + ":" + hex(hmac(CHECK_KEY, join(nonce, sealed)));
  }

  // The text of a sealed text, or null when it is none of ours (or was changed).
  function unseal(value) {
    var parts = typeof value === "string" ? value.split(":") : [];
    if (parts.length !== 4 || parts[0] !== "s1") return null;
    var nonce = unhex(parts[1]), sealed = unhex(parts[2]);
    if (!nonce || nonce.length !== 16 || !sealed) return null;
    if (hex(hmac(CHECK_KEY, join(nonce, sealed))) !== parts[3]) return null;
    try {
      return new TextDecoder("utf-8", { fatal: true }).decode(stream(nonce, sealed));
    } catch (e) {
      return null;
    }
  }

  // ---- the API call ----

  // The browser refuses keepalive requests whose bodies pass 64 KiB in all.
  var KEEPALIVE_BYTES = 60000;
  // A write goes only to a program that proved itself this recently; otherwise a request
  // without work in it asks first, so that a listener that took the port after the program
  // ended gets at most one request, never the work itself.
  // Five seconds, refreshed after two: a window that closes on a loaded computer, whose
  // timers run late, still has a proof young enough for its last write, which has no time
  // to ask first.
  var FRESH_MS = 5000;
  var REFRESH_MS = 2000;
  var provedAt = -Infinity; // when a reply last proved itself
  var distrusted = false; // a reply did not: nothing more is sent until one does

  // True when the reply proves that its sender holds PROOF_KEY.
  function proves(res, nonce) {
    var proof = res.headers.get("X-Proof");
    return proof === hex(hmac(utf8(PROOF_KEY), utf8(nonce)));
  }

  function distrust() {
    if (!distrusted) toast(CLOSED, null, true);
    distrusted = true;
  }

  // GET without a body, POST with one. Resolves with the parsed reply; rejects
  // with an Error whose message is a text to show the user as it is.
  // opts.keepalive: the request outlives the page, as when the window closes. A body
  // of 60000 bytes (UTF-8) or more cannot, and goes as a plain request.
  // opts.headers: further request headers.
  // A reply without a valid proof rejects with CLOSED, as does every call after it.
  function api(path, body, opts) {
    if (distrusted) return Promise.reject(new Error(CLOSED));
    var post = body !== undefined;
    if (post && performance.now() - provedAt > FRESH_MS) {
      return call("/api/ping").then(function () { return call(path, body, opts); });
    }
    return call(path, body, opts);
  }

  function call(path, body, opts) {
    if (distrusted) return Promise.reject(new Error(CLOSED));
    var post = body !== undefined;
    var nonce = randomHex(16);
    var req = {
      method: post ? "POST" : "GET",
      headers: Object.assign({ "X-Token": TOKEN, "X-Nonce": nonce, "Content-Type": "application/json" },
        opts && opts.headers)
    };
    if (post) req.body = JSON.stringify(body);
    if (opts && opts.keepalive && (!post || new TextEncoder().encode(req.body).length < KEEPALIVE_BYTES)) {
      req.keepalive = true;
    }
    return fetch(path, req).then(function (res) {
      return res.text().catch(function () { return ""; }).then(function (text) {
        if (!proves(res, nonce)) {
          distrust();
          throw new Error(CLOSED);
        }
        distrusted = false;
        provedAt = performance.now();
        // Only a refusal from our own program may send the page looking for a new instance.
        if (res.status === 403) reloadIfTakenOver();
        var reply;
        try { reply = JSON.parse(text); } catch (e) { reply = {}; }
        if (!res.ok) {
          var err = new Error(reply && typeof reply.error === "string" && reply.error ? reply.error : FAILED);
          // The program's code for a refusal the page acts on ("saved-elsewhere").
          if (reply && typeof reply.code === "string") err.code = reply.code;
          throw err;
        }
        return reply;
      });
    }, function () {
      throw new Error(GONE);
    });
  }

  // A refused token from this page's own address: another instance took over the port
  // (an update while the window was open). When the page there holds another token, this
  // one is loaded again from it; edits not yet stored wait in localStorage for it.
  var reloading = false;
  function reloadIfTakenOver() {
    if (reloading) return;
    fetch("/", { cache: "no-store" }).then(function (res) { return res.text(); }).then(function (page) {
      var m = /var TOKEN = "([0-9a-f]+)"/.exec(page);
      if (m && m[1] !== TOKEN && !reloading) {
        reloading = true;
        location.reload();
      }
    }).catch(noop);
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
    // Terms accepted in one window close their dialog in the other windows too.
    var terms = typeof BroadcastChannel === "function" ? new BroadcastChannel("velitrum-terms") : null;
    function accepted() {
      close("about");
      if (onReady && typeof onReady.firstRunDone === "function") onReady.firstRunDone();
    }
    return api("/api/state").then(function (state) {
      $("startBtn").onclick = function () {
        // The choice is kept only when it was saved; a refusal is said, not hidden.
        api("/api/accept", {}).catch(function (e) { toast(e.message, null, true); });
        if (terms) terms.postMessage("accepted");
        accepted();
      };
      if (terms) {
        terms.onmessage = function () {
          if (!$("about").hidden && !$("firstRun").hidden) accepted();
        };
      }
      var prefs = state && state.prefs;
      if (!prefs || prefs.accepted !== true) showAbout(true);
      // While the page lives its proof is kept fresh, so that a write, the last one as the
      // window closes included, goes at once.
      setInterval(function () {
        if (!distrusted && performance.now() - provedAt > REFRESH_MS) call("/api/ping").catch(noop);
      }, 1000);
      setTimeout(function () { checkUpdates(false); }, 1500);
      return state;
    });
  }

  // Arrow keys move through a radio group and choose as they go, in the page's reading
  // order: on a right-to-left page the left arrow goes on and the right arrow back; down
  // and up go on and back too; Home and End go to the ends. Past an end they wrap round.
  var STEPS = { ArrowLeft: 1, ArrowDown: 1, ArrowRight: -1, ArrowUp: -1 };

  // Where the key of e moves to from item i of the n in box, or -1 when it moves nowhere
  // (another key, or one held with Alt, Ctrl or Meta).
  function keyStep(box, e, i, n) {
    if (e.altKey || e.ctrlKey || e.metaKey) return -1;
    var step = STEPS[e.key];
    if (step && getComputedStyle(box).direction !== "rtl" && /Left|Right/.test(e.key)) step = -step;
    if (step) return (i + step + n) % n;
    if (e.key === "Home") return 0;
    if (e.key === "End") return n - 1;
    return -1;
  }

  function radioKeys(box) {
    box.addEventListener("keydown", function (e) {
      var b = e.target.closest("[role=radio]");
      if (!b) return;
      var all = [].slice.call(box.children), to = keyStep(box, e, all.indexOf(b), all.length);
      if (to < 0) return;
      e.preventDefault();
      all[to].click();
      // The click marks the new choice, which makes it the group's Tab stop.
      all[to].focus();
    });
  }

  // A toolbar is one Tab stop: the button last moved to, or the first one that can take
  // the focus (neither disabled nor hidden). The arrow keys move the focus along its
  // buttons in the page's reading order without pressing them, Home and End to the ends;
  // past an end they wrap round.
  function toolbarKeys(box) {
    var stop = null;
    function buttons() {
      return [].slice.call(box.querySelectorAll("button"));
    }
    function usable() {
      return buttons().filter(function (b) { return !b.disabled && b.getClientRects().length > 0; });
    }
    function settle() {
      var list = usable();
      if (list.indexOf(stop) < 0) stop = list[0] || null;
      buttons().forEach(function (b) { b.tabIndex = b === stop ? 0 : -1; });
    }
    box.addEventListener("focusin", function (e) {
      var b = e.target.closest("button");
      if (b && box.contains(b)) stop = b;
      settle();
    });
    box.addEventListener("keydown", function (e) {
      var b = e.target.closest("button");
      if (!b) return;
      var all = usable(), to = keyStep(box, e, all.indexOf(b), all.length);
      if (to < 0) return;
      e.preventDefault();
      all[to].focus();
    });
    // A button that is disabled or hidden gives the Tab stop to the first one left.
    new MutationObserver(settle).observe(box, { subtree: true, attributes: true, attributeFilter: ["disabled", "hidden", "class"] });
    settle();
  }

  return {
    $: $,
    api: api,
    seal: seal,
    unseal: unseal,
    toast: toast,
    busy: busy,
    open: open,
    close: close,
    ask: ask,
    radioKeys: radioKeys,
    toolbarKeys: toolbarKeys,
    showAbout: showAbout,
    start: start
  };
})();
