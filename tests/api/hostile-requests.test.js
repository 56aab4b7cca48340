// The program against clients that are not its own page: other accounts on the computer,
// other web pages, forged headers, bodies that never end or never come, and the texts a
// browser's JSON.stringify writes that a strict reader refuses.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { spawn } = require("node:child_process");
const { useProgram, start, makeDirs, sleep, waitFor, PORT } = require("../lib/program");

const HOST = `Host: 127.0.0.1:${PORT}\r\n`;

// Opens a raw connection, sends text (a string, or a list of pieces sent pieceMs apart),
// and collects what comes back until the connection closes or untilMs passes.
function exchange(text, { untilMs = 3000, pieceMs = 0 } = {}) {
  return new Promise((resolve) => {
    const began = Date.now();
    const s = net.connect(PORT, "127.0.0.1");
    let got = "";
    let done = false;
    let timer, limit;
    const finish = (closed) => {
      if (done) return;
      done = true;
      clearInterval(timer);
      clearTimeout(limit);
      s.destroy();
      resolve({ text: got, closed, ms: Date.now() - began });
    };
    s.on("data", (d) => (got += d));
    s.on("close", () => finish(true));
    s.on("error", () => finish(true));
    s.on("connect", () => {
      if (typeof text === "string") return s.write(text);
      const pieces = [...text];
      s.write(pieces.shift());
      timer = setInterval(() => (pieces.length ? s.write(pieces.shift()) : clearInterval(timer)), pieceMs);
    });
    limit = setTimeout(() => finish(false), untilMs);
  });
}

// Runs a Node script as the user nobody (uid 65534), as another account on the same
// computer would. Resolves with what it printed and its exit code.
function asNobody(script, ...args) {
  return new Promise((resolve) => {
    const child = spawn(
      "setpriv",
      ["--reuid=65534", "--regid=65534", "--clear-groups", process.execPath, "-e", script, ...args],
      { stdio: ["ignore", "pipe", "pipe"] },
    );
    let out = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (out += d));
    child.on("exit", (code) => resolve({ out, code }));
  });
}

const asRoot = process.getuid?.() === 0;

test("a process of another user gets nothing, not even the page with the token", { skip: !asRoot && "needs root to run a client as another user" }, async () => {
  const p = await start();
  try {
    // The attack as seen: the page for the token, then the work data with it.
    const script = `
      const net = require("node:net");
      const [port, token] = process.argv.slice(1);
      const host = "Host: 127.0.0.1:" + port + "\\r\\n";
      const requests = {
        page: "GET / HTTP/1.1\\r\\n" + host + "\\r\\n",
        data: "POST /api/data HTTP/1.1\\r\\n" + host + "X-Token: " + token + "\\r\\nContent-Length: 2\\r\\n\\r\\n{}",
      };
      for (const [name, text] of Object.entries(requests)) {
        const s = net.connect(Number(port), "127.0.0.1");
        let got = "";
        s.on("connect", () => s.write(text));
        s.on("data", (d) => (got += d));
        s.on("error", () => {});
        const began = Date.now();
        s.on("close", () => console.log(name + ":" + JSON.stringify(got) + (Date.now() - began < 2000 ? ":closed" : ":waited")));
        setTimeout(() => s.destroy(), 3000);
      }`;
    const { out } = await asNobody(script, String(PORT), p.token);
    // Both connections closed before any reply.
    assert.match(out, /^page:"":closed$/m, out);
    assert.match(out, /^data:"":closed$/m, out);
    // The user's own requests go on as before, and nothing was written.
    assert.equal((await p.api("/api/ping", "{}")).status, 200);
    assert.equal(fs.existsSync(path.join(p.dirs.config, "data.json")), false, "no document written");
  } finally {
    await p.stop();
  }
});

