// The work-data API against the real program: the start-up state, the saved document
// with its daily backup, the draft, the terms, the exports, the backups list and reader,
// the folder and link hand-offs, and bad input that must touch no file.
"use strict";
const { describe, it, before, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { makeDirs, useProgram, waitFor } = require("../lib/program");
const { spanning, stampOf, onlyStamp } = require("../lib/days");

const BAD_INPUT = "המידע שנשלח לא תקין";
const SAVE_FAILED = "השמירה לא הצליחה";
const NOT_FOUND = "לא נמצא";
const BAD_LINK = "קישור לא תקין";
const BOM = Buffer.from([0xef, 0xbb, 0xbf]);
// The number of daily backups the program keeps, from its one definition.
const BACKUPS_KEPT = Number(
  /kBackupsKept = (\d+);/.exec(fs.readFileSync(path.join(__dirname, "..", "..", "src", "storage", "backups.h"), "utf8"))[1],
);


// Every file below root with its content, leaving out the folders the program may write.
function snapshot(root, skip) {
  const out = {};
  (function walk(dir) {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (skip.includes(p)) continue;
      if (e.isDirectory()) walk(p);
      else out[p] = e.isFile() ? fs.readFileSync(p, "latin1") : "(other)";
    }
  })(root);
  return out;
}

const dirs = makeDirs();
const { config, output } = dirs;
const backups = path.join(config, "backups");
const p = useProgram({ dirs });
const read = (f) => fs.readFileSync(f, "utf8");

before(async () => {
  await p.ready();
  const r = await p.api("/api/ping");
  assert.equal(r.status, 200, "the program answers with its own token");
});

function clearSettings() {
  fs.rmSync(config, { recursive: true, force: true });
}

