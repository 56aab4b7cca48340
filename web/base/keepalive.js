// The keep-alive of every page the program shows: asks /alive every 5 s for as long as
// the page lives, since the program ends by itself 45 s after the last request. The timer
// runs in a dedicated worker: a hidden page (a minimised or covered window, a print window
// in the background) has its own timers cut to one wake-up a minute after a short while,
// which would let the idle limit run out under an open window; a worker's timers keep
// their pace. Where no worker can be made, a page timer does the same work.
(function () {
  "use strict";

  // The worker's whole script, or the page's own timer. Replies never come from the
  // cache, so every ask reaches the program.
  function askEvery5s(url) {
    setInterval(function () {
      fetch(url, { cache: "no-store" }).catch(function () {});
    }, 5000);
  }

  // A worker made from a Blob has no address of its own to resolve "/alive" against.
  var url = new URL("/alive", location.href).href;
  try {
    var src = "(" + askEvery5s + ")(" + JSON.stringify(url) + ");";
    var worker = new Worker(URL.createObjectURL(new Blob([src], { type: "text/javascript" })));
    worker.onerror = function () {
      worker.terminate();
      askEvery5s(url);
    };
  } catch (e) {
    askEvery5s(url);
  }
})();
