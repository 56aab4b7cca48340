// The guest batches end to end with the real browser (a stand-in named chromium hands
// every headless run on to /usr/bin/chromium): one PNG per guest in a new folder, checked
// file by file and pixel by pixel; one PDF of all, page by page; the route's refusals;
// cancelling in the middle; and a browser that dies in the middle of a batch.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const Core = require("../../web/engine/core.js");
const { writeStandIn, waitFor, sleep, useRealBrowser, REAL_HEADLESS } = require("../lib/program");
const { decodePNG, wholePNG } = require("../lib/png");

const NO_NAME = "אין שם לאורח הזה.";
const LONG = "אבגדהוזחטי".repeat(50);

const p = useRealBrowser({ warm: true });
const dirs = p.dirs;

const invitation = (size, names, line = "לכבוד {שם}") => ({
  ...Core.blank("wedding"),
  design: "band-emerald",
  size,
  names: "דן כהן\nעב״ג\nרות לוי",
  guests: { line, names },
});

// Starts a batch and follows it to its end; returns the last progress reply.
async function runBatch(route, body, timeoutMs = 120000) {
  const r = await p.api(route, body);
  assert.equal(r.status, 200, r.text);
  assert.match(r.json.batch, /^[0-9a-f]{20}$/);
  return waitFor(async () => {
    const s = await p.api("/api/batch", { batch: r.json.batch });
    assert.equal(s.status, 200, s.text);
    return s.json.finished && s.json;
  }, timeoutMs, 100);
}

const shown = () => p.calls("xdg-open").map((c) => c[0]);
const noMarks = (s) => s.replace(/[\u200e\u200f\u202a-\u202e]/g, "");

describe("one PNG per guest", () => {
  // Hebrew, Latin and mixed names, a repeat, markup alone, spaces alone, a very long name.
  const names = [
    "דניאל כהן", "Ann Lee", "רות Smith", "משה לוי", "David Cohen", "שרה בת-שבע",
    "יוסף O'Neil", "דניאל כהן", "<b></b>", "   ", LONG, "Zoë Álvarez",
  ];
  let result;
  let folder;
  before(async () => {
    result = await runBatch("/api/guestpngs", { name: "חתונת דן ורות", data: { inv: invitation("a6", names), image: true } });
    folder = result.path;
  });

  it("makes a new folder below the output folder named after the card, and shows it", async () => {
    assert.equal(folder, path.join(dirs.output, "חתונת דן ורות"));
    assert.deepEqual({ ...result, path: undefined }, {
      ok: true, done: 12, total: 12, finished: true, cancelled: false, path: undefined,
      failed: [{ guest: "   ", message: NO_NAME }],
    });
    await waitFor(() => shown().includes(folder));
  });

  it("names each file after its guest, a repeat under the next free name", () => {
    const want = [
      "דניאל כהן.png", "Ann Lee.png", "רות Smith.png", "משה לוי.png", "David Cohen.png", "שרה בת-שבע.png",
      "יוסף O'Neil.png", "דניאל כהן (2).png", "b b.png", LONG.slice(0, 60) + ".png", "Zoë Álvarez.png",
    ];
    assert.deepEqual(fs.readdirSync(folder).sort(), want.sort());
  });

  it("makes every file a whole picture at the card's image size", () => {
    for (const f of fs.readdirSync(folder)) {
      const buf = fs.readFileSync(path.join(folder, f));
      assert.ok(wholePNG(buf), f);
      const img = decodePNG(buf);
      assert.deepEqual([img.width, img.height], [1239, 1746], f);
    }
  });

  it("makes files about the size of a single PNG of the same card", async () => {
    const one = await p.api("/api/png", { name: "one card", data: { inv: invitation("a6", []), image: true } });
    assert.equal(one.status, 200, one.text);
    const single = fs.statSync(one.json.path).size;
    fs.rmSync(one.json.path);
    // The names of one short line (the long one fills the card with text).
    for (const f of ["Ann Lee.png", "משה לוי.png", "Zoë Álvarez.png", "דניאל כהן.png"]) {
      const size = fs.statSync(path.join(folder, f)).size;
      assert.ok(size < single * 1.1, `${f}: ${size} bytes against ${single} for the single PNG`);
    }
  });

  it("differs between two guests where the guest line stands, and nowhere else", () => {
    const a = decodePNG(fs.readFileSync(path.join(folder, "Ann Lee.png")));
    const b = decodePNG(fs.readFileSync(path.join(folder, "משה לוי.png")));
    const rows = [];
    for (let y = 0; y < a.height; y += 2) {
      for (let x = 0; x < a.width; x += 2) {
        const pa = a.pixel(x, y), pb = b.pixel(x, y);
        if (pa.some((v, i) => Math.abs(v - pb[i]) > 40)) {
          rows.push(y);
          break;
        }
      }
    }
    assert.ok(rows.length > 10, "the two names are seen in the pictures");
    const top = Math.min(...rows), bottom = Math.max(...rows);
    // One line of text high, in the upper part of the card, above the couple's names.
    assert.ok(bottom - top < a.height * 0.06, `the differing rows ${top} to ${bottom} are one line`);
    assert.ok(bottom < a.height * 0.4, `the differing rows ${top} to ${bottom} are near the top`);
  });

  it("draws a repeated name twice alike, and the long name's card as well", () => {
    const one = fs.readFileSync(path.join(folder, "דניאל כהן.png"));
    const two = fs.readFileSync(path.join(folder, "דניאל כהן (2).png"));
    assert.ok(one.equals(two), "the same name gives the same picture");
    const long = decodePNG(fs.readFileSync(path.join(folder, LONG.slice(0, 60) + ".png")));
    const short = decodePNG(fs.readFileSync(path.join(folder, "Ann Lee.png")));
    // The long line wraps and the text is fitted: the card's edge stays as it is.
    assert.deepEqual(long.pixel(10, 873), short.pixel(10, 873));
  });

  it("a second batch of the same name gets a folder of its own", async () => {
    const again = await runBatch("/api/guestpngs", { name: "חתונת דן ורות", data: { inv: invitation("sq", ["Ann Lee"]), image: true } });
    assert.equal(again.path, path.join(dirs.output, "חתונת דן ורות (2)"));
    assert.deepEqual(fs.readdirSync(again.path), ["Ann Lee.png"]);
    assert.equal(fs.readdirSync(folder).length, 11, "the first folder is left as it was");
  });
});

