// Card engine: the catalogue, Hebrew dates, and the drawing of one card at any size.
// Loaded inline by every page that draws cards, and by Node for tests.
var Core = (function () {
  "use strict";

  // ==== catalogue and dates ====

  // ==== end catalogue and dates ====

  // ==== frames, drawing and the one-card page ====

  // ==== end frames, drawing and the one-card page ====

  return {};
})();
if (typeof module === "object" && module && module.exports) module.exports = Core;
