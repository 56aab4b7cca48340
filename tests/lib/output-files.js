// Whole output files as the program's checks read them, for stand-in browsers to write:
// a PDF ("%PDF-" first, "%%EOF" last) and a PNG (signature, IHDR of width by height,
// IEND last), each padded to about `size` bytes. Both functions are self-contained, so a
// stand-in script can carry their source text.
"use strict";

function pdfBytes(_w, _h, size = 5000) {
  const head = "%PDF-1.4\n";
  const tail = "\ntrailer\n%%EOF\n";
  return Buffer.from(head + "p".repeat(Math.max(0, size - head.length - tail.length)) + tail, "latin1");
}

function pngBytes(w, h, size = 5000) {
  const be = (n) => Buffer.from([n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255]);
  const ihdr = Buffer.concat([be(13), Buffer.from("IHDR"), be(w), be(h), Buffer.from([8, 6, 0, 0, 0]), Buffer.from("CRC!")]);
  const iend = Buffer.from([0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]);
  const sig = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const filler = Math.max(0, size - sig.length - ihdr.length - iend.length - 12);
  const idat = Buffer.concat([be(filler), Buffer.from("IDAT"), Buffer.alloc(filler, 120), Buffer.from("CRC!")]);
  return Buffer.concat([sig, ihdr, idat, iend]);
}

module.exports = { pdfBytes, pngBytes };
