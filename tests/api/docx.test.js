// "/api/docx" against the real program, its documents read by programs that are not ours:
// Python's zipfile and unzip for the archive, LibreOffice turning a document with
// headings, a page break, a table with a header row and shading, and a PNG and a JPEG
// picture into a PDF, and poppler reading that PDF's pages, words and pixels. Then the
// file names, the bad input that must write no file, and the content that is dropped.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { execFileSync, spawnSync } = require("node:child_process");
const { start, waitFor } = require("../lib/program");
const { crc32 } = require("../lib/crc32.js");

const BAD_INPUT = "המידע שנשלח לא תקין";
const WORD_FAILED = "שמירת קובץ ה-Word לא הצליחה";
const W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}";
const FIXED_PARTS = [
  "[Content_Types].xml",
  "_rels/.rels",
  "word/_rels/document.xml.rels",
  "word/document.xml",
  "word/styles.xml",
  "word/footer1.xml",
  "docProps/core.xml",
];
const have = (program) => spawnSync("sh", ["-c", `command -v ${program}`]).status === 0;

let p;
let work; // files of the test's own, beside the program's folders

before(async () => {
  p = await start();
  work = path.join(p.dirs.root, "work");
  fs.mkdirSync(work);
});
after(async () => {
  await p.stop();
  fs.rmSync(p.dirs.root, { recursive: true, force: true });
});

// --- pictures ---------------------------------------------------------------------


