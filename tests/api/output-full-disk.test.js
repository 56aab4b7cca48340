// Every file the program writes for the user, onto an output folder on a full disk: a
// 64 KiB tmpfs mounted over it in a mount namespace of the program's own. The real browser
// writes the PNG and the PDF, as far as the disk lets it (a user's file has filled all but
// its last 8 KiB); the CSV, work file and DOCX are
// written by the program. Each fails with its message and leaves nothing behind, the
// user's own file on that disk included untouched; what fits is still saved.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const Core = require("../../web/engine/core.js");
const { BIN, makeDirs, start, writeStandIn, NO_WARM } = require("../lib/program");

const PNG_FAILED = "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.";
const PDF_FAILED = 'שמירת ה-PDF לא הצליחה. אפשר להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';
const SAVE_FAILED = "השמירה לא הצליחה";
const WORD_FAILED = "שמירת קובץ ה-Word לא הצליחה";

// A mount namespace of our own with a tmpfs in it needs root (or its capability).
function whyNoSmallDisk() {
  try {
    execFileSync("unshare", ["--mount", "--propagation", "private", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs /mnt"], {
      stdio: "pipe",
    });
    return null;
  } catch (e) {
    return `no mount namespace with a tmpfs can be made here: ${String(e.stderr || e.message).trim()}`;
  }
}
const noDisk = whyNoSmallDisk();

let p, dirs, seen, fullSize;

before(async () => {
  if (noDisk) return;
  dirs = makeDirs();
  writeStandIn(dirs.bin, dirs.calls, "chromium", 'case " $* " in *" --headless=new "*) exec /usr/bin/chromium "$@";; esac', NO_WARM);
  // The program in a mount namespace of its own, its output folder a 64 KiB tmpfs.
  const wrapper = path.join(dirs.bin, "velitrum-on-a-small-disk");
  fs.writeFileSync(
    wrapper,
    `#!/bin/sh\nmkdir -p "${dirs.output}" && exec unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=64k tmpfs "$0" && exec "$1"' "${dirs.output}" "${BIN}"\n`,
  );
  fs.chmodSync(wrapper, 0o755);
  p = await start({ dirs, bin: wrapper });
  // The output folder as the program sees it.
  seen = `/proc/${p.child.pid}/root${dirs.output}`;
  fs.writeFileSync(path.join(seen, "mine.txt"), "the user's own");
  // A user's file fills the disk up to its last 8 KiB: room for a small CSV, not for a card.
  const fd = fs.openSync(path.join(seen, "full.bin"), "w");
  let size = 0;
  try {
    for (;;) size += fs.writeSync(fd, Buffer.alloc(4096, 1));
  } catch (e) {
    if (e.code !== "ENOSPC") throw e;
  }
  fs.ftruncateSync(fd, size - 8192);
  fs.closeSync(fd);
  fullSize = size - 8192;
});
after(async () => {
  if (p) await p.stop();
  if (dirs) fs.rmSync(dirs.root, { recursive: true, force: true });
});

const invitation = (size) => ({
  ...Core.blank("wedding"),
  design: "band-emerald",
  size,
  names: "דן כהן\nעב״ג\nרות לוי",
  text: "בשמחה רבה ובהודיה לה׳ אנו מתכבדים להזמינכם להשתתף בשמחת נישואי ילדינו היקרים",
});
const folder = () => fs.readdirSync(seen).sort();
const MINE = ["full.bin", "mine.txt"];

describe("a full disk under the output folder", { skip: noDisk || false }, () => {
  it("the output folder really is the small disk", () => {
    const disk = fs.statfsSync(seen);
    assert.equal(disk.blocks * disk.bsize, 64 * 1024);
    assert.ok(!fs.existsSync(path.join(dirs.output, "mine.txt")), "the tmpfs is the program's alone");
  });

  it("a PNG and a PDF the browser cannot write whole fail, and leave nothing", async () => {
    const cases = [
      { route: "/api/png", body: { name: "כרטיס", data: { inv: invitation("a4"), image: true } }, error: PNG_FAILED },
      { route: "/api/pdf", body: { name: "כרטיס", data: { inv: invitation("a4"), image: false } }, error: PDF_FAILED },
    ];
    for (const c of cases) {
      const r = await p.api(c.route, c.body);
      assert.deepEqual([r.status, r.json], [400, { error: c.error }], c.route);
      assert.deepEqual(folder(), MINE, c.route);
    }
  });

  it("a CSV, a work file and a DOCX too large for it fail, and leave nothing", async () => {
    const big = "שורה ארוכה של טקסט,".repeat(8000);
    const cases = [
      { route: "/api/csv", body: { name: "רשימה", text: big }, error: SAVE_FAILED },
      { route: "/api/backupfile", body: { name: "גיבוי", data: { items: [], cur: { names: big } } }, error: SAVE_FAILED },
      {
        route: "/api/docx",
        // Random text, so that the package's compression cannot make it fit.
        body: { name: "מסמך", doc: { title: "כותרת", blocks: [{ t: "p", runs: [{ text: crypto.randomBytes(150000).toString("hex") }] }] } },
        error: WORD_FAILED,
      },
    ];
    for (const c of cases) {
      const r = await p.api(c.route, c.body);
      assert.deepEqual([r.status, r.json], [400, { error: c.error }], c.route);
      assert.deepEqual(folder(), MINE, c.route);
    }
  });

  it("what fits is still saved, under its own name", async () => {
    const r = await p.api("/api/csv", { name: "קטן", text: "א,ב\n" });
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(folder(), ["full.bin", "mine.txt", "קטן.csv"]);
    assert.equal(fs.readFileSync(path.join(seen, "mine.txt"), "utf8"), "the user's own");
    assert.equal(fs.statSync(path.join(seen, "full.bin")).size, fullSize);
  });
});