test("headers that try to pass as another host or another method", async (t) => {
  const p = useProgram();
  await p.ready();

  await t.test("HEAD gets the headers of the page and no body", async () => {
    const r = await exchange(`HEAD / HTTP/1.1\r\n${HOST}\r\n`, { untilMs: 1500 });
    const [head, body] = r.text.split("\r\n\r\n");
    assert.match(head, /^HTTP\/1\.1 200/);
    const length = Number(/content-length: (\d+)/i.exec(head)[1]);
    assert.equal(length, Buffer.byteLength(p.page), "the length the GET would send");
    assert.equal(body, "", "no body after the headers");
  });

  await t.test("the connection goes on after a HEAD", async () => {
    const r = await exchange(`HEAD /alive HTTP/1.1\r\n${HOST}\r\nGET /api/ping HTTP/1.1\r\n${HOST}X-Token: ${p.token}\r\n\r\n`);
    assert.match(r.text, /^HTTP\/1\.1 204[\s\S]*HTTP\/1\.1 200[\s\S]*\{"ok":true\}/);
  });

  const cases = [
    ["two Host headers, ours first", `GET /api/state HTTP/1.1\r\n${HOST}Host: evil.example\r\nX-Token: TOKEN\r\n\r\n`, 400],
    ["two Host headers, ours second", `GET /api/state HTTP/1.1\r\nHost: evil.example\r\n${HOST}X-Token: TOKEN\r\n\r\n`, 400],
    ["a Host of localhost", `GET / HTTP/1.1\r\nHost: localhost:${PORT}\r\n\r\n`, 403],
    ["no Host at all", `GET / HTTP/1.0\r\n\r\n`, 403],
    ["a token in the query instead of the header", `GET /api/state?token=TOKEN HTTP/1.1\r\n${HOST}\r\n\r\n`, 403],
    ["the token under another header's name", `GET /api/state HTTP/1.1\r\n${HOST}X-Tokens: TOKEN\r\n\r\n`, 403],
    ["a token one digit short", `GET /api/state HTTP/1.1\r\n${HOST}X-Token: SHORT\r\n\r\n`, 403],
  ];
  for (const [name, raw, status] of cases) {
    await t.test(`${name}: ${status}`, async () => {
      const text = raw.replaceAll("SHORT", p.token.slice(1)).replaceAll("TOKEN", p.token);
      const r = await exchange(text, { untilMs: 1500 });
      assert.match(r.text, new RegExp(`^HTTP/1\\.[01] ${status}`), r.text.slice(0, 200));
      assert.ok(!r.text.includes(p.token), "the token is never in a refusal");
    });
  }
});

test('"/gosite" opens the maker\'s site only for the program\'s own pages', async (t) => {
  const p = useProgram();
  await p.ready();
  const own = `http://127.0.0.1:${PORT}/`;
  const cases = [
    // what Chromium sends for an <img> or a form of another web page
    ["an image on another site", { "Sec-Fetch-Site": "cross-site", Referer: "http://evil.example/" }, 403],
    ["a page on another port of this computer", { "Sec-Fetch-Site": "same-site", Referer: "http://127.0.0.1:8080/" }, 403],
    ["a bare request", {}, 403],
    ["a forged Referer of another host", { Referer: `http://127.0.0.1:${PORT}.evil.example/` }, 403],
    ["our own page", { "Sec-Fetch-Site": "same-origin", Referer: own }, 204],
    ["our own page, from a browser without Sec-Fetch headers", { Referer: own }, 204],
  ];
  let opened = 0;
  for (const [name, headers, status] of cases) {
    await t.test(`${name}: ${status}`, async () => {
      const r = await fetch(`${p.url}/gosite`, { headers });
      assert.equal(r.status, status);
      // "/alive" answers every one of them.
      assert.equal((await fetch(`${p.url}/alive`, { headers })).status, 204);
      if (status === 204) {
        opened++;
        await waitFor(() => p.calls("xdg-open").length === opened, 5000);
      } else {
        await sleep(300); // a refused /gosite must open nothing, then or a moment later
      }
      assert.equal(p.calls("xdg-open").length, opened, "the site opened only for our own pages");
    });
  }
});

