#!/usr/bin/env node
// Contact sheet of the card designs: draws every design as an invitation (A5 proportions)
// and as a notice (square) with the card engine, in headless Chromium, into one PNG.
// After the designs comes one row of the ten frames on the landscape and the story sizes.
//
//   node tools/contact-sheet.js [--out FILE] [--width PX] [--frames a,b] [--pals a,b]
//                               [--zoom N] [--clip X,Y,W,H] [--core FILE] [--no-fonts]
//                               [--wording FILE] [--sizes]
//
// --width is the width of one card in CSS pixels (default 220); --frames and --pals limit
// the sheet to some frames or colour sets; --zoom is the device pixel ratio of the picture;
// --clip keeps one rectangle of the sheet (CSS pixels), to look at a detail closely;
// --wording names a JSON file {"inv": {...}, "notice": {...}} of fields laid over the
// default invitation and notice, to see the cards with wording of one's own. --sizes draws
// instead every frame at every size with the three wordings of tests/browser/lib/wordings.js
// (the wedding's defaults, a long and a short wording), one row a frame and wording.
"use strict";
const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "..");

function options(argv) {
  const o = { out: "contact-sheet.png", width: 220, zoom: 1, core: path.join(root, "web/engine/core.js"), fonts: true };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(a + " needs a value");
      return argv[++i];
    };
    if (a === "--out") o.out = next();
    else if (a === "--width") o.width = Number(next());
    else if (a === "--zoom") o.zoom = Number(next());
    else if (a === "--frames") o.frames = next().split(",");
    else if (a === "--pals") o.pals = next().split(",");
    else if (a === "--clip") {
      const [x, y, width, height] = next().split(",").map(Number);
      o.clip = { x, y, width, height };
    } else if (a === "--core") o.core = next();
    else if (a === "--no-fonts") o.fonts = false;
    else if (a === "--sizes") o.sizes = true;
    else if (a === "--wording") o.wording = JSON.parse(fs.readFileSync(next(), "utf8"));
    else throw new Error("unknown option " + a);
  }
  if (!(o.width > 40) || !(o.zoom > 0)) throw new Error("bad --width or --zoom");
  return o;
}

