// The editor's writes of the work document. One write at a time, in the order the edits
// were made; each names the revision it was based on, and one refused because another
// window saved meanwhile reads the stored document again, lays this window's own changes
// over it and is sent again. A write that lands is told to the other windows of the
// browser, which lay it under their own changes at once. Until a change has landed it is
// also kept in localStorage, so that a reload or a closed window, which may cancel the
// last write of a large document, loses nothing: the next page to start lays it over the
// stored document and writes it. A card on screen that its window's going, or another
// window's write, would leave in no saved item is kept as a draft (Drafts) first; which
// window wrote the stored card is told by the channel and noted in localStorage.
var Sync = (function () {
  "use strict";

  var WAIT = 600; // a burst of edits gives one write, this long after its last edit
  var TRIES = 5; // refusals in a row before the message is shown
  var PENDING = "velitrum-pending:"; // + the window's id: its changes not yet stored
  var LANDED = "velitrum-landed"; // when a write of any window last landed
  var WRITER = "velitrum-writer"; // and the id of that window
  var WINDOW = "velitrum-window"; // in sessionStorage: this window's id, kept over a reload
  var LOCK = "velitrum-window:"; // + the id: held while the window lives

  var DRAFT_KEPT = "הזמנה שלא נשמרה בחלון אחר נשמרה כ\"טיוטה\" ב\"השמורות שלי\".";

  var ctx = null;
  var started = false; // the start-up state has come
  var revision = null; // of the stored document this window's copy is based on; null: unknown
  var base = { items: [] }; // that stored document
  var timer = null;
  var busy = false; // a write is under way
  var again = false; // and another is to follow it
  var edits = 0; // edits made so far, to tell whether a write covered the last of them
  var winId = "";
  var channel = null;
  var baseBy = ""; // the window that wrote base, as far as this one knows
  var adopted = ""; // the window whose stored card this one took over at its start
  var closing = false; // the window went leaving its card as a draft: the stored card stays

  // The page's document, with the card on screen as its cur.
  function pageDoc() {
    ctx.doc.cur = ctx.inv;
    return ctx.doc;
  }

  // A merged document takes the place of the page's.
  function replace(doc) {
    var before = ctx.doc.items;
    ctx.doc = doc;
    ctx.savedChanged();
    if (Drafts.added(before, doc.items).length) Base.toast(DRAFT_KEPT);
  }

  // Drafts were added to the page's list.
  function drafted() {
    ctx.savedChanged();
    Base.toast(DRAFT_KEPT);
  }

  // The document as it is to be written: this window's card, or, once it has gone
  // leaving its card as a draft, the stored card left as it was.
  function current() {
    var doc = pageDoc();
    if (closing) {
      doc = Object.assign({}, doc, { cur: base.cur === undefined ? null : base.cur });
    }
    return doc;
  }

  // Is by another window than this one and the one whose card it took over?
  function others(by) {
    return !!by && by !== winId && by !== adopted;
  }

  function writer() {
    var s = store();
    return (s && s.getItem(WRITER)) || "";
  }

  // Is the stored card that of another window? The last writer noted in localStorage
  // tells it also before that window's write has been told to this one.
  function othersCard() {
    return others(writer()) || (!!base.cur && others(baseBy));
  }

  var copy = Shared.copy;

  function store() {
    try { return window.localStorage; } catch (e) { return null; }
  }

  function itemsOf(doc) {
    return doc && Array.isArray(doc.items) ? doc.items : [];
  }

  // A stored value that is no WorkData gives a fresh document, as at start-up.
  function workOf(data) {
    return data && typeof data === "object" && Array.isArray(data.items) ? data : { items: [], cur: null };
  }

  // ---- the changes not yet stored ----

  function keepPending() {
    var s = store();
    if (!s || !started) return;
    var doc = current();
    try {
      // A window going with its card as a draft notes so: a reload brings the card back
      // to its screen, while a window closed for good leaves the stored card there.
      // Sealed: no page that another listener serves on the port can read it.
      s.setItem(PENDING + winId, Base.seal(JSON.stringify({
        at: Date.now(), cur: pageDoc().cur, closing: closing, changes: Changes.diff(itemsOf(base), itemsOf(doc))
      })));
    } catch (e) { /* full: the writes themselves still go */ }
  }

  function dropPending() {
    var s = store();
    if (s) s.removeItem(PENDING + winId);
  }

  // ---- merging ----

  // Takes the stored document theirs as the new base and lays this window's changes
  // since the old base over it; the invitation on screen stays this window's own.
  // A stored value that is no WorkData (gone, or set aside as broken meanwhile) holds
  // nothing newer: this window's copy is kept whole.
  function rebase(theirs, rev, by) {
    var mine = current();
    if (!(theirs && typeof theirs === "object" && Array.isArray(theirs.items))) theirs = copy(mine);
    var merged = copy(theirs);
    merged.items = Changes.apply(Changes.diff(itemsOf(base), itemsOf(mine)), itemsOf(theirs));
    merged.cur = mine.cur;
    base = theirs;
    baseBy = by;
    revision = rev;
    adopted = "";
    replace(merged);
  }

  function reload() {
    return Base.api("/api/state").then(function (state) {
      rebase(state.data, typeof state.revision === "number" ? state.revision : null, writer());
    });
  }

  // ---- writing ----

  function landed(body, rev) {
    if (revision === null || rev > revision) {
      revision = rev;
      base = body;
      baseBy = winId;
      adopted = "";
    }
    var s = store();
    if (s) {
      s.setItem(LANDED, String(Date.now()));
      if (!closing) s.setItem(WRITER, winId);
    }
    if (channel) channel.postMessage({ from: winId, revision: rev, doc: body });
  }

  function failed(e) {
    Base.toast("השמירה לא הצליחה: " + e.message, null, true);
  }

  function send(tries, keepalive) {
    busy = true;
    again = false;
    var madeAt = edits;
    function write() {
      var body = copy(current());
      return Base.api("/api/data", body, { keepalive: keepalive, headers: { "X-Revision": String(revision) } })
        .then(function (reply) {
          landed(body, reply.revision);
          if (madeAt === edits) dropPending();
        });
    }
    // A window that never read the stored document reads it first, so that it never
    // writes over what it has not seen. Otherwise the request goes out at once, so that
    // one sent as the page goes leaves before the page does.
    // One sent as the page goes does not wait to look for the card of a window gone.
    var ready = revision === null ? reload().then(keepalive ? null : keepOrphan).then(write) :
      keepalive ? write() : keepOrphan().then(write);
    return ready.then(function () {
      busy = false;
      if (again) send(0);
    }, function (e) {
      if (e.code === "saved-elsewhere" && tries < TRIES) {
        return reload().then(function () {
          send(tries + 1);
        }, function (e2) {
          busy = false;
          failed(e2);
        });
      }
      busy = false;
      failed(e);
    });
  }

  // The stored card is that of another window that has gone since, and it is in no saved
  // item: it is kept as that window's draft before this window's card takes its place.
  function keepOrphan() {
    if (!base.cur || !others(baseBy)) return Promise.resolve();
    var gone = baseBy, card = base.cur;
    return liveWindows().then(function (live) {
      if (live && live.indexOf(LOCK + gone) >= 0) return;
      var doc = pageDoc();
      if (Changes.same(card, doc.cur)) return;
      var items = Drafts.keep(doc.items, card, gone);
      if (items === doc.items) return;
      doc.items = items;
      keepPending();
      drafted();
    });
  }

  function flush() {
    clearTimeout(timer);
    timer = null;
    if (busy) again = true;
    else send(0);
  }

  // An edit was made: it is kept aside and written, at once or after the wait.
  function persist(now) {
    edits++;
    keepPending();
    clearTimeout(timer);
    timer = null;
    if (now) flush();
    else timer = setTimeout(flush, WAIT);
  }

  // As the window goes: when its card is not the stored one (another window wrote since)
  // and holds work in no saved item, it leaves that card as its draft and the stored card
  // as it is. Otherwise a write still waiting is sent at once. Either goes as a request
  // that outlives the page where its size allows; the kept copy covers the rest.
  window.addEventListener("pagehide", function () {
    if (started && !closing && othersCard()) {
      var doc = pageDoc();
      var items = Changes.same(doc.cur, base.cur) ? doc.items : Drafts.keep(doc.items, doc.cur, winId);
      if (items !== doc.items) {
        doc.items = items;
        closing = true;
        edits++;
        keepPending();
        clearTimeout(timer);
        timer = null;
        if (!busy) send(0, true);
        return;
      }
    }
    if (!timer && !again) return;
    clearTimeout(timer);
    timer = null;
    if (!busy) send(0, true);
  });

  // A page kept by the browser and shown again is a window again, with its own card.
  window.addEventListener("pageshow", function (e) {
    if (e.persisted) closing = false;
  });

  // ---- start ----

  // The ids of the windows alive now, or null where the browser cannot tell.
  function liveWindows() {
    if (!navigator.locks || !navigator.locks.query) return Promise.resolve(null);
    return navigator.locks.query().then(function (q) {
      return (q.held || []).map(function (l) { return l.name; });
    }, function () { return null; });
  }

  function listen() {
    if (typeof BroadcastChannel !== "function") return;
    channel = new BroadcastChannel("velitrum-work");
    channel.onmessage = function (e) {
      var m = e.data || {};
      if (m.from === winId || typeof m.revision !== "number") return;
      if (revision !== null && m.revision > revision) rebase(m.doc, m.revision, String(m.from || ""));
    };
  }

  // Starts the writes from the state reply (null when there is none), over the page's
  // document as it stands: once the changes that this window or a closed one left
  // unstored are laid over the document, the card to show is put on screen (this
  // window's own after a reload, else the stored one), drafts kept meanwhile are told,
  // and what was laid over is written.
  function ready(state) {
    var before = ctx.doc.items.slice();
    started = true;
    revision = state && typeof state.revision === "number" ? state.revision : null;
    base = copy(workOf(state && state.data));
    var ss = null;
    try { ss = window.sessionStorage; } catch (e) { /* none */ }
    winId = (ss && ss.getItem(WINDOW)) || "";
    closing = false;
    baseBy = adopted = writer();
    listen();
    return liveWindows().then(function (live) {
      // A copied tab comes with the sessionStorage of its original: it takes an id of its own.
      if (!winId || (live && live.indexOf(LOCK + winId) >= 0)) winId = Shared.newId();
      if (ss) ss.setItem(WINDOW, winId);
      if (navigator.locks) navigator.locks.request(LOCK + winId, function () { return new Promise(function () {}); });
      var r = recover(live);
      ctx.doc = r.doc;
      if (r.cur && typeof r.cur === "object") ctx.inv = Object.assign(Core.blank(r.cur.type), r.cur);
      ctx.fill();
      if (Drafts.added(before, r.doc.items).length) Base.toast(DRAFT_KEPT);
      if (r.recovered) persist(true);
    }).catch(function () { ctx.fill(); });
  }

  function recover(live) {
    var s = store(), doc = workOf(pageDoc()), cur = null, recovered = false;
    if (!s) return { doc: doc, cur: null, recovered: false };
    var landedAt = Number(s.getItem(LANDED)) || 0, newest = 0, entries = [];
    for (var i = 0; i < s.length; i++) {
      var key = s.key(i);
      if (key.indexOf(PENDING) !== 0) continue;
      var id = key.slice(PENDING.length), own = id === winId;
      // Another window's changes are its own to write while it lives.
      if (!own && (!live || live.indexOf(LOCK + id) >= 0)) continue;
      // One that this program did not seal is none of ours: it is dropped, never laid over.
      var kept = Base.unseal(s.getItem(key)), e = null;
      try { e = JSON.parse(kept); } catch (err) { /* none */ }
      if (e && typeof e === "object") entries.push({ key: key, id: id, own: own, e: e });
      else s.removeItem(key);
    }
    entries.sort(function (a, b) { return a.e.at - b.e.at; });
    entries.forEach(function (x) {
      var items = Changes.apply(x.e.changes || [], doc.items);
      if (!Changes.same(items, doc.items)) recovered = true;
      doc.items = items;
      // This window's own screen comes back on a reload, and the draft it left going is
      // taken back; a closed window's screen only when nothing was stored after its last
      // edit and it left no draft, else it is kept as that window's draft.
      if (x.e.cur && (x.own || (!x.e.closing && x.e.at > landedAt && x.e.at > newest))) {
        if (!Changes.same(x.e.cur, cur || doc.cur)) recovered = true;
        // The card it takes the place of, when another window's, is kept as a draft.
        var replaced = cur || (baseBy !== x.id ? doc.cur : null);
        if (replaced && !x.own && !Changes.same(replaced, x.e.cur)) doc.items = Drafts.keep(doc.items, replaced, "");
        if (x.own && x.e.closing) {
          var back = doc.items.filter(function (it) { return !(Drafts.isDraft(it) && it.from === x.id); });
          if (back.length !== doc.items.length) recovered = true;
          doc.items = back;
        }
        cur = x.e.cur;
        newest = x.e.at;
      } else if (x.e.cur && !Changes.same(x.e.cur, doc.cur)) {
        var kept = Drafts.keep(doc.items, x.e.cur, x.id);
        if (kept !== doc.items) recovered = true;
        doc.items = kept;
      }
      s.removeItem(x.key); // what was laid over is kept again by the write that follows
    });
    // A window that shows a card of its own took over no other window's.
    if (cur) adopted = "";
    return { doc: doc, cur: cur, recovered: recovered };
  }

  // Returns {persist(now), pending(), ready(state)}: an edit to write, at once or after
  // the wait; whether a write waits or is under way; the start of the work.
  function start(c) {
    ctx = c;
    return {
      persist: persist,
      pending: function () { return !!timer || busy; },
      ready: ready
    };
  }

  return { start: start };
})();