test("bodies that arrive slowly, or are declared and never sent", async (t) => {
  const p = useProgram();
  await p.ready();

  await t.test("a body that a route never reads is cut after 10 s when it trickles", async () => {
    const pieces = [`POST /alive HTTP/1.1\r\n${HOST}Content-Length: 100\r\n\r\n`, ...Array(99).fill("x")];
    const r = await exchange(pieces, { pieceMs: 1000, untilMs: 14000 });
    assert.equal(r.closed, true);
    assert.ok(r.ms > 9000 && r.ms < 12500, `cut after ${r.ms} ms`);
    assert.equal(r.text, "", "no reply for a body that never ended");
  });

  await t.test("100 declared 40 MiB bodies reserve no memory", async () => {
    const vm = () => {
      const status = fs.readFileSync(`/proc/${p.child.pid}/status`, "utf8");
      return Number(/VmSize:\s+(\d+)/.exec(status)[1]) * 1024;
    };
    const before = vm();
    const sockets = [];
    for (let i = 0; i < 100; i++) {
      const s = net.connect(PORT, "127.0.0.1");
      s.on("error", () => {});
      s.write(`POST /api/data HTTP/1.1\r\n${HOST}X-Token: ${p.token}\r\nContent-Length: 41943040\r\n\r\n{`);
      sockets.push(s);
    }
    await sleep(1000); // the 100 connections' headers reach the program and it takes what it would for them
    const grew = vm() - before;
    sockets.forEach((s) => s.destroy());
    assert.ok(grew < 64 * 1024 * 1024, `virtual memory grew by ${(grew / 1048576).toFixed(1)} MiB`);
    assert.equal((await p.api("/api/ping", "{}")).status, 200);
  });
});

// AddressSanitizer reserves terabytes of address space: no such bound applies to its builds.
const underSanitizer = process.env.ASAN_OPTIONS !== undefined;

test("a server short of memory fails the requests it cannot hold and goes on serving", { skip: underSanitizer && "an address-space bound cannot hold an AddressSanitizer build" }, async () => {
  // The program with its address space bounded, as under `ulimit -v`: a few 40 MiB bodies
  // at once fit, a dozen do not.
  const dirs = makeDirs();
  const wrapper = path.join(dirs.bin, "velitrum-limited");
  fs.writeFileSync(wrapper, `#!/bin/sh\nulimit -v 900000\nexec "${process.env.VELITRUM_BIN || "build/velitrum"}"\n`);
  fs.chmodSync(wrapper, 0o755);
  const p = await start({ dirs, bin: wrapper });
  try {
    const url = "https://example.com/" + "x".repeat(40 * 1024 * 1024 - 100);
    const body = JSON.stringify({ url });
    const results = await Promise.all(
      Array.from({ length: 12 }, () => p.api("/api/link", body).then((r) => r.status, () => "closed")),
    );
    // Each one was answered (its link opened) or its connection closed: none hung.
    for (const r of results) assert.ok(r === 200 || r === "closed", `got ${r}`);
    assert.equal(p.child.exitCode, null, "the server is still running");
    assert.equal((await p.api("/api/ping", "{}")).status, 200);
  } finally {
    await p.stop();
    fs.rmSync(dirs.root, { recursive: true, force: true });
  }
});

test("every text JSON.stringify writes is stored as sent", async () => {
  const p = await start();
  try {
    const docs = [
      '{"items":[],"cur":{"title":"\\ud800 and \\udfff"}}', // lone surrogates as JSON.stringify writes them
      '{"items":[],"cur":{"n":1e99999,"m":-1E-99999,"k":123456789012345678901234567890.5}}',
      '{"items":[],"cur":{"t":"\\ud83d\\ude00 \\u05d3"}}',
    ];
    for (const doc of docs) {
      const r = await p.api("/api/data", doc);
      assert.equal(r.status, 200, `${doc}: ${r.text}`);
      assert.equal(fs.readFileSync(path.join(p.dirs.config, "data.json"), "utf8"), doc);
      const state = await p.api("/api/state");
      assert.ok(state.text.includes(`"data":${doc}`), `state holds the document as sent: ${state.text.slice(0, 300)}`);
      assert.deepEqual(state.json.broken ?? [], [], "the stored file is not taken for broken");
    }
    // The day's backup is the first of them, and reads back the same.
    const [day] = (await p.api("/api/backups")).json;
    const back = await p.api("/api/backupread", { day: day.day });
    assert.equal(back.text, docs[0] + "\n");
    // A text field with a lone surrogate is read too: the CSV export's name.
    const csv = await p.api("/api/csv", '{"name":"a\\ud800b","text":"x"}');
    assert.equal(csv.status, 200, csv.text);
    assert.equal(path.basename(csv.json.path), "a\u{fffd}b.csv");
  } finally {
    await p.stop();
  }
});
