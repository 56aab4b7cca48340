// Pages of a PDF read back with poppler for the output tests: the page count and size,
// a page as RGB pixels, and how much of a card area differs from a reference picture.
"use strict";
const { execFileSync } = require("node:child_process");

const DPI = 100;
// At most this share of blocks may differ for a card to count as the same card: an equal
// card gives none, another guest's card (a line of other text) one in a thousand or more.
const SAME = 0.0005;

function pdfInfo(file) {
  const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
  const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  return { pages: Number(/Pages:\s+(\d+)/.exec(info)[1]), w: Math.round((Number(w) * 25.4) / 72), h: Math.round((Number(h) * 25.4) / 72) };
}

// One page of a PDF as RGB pixels: at DPI, or scaled to exactly w by h pixels.
function picture(file, page, size) {
  const scale = size ? ["-scale-to-x", String(size.w), "-scale-to-y", String(size.h)] : ["-r", String(DPI)];
  const ppm = execFileSync("pdftoppm", [...scale, "-f", String(page), "-l", String(page), file], { maxBuffer: 1 << 28 });
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString("latin1", 0, 40));
  const width = Number(m[1]), height = Number(m[2]), at = m[0].length;
  const px = (x, y) => ppm.subarray(at + (y * width + x) * 3, at + (y * width + x) * 3 + 3);
  return { width, height, px, light: (x, y) => Math.min(...px(x, y)) > 200, dark: (x, y) => Math.max(...px(x, y)) < 180 };
}

// The share of 8 by 8 pixel blocks (2 mm) of the area whose mean colour is more than 40
// off in some channel from the same block of the reference picture (of the same size),
// at the best of the offsets up to 2 pixels: the two are drawn at different scales and
// offsets within a pixel, so an edge may fall a pixel over, which moves a block's mean a
// little, while a different or moved text moves it much.
function differs(pic, area, ref) {
  const B = 8;
  const mean = (px, x0, y0) => {
    const m = [0, 0, 0];
    for (let y = y0; y < y0 + B; y++) for (let x = x0; x < x0 + B; x++) { const v = px(x, y); m[0] += v[0]; m[1] += v[1]; m[2] += v[2]; }
    return m.map((v) => v / (B * B));
  };
  const refMeans = [];
  for (let by = 2; by + B + 2 <= area.h; by += B) for (let bx = 2; bx + B + 2 <= area.w; bx += B) refMeans.push([bx, by, mean(ref.px, bx, by)]);
  let best = 1;
  for (let dy = -2; dy <= 2; dy++) {
    for (let dx = -2; dx <= 2; dx++) {
      let bad = 0;
      for (const [bx, by, m] of refMeans) {
        const a = mean(pic.px, area.x + bx + dx, area.y + by + dy);
        bad += a.some((v, k) => Math.abs(v - m[k]) > 40);
      }
      best = Math.min(best, bad / refMeans.length);
    }
  }
  return best;
}

module.exports = { DPI, SAME, pdfInfo, picture, differs };
