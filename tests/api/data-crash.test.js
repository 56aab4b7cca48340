// The saved work document survives the process being killed at any moment: after each
// SIGKILL, "data.json" (and the day's backup) is valid JSON equal to one of the documents
// sent, never a half-written or temporary file, and never older than the last save that
// was answered: it is that save, or one still in flight when the kill came. The day's latest
// copy is whole too, and on a test clock (its file time moved back between the rounds, as
// if the family had paused that long) it is refreshed by the first save once five minutes
// have passed since it was written, and left alone before.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");
const { start, makeDirs, sleep } = require("../lib/program");

const ROUNDS = 200;
const COPY_EVERY = 300000; // ms: the latest copy's interval
const MARGIN = 30000; // ms: a round lasts less than this, however crowded the machine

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
  // The day's latest copy as the program named it: the newest of its folder, null before
  // the first. A day that begins during the run starts a copy of its own.
  const latestDir = path.join(dirs.config, "backups", "latest");
  const latestCopy = () => {
    const names = fs.existsSync(latestDir) ? fs.readdirSync(latestDir).filter((n) => /^data-\d{4}-\d\d-\d\d\.json$/.test(n)).sort() : [];
    return names.length ? path.join(latestDir, names.at(-1)) : null;
  };
  const seen = { due: 0, notDue: 0 };
  try {
    for (let round = 0; round < ROUNDS; round++) {
      // The test clock: up to 40 s pass before this round's saves, so 200 rounds span
      // more than an hour of the copy's time.
      let copyBefore = null, age = Infinity;
      const latestFile = latestCopy();
      if (latestFile) {
        copyBefore = fs.readFileSync(latestFile, "utf8");
        const at = (fs.statSync(latestFile).mtimeMs - crypto.randomInt(0, 40000)) / 1000;
        fs.utimesSync(latestFile, at, at);
        age = Date.now() - at * 1000;
      }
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
      await sleep(crypto.randomInt(5, 250)); // the kill's moment, at random, is the case itself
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
      const copyFile = latestCopy();
      if (!copyFile) {
        assert.equal(copyBefore, null, `round ${round}: the latest copy is gone`);
        continue; // killed between the day's first save and its copy
      }
      const copy = fs.readFileSync(copyFile, "utf8");
      assert.ok(sent.has(copy), `round ${round}: the latest copy is one of the documents sent`);
      if (latestFile && copyFile !== latestFile) continue; // a new day's first copy
      if (age >= COPY_EVERY && times.size > 0) {
        seen.due++;
        assert.equal(JSON.parse(copy).round, round, `round ${round}: a copy ${Math.round(age / 1000)} s old was not refreshed`);
      } else if (age < COPY_EVERY - MARGIN) {
        seen.notDue++;
        assert.equal(copy, copyBefore, `round ${round}: a copy ${Math.round(age / 1000)} s old was refreshed`);
      }
    }
    assert.ok(seen.due > 5 && seen.notDue > 50, `both sides of the interval were met (${JSON.stringify(seen)})`);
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