describe("one PDF of all the guests", () => {
  const names = [
    "דניאל כהן", "Ann Lee", "רות Smith", "משה לוי", "David Cohen", "שרה בת-שבע",
    "יוסף אברהם", "Noa Levin", "מרים פרידמן", "אליהו ביטון", "Anna Stern", "רחל Green",
  ];
  it("has one A5 page per guest, each with its guest's name", async () => {
    const result = await runBatch("/api/guestpdf", { name: "הזמנה לכולם", data: { inv: invitation("a5", names), image: false } });
    assert.deepEqual(result.failed, []);
    assert.equal(result.path, path.join(dirs.output, "הזמנה לכולם.pdf"));
    const info = execFileSync("pdfinfo", [result.path], { encoding: "utf8" });
    assert.match(info, /Pages:\s+12\n/);
    assert.match(info, /Page size:\s+419\.\d+ x 595\.\d+ pts \(A5\)|Page size:\s+420 x 59\d(\.\d+)? pts/);
    for (let i = 0; i < names.length; i++) {
      const page = noMarks(execFileSync("pdftotext", ["-f", String(i + 1), "-l", String(i + 1), result.path, "-"], { encoding: "utf8" }));
      assert.ok(page.includes("לכבוד"), `page ${i + 1} has the guest line`);
      for (const [j, other] of names.entries()) {
        assert.equal(page.includes(other), i === j, `page ${i + 1} and ${other}`);
      }
    }
    assert.deepEqual(fs.readdirSync(dirs.output).filter((f) => f.includes(".part")), [], "no partial file is left");
    await waitFor(() => shown().includes(result.path));
  });
});

