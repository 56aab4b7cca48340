// The program's memory after a large guest batch: the batch's pictures and the PDF's pieces
// go back to the system, so an idle program stays small. The real browser makes the PDF.
"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const Core = require("../../web/engine/core.js");
const { start, makeDirs, writeStandIn, waitFor, sleep, REAL_HEADLESS } = require("../lib/program");

const invitation = (names) => ({ ...Core.blank("wedding"), design: "band-emerald", size: "a5",
  names: "דן כהן\nעב״ג\nרות לוי", guests: { line: "לכבוד {שם}", names } });

// A large batch takes memory for its pages' pictures and the PDF's pieces; an idle program
// keeps none of it. A sanitizer build holds freed memory in its quarantine on purpose.
describe("memory after a large batch", { skip: process.env.ASAN_OPTIONS !== undefined && "sanitizer build" }, () => {
  it("comes back to within 2 MiB of the idle program's", async () => {
    const own = makeDirs();
    writeStandIn(own.bin, own.calls, "chromium", REAL_HEADLESS);
    const q = await start({ dirs: own });
    const resident = () => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${q.child.pid}/status`, "utf8"))[1]);
    try {
      await sleep(1000); // the memory of the start settles before the idle figure
      const idle = resident();
      const names = Array.from({ length: 1000 }, (_, i) => `אורח מספר ${i + 1}`);
      const r = await q.api("/api/guestpdf", { name: "כולם", data: { inv: invitation(names), image: false } });
      assert.equal(r.status, 200, r.text);
      const result = await waitFor(async () => {
        const s = await q.api("/api/batch", { batch: r.json.batch });
        return s.json.finished && s.json;
      }, 180000, 200);
      assert.equal(result.done, 1000);
      let last = 0;
      // The program gives memory back on its watchdog's round after the batch (every 5 s).
      await waitFor(() => (last = resident()) <= idle + 2048, 15000, 500).catch(() => {
        assert.fail(`resident ${last} KiB after the batch, ${idle} KiB idle before it`);
      });
    } finally {
      await q.stop();
      fs.rmSync(own.root, { recursive: true, force: true });
    }
  });
});