// A PNG of one colour, width by height pixels.
function png(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array(width).fill([r, g, b]).flat())]);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(Array(height).fill(row)))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// A blue JPEG, 48 by 32 pixels, drawn by pdftoppm from a PDF of one filled rectangle.
function jpeg() {
  const content = "0.1 0.3 0.8 rg 0 0 48 32 re f";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 48 32] /Contents 4 0 R /Resources << >> >>",
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ];
  let pdf = "%PDF-1.4\n";
  const offsets = objects.map((o, i) => {
    const at = pdf.length;
    pdf += `${i + 1} 0 obj\n${o}\nendobj\n`;
    return at;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  pdf += offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("");
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  const file = path.join(work, "blue.pdf");
  fs.writeFileSync(file, pdf);
  execFileSync("pdftoppm", ["-jpeg", "-r", "72", "-singlefile", file, path.join(work, "blue")]);
  return fs.readFileSync(path.join(work, "blue.jpg"));
}

const dataURL = (kind, bytes) => `data:image/${kind};base64,${bytes.toString("base64")}`;

// --- reading what the program wrote ---------------------------------------------------

// The archive as Python's zipfile reads it: the CRC check of every entry, and each
// entry's name, method, date and time, size, and for XML parts whether they parse.
const INSPECT = `
import json, sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
out = {"bad": z.testzip(), "entries": []}
for i in z.infolist():
    e = {"name": i.filename, "method": i.compress_type, "time": list(i.date_time), "size": i.file_size}
    if i.filename.endswith((".xml", ".rels")):
        try:
            root = ET.fromstring(z.read(i))
            e["xml"] = "ok"
            e["paragraphs"] = len(list(root.iter("${W}p")))
        except ET.ParseError as err:
            e["xml"] = str(err)
    out["entries"].append(e)
print(json.dumps(out))
`;
function inspect(file) {
  return JSON.parse(execFileSync("python3", ["-c", INSPECT, file], { encoding: "utf8" }));
}

// Checks what every document shares and returns its entry names.
function checkPackage(file) {
  const z = inspect(file);
  assert.equal(z.bad, null, "every CRC-32 is right");
  for (const e of z.entries) {
    assert.equal(e.method, 8, `${e.name} is Deflate-compressed`);
    assert.deepEqual(e.time, [1980, 0, 0, 0, 0, 0], `${e.name} has a zero date and time`);
    if (e.xml) assert.equal(e.xml, "ok", `${e.name} is well-formed XML with its prefixes declared`);
  }
  const names = z.entries.map((e) => e.name);
  assert.deepEqual(names.slice(0, 7), FIXED_PARTS);
  const test = spawnSync("unzip", ["-t", file], { encoding: "utf8" });
  assert.equal(test.status, 0, test.stdout + test.stderr);
  // unzip lists the same entries in the same order.
  const listed = execFileSync("unzip", ["-Z1", file], { encoding: "utf8" }).trim().split("\n");
  assert.deepEqual(listed, names);
  return { names, entries: z.entries };
}

const entry = (file, name) => execFileSync("unzip", ["-p", file, name], { maxBuffer: 1 << 30 });
const sha = (b) => crypto.createHash("sha256").update(b).digest("hex");
const outputFiles = () => (fs.existsSync(p.dirs.output) ? fs.readdirSync(p.dirs.output).sort() : []);

async function post(name, doc) {
  const r = await p.api("/api/docx", { name, doc });
  assert.equal(r.status, 200, r.text);
  assert.equal(path.dirname(r.json.path), p.dirs.output);
  assert.ok(fs.existsSync(r.json.path));
  return r.json.path;
}

// --- the document LibreOffice reads ------------------------------------------------------

const SHADE = [0xd9, 0xe2, 0xf3];
const GREEN = [30, 160, 60];
const ROWS = 50;

function showcase() {
  const cell = (text, shade) => ({ paras: [[{ text, b: !!shade }]], shade });
  const rows = [[cell("COLA", "D9E2F3"), cell("COLB", "D9E2F3"), cell("COLC", "D9E2F3")]];
  for (let i = 1; i <= ROWS; i++) rows.push([cell(`אורח ${i}`), cell(String(i)), cell(i === ROWS ? "LASTROW" : "ROWC")]);
  return {
    title: "Showcase & co",
    credit: "CREDITMARK",
    blocks: [
      { t: "h1", align: "center", runs: [{ text: "הזמנה לחתונה" }] },
      { t: "p", runs: [{ text: "שורה ראשונה\nשורה שנייה " }, { text: "מודגש", b: true, color: "C00000" }] },
      { t: "p", align: "center", runs: [{ text: "CENTERMARK" }] },
      { t: "p", space: 12, runs: [{ text: "RIGHTMARK" }] },
      {
        t: "p",
        runs: [
          { img: dataURL("png", png(60, 60, GREEN)), w: 60 },
          { text: "   " },
          { img: dataURL("jpeg", jpeg()), w: 90, h: 60 },
        ],
      },
      { t: "h2", runs: [{ text: "פרטים" }] },
      { t: "p", runs: [{ text: "עמוד הבא: רשימת המוזמנים" }] },
      { t: "break" },
      { t: "h2", runs: [{ text: "רשימת המוזמנים" }] },
      { t: "table", head: true, widths: [40, 30, 30], height: 20, rows },
    ],
  };
}

// The words of one PDF page with their boxes, as pdftotext reads them.
function words(pdf, page) {
  const html = execFileSync("pdftotext", ["-bbox", "-f", String(page), "-l", String(page), pdf, "-"], {
    encoding: "utf8",
  });
  const out = [];
  const re = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g;
  for (let m; (m = re.exec(html)); ) {
    out.push({ text: m[5], xMin: +m[1], yMin: +m[2], xMax: +m[3], yMax: +m[4] });
  }
  return out;
}
const word = (list, text) => list.find((w) => w.text === text);

// One PDF page drawn by pdftoppm at dpi, as a pixel reader in PDF points.
function pagePixels(pdf, page, dpi = 72) {
  const ppm = execFileSync("pdftoppm", ["-r", String(dpi), "-f", String(page), "-l", String(page), pdf], {
    maxBuffer: 1 << 28,
  });
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString("latin1", 0, 40));
  const width = Number(m[1]);
  const at = m[0].length;
  const scale = dpi / 72;
  return {
    width,
    height: Number(m[2]),
    at: (x, y) => {
      const i = at + (Math.round(y * scale) * width + Math.round(x * scale)) * 3;
      return [...ppm.subarray(i, i + 3)];
    },
    raw: (px, py) => [...ppm.subarray(at + (py * width + px) * 3, at + (py * width + px) * 3 + 3)],
  };
}
const near = (a, b, tolerance = 40) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