describe("start-up state", () => {
  beforeEach(clearSettings);

  it("on a fresh profile holds nulls and defaults, and makes the output folder", async () => {
    fs.rmSync(output, { recursive: true, force: true });
    const r = await p.api("/api/state");
    assert.equal(r.status, 200);
    assert.deepEqual(r.json, {
      data: null,
      docs: output,
      draft: null,
      folder: "Velitrum",
      prefs: { accepted: false },
      revision: 0,
      version: "1.0.0",
    });
    assert.ok(fs.statSync(output).isDirectory());
    assert.ok(!fs.existsSync(config), "reading the state writes nothing in the settings folder");
  });

  it("hands stored documents back compacted, escaped, tokens unchanged", async () => {
    const doc = '{ "items" : [ {"n": "<b>&amp;</b>", "x": 1.50e+2, "h": "\\u05d0 \\"q\\""} ],\n\t"cur": "a\u2028b" }';
    let r = await p.api("/api/data", doc + "  and what follows is dropped");
    assert.equal(r.status, 200);
    assert.equal(r.text, '{"ok":true,"revision":1}\n');
    assert.equal(read(path.join(config, "data.json")), doc, "the exact bytes sent");
    r = await p.api("/api/draft", " [1, {\"a\" : null}] ");
    assert.equal(r.status, 200);
    assert.equal(read(path.join(config, "draft.json")), '[1, {"a" : null}]');

    r = await p.api("/api/state");
    assert.equal(r.status, 200);
    assert.deepEqual(r.json.data, JSON.parse(doc));
    assert.deepEqual(r.json.draft, [1, { a: null }]);
    assert.ok(r.text.includes('{"items":[{"n":"\\u003cb\\u003e\\u0026amp;\\u003c/b\\u003e","x":1.50e+2,"h":"\\u05d0 \\"q\\""}],"cur":"a\\u2028b"}'), r.text);
    assert.ok(!/[<>&\u2028]/.test(r.text));
  });

  it("reads broken files as null and keeps them aside, and leaves valid ones alone", async () => {
    const cases = [
      ["{\"items\": [", "[1] [2]", true],
      ["", "nul", true],
      ["null", "null", false],
    ];
    for (const [data, draft, broken] of cases) {
      clearSettings();
      fs.mkdirSync(config, { recursive: true });
      fs.writeFileSync(path.join(config, "data.json"), data);
      fs.writeFileSync(path.join(config, "draft.json"), draft);
      const { value: r, days } = await spanning(() => p.api("/api/state"));
      assert.equal(r.status, 200);
      assert.equal(r.json.data, null, data);
      assert.equal(r.json.draft, null, draft);
      if (broken) {
        const aside = `.broken-${stampOf(r.json.broken?.[0]?.keptAs, "draft.json.broken-", days)}`;
        assert.deepEqual(r.json.broken, [
          { file: "draft.json", keptAs: "draft.json" + aside },
          { file: "data.json", keptAs: "data.json" + aside },
        ]);
        assert.equal(read(path.join(config, "data.json" + aside)), data);
        assert.equal(read(path.join(config, "draft.json" + aside)), draft);
        assert.ok(!fs.existsSync(path.join(config, "data.json")));
      } else {
        assert.equal(r.json.broken, undefined);
        assert.equal(read(path.join(config, "data.json")), data);
        assert.equal(read(path.join(config, "draft.json")), draft);
      }
    }
    clearSettings();
    fs.mkdirSync(path.join(config, "data.json"), { recursive: true });
    const r = await p.api("/api/state");
    assert.equal(r.json.data, null, "a folder in the place of the file");
    assert.equal(r.json.broken, undefined, "a folder is no broken file");
    assert.ok(fs.statSync(path.join(config, "data.json")).isDirectory());
  });

  it("a save of null stores the four letters and reads back as null", async () => {
    assert.equal((await p.api("/api/data", "null")).status, 200);
    assert.equal(read(path.join(config, "data.json")), "null");
    assert.equal((await p.api("/api/state")).json.data, null);
  });

  it("shows broken preferences as defaults", async () => {
    fs.mkdirSync(config, { recursive: true });
    fs.writeFileSync(path.join(config, "prefs.json"), '{"accepted": true, "seen": {"b": true, "a": true}');
    assert.deepEqual((await p.api("/api/state")).json.prefs, { accepted: false });
    fs.writeFileSync(path.join(config, "prefs.json"), '{"accepted": 1, "seen": {"b": true, "a": true}}');
    assert.deepEqual((await p.api("/api/state")).json.prefs, { accepted: false, seen: { a: true, b: true } });
  });
});

describe("terms", () => {
  beforeEach(clearSettings);

  it("accepting writes the preferences file and keeps the dismissed announcements", async () => {
    let r = await p.api("/api/accept");
    assert.equal(r.text, '{"ok":true}\n');
    assert.equal(read(path.join(config, "prefs.json")), '{\n "accepted": true\n}');
    assert.deepEqual((await p.api("/api/state")).json.prefs, { accepted: true });

    fs.writeFileSync(path.join(config, "prefs.json"), '{"seen":{"zz":true,"a<b":true},"accepted":false}');
    r = await p.api("/api/accept");
    assert.equal(r.status, 200);
    assert.equal(
      read(path.join(config, "prefs.json")),
      '{\n "accepted": true,\n "seen": {\n  "a\\u003cb": true,\n  "zz": true\n }\n}',
    );
    r = await p.api("/api/state");
    assert.deepEqual(r.json.prefs, { accepted: true, seen: { "a<b": true, zz: true } });
  });
});