// The page: the engine inline, the Linux font faces, the card style, and a script that
// draws the sheet and fits every card as the editor's gallery does.
function page(o) {
  const core = fs.readFileSync(o.core, "utf8");
  const fonts = o.fonts ? fs.readFileSync(path.join(root, "web/base/fonts-linux.css"), "utf8") : "";
  const { WORDINGS } = require(path.join(root, "tests/browser/lib/wordings.js"));
  const conf = JSON.stringify({ width: o.width, frames: o.frames || null, pals: o.pals || null, wording: o.wording || {},
    sizes: o.sizes ? WORDINGS : null })
    .replace(/</g, "\\u003c");
  return `<!DOCTYPE html><html lang="he" dir="rtl"><head><meta charset="utf-8">
<style>${fonts}</style><style id="cards"></style>
<style>
body{margin:0;padding:16px;background:#d9d6cf;font:13px/1.3 sans-serif;direction:ltr}
h2{margin:18px 0 6px;font-size:15px}
.row{display:flex;flex-wrap:wrap;gap:10px;align-items:flex-start}
.cell{display:flex;flex-direction:column;gap:3px}
.cell b{font-weight:400;font-size:11px;color:#333}
</style>
<script>${core}</script></head><body><script>
(function () {
  "use strict";
  var conf = ${conf};
  document.getElementById("cards").textContent = Core.cardCSS();
  function box(sizeId, w) {
    var s = Core.size(sizeId), h = Math.round(w * s.h / s.w);
    return { w: w + "px", h: h + "px", unit: w / 100 + "px" };
  }
  function cell(inv, b, label) {
    return '<div class="cell">' + Core.render(inv, b) + "<b>" + Core.esc(label) + "</b></div>";
  }
  var inv = Core.blank("wedding");
  inv.date = "2025-09-23";
  var notice = Core.blank("mt-birth");
  notice.date = "2025-10-07";
  Object.assign(inv, conf.wording.inv || {});
  Object.assign(notice, conf.wording.notice || {});
  var html = "";
  if (conf.sizes) {
    // Every frame at every size, one row a frame and wording; a card is as tall as a
    // portrait card of the given width, the wide one proportionally wider.
    var H = conf.width * 1.414;
    Core.FRAMES.forEach(function (f) {
      if (conf.frames && conf.frames.indexOf(f.id) < 0) return;
      var pal = conf.pals ? conf.pals[0] : "navy";
      Object.keys(conf.sizes).forEach(function (name) {
        var w = conf.sizes[name], r = Object.assign(Core.blank(w.type), w, { design: f.id + "-" + pal });
        html += '<div class="row">';
        Core.SIZES.forEach(function (s) {
          var cw = Math.round(Math.min(H * s.w / s.h, conf.width * 1.6));
          html += cell(Object.assign({}, r, { size: s.id }), box(s.id, cw), f.id + " " + s.id + " " + name);
        });
        html += "</div>";
      });
    });
  } else Core.FRAMES.forEach(function (f) {
    if (conf.frames && conf.frames.indexOf(f.id) < 0) return;
    var designs = Core.DESIGNS.filter(function (d) {
      return d.frame === f.id && (!conf.pals || conf.pals.indexOf(d.pal) >= 0);
    });
    html += "<h2>" + Core.esc(f.id) + "</h2>";
    [[inv, "a5"], [notice, "sq"]].forEach(function (k) {
      html += '<div class="row">';
      designs.forEach(function (d) {
        var r = Object.assign({}, k[0], { design: d.id });
        html += cell(r, box(k[1], conf.width), d.id + " " + k[1]);
      });
      html += "</div>";
    });
  });
  if (!conf.sizes) html += "<h2>wide / story</h2><div class=\\"row\\">";
  if (!conf.sizes) Core.FRAMES.forEach(function (f) {
    if (conf.frames && conf.frames.indexOf(f.id) < 0) return;
    var pal = conf.pals ? conf.pals[0] : "navy";
    html += cell(Object.assign({}, notice, { design: f.id + "-" + pal, size: "wide" }), box("wide", conf.width * 1.6), f.id + " wide");
    html += cell(Object.assign({}, inv, { design: f.id + "-" + pal, size: "story" }), box("story", conf.width), f.id + " story");
  });
  if (!conf.sizes) html += "</div>";
  document.body.innerHTML = html;
  var fits = [];
  document.fonts.ready.then(function () {
    document.querySelectorAll(".cd").forEach(function (c) { fits.push(Core.fit(c)); });
    window.sheetDone = fits;
  });
})();
</script></body></html>`;
}

async function main() {
  const o = options(process.argv.slice(2));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  try {
    const cols = o.sizes ? 8 : o.pals ? o.pals.length : 12;
    const width = Math.max(800, Math.ceil(40 + cols * (o.width + 10)));
    const ctx = await browser.newContext({ viewport: { width, height: 900 }, deviceScaleFactor: o.zoom });
    const p = await ctx.newPage();
    const errors = [];
    p.on("pageerror", (e) => errors.push(String(e)));
    await p.setContent(page(o));
    const fits = await p.waitForFunction(() => window.sheetDone, null, { timeout: 60000 }).then((h) => h.jsonValue());
    if (errors.length) throw new Error("page error: " + errors.join("; "));
    await p.screenshot(o.clip ? { path: o.out, fullPage: true, clip: o.clip } : { path: o.out, fullPage: true });
    const shrunk = fits.filter((k) => k < 0.995).length;
    console.log(`${o.out}: ${fits.length} cards, ${shrunk} with shrunk text`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e.message || e);
  process.exit(1);
});