describe("a document read by LibreOffice", { skip: !have("soffice") && "no LibreOffice here" }, () => {
  let docx, pdf;
  const PAGE_W = 595.3; // A4 in points
  const MARGIN = 42.5; // 850 twips

  before(async () => {
    docx = await post("showcase", showcase());
    const profile = path.join(work, "lo-profile");
    const r = spawnSync(
      "soffice",
      [`-env:UserInstallation=file://${profile}`, "--headless", "--convert-to", "pdf", "--outdir", work, docx],
      { encoding: "utf8", timeout: 180000, env: { ...process.env, HOME: work } },
    );
    pdf = path.join(work, "showcase.pdf");
    assert.ok(fs.existsSync(pdf), `LibreOffice made no PDF: ${r.stdout} ${r.stderr}`);
    if (process.env.VELITRUM_KEEP_PDF) fs.copyFileSync(pdf, process.env.VELITRUM_KEEP_PDF);
  });

  it("is a whole package with both pictures after the fixed parts", () => {
    const { names } = checkPackage(docx);
    assert.deepEqual(names.slice(7), ["word/media/pic1.png", "word/media/pic2.jpg"]);
    assert.equal(entry(docx, "word/media/pic2.jpg").subarray(0, 2).toString("hex"), "ffd8");
  });

  it("becomes three pages: the page break, then a table that runs onto a third", () => {
    const info = execFileSync("pdfinfo", [pdf], { encoding: "utf8" });
    assert.match(info, /Pages:\s+3\n/);
    assert.match(info, /Title:\s+Showcase & co\n/);
    assert.match(info, /Author:\s+Velitrum · Parvex\n/);
    assert.ok(!word(words(pdf, 1), "COLA"), "the table starts after the page break");
    assert.ok(word(words(pdf, 2), "COLA"));
  });

  it("repeats the header row on the table's second page", () => {
    for (const page of [2, 3]) {
      const w = words(pdf, page);
      assert.ok(word(w, "COLA") && word(w, "COLB") && word(w, "COLC"), `header row on page ${page}`);
    }
    assert.ok(word(words(pdf, 3), "LASTROW"), "the last row is on page 3");
  });

  it("centres the footer credit on every page", () => {
    for (const page of [1, 2, 3]) {
      const c = word(words(pdf, page), "CREDITMARK");
      assert.ok(c, `credit on page ${page}`);
      assert.ok(Math.abs((c.xMin + c.xMax) / 2 - PAGE_W / 2) < 3, `centred on page ${page}: ${JSON.stringify(c)}`);
      assert.ok(c.yMin > 780, `at the foot of page ${page}`);
    }
  });

  it("lays out right to left: paragraphs at the right margin, centred ones in the middle", () => {
    const w = words(pdf, 1);
    const right = word(w, "RIGHTMARK");
    assert.ok(Math.abs(right.xMax - (PAGE_W - MARGIN)) < 3, JSON.stringify(right));
    const centre = word(w, "CENTERMARK");
    assert.ok(Math.abs((centre.xMin + centre.xMax) / 2 - PAGE_W / 2) < 3, JSON.stringify(centre));
  });

  it("puts the table's first column on the right, widest, with the header shaded", () => {
    const w = words(pdf, 2);
    const [a, b, c] = ["COLA", "COLB", "COLC"].map((t) => word(w, t));
    assert.ok(a.xMin > b.xMax && b.xMin > c.xMax, `COLA, COLB, COLC from right to left: ${JSON.stringify([a, b, c])}`);
    assert.ok(a.xMax - b.xMax > c.xMax - MARGIN, "the first column (40 %) is the widest");
    const pixels = pagePixels(pdf, 2);
    const y = (a.yMin + a.yMax) / 2;
    for (const head of [a, b, c]) assert.ok(near(pixels.at(head.xMin - 4, y), SHADE, 12), "a shaded header cell");
    // A body row is not shaded.
    const body = word(w, "ROWC");
    assert.ok(near(pixels.at(body.xMax + 4, (body.yMin + body.yMax) / 2), [255, 255, 255], 8));
  });

  it("draws the PNG to the right of the JPEG, at their sizes in points", () => {
    const pixels = pagePixels(pdf, 1);
    const found = { green: [], blue: [] };
    for (let py = 0; py < pixels.height; py++) {
      for (let px = 0; px < pixels.width; px++) {
        const c = pixels.raw(px, py);
        if (near(c, GREEN, 30)) found.green.push([px, py]);
        else if (near(c, [26, 77, 204], 30)) found.blue.push([px, py]);
      }
    }
    const box = (pts) => ({
      x0: Math.min(...pts.map((q) => q[0])),
      x1: Math.max(...pts.map((q) => q[0])),
      y0: Math.min(...pts.map((q) => q[1])),
      y1: Math.max(...pts.map((q) => q[1])),
    });
    assert.ok(found.green.length > 1000 && found.blue.length > 1000, "both pictures are drawn");
    const green = box(found.green);
    const blue = box(found.blue);
    assert.ok(green.x0 > blue.x1, `the first picture is on the right: ${JSON.stringify({ green, blue })}`);
    assert.ok(Math.abs(green.x1 - green.x0 + 1 - 60) <= 2 && Math.abs(green.y1 - green.y0 + 1 - 60) <= 2, JSON.stringify(green));
    assert.ok(Math.abs(blue.x1 - blue.x0 + 1 - 90) <= 2 && Math.abs(blue.y1 - blue.y0 + 1 - 60) <= 2, JSON.stringify(blue));
  });
});