describe("saving the work document", () => {
  beforeEach(clearSettings);

  it("keeps the day's first save as its backup", async () => {
    const { days } = await spanning(() => p.api("/api/data", '{"n": 1}'));
    await p.api("/api/data", '{"n": 2}');
    assert.equal(read(path.join(config, "data.json")), '{"n": 2}');
    const day = onlyStamp(fs.readdirSync(backups), "data-", days, ".json");
    assert.deepEqual(fs.readdirSync(backups).sort(), [`data-${day}.json`, "latest"]);
    assert.equal(read(path.join(backups, `data-${day}.json`)), '{"n": 1}');
    // The day's latest copy is made by the first save too; the second, a moment later, is not due.
    assert.deepEqual(fs.readdirSync(path.join(backups, "latest")), [`data-${day}.json`]);
    assert.equal(read(path.join(backups, "latest", `data-${day}.json`)), '{"n": 1}');
    assert.deepEqual(fs.readdirSync(config).sort(), ["backups", "data.json", "data.rev"], "no .tmp left");
  });

  it("trims the backups to the newest kept when the day's backup is made", async () => {
    fs.mkdirSync(backups, { recursive: true });
    const old = [];
    const first = Date.UTC(2001, 0, 1);
    for (let i = 0; i < BACKUPS_KEPT; i++) old.push(`data-${new Date(first + i * 86400000).toISOString().slice(0, 10)}.json`);
    for (const n of old) fs.writeFileSync(path.join(backups, n), "{}");
    const { days } = await spanning(() => p.api("/api/data", "[]"));
    const left = fs.readdirSync(backups).filter((n) => n.startsWith("data-")).sort();
    assert.equal(left.length, BACKUPS_KEPT);
    onlyStamp(left, "data-", days, ".json");
    assert.ok(!left.includes(old.slice().sort()[0]), "the oldest went");
  });

  it("answers the save failure when the settings folder cannot be made", async () => {
    fs.writeFileSync(config, "a file in the way");
    try {
      const r = await p.api("/api/data", "{}");
      assert.equal(r.status, 400);
      assert.deepEqual(r.json, { error: SAVE_FAILED });
      const d = await p.api("/api/draft", "{}");
      assert.equal(d.status, 400);
      assert.deepEqual(d.json, { error: SAVE_FAILED }, "in Hebrew, not the system's text");
      const a = await p.api("/api/accept");
      assert.equal(a.status, 400);
      assert.ok(a.json.error && a.json.error !== BAD_INPUT, a.text);
      const s = await p.api("/api/state");
      assert.equal(s.status, 200, "the state never fails");
      assert.equal(s.json.data, null);
    } finally {
      fs.rmSync(config, { force: true });
    }
  });

  it("serialises drafts: many at once all succeed and one of them stays", async () => {
    const docs = [];
    for (let i = 0; i < 24; i++) docs.push(JSON.stringify({ n: i, pad: String(i).repeat(50000) }));
    const replies = await Promise.all(docs.map((d) => p.api("/api/draft", d)));
    for (const r of replies) assert.equal(r.text, '{"ok":true}\n');
    assert.ok(docs.includes(read(path.join(config, "draft.json"))));
    assert.deepEqual(fs.readdirSync(config), ["draft.json"]);
  });

  it("many saves at once leave one whole document and one backup", async () => {
    const docs = [];
    for (let i = 0; i < 16; i++) docs.push(JSON.stringify({ n: i, pad: "x".repeat(100000 + i) }));
    const { value: replies, days } = await spanning(() => Promise.all(docs.map((d) => p.api("/api/data", d))));
    for (const r of replies) assert.equal(r.json.ok, true, r.text);
    const revisions = replies.map((r) => r.json.revision).sort((a, b) => a - b);
    assert.deepEqual(revisions, docs.map((_, i) => i + 1), "each save its own revision");
    assert.ok(docs.includes(read(path.join(config, "data.json"))));
    const day = onlyStamp(fs.readdirSync(backups), "data-", days, ".json");
    assert.ok(docs.includes(read(path.join(backups, `data-${day}.json`))));
    assert.deepEqual(fs.readdirSync(config).sort(), ["backups", "data.json", "data.rev"]);
  });
});

