// Reads a PNG (8-bit RGB or RGBA, not interlaced) into its size and a pixel reader, and
// tells whether its bytes are whole (the signature first, the IEND chunk last).
"use strict";
const assert = require("node:assert/strict");
const zlib = require("node:zlib");

function wholePNG(buf) {
  return (
    buf.subarray(0, 8).toString("hex") === "89504e470d0a1a0a" &&
    buf.subarray(buf.length - 12).toString("hex") === "0000000049454e44ae426082"
  );
}

function decodePNG(buf) {
  assert.ok(wholePNG(buf), "a whole PNG");
  let width = 0, height = 0, depth = 0, colour = 0, interlace = 0;
  const idat = [];
  for (let at = 8; at < buf.length; ) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString("latin1", at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      [depth, colour, , , interlace] = data.subarray(8, 13);
    } else if (type === "IDAT") idat.push(data);
    else if (type === "IEND") break;
    at += 12 + len;
  }
  assert.equal(depth, 8);
  assert.equal(interlace, 0);
  const bpp = { 2: 3, 6: 4 }[colour];
  assert.ok(bpp, `colour type ${colour}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const img = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = img.subarray(y * stride, (y + 1) * stride);
    const up = y ? img.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? out[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
      let v;
      if (filter === 0) v = 0;
      else if (filter === 1) v = a;
      else if (filter === 2) v = b;
      else if (filter === 3) v = (a + b) >> 1;
      else {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + v) & 255;
    }
  }
  const pixel = (x, y) => [...img.subarray(y * stride + x * bpp, y * stride + x * bpp + 3)];
  return { width, height, pixel };
}

module.exports = { decodePNG, wholePNG };
