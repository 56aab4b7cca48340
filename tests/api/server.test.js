// The server under load and abuse: idle keep-alive connections, broken or slow requests,
// oversized bodies, and the idle exit.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { start, makeDirs, writeStandIn, waitFor, sleep, PORT } = require("../lib/program");

// Opens a raw connection, sends text, and collects what comes back until it closes,
// until(what came) holds or untilMs passes. Resolves {text, closed, ms, socket}.
function exchange(text, { untilMs = 3000, keepOpen = false, until = () => false } = {}) {
  return new Promise((resolve) => {
    const began = Date.now();
    const s = net.connect(PORT, "127.0.0.1");
    let got = "";
    let done = false;
    let limit;
    const finish = (closed) => {
      if (done) return;
      done = true;
      clearTimeout(limit);
      if (!keepOpen) s.destroy();
      resolve({ text: got, closed, ms: Date.now() - began, socket: s });
    };
    s.on("data", (d) => {
      got += d;
      if (until(got)) finish(false);
    });
    s.on("close", () => finish(true));
    s.on("error", () => finish(true));
    s.on("connect", () => text && s.write(text));
    limit = setTimeout(() => finish(false), untilMs);
  });
}

const HOST = `Host: 127.0.0.1:${PORT}\r\n`;
// n whole replies without a body (the program's "/alive" and "/api/ping" answers have
// their length in Content-Length; "/alive" has none).
const replies = (n) => (got) => {
  const heads = got.split("\r\n\r\n").length - 1;
  return heads >= n && got.endsWith(got.includes("Content-Length") ? "}\n" : "\r\n\r\n");
};

// Opens 40 connections that each ask "/alive" once and then stay open, idle.
async function idleConnections() {
  const idle = [];
  for (let i = 0; i < 40; i++) {
    const r = await exchange(`GET /alive HTTP/1.1\r\n${HOST}\r\n`, { untilMs: 3000, keepOpen: true, until: replies(1) });
    assert.match(r.text, /^HTTP\/1\.1 204/);
    idle.push(r.socket);
  }
  return idle;
}
// Whether every one of the connections is still open.
const allOpen = (sockets) => sockets.every((s) => !s.destroyed && s.readyState === "open");