describe("backups", () => {
  beforeEach(clearSettings);

  it("lists nothing when there is no backups folder", async () => {
    const r = await p.api("/api/backups");
    assert.equal(r.text, "[]\n");
  });

  it("lists the backups of real days newest first with their sizes, and nothing else", async () => {
    fs.mkdirSync(path.join(backups, "data-folder.json"), { recursive: true });
    const files = {
      "data-2020-01-01.json": "[1,2,3]",
      "data-2024-05-06.json": "{}",
      "data-2024-02-29.json": "1234",
      "data-2023-02-29.json": "no leap day",
      "data-2026-13-40.json": "no month 13",
      "data-2024-04-31.json": "no 31 April",
      "data-0000-01-01.json": "no year 0",
      "data-x.json": "12345",
      "data-<b>.json": "1",
      "notes.txt": "no",
      "data-2021-01-01.txt": "no",
    };
    for (const [n, t] of Object.entries(files)) fs.writeFileSync(path.join(backups, n), t);
    const r = await p.api("/api/backups");
    assert.equal(r.status, 200);
    assert.deepEqual(r.json, [
      { day: "2024-05-06", size: 2 },
      { day: "2024-02-29", size: 4 },
      { day: "2020-01-01", size: 7 },
    ]);
  });

  it("reads a backup by its day", async () => {
    fs.mkdirSync(backups, { recursive: true });
    fs.writeFileSync(path.join(backups, "data-2024-01-05.json"), '{ "items": [ "<i>" ] }');
    const r = await p.api("/api/backupread", { day: "2024-01-05" });
    assert.equal(r.status, 200);
    assert.equal(r.text, '{"items":["\\u003ci\\u003e"]}\n');
  });

  it("lists a day's latest copy before its daily backup, and reads either", async () => {
    fs.mkdirSync(path.join(backups, "latest"), { recursive: true });
    fs.writeFileSync(path.join(backups, "data-2024-05-06.json"), '{"n":1}');
    fs.writeFileSync(path.join(backups, "data-2024-05-07.json"), '{"n":3}');
    fs.writeFileSync(path.join(backups, "latest", "data-2024-05-06.json"), '{"n":22}');
    fs.writeFileSync(path.join(backups, "latest", "data-2019-01-01.json"), "{}"); // its day is gone
    const list = await p.api("/api/backups");
    assert.deepEqual(list.json, [
      { day: "2024-05-07", size: 7 },
      { day: "2024-05-06", latest: true, size: 8 },
      { day: "2024-05-06", size: 7 },
    ]);
    for (const [body, text] of [
      [{ day: "2024-05-06", latest: true }, '{"n":22}\n'],
      [{ day: "2024-05-06" }, '{"n":1}\n'],
      [{ day: "2024-05-07", latest: true }, '{"error":"לא נמצא"}\n'],
    ]) {
      assert.equal((await p.api("/api/backupread", body)).text, text, JSON.stringify(body));
    }
  });

  it("answers 'not found' for every failure and reads nothing outside the backups folder", async () => {
    fs.mkdirSync(backups, { recursive: true });
    fs.writeFileSync(path.join(backups, "data-2024-02-02.json"), "{broken");
    fs.mkdirSync(path.join(backups, "data-2024-03-03.json"));
    fs.writeFileSync(path.join(config, "data-2024-01-05.json"), '{"outside": true}');
    fs.writeFileSync(path.join(config, "data.json"), '{"outside": true}');
    // Valid work under names that are no real day.
    for (const day of ["2026-13-40", "2023-02-29"]) fs.writeFileSync(path.join(backups, `data-${day}.json`), "{}");
    const bodies = [
      { day: "2024-1-05" },
      { day: "../x" },
      { day: "../data" },
      { day: "2024-01-05/../../data-2024-01-05" },
      { day: "../2024-01-05" },
      { day: "2024-01-05\n" },
      { day: " 2024-01-05" },
      { day: "٢٠٢٤-٠١-٠٥" },
      { day: "2099-12-31" },
      { day: "2026-13-40" },
      { day: "2023-02-29" },
      { day: "2024-02-02" },
      { day: "2024-03-03" },
      { day: "" },
      { day: 20240105 },
      {},
      "not json",
      "",
    ];
    for (const b of bodies) {
      const r = await p.api("/api/backupread", b);
      assert.equal(r.status, 400, JSON.stringify(b));
      assert.deepEqual(r.json, { error: NOT_FOUND }, JSON.stringify(b));
    }
  });
});