describe("what the batch routes refuse", () => {
  const inv = (guests) => ({ ...Core.blank("wedding"), guests });
  const cases = [
    ["a body that is not JSON", "{name", "המידע שנשלח לא תקין"],
    ["names that are not texts", { name: "x", data: { inv: inv({ names: [1, 2] }) } }, "המידע שנשלח לא תקין"],
    ["no data", { name: "x" }, "ברשימת האורחים אין אף שם."],
    ["an invitation without guests", { name: "x", data: { inv: inv(undefined) } }, "ברשימת האורחים אין אף שם."],
    ["an empty list", { name: "x", data: { inv: inv({ names: [] }) } }, "ברשימת האורחים אין אף שם."],
    ["1,001 guests", { name: "x", data: { inv: inv({ names: Array.from({ length: 1001 }, (_, i) => `אורח ${i}`) }) } }, "ניתן להכין עד 1,000 כרטיסים בבת אחת."],
  ];
  for (const route of ["/api/guestpngs", "/api/guestpdf"]) {
    for (const [what, body, message] of cases) {
      it(`${route}: ${what}`, async () => {
        const before = fs.existsSync(dirs.output) ? fs.readdirSync(dirs.output).sort() : [];
        const r = await p.api(route, body);
        assert.equal(r.status, 400, r.text);
        assert.deepEqual(r.json, { error: message });
        assert.deepEqual(fs.existsSync(dirs.output) ? fs.readdirSync(dirs.output).sort() : [], before, "nothing is made");
      });
    }
  }
  it("an unknown batch is neither read nor cancelled", async () => {
    for (const route of ["/api/batch", "/api/batchcancel"]) {
      const r = await p.api(route, { batch: "0123456789abcdef0123" });
      assert.deepEqual([r.status, r.json], [400, { error: "ההכנה הזאת כבר לא פעילה." }], route);
    }
  });
});

describe("cancelling in the middle", () => {
  it("stops at the next card and keeps the whole cards made", async () => {
    const names = Array.from({ length: 60 }, (_, i) => `אורח מספר ${i + 1}`);
    const r = await p.api("/api/guestpngs", { name: "ביטול", data: { inv: invitation("sq", names), image: true } });
    assert.equal(r.status, 200, r.text);
    const batch = r.json.batch;
    await waitFor(async () => (await p.api("/api/batch", { batch })).json.done >= 4, 60000, 50);
    assert.equal((await p.api("/api/batchcancel", { batch })).status, 200);
    const end = await waitFor(async () => {
      const s = (await p.api("/api/batch", { batch })).json;
      return s.finished && s;
    }, 60000, 50);
    assert.equal(end.cancelled, true);
    assert.deepEqual(end.failed, []);
    const files = fs.readdirSync(end.path);
    assert.ok(files.length >= 4 && files.length < 60, `${files.length} cards kept`);
    assert.equal(files.length, end.done);
    for (const f of files) assert.ok(wholePNG(fs.readFileSync(path.join(end.path, f))), f);
    await sleep(300); // a folder would be shown right after the end
    assert.ok(!shown().includes(end.path), "a cancelled batch opens no folder");
  });

  it("a PDF stopped while its pages are drawn leaves no file", async () => {
    const names = Array.from({ length: 400 }, (_, i) => `אורח מספר ${i + 1}`);
    const before = fs.readdirSync(dirs.output).sort();
    const r = await p.api("/api/guestpdf", { name: "ביטול PDF", data: { inv: invitation("a5", names), image: false } });
    assert.equal(r.status, 200, r.text);
    const batch = r.json.batch;
    await waitFor(async () => (await p.api("/api/batch", { batch })).json.done >= 10, 60000, 20);
    assert.equal((await p.api("/api/batchcancel", { batch })).status, 200);
    const end = await waitFor(async () => {
      const s = (await p.api("/api/batch", { batch })).json;
      return s.finished && s;
    }, 60000, 50);
    assert.deepEqual([end.cancelled, end.path, end.failed], [true, "", []]);
    assert.ok(end.done < 400, `${end.done} of 400 drawn`);
    assert.deepEqual(fs.readdirSync(dirs.output).sort(), before, "no PDF and no partial file");
  });
});

