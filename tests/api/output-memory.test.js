// What outputs hold in memory: a PDF's or a PNG's job is released once its output is made
// or has failed, and the print windows' jobs, kept for their reloads, hold at most the
// store's cap, the oldest dropped first. After 20 prints and 20 PNGs of a card carrying
// 10 MiB the program's resident memory comes back within 50 MB of idle. A Word document of
// a 1000 by 1000 table is built within a bounded multiple of its model's bytes, and its
// memory goes back afterwards too.
"use strict";
const { test, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { makeDirs, start, waitFor, writeStandIn, stopAndRemove } = require("../lib/program");

const CARD_BYTES = 10 << 20;
// A sanitizer build holds freed memory in its quarantine on purpose: no figure there.
const MEASURED = !process.env.ASAN_OPTIONS;
const TIMES = 20;
const WITHIN_KIB = 50 * 1000;

function residentKiB(pid, field = "VmRSS") {
  return Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
}

const dirs = makeDirs();
// Print windows are only recorded; a headless run fails at once, so each PNG fails fast.
writeStandIn(dirs.bin, dirs.calls, "chromium", 'case " $* " in *" --headless=new "*) exit 1;; esac');
let p;
after(() => stopAndRemove(p || {}, dirs));

// The job ids the stand-in browser was sent to, in order, from call number `from` on.
const jobsSent = (from) =>
  p
    .calls("chromium")
    .slice(from)
    .map((args) => /\/kit\?(?:auto=1&)?job=([0-9a-f]{20})/.exec(args.join(" ")))
    .filter(Boolean)
    .map((m) => m[1]);
const kitStatus = async (job) => (await fetch(`${p.url}/kit?job=${job}`)).status;

test(`${TIMES} prints and ${TIMES} PNGs of a 10 MiB card leave memory near idle`, { timeout: 240000 }, async (t) => {
  p = await start({ dirs });
  const pid = p.child.pid;
  const card = (i) => ({ inv: { type: "wedding", size: "a6", names: `זוג ${i}`, note: "ש".repeat(CARD_BYTES / 2) } });
  await p.api("/api/print", { data: { inv: { names: "small" } } });
  await waitFor(() => jobsSent(0).length === 1);
  const from = p.calls("chromium").length;
  const idle = residentKiB(pid);

  // One window at a time: each opens from a task of its own, so windows asked for at once
  // may reach the browser in any order, and the newest job must be known.
  for (let i = 0; i < TIMES; i++) {
    assert.equal((await p.api("/api/print", { data: card(i) })).status, 200);
    await waitFor(() => jobsSent(from).length === i + 1);
  }
  const prints = jobsSent(from);
  assert.equal(await kitStatus(prints[0]), 404, "the oldest print job went to make room");
  assert.equal(await kitStatus(prints[TIMES - 1]), 200, "the newest print window can still load its card");
  const beforePNGs = p.calls("chromium").length;
  for (let i = 0; i < TIMES; i++) {
    const r = await p.api("/api/png", { name: `card ${i}`, data: card(i) });
    assert.equal(r.status, 400, r.text);
  }
  const pngs = jobsSent(beforePNGs);
  assert.equal(pngs.length, TIMES);

  for (const job of pngs) assert.equal(await kitStatus(job), 404, "a PNG's job is gone once the PNG is done with");

  if (!MEASURED) return;
  let now = 0;
  const settled = await waitFor(() => (now = residentKiB(pid)) < idle + WITHIN_KIB, 15000).catch(() => false);
  t.diagnostic(`resident KiB: idle ${idle}, after ${now}`);
  assert.ok(settled, `resident ${now} KiB, idle ${idle} KiB`);
});

// The request's bytes and the model's are held; a table's rows are decoded one at a time
// and the body XML, about eleven times the model's bytes here, is compressed as it is
// written, so neither is ever held whole.
const PEAK_PER_BODY_BYTE = 4;

test("a Word document of a 1000 by 1000 table peaks within a bounded multiple of its body", { timeout: 240000 }, async (t) => {
  const pid = p.child.pid;
  const row = Array.from({ length: 1000 }, () => ({ paras: [[{ text: "x" }]] }));
  const body = JSON.stringify({ name: "table", doc: { blocks: [{ t: "table", rows: Array.from({ length: 1000 }, () => row) }] } });
  const idle = residentKiB(pid);
  fs.writeFileSync(`/proc/${pid}/clear_refs`, "5"); // the peak counts from here
  const r = await p.api("/api/docx", body);
  assert.equal(r.status, 200, r.text);
  if (!MEASURED) return;
  const peak = residentKiB(pid, "VmHWM");
  let now = 0;
  const settled = await waitFor(() => (now = residentKiB(pid)) < idle + WITHIN_KIB, 15000).catch(() => false);
  t.diagnostic(`body ${body.length} bytes; resident KiB: idle ${idle}, peak ${peak}, after ${now}`);
  assert.ok((peak - idle) * 1024 < PEAK_PER_BODY_BYTE * body.length, `peak ${peak} KiB for ${body.length} bytes`);
  assert.ok(settled, `resident ${now} KiB, idle ${idle} KiB`);
});