describe("exports", () => {
  beforeEach(() => fs.rmSync(output, { recursive: true, force: true }));

  it("writes a work file under a safe, free name and shows it", async () => {
    const data = '{ "items": [ 1, 2 ] }';
    let r = await p.api("/api/backupfile", `{"name": "  Dan: & Ruth??  ", "data": ${data}}`);
    assert.equal(r.status, 200);
    const first = path.join(output, "Dan & Ruth.velitrum");
    assert.deepEqual(r.json, { path: first });
    assert.equal(read(first), data);
    r = await p.api("/api/backupfile", { NAME: "Dan & Ruth", DATA: "second" });
    assert.deepEqual(r.json, { path: path.join(output, "Dan & Ruth (2).velitrum") });
    assert.equal(read(first), data, "the first file is never replaced");
    assert.equal(read(r.json.path), '"second"');
    await waitFor(() => p.calls("xdg-open").some((c) => c[0] === output));
  });

  it("names and contents the work-file export takes", async () => {
    const cases = [
      [{ name: "....", data: [1] }, "Velitrum.velitrum", "[1]"],
      [{ name: "../../x" }, ".. .. x.velitrum", ""],
      [{ name: "a/b\\c", data: null }, "a b c.velitrum", "null"],
      [{ name: "\u00a0\u05d0\u05d1\u2003" }, "\u05d0\u05d1.velitrum", ""],
    ];
    for (const [body, name, content] of cases) {
      const r = await p.api("/api/backupfile", body);
      assert.equal(r.status, 200, JSON.stringify(body));
      assert.equal(r.json.path, path.join(output, name));
      assert.equal(read(r.json.path), content);
    }
    assert.deepEqual(fs.readdirSync(output).sort(), cases.map((c) => c[1]).sort());
  });

  it("writes a CSV with the byte-order mark and opens it", async () => {
    fs.mkdirSync(output, { recursive: true });
    let r = await p.api("/api/csv", { name: "", text: "שם,טלפון\r\n\"a\",1\r\n" });
    assert.equal(r.status, 200);
    assert.deepEqual(r.json, { path: path.join(output, "Velitrum.csv") });
    const bytes = fs.readFileSync(r.json.path);
    assert.deepEqual(bytes.subarray(0, 3), BOM);
    assert.equal(bytes.subarray(3).toString("utf8"), "שם,טלפון\r\n\"a\",1\r\n");
    r = await p.api("/api/csv", { text: "" });
    assert.deepEqual(r.json, { path: path.join(output, "Velitrum (2).csv") });
    assert.deepEqual(fs.readFileSync(r.json.path), BOM);
    await waitFor(() => p.calls("xdg-open").some((c) => c[0] === r.json.path));
  });

  it("never writes through a link or over a folder in the way", async () => {
    fs.mkdirSync(output, { recursive: true });
    const victim = path.join(p.dirs.root, "victim.txt");
    fs.symlinkSync(victim, path.join(output, "link.csv"));
    fs.mkdirSync(path.join(output, "dir.csv"));
    let r = await p.api("/api/csv", { name: "link", text: "x" });
    assert.equal(r.json.path, path.join(output, "link (2).csv"));
    assert.ok(!fs.existsSync(victim));
    r = await p.api("/api/csv", { name: "dir", text: "x" });
    assert.equal(r.json.path, path.join(output, "dir (2).csv"));
  });

  it("answers the save failure when the output folder cannot be made", async () => {
    const docs = p.dirs.docs;
    fs.rmSync(docs, { recursive: true, force: true });
    fs.writeFileSync(docs, "a file in the way");
    try {
      for (const [route, body] of [["/api/csv", { name: "a", text: "b" }], ["/api/backupfile", { name: "a", data: 1 }]]) {
        const r = await p.api(route, body);
        assert.equal(r.status, 400, route);
        assert.deepEqual(r.json, { error: SAVE_FAILED }, route);
      }
      assert.equal(read(docs), "a file in the way");
    } finally {
      fs.rmSync(docs, { force: true });
    }
  });
});