describe("the file", () => {
  it("is named Velitrum when the name gives nothing, then Velitrum (2), and is opened", async () => {
    for (const f of outputFiles()) fs.rmSync(path.join(p.dirs.output, f));
    const first = await post("", {});
    const second = await post(" ?? ", null);
    assert.equal(path.basename(first), "Velitrum.docx");
    assert.equal(path.basename(second), "Velitrum (2).docx");
    const named = await post("Dan: & Ruth??", {});
    assert.equal(path.basename(named), "Dan & Ruth.docx");
    // The opener is not waited for: its calls come in their own time.
    const opened = () => p.calls("xdg-open").map((c) => c[0]);
    await waitFor(() => [first, second, named].every((f) => opened().includes(f)));
    assert.equal(opened().filter((f) => f === first).length, 1);
  });

  it("of an empty document holds only the section in its body", async () => {
    const file = await post("empty", { blocks: [] });
    const { names, entries } = checkPackage(file);
    assert.deepEqual(names, FIXED_PARTS);
    assert.equal(entries.find((e) => e.name === "word/document.xml").paragraphs, 0);
    assert.match(entry(file, "word/document.xml").toString(), /<w:body><w:sectPr>.*<\/w:sectPr><\/w:body>/);
  });

  it("of a text cut inside an emoji is made, the lone surrogate shown as U+FFFD", async () => {
    // JSON.stringify writes a lone surrogate as its escape; the other routes store it.
    const file = await post("cut", { title: "x\ud83d", blocks: [{ t: "p", runs: [{ text: "a\ud83d" }] }] });
    checkPackage(file);
    const xml = entry(file, "word/document.xml").toString();
    assert.match(xml, /<w:t[^>]*>a\uFFFD<\/w:t>/);
  });

  it("is landscape when wide", async () => {
    const file = await post("wide", { wide: true, blocks: [{ t: "table", rows: [[{}]] }] });
    const xml = entry(file, "word/document.xml").toString();
    assert.match(xml, /<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"\/>/);
    assert.match(xml, /<w:tblW w:w="15130" w:type="dxa"\/>/);
  });

  it("cannot be written: the Word message, and nothing written", async () => {
    const output = p.dirs.output;
    fs.rmSync(output, { recursive: true, force: true });
    fs.writeFileSync(output, "a file where the output folder should be");
    try {
      const r = await p.api("/api/docx", { name: "x", doc: { blocks: [{ t: "p" }] } });
      assert.equal(r.status, 400);
      assert.deepEqual(r.json, { error: WORD_FAILED });
      assert.equal(fs.readFileSync(output, "utf8"), "a file where the output folder should be");
    } finally {
      fs.rmSync(output, { force: true });
    }
  });

  it("of two documents built at once numbers each one's pictures from 1", async () => {
    const pictures = (colour, n) => ({
      blocks: Array.from({ length: n }, (_, i) => ({
        t: "p",
        runs: [{ img: dataURL("png", png(8 + i, 8, colour)) }],
      })),
    });
    const docs = [pictures([255, 0, 0], 3), pictures([0, 0, 255], 5)];
    const files = await Promise.all(docs.map((d, i) => post(`at once ${i}`, d)));
    files.forEach((file, i) => {
      const n = docs[i].blocks.length;
      assert.deepEqual(
        checkPackage(file).names.slice(7),
        Array.from({ length: n }, (_, k) => `word/media/pic${k + 1}.png`),
      );
      for (let k = 0; k < n; k++) {
        const sent = Buffer.from(docs[i].blocks[k].runs[0].img.split(",")[1], "base64");
        assert.ok(entry(file, `word/media/pic${k + 1}.png`).equals(sent), `document ${i}, picture ${k + 1}`);
      }
    });
  });
});

describe("bad input", () => {
  const huge = "[".repeat(100000) + "]".repeat(100000);
  const cases = [
    ["not JSON", "{"],
    ["a fraction where a whole number belongs", { doc: { blocks: [{ t: "p", space: 1.5 }] } }],
    ["a whole number written with an exponent", '{"doc":{"blocks":[{"t":"p","runs":[{"size":1e1}]}]}}'],
    ["a number for a run's text", { doc: { blocks: [{ t: "p", runs: [{ text: 5 }] }] } }],
    ["a number for the name", { name: 5, doc: {} }],
    ["an object for the blocks", { doc: { blocks: { t: "p" } } }],
    ["a text for a table's rows", { doc: { blocks: [{ t: "table", rows: "x" }] } }],
    ["deeply nested runs", `{"doc":{"blocks":[{"t":"p","runs":${huge}}]}}`],
    ["deeply nested cells", `{"doc":{"blocks":[{"t":"table","rows":[[{"paras":[[${huge}]]}]]}]}}`],
  ];
  for (const [what, body] of cases) {
    it(`${what}: the decoder's message and no file`, async () => {
      const before = outputFiles();
      const r = await p.api("/api/docx", body);
      assert.equal(r.status, 400);
      assert.deepEqual(r.json, { error: BAD_INPUT });
      assert.deepEqual(outputFiles(), before);
    });
  }

  it("a 30 MiB picture runs past the body limit: the decoder's message and no file", async () => {
    const before = outputFiles();
    const img = dataURL("png", Buffer.alloc(30 << 20, 7));
    const r = await p.api("/api/docx", { doc: { blocks: [{ t: "p", runs: [{ img }] }] } });
    assert.equal(r.status, 400);
    assert.deepEqual(r.json, { error: BAD_INPUT });
    assert.deepEqual(outputFiles(), before);
  });

  it("a 24 MiB picture, inside the limit, is stored whole", async () => {
    const bytes = crypto.randomBytes(24 << 20);
    const file = await post("big", { blocks: [{ t: "p", runs: [{ img: dataURL("jpeg", bytes) }] }] });
    assert.deepEqual(checkPackage(file).names.slice(7), ["word/media/pic1.jpg"]);
    assert.equal(sha(entry(file, "word/media/pic1.jpg")), sha(bytes));
  });

  it("pictures that are not PNG or JPEG data URLs are left out and use no number", async () => {
    const good = png(4, 4, [0, 128, 0]);
    const runs = [
      { img: "data:image/png;base64,@@@@", text: "not Base64" },
      { img: "data:image/png;base64,iVBORw0", text: "no padding" },
      { img: "data:image/gif;base64,R0lGODlhAQABAAAAACw=", text: "a GIF" },
      { img: "data:image/jpg;base64,/9j/", text: "jpg is no kind" },
      { img: `data:image/png;base64,${good.toString("base64")}\n`, text: "a line break" },
      { img: dataURL("png", good) },
    ];
    const file = await post("dropped", { blocks: [{ t: "p", runs }] });
    assert.deepEqual(checkPackage(file).names.slice(7), ["word/media/pic1.png"]);
    assert.ok(entry(file, "word/media/pic1.png").equals(good));
    const xml = entry(file, "word/document.xml").toString();
    assert.doesNotMatch(xml, /<w:t /, "a run with a picture writes no text, good picture or bad");
    assert.equal((xml.match(/<w:drawing>/g) || []).length, 1);
  });

  it("10,000 blocks, kinds known and unknown, give a whole document", async () => {
    const kinds = ["p", "h1", "h2", "P", "h3", "table", "break"];
    const blocks = Array.from({ length: 10000 }, (_, i) => ({
      t: kinds[i % kinds.length],
      runs: [{ text: `פסקה ${i}` }],
      rows: [[{ paras: [[{ text: "תא" }]] }]],
    }));
    const file = await post("ten thousand", { blocks });
    const { entries } = checkPackage(file);
    // Per seven blocks: three paragraphs, a table's cell and the one after it, a page
    // break; "P" and "h3" write nothing.
    const perSeven = 3 + 2 + 1;
    const full = Math.floor(10000 / 7);
    const rest = kinds.slice(0, 10000 % 7).reduce((n, k) => n + ({ p: 1, h1: 1, h2: 1, table: 2, break: 1 }[k] || 0), 0);
    assert.equal(entries.find((e) => e.name === "word/document.xml").paragraphs, full * perSeven + rest);
  });
});
