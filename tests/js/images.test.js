'use strict';
// The program logo and the maker's emblem: 192x192 8-bit RGBA PNG badges,
// transparent outside the circle, opaque inside it, with a gold rim.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { crc32 } = require('../lib/crc32.js');

const root = process.env.VELITRUM_SOURCE || path.join(__dirname, '..', '..');
const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);


// Splits a PNG file into its chunks, checking each chunk's CRC.
function chunks(buf) {
  assert.ok(buf.subarray(0, 8).equals(SIGNATURE), 'PNG signature');
  const out = [];
  let at = 8;
  while (at < buf.length) {
    assert.ok(at + 12 <= buf.length, 'chunk header runs past the end');
    const len = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    assert.ok(at + 12 + len <= buf.length, `chunk ${type} runs past the end`);
    const data = buf.subarray(at + 8, at + 8 + len);
    const crc = buf.readUInt32BE(at + 8 + len);
    assert.equal(crc32(buf.subarray(at + 4, at + 8 + len)), crc, `CRC of ${type}`);
    out.push({ type, data });
    at += 12 + len;
  }
  return out;
}

function header(list) {
  assert.equal(list[0].type, 'IHDR', 'IHDR comes first');
  const d = list[0].data;
  return {
    width: d.readUInt32BE(0), height: d.readUInt32BE(4),
    depth: d[8], colour: d[9], interlace: d[12],
  };
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes a non-interlaced 8-bit RGBA PNG into rows of bytes.
function pixels(list, { width, height }) {
  const raw = zlib.inflateSync(Buffer.concat(list.filter(c => c.type === 'IDAT').map(c => c.data)));
  const bpp = 4, stride = width * bpp;
  assert.equal(raw.length, height * (stride + 1), 'decoded image size');
  const rows = [];
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      assert.notEqual(pred, undefined, `row ${y}: unknown filter ${filter}`);
      row[i] = (src[i] + pred) & 0xff;
    }
    rows.push(row);
    prev = row;
  }
  return (x, y) => [...rows[y].subarray(x * bpp, x * bpp + bpp)];
}

for (const name of ['logo', 'emblem']) {
  test(`web/images/${name}.png`, async t => {
    const list = chunks(fs.readFileSync(path.join(root, 'web', 'images', `${name}.png`)));
    const head = header(list);

    await t.test('is a 192x192 8-bit RGBA image', () => {
      assert.deepEqual(head, { width: 192, height: 192, depth: 8, colour: 6, interlace: 0 });
      assert.equal(list.at(-1).type, 'IEND', 'ends with IEND');
    });

    const at = pixels(list, head);

    await t.test('is transparent outside the badge and opaque inside it', () => {
      for (const [x, y] of [[0, 0], [191, 0], [0, 191], [191, 191]]) {
        assert.equal(at(x, y)[3], 0, `corner ${x},${y}`);
      }
      for (let y = 0; y < 192; y++) {
        for (let x = 0; x < 192; x++) {
          const r = Math.hypot(x + 0.5 - 96, y + 0.5 - 96);
          if (r > 97) assert.equal(at(x, y)[3], 0, `outside the circle at ${x},${y}`);
          else if (r < 94) assert.equal(at(x, y)[3], 255, `inside the circle at ${x},${y}`);
        }
      }
    });

    await t.test('has a gold rim all round', () => {
      for (let deg = 0; deg < 360; deg += 5) {
        const a = deg * Math.PI / 180;
        const x = Math.floor(96 + 89 * Math.cos(a)), y = Math.floor(96 + 89 * Math.sin(a));
        const [r, g, b] = at(x, y);
        assert.ok(r > 150 && g > 90 && r - b > 80, `rim at ${deg} degrees is ${r},${g},${b}`);
      }
    });
  });
}
