// Work that must not be lost against the real program: a broken data.json, draft.json or
// prefs.json is kept aside before anything can replace it and the state says so; saves
// based on an older revision are refused, across a restart too; and two windows racing
// their saves on two connections never let the older base win.
"use strict";
const { describe, it, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { makeDirs, start, stopAndRemove } = require("../lib/program");
const { spanning, stampOf } = require("../lib/days");

const SAVED_ELSEWHERE = "העבודה נשמרה בינתיים מחלון אחר. טענו את העבודה מחדש לפני שממשיכים";
// The refusal of a save based on an older revision: the message, and the code the page reads.
const CONFLICT = { error: SAVED_ELSEWHERE, code: "saved-elsewhere" };
const BAD_INPUT = "המידע שנשלח לא תקין";
const SAVE_FAILED = "השמירה לא הצליחה";
const PREFS_FAILED = "שמירת ההגדרות לא הצליחה";


// A work document of n saved cards, as the editor writes it.
function cards(n) {
  const items = [];
  for (let i = 1; i <= n; i++) items.push({ names: `כרטיס ${i}`, date: `2024-05-${String(i).padStart(2, "0")}`, frame: i % 4 });
  return JSON.stringify({ items, cur: { names: "" } }, null, 1);
}

const dirs = makeDirs();
const { config } = dirs;
const backups = path.join(config, "backups");
let p;
after(() => stopAndRemove(p || {}, dirs));

async function restart() {
  if (p) await p.stop();
  p = await start({ dirs });
}

const save = (body, revision) =>
  p.api("/api/data", body, revision === undefined ? {} : { headers: { "X-Revision": String(revision) } });

describe("broken files", () => {
  it("keeps a cut-short data.json of 12 cards and a broken prefs.json aside, and offers the backup", async () => {
    const whole = cards(12);
    const cut = whole.slice(0, Math.floor(whole.length * 0.8));
    const prefs = '{\n "accepted": true,\n "seen": {\n  "a';
    fs.mkdirSync(backups, { recursive: true });
    fs.writeFileSync(path.join(config, "data.json"), cut);
    fs.writeFileSync(path.join(config, "prefs.json"), prefs);
    fs.writeFileSync(path.join(backups, "data-2024-05-01.json"), cards(3));
    fs.writeFileSync(path.join(backups, "data-2024-05-09.json"), cards(11));
    const { value: s, days } = await spanning(async () => {
      await restart();
      return p.api("/api/state");
    });
    assert.equal(s.status, 200);
    assert.equal(s.json.data, null);
    assert.deepEqual(s.json.prefs, { accepted: false });
    const day = stampOf(s.json.broken?.[0]?.keptAs, "data.json.broken-", days);
    const aside = `data.json.broken-${day}`;
    assert.deepEqual(s.json.broken, [{ file: "data.json", keptAs: aside }]);
    assert.equal(s.json.newestBackup, "2024-05-09");
    assert.equal(fs.readFileSync(path.join(config, aside), "utf8"), cut, "the original bytes");
    assert.equal(fs.readFileSync(path.join(config, `prefs.json.broken-${day}`), "utf8"), prefs);
    assert.ok(!fs.existsSync(path.join(config, "data.json")));
    assert.ok(!fs.existsSync(path.join(config, "prefs.json")));

    // The page starts empty and saves; the kept file stays as it was.
    const before = fs.statSync(path.join(config, aside));
    const r = await save('{"items": []}', s.json.revision);
    assert.equal(r.status, 200, r.text);
    assert.equal(fs.readFileSync(path.join(config, "data.json"), "utf8"), '{"items": []}');
    assert.equal(fs.readFileSync(path.join(config, aside), "utf8"), cut);
    assert.equal(fs.statSync(path.join(config, aside)).mtimeMs, before.mtimeMs);
    assert.equal((await p.api("/api/accept")).status, 200);
    assert.equal(fs.readFileSync(path.join(config, `prefs.json.broken-${day}`), "utf8"), prefs);

    const again = await p.api("/api/state");
    assert.equal(again.json.broken, undefined, "nothing broken now");
    assert.equal(again.json.newestBackup, undefined);
    assert.deepEqual(again.json.prefs, { accepted: true });
  });

  it("never replaces an earlier kept file, and leaves what cannot be read in place", async () => {
    fs.rmSync(config, { recursive: true, force: true });
    const names = [];
    const { days } = await spanning(async () => {
      for (const bytes of ["", "\u0000\u00ff junk", '{"items": [{"names": "ד']) {
        fs.mkdirSync(config, { recursive: true });
        fs.writeFileSync(path.join(config, "data.json"), bytes);
        const s = await p.api("/api/state");
        names.push(s.json.broken[0].keptAs);
        assert.equal(fs.readFileSync(path.join(config, s.json.broken[0].keptAs), "latin1"), Buffer.from(bytes).toString("latin1"));
      }
    });
    const base = `data.json.broken-${stampOf(names[0], "data.json.broken-", days)}`;
    assert.deepEqual(names, [base, `${base} (2)`, `${base} (3)`]);

    // A folder in the place of the file is no broken file: not moved, and no save replaces it.
    fs.mkdirSync(path.join(config, "data.json", "inner"), { recursive: true });
    const s = await p.api("/api/state");
    assert.equal(s.json.broken, undefined);
    const r = await save("{}");
    assert.equal(r.status, 400);
    assert.ok(fs.statSync(path.join(config, "data.json", "inner")).isDirectory());
    fs.rmSync(path.join(config, "data.json"), { recursive: true });
  });

  it("a pipe in the place of a stored file holds nothing: the state answers, every write is refused in Hebrew", async () => {
    const { execFileSync } = require("node:child_process");
    const names = ["data.json", "draft.json", "prefs.json"];
    for (const name of names) execFileSync("mkfifo", [path.join(config, name)]);
    // Without a writer, a read of the pipe would wait for ever, holding the data lock.
    const s = await p.api("/api/state");
    assert.equal(s.status, 200);
    assert.equal(s.json.broken, undefined);
    assert.equal(s.json.prefs.accepted, false);
    const writes = [
      ["/api/data", "{}", SAVE_FAILED],
      ["/api/draft", "{}", SAVE_FAILED],
      // prefs.json is kept as data.json is: what it may hold is not replaced by defaults
      ["/api/accept", {}, PREFS_FAILED],
      ["/api/adseen", { id: "a" }, PREFS_FAILED],
      ["/api/abroad", { abroad: true }, PREFS_FAILED],
    ];
    for (const [route, body, message] of writes) {
      const r = await p.api(route, body);
      assert.equal(r.status, 400, route);
      assert.deepEqual(r.json, { error: message }, route);
    }
    for (const name of names) {
      assert.ok(fs.statSync(path.join(config, name)).isFIFO(), `${name} is left in place`);
      fs.rmSync(path.join(config, name));
    }
    assert.equal((await save("{}")).status, 200);
  });
});

describe("revisions", () => {
  it("refuse a save based on older work, also after a restart, and count every save", async () => {
    fs.rmSync(config, { recursive: true, force: true });
    await restart();
    let s = await p.api("/api/state");
    assert.equal(s.json.revision, 0);

    // Each step: the revision named (none: no header), and the reply it must get.
    const steps = [
      [0, 1],
      [1, 2],
      [1, CONFLICT],
      [undefined, 3],
      [2, CONFLICT],
      [3, 4],
      [99, CONFLICT],
      ["abc", { error: BAD_INPUT }],
    ];
    let stored;
    for (const [base, want] of steps) {
      const body = JSON.stringify({ base: base ?? null, pad: "x".repeat(1000) });
      const r = await save(body, base);
      if (typeof want === "number") {
        assert.deepEqual(r.json, { ok: true, revision: want }, `based on ${base}`);
        stored = body;
      } else {
        assert.equal(r.status, 400, `based on ${base}`);
        assert.deepEqual(r.json, want, `based on ${base}`);
      }
      assert.equal(fs.readFileSync(path.join(config, "data.json"), "utf8"), stored);
    }

    await restart();
    s = await p.api("/api/state");
    assert.equal(s.json.revision, 4, "the revision outlives the process");
    assert.deepEqual(s.json.data, JSON.parse(stored));
    assert.equal((await save("[]", 3)).json.error, SAVED_ELSEWHERE);
    assert.deepEqual((await save("[]", 4)).json, { ok: true, revision: 5 });
  });
});

// One POST on a connection of the agent's own.
function post(agent, route, body, headers) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      `${p.url}${route}`,
      { method: "POST", agent, headers: { "X-Token": p.token, "Content-Type": "application/json", ...headers } },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (c) => (text += c));
        res.on("end", () => resolve({ status: res.statusCode, json: JSON.parse(text) }));
      },
    );
    req.on("error", reject);
    req.end(body);
  });
}

