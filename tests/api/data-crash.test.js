// The saved work document survives the process being killed at any moment: after each
// SIGKILL, "data.json" (and the day's backup) is valid JSON equal to one of the documents
// sent, never a half-written or temporary file, and never older than the last save that
// was answered: it is that save, or one still in flight when the kill came.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { start, makeDirs, sleep } = require("../lib/program");

const ROUNDS = 200;

// A distinct document of a random size between a few bytes and about 600 KB, so that a
// kill often lands in the middle of a write.
function makeDoc(round, n) {
  const size = crypto.randomInt(0, 600000);
  return JSON.stringify({ round, n, items: [{ note: "ש".repeat(size >> 2) + crypto.randomBytes(8).toString("hex") }] });
}

test("saves killed at random moments leave a whole data.json", async () => {
  const dirs = makeDirs();
  const sent = new Set();
  const dataFile = path.join(dirs.config, "data.json");
  let answered = 0;
  // What data.json held when the last round ended (null: nothing saved yet).
  let lastAnswered = null;
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const p = await start({ dirs });
      const s = await p.api("/api/state");
      assert.equal(s.json.docs, dirs.output, "our own program answers on the port");

      // Two writers save distinct documents back to back until the kill.
      let stop = false;
      const unanswered = new Set();
      // The round's answered saves: when each was sent and when its answer came.
      const times = new Map();
      const writer = async (w) => {
        for (let n = 0; !stop; n++) {
          const doc = makeDoc(round, `${w}-${n}`);
          sent.add(doc);
          unanswered.add(doc);
          const sentAt = performance.now();
          try {
            const r = await p.api("/api/data", doc);
            assert.equal(r.status, 200, r.text);
            answered++;
            unanswered.delete(doc);
            times.set(doc, { sentAt, answeredAt: performance.now() });
          } catch (e) {
            if (e.code === "ERR_ASSERTION") throw e;
            return; // the process is gone
          }
        }
      };
      const writers = [writer(0), writer(1)];
      await sleep(crypto.randomInt(5, 250));
      p.child.kill("SIGKILL");
      await p.child.exited;
      stop = true;
      await Promise.all(writers);

      if (!fs.existsSync(dataFile)) {
        assert.ok(lastAnswered === null && times.size === 0, `round ${round}: data.json is gone after an answered save`);
        continue; // killed before the first save finished
      }
      const bytes = fs.readFileSync(dataFile, "utf8");
      assert.doesNotThrow(() => JSON.parse(bytes), `round ${round}: data.json is valid JSON`);
      assert.ok(sent.has(bytes), `round ${round}: data.json is one of the documents sent`);
      // data.json is a save still in flight, or one answered no earlier than the last answered
      // save was sent: the two writers' saves may overlap, and of two overlapping saves either
      // may be stored last. Without an answer this round, it is what the last round left.
      let last = null;
      for (const t of times.values()) if (!last || t.answeredAt > last.answeredAt) last = t;
      const mine = times.get(bytes);
      assert.ok(
        unanswered.has(bytes) || (last ? mine !== undefined && mine.answeredAt >= last.sentAt : bytes === lastAnswered),
        `round ${round}: data.json is older than the last answered save`,
      );
      lastAnswered = bytes;
      const backups = path.join(dirs.config, "backups");
      for (const name of fs.existsSync(backups) ? fs.readdirSync(backups) : []) {
        if (!name.endsWith(".json")) continue; // a leftover .tmp beside it is allowed
        assert.ok(sent.has(fs.readFileSync(path.join(backups, name), "utf8")), `round ${round}: ${name}`);
      }
    }
    assert.ok(answered > ROUNDS, `enough saves completed to mean something (${answered})`);
    console.log(`${ROUNDS} rounds, ${answered} saves answered`);
    // The one file the next start reads back is the last complete save.
    const p = await start({ dirs });
    try {
      const s = await p.api("/api/state");
      assert.equal(JSON.stringify(s.json.data), fs.readFileSync(dataFile, "utf8"));
    } finally {
      await p.stop();
    }
  } finally {
    fs.rmSync(dirs.root, { recursive: true, force: true });
  }
});
