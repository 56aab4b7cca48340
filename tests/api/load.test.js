// 64 clients for 30 seconds of mixed traffic against one program: the state, saves of the
// work document, the backups list and reads, the editor and kit pages, the keep-alive, and
// now and then a PNG through the real browser. Every reply has the status its request
// expects; data.json ends as a save that no later-sent save was answered before; resident
// memory comes back near its idle figure once the traffic stops.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { makeDirs, start, sleep, waitFor, writeStandIn } = require("../lib/program");

const CLIENTS = 64;
const SECONDS = 30;
const PNG_EVERY_MS = 8000;

function residentKiB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
  return Number(m[1]);
}

test(`${CLIENTS} clients for ${SECONDS} s of mixed traffic`, { timeout: 180000 }, async () => {
  const dirs = makeDirs();
  // Headless runs go to the real browser; the print window is only recorded.
  writeStandIn(dirs.bin, dirs.calls, "chromium", 'case " $* " in *" --headless=new "*) exec /usr/bin/chromium "$@";; esac');
  const p = await start({ dirs });
  try {
    const pid = p.child.pid;
    await p.api("/api/data", { items: [], cur: null });
    // Jobs for the kit page, made the way the editor's print makes them.
    const jobs = [];
    for (let i = 0; i < 4; i++) {
      const before = p.calls("chromium").length;
      await p.api("/api/print", { data: { inv: { type: "wedding", design: "band-emerald", size: "a6", names: `זוג ${i}` } } });
      const call = await waitFor(() => p.calls("chromium").slice(before).find((a) => a.some((x) => x.includes("/kit?"))));
      jobs.push(/job=([0-9a-f]{20})/.exec(call.join(" "))[1]);
    }
    await sleep(1000); // the memory the start and the jobs took settles
    const idle = residentKiB(pid);

    const saves = []; // {doc, sentAt, answeredAt}
    const unexpected = [];
    const counts = {};
    let peak = idle;
    let lastPNG = 0;
    const end = Date.now() + SECONDS * 1000;
    const get = async (url) => {
      const r = await fetch(p.url + url);
      await r.arrayBuffer();
      return r.status;
    };
    const actions = [
      ["state", 4, async () => (await p.api("/api/state")).status],
      [
        "save",
        4,
        async (c) => {
          const doc = JSON.stringify({ items: [{ id: crypto.randomBytes(6).toString("hex"), note: "ש".repeat(crypto.randomInt(0, 20000)) }], cur: { c } });
          const s = { doc, sentAt: performance.now() };
          const r = await p.api("/api/data", doc);
          s.answeredAt = performance.now();
          if (r.status === 200) saves.push(s);
          return r.status;
        },
      ],
      ["backups", 2, async () => (await p.api("/api/backups")).status],
      ["backupread", 1, async () => {
        const [day] = (await p.api("/api/backups")).json;
        return (await p.api("/api/backupread", { day: day.day })).status;
      }],
      ["editor", 1, () => get("/")],
      ["kit", 2, () => get(`/kit?job=${jobs[crypto.randomInt(jobs.length)]}`)],
      ["alive", 4, () => get("/alive")],
    ];
    const weights = actions.reduce((a, [, w]) => a + w, 0);
    const pick = () => {
      let r = crypto.randomInt(weights);
      for (const a of actions) if ((r -= a[1]) < 0) return a;
    };
    const client = async (c) => {
      while (Date.now() < end) {
        let [name, , run] = pick();
        // One PNG at a time across all clients, every few seconds.
        if (Date.now() - lastPNG > PNG_EVERY_MS) {
          lastPNG = Date.now();
          name = "png";
          run = async () =>
            (await p.api("/api/png", { name: "עומס", data: { inv: { type: "wedding", design: "band-emerald", size: "sq", names: "דן ורות" }, image: true } })).status;
        }
        counts[name] = (counts[name] || 0) + 1;
        try {
          const status = await run(c);
          if (status !== (name === "alive" ? 204 : 200)) unexpected.push(`${name}: ${status}`);
        } catch (e) {
          unexpected.push(`${name}: ${e.cause?.code || e.message}`);
        }
      }
    };
    const sampler = setInterval(() => (peak = Math.max(peak, residentKiB(pid))), 200);
    await Promise.all(Array.from({ length: CLIENTS }, (_, c) => client(c)));
    clearInterval(sampler);

    assert.deepEqual([...new Set(unexpected)], [], `${unexpected.length} unexpected replies`);
    // The last save sent that was answered: every save answered before it was sent is
    // older than it, so data.json is one of those answered after.
    const lastSent = Math.max(...saves.map((s) => s.sentAt));
    const candidates = new Set(saves.filter((s) => s.answeredAt >= lastSent).map((s) => s.doc));
    const stored = fs.readFileSync(path.join(dirs.config, "data.json"), "utf8");
    assert.ok(candidates.has(stored), `data.json is not among the ${candidates.size} last saves`);
    assert.equal(JSON.stringify((await p.api("/api/state")).json.data), stored);

    await sleep(3000); // the memory the load took settles before it is read
    const after = residentKiB(pid);
    const total = Object.values(counts).reduce((a, b) => a + b, 0);
    console.log(
      `requests ${total} (${Object.entries(counts).map(([k, v]) => `${k} ${v}`).join(", ")}), ${(total / SECONDS).toFixed(0)}/s; ` +
        `resident KiB idle ${idle}, peak ${peak}, after ${after}; last-save candidates ${candidates.size}`,
    );
    assert.ok(counts.png >= 3, `PNGs made: ${counts.png}`);
    // Back near idle: within 16 MiB of it (what the allocator and the thread stacks keep).
    // A sanitizer build holds freed memory in its quarantine on purpose: no figure there.
    if (!process.env.ASAN_OPTIONS) {
      assert.ok(after < idle + 16 * 1024, `resident ${after} KiB after, ${idle} KiB idle, peak ${peak} KiB`);
    }
  } finally {
    await p.stop();
    fs.rmSync(dirs.root, { recursive: true, force: true });
  }
});