describe("racing windows", () => {
  it("of two saves on two connections based on the same revision, exactly one wins, 300 times", async () => {
    fs.rmSync(config, { recursive: true, force: true });
    const agents = [0, 1].map(() => new http.Agent({ keepAlive: true, maxSockets: 1 }));
    try {
      let revision = (await p.api("/api/state")).json.revision;
      const wins = [0, 0];
      for (let round = 0; round < 300; round++) {
        const bodies = [0, 1].map((w) => JSON.stringify({ round, window: w, pad: "ש".repeat((round * 37) % 4000) }));
        // The window that sends first changes every round, so that each gets to lead.
        const order = round % 2 ? [1, 0] : [0, 1];
        const sent = order.map((w) => post(agents[w], "/api/data", bodies[w], { "X-Revision": String(revision) }));
        const replies = [];
        (await Promise.all(sent)).forEach((r, i) => (replies[order[i]] = r));
        const won = replies.map((r) => r.status === 200);
        assert.equal(won.filter(Boolean).length, 1, `round ${round}: ${JSON.stringify(replies)}`);
        const w = won.indexOf(true);
        wins[w]++;
        assert.deepEqual(replies[w].json, { ok: true, revision: revision + 1 });
        assert.deepEqual(replies[1 - w], { status: 400, json: CONFLICT });
        assert.equal(fs.readFileSync(path.join(config, "data.json"), "utf8"), bodies[w], `round ${round}`);
        revision++;
      }
      const s = await p.api("/api/state");
      assert.equal(s.json.revision, revision);
      assert.equal(revision, 300);
      assert.ok(wins[0] > 0 && wins[1] > 0, `both connections won some rounds: ${wins}`);
    } finally {
      for (const a of agents) a.destroy();
    }
  });
});