test("the server under broken, slow and crowded clients", async (t) => {
  const p = await start();
  try {
    await t.test("40 idle keep-alive connections leave a new request answered at once", async () => {
      const idle = await idleConnections();
      const began = Date.now();
      const r = await p.api("/api/ping", "{}");
      assert.equal(r.status, 200);
      assert.ok(Date.now() - began < 500, `answered after ${Date.now() - began} ms`);
      assert.ok(allOpen(idle), "every idle connection is kept alive");
      idle.forEach((s) => s.destroy());
    });

    await t.test("broken requests cost nothing lasting", async () => {
      const cases = [
        ["not HTTP", "hello there\r\n\r\n"],
        ["bad header line", `GET / HTTP/1.1\r\n${HOST}no colon here\r\n\r\n`],
        ["header over the limit", `GET / HTTP/1.1\r\n${HOST}X-Big: ${"a".repeat(200000)}\r\n\r\n`],
        ["body shorter than promised", `POST /api/ping HTTP/1.1\r\n${HOST}Content-Length: 10\r\n\r\nab`],
      ];
      for (const [name, text] of cases) {
        const r = await exchange(text, { untilMs: 1000 });
        assert.ok(!/^HTTP\/1\.1 2/.test(r.text), `${name}: not answered as a success`);
      }
      assert.equal((await p.api("/api/ping", "{}")).status, 200);
    });

    await t.test("a client that stops mid-header is cut off after 10 s", async () => {
      const r = await exchange(`GET / HTTP/1.1\r\n${HOST}X-Partial: 1\r\n`, { untilMs: 14000 });
      assert.equal(r.closed, true);
      assert.ok(r.ms >= 9500 && r.ms < 12500, `closed after ${r.ms} ms`);
      assert.equal((await p.api("/api/ping", "{}")).status, 200);
    });

    await t.test("a body over 40 MiB gets the decoder's message", async () => {
      const big = `{"data":"${"x".repeat(40 * 1024 * 1024)}"}`;
      const r = await p.api("/api/print", big);
      assert.equal(r.status, 400);
      assert.deepEqual(r.json, { error: "המידע שנשלח לא תקין" });
      assert.equal((await p.api("/api/ping", "{}")).status, 200);
    });

    await t.test("bodies that follow each other on one kept-alive connection are each read whole and alone", async () => {
      const stored = () => fs.readFileSync(path.join(p.dirs.config, "data.json"));
      const save = (body) =>
        Buffer.concat([
          Buffer.from(`POST /api/data HTTP/1.1\r\n${HOST}X-Token: ${p.token}\r\nContent-Length: ${body.length}\r\n\r\n`),
          body,
        ]);
      const doc = (bytes, fill) => Buffer.from(JSON.stringify({ items: [], cur: { note: fill.repeat(bytes / Buffer.byteLength(fill)) } }));
      const s = net.connect(PORT, "127.0.0.1");
      await new Promise((resolve) => s.once("connect", resolve));
      let got = "";
      s.on("data", (d) => (got += d));
      try {
        // Each piece is written on its own, a moment after the one before.
        const cases = [
          ["a body larger than the room a connection keeps", doc(6 << 20, "a"), 1],
          ["a 1 MiB body", doc(1 << 20, "b"), 1],
          ["a smaller body than the one before", doc(16, "c"), 1],
          ["a body cut inside a character, in three pieces", doc(300000, "ד"), 3],
          ["an empty body", Buffer.alloc(0), 1],
        ];
        for (const [name, body, pieces] of cases) {
          got = "";
          const request = save(body);
          const step = Math.ceil(request.length / pieces) | 1; // odd: cuts the two-byte letters
          for (let at = 0; at < request.length; at += step) {
            s.write(request.subarray(at, at + step));
            await sleep(50);
          }
          await waitFor(() => replies(1)(got), 10000);
          if (body.length === 0) {
            assert.match(got, /^HTTP\/1\.1 400/, name);
            continue;
          }
          assert.match(got, /^HTTP\/1\.1 200/, `${name}: ${got.slice(0, 200)}`);
          assert.ok(stored().equals(body), `${name}: data.json holds the body sent`);
        }
        // Two saves in one write: the bytes after the first body are the second request.
        got = "";
        const second = doc(20000, "e");
        s.write(Buffer.concat([save(doc(20000, "f")), save(second)]));
        await waitFor(() => replies(2)(got), 10000);
        assert.equal(got.match(/HTTP\/1\.1 200/g)?.length, 2, got);
        const revisions = [...got.matchAll(/"revision":(\d+)/g)].map((m) => Number(m[1]));
        assert.equal(revisions.length, 2, got);
        assert.equal(revisions[1], revisions[0] + 1, got);
        assert.ok(stored().equals(second), "data.json holds the second body");
      } finally {
        s.destroy();
      }
    });

    await t.test("a GET keeps the connection usable after a body it did not read", async () => {
      const body = '{"ignored":true}';
      const req = `GET /api/ping HTTP/1.1\r\n${HOST}X-Token: ${p.token}\r\nContent-Length: ${body.length}\r\n\r\n${body}`;
      const r = await exchange(req + req, { untilMs: 3000, until: replies(2) });
      assert.equal(r.text.match(/HTTP\/1\.1 200/g)?.length, 2, r.text);
    });
  } finally {
    await p.stop();
  }
});

test("a route that blocks for seconds holds up no other request", async () => {
  // A browser that takes 3 s and writes nothing: the PNG route waits for it.
  const dirs = makeDirs({ browser: false });
  writeStandIn(dirs.bin, dirs.calls, "chromium", "sleep 3");
  const p = await start({ dirs });
  try {
    const idle = await idleConnections();
    const slow = p.api("/api/png", { name: "x", data: { inv: { size: "a5" }, image: true } });
    let slowEnded = false;
    slow.then(() => (slowEnded = true), () => (slowEnded = true));
    // The route is under way once it has started its browser.
    await waitFor(() => p.calls("chromium").length > 0);
    const began = Date.now();
    assert.equal((await p.api("/api/ping", "{}")).status, 200);
    assert.equal((await fetch(p.url + "/alive")).status, 204);
    const took = Date.now() - began;
    // Held up, these would be answered only after the blocking route's reply.
    assert.ok(!slowEnded, `answered after ${took} ms, once the blocking route had ended`);
    const r = await slow;
    assert.deepEqual(r.json, { error: "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF." });
    assert.ok(Date.now() - began > 2000, "the PNG route did wait for its browser");
    idle.forEach((s) => s.destroy());
  } finally {
    await p.stop();
  }
});

test("with no request for 45 s and nothing busy the process ends with code 0", async () => {
  const p = await start();
  // The last request is seen somewhere between its sending and its reply.
  const sent = Date.now();
  assert.equal((await fetch(p.url + "/alive")).status, 204);
  const replied = Date.now();
  const { code } = await p.child.exited;
  const ended = Date.now();
  assert.equal(code, 0);
  assert.ok(ended - sent > 45000, `ended ${ended - sent} ms after the last request was sent`);
  assert.ok(ended - replied < 51000, `ended ${ended - replied} ms after the last reply`);
});