describe("desktop hand-offs", () => {
  it("opens the output folder, making it first", async () => {
    fs.rmSync(output, { recursive: true, force: true });
    const r = await p.api("/api/folder");
    assert.equal(r.text, '{"ok":true}\n');
    assert.ok(fs.statSync(output).isDirectory());
    await waitFor(() => p.calls("xdg-open").some((c) => c.length === 1 && c[0] === output));
  });

  it("opens only addresses that begin with https:// exactly", async () => {
    const cases = [
      [{ url: "https://parvex.co.il/x?a=1&b=<2>" }, null],
      [{ URL: "https://example.org/" }, null],
      [{ url: "http://example.org/" }, BAD_LINK],
      [{ url: "HTTPS://example.org/" }, BAD_LINK],
      [{ url: "" }, BAD_LINK],
      [{}, BAD_LINK],
      [{ url: " https://example.org/" }, BAD_LINK],
      [{ url: "https:/example.org/" }, BAD_LINK],
      [{ url: "file:///etc/passwd" }, BAD_LINK],
      [{ url: "javascript:alert(1)" }, BAD_LINK],
      [{ url: 5 }, BAD_INPUT],
      ["https://example.org/", BAD_INPUT],
    ];
    for (const [body, error] of cases) {
      const r = await p.api("/api/link", body);
      if (error === null) assert.equal(r.text, '{"ok":true}\n', JSON.stringify(body));
      else assert.deepEqual([r.status, r.json], [400, { error }], JSON.stringify(body));
    }
    await waitFor(() => {
      const urls = p.calls("xdg-open").map((c) => c[0]);
      return urls.includes("https://parvex.co.il/x?a=1&b=<2>") && urls.includes("https://example.org/");
    });
    const opened = p.calls("xdg-open").map((c) => c[0]).filter((u) => !u.startsWith("/"));
    assert.deepEqual(opened.sort(), ["https://example.org/", "https://parvex.co.il/x?a=1&b=<2>"]);
  });
});

describe("bad input", () => {
  it("gets the decoder's answer and touches no file anywhere", async () => {
    clearSettings();
    fs.rmSync(output, { recursive: true, force: true });
    fs.mkdirSync(output, { recursive: true });
    const skip = [p.dirs.calls];
    const beforeFiles = snapshot(p.dirs.root, skip);
    const cases = [
      ["/api/data", ""],
      ["/api/data", "not json"],
      ["/api/data", '{"items": ['],
      ["/api/draft", ""],
      ["/api/draft", "{'a': 1}"],
      ["/api/backupfile", '{"name": 5, "data": {}}'],
      ["/api/backupfile", '{"name": "a", "data": }'],
      ["/api/backupfile", "[1]"],
      ["/api/csv", '{"name": "a", "text": 5}'],
      ["/api/csv", '{"name": ["a"], "text": "x"}'],
      ["/api/csv", "\"text\""],
      ["/api/link", '{"url": {"a": 1}}'],
    ];
    for (const [route, body] of cases) {
      const r = await p.api(route, body);
      assert.deepEqual([r.status, r.json], [400, { error: BAD_INPUT }], `${route} ${body}`);
    }
    const get = await p.api("/api/data", undefined, { method: "GET" });
    assert.deepEqual([get.status, get.json], [400, { error: BAD_INPUT }]);
    assert.deepEqual(snapshot(p.dirs.root, skip), beforeFiles);
    assert.ok(!fs.existsSync(config));
  });
});