describe("a browser that dies in the middle", () => {
  // Between the program and the real browser, in the browser's process group: passes every
  // message on until the count-th call of method made by any of the batch's browsers; the
  // browser that gets that call kills itself and its proxy instead of passing it on, so the
  // card in hand is lost with it and the program has to draw it again. Only one dies.
  function dyingBrowser(method, count) {
    for (const f of ["died", "starts", "method-calls"]) fs.rmSync(path.join(dirs.root, f), { force: true });
    const proxy = path.join(dirs.root, "dying-browser.js");
    fs.writeFileSync(
      proxy,
      `const { spawn } = require("node:child_process");
const fs = require("node:fs");
const calls = ${JSON.stringify(path.join(dirs.root, "method-calls"))};
// The first browser to see the count reached makes the file; the others find it made.
const first = () => { try { fs.closeSync(fs.openSync(${JSON.stringify(path.join(dirs.root, "died"))}, "wx")); return true; } catch { return false; } };
fs.appendFileSync(${JSON.stringify(path.join(dirs.root, "starts"))}, "start\\n");
const child = spawn("/usr/bin/chromium", process.argv.slice(2), { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
const toProgram = fs.createWriteStream(null, { fd: 4 });
const split = (onMessage) => { let rest = Buffer.alloc(0); return (d) => {
  rest = Buffer.concat([rest, d]);
  for (let at; (at = rest.indexOf(0)) >= 0; ) { const m = rest.subarray(0, at); rest = rest.subarray(at + 1); onMessage(m); } }; };
fs.createReadStream(null, { fd: 3 }).on("data", split((m) => {
  const msg = JSON.parse(m);
  if (msg.method === ${JSON.stringify(method)}) {
    fs.appendFileSync(calls, "call\\n");
    const seen = fs.readFileSync(calls, "utf8").length / 5;
    // The process group the program made for its browser: the browser, its helpers, this.
    if (seen >= ${count} && first()) return process.kill(0, "SIGKILL");
  }
  child.stdio[3].write(Buffer.concat([m, Buffer.from([0])]));
}));
child.stdio[4].on("data", split((m) => toProgram.write(Buffer.concat([m, Buffer.from([0])]))));
child.on("exit", () => process.exit(0));
`,
    );
    writeStandIn(dirs.bin, dirs.calls, "chromium", `case " $* " in *" --remote-debugging-pipe "*) exec node ${proxy} "$@";; *" --headless=new "*) exec /usr/bin/chromium "$@";; esac`);
  }
  const started = () => fs.readFileSync(path.join(dirs.root, "starts"), "utf8");
  after(() => writeStandIn(dirs.bin, dirs.calls, "chromium", REAL_HEADLESS));

  it("at the batch's fifth picture: it is started again and every card is made", async () => {
    dyingBrowser("Page.captureScreenshot", 5);
    const names = Array.from({ length: 12 }, (_, i) => `Guest ${i + 1} אורח`);
    const result = await runBatch("/api/guestpngs", { name: "דפדפן נופל", data: { inv: invitation("sq", names), image: true } });
    assert.ok(fs.existsSync(path.join(dirs.root, "died")), "the browser did die");
    // The PNGs have two browsers from 8 cores (those the program may run on, as it counts
    // them): the one that died was started again.
    assert.equal(started(), "start\n".repeat(require("node:os").availableParallelism() >= 8 ? 3 : 2));
    assert.deepEqual(result.failed, []);
    assert.deepEqual(fs.readdirSync(result.path).sort(), names.map((n) => n + ".png").sort());
    for (const f of fs.readdirSync(result.path)) {
      const img = decodePNG(fs.readFileSync(path.join(result.path, f)));
      assert.deepEqual([img.width, img.height], [1080, 1080], f);
    }
  });

  it("while it prints the PDF: it is started again and the PDF is made whole", async () => {
    dyingBrowser("Page.printToPDF", 1);
    const names = Array.from({ length: 12 }, (_, i) => `Guest ${i + 1}`);
    const result = await runBatch("/api/guestpdf", { name: "PDF נופל", data: { inv: invitation("a5", names), image: false } });
    assert.ok(fs.existsSync(path.join(dirs.root, "died")), "the browser did die");
    assert.equal(started(), "start\nstart\n");
    assert.deepEqual(result.failed, []);
    assert.match(execFileSync("pdfinfo", [result.path], { encoding: "utf8" }), /Pages:\s+12\n/);
    const text = noMarks(execFileSync("pdftotext", [result.path, "-"], { encoding: "utf8" }));
    for (const n of names) assert.ok(new RegExp(`${n}\\b`).test(text), n);
    assert.deepEqual(fs.readdirSync(dirs.output).filter((f) => f.includes(".part")), []);
  });
});
