// The server crowded by connections that cost it nothing useful: 200 idle keep-alive
// connections and 50 clients that send their headers a byte at a time. The user's own
// requests are answered within a second all the while; the slow ones are cut at 10 s.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const net = require("node:net");
const { useProgram, sleep, waitFor, PORT } = require("../lib/program");

const HOST = `Host: 127.0.0.1:${PORT}\r\n`;

// A connection that tracks what came back and when it closed.
function connection() {
  const s = net.connect(PORT, "127.0.0.1");
  s.began = Date.now();
  s.got = "";
  s.closedAt = null;
  s.ready = new Promise((resolve) => s.on("connect", resolve));
  s.on("data", (d) => (s.got += d));
  s.on("error", () => {});
  s.on("close", () => (s.closedAt = Date.now()));
  return s;
}

test("idle and byte-at-a-time connections leave the user's requests answered at once", async () => {
  const p = useProgram();
  await p.ready();
  const idle = [];
  for (let i = 0; i < 200; i++) {
    const s = connection();
    await s.ready;
    s.write(`GET /alive HTTP/1.1\r\n${HOST}\r\n`);
    idle.push(s);
  }
  await waitFor(() => idle.every((s) => s.got), 5000).catch(() => {});
  const answered = idle.filter((s) => /^HTTP\/1\.1 204/.test(s.got)).length;
  const closed = idle.filter((s) => s.closedAt !== null).length;
  console.log(`# idle: ${answered} answered, ${closed} closed`);
  assert.equal(idle.filter((s) => /^HTTP\/1\.1 204/.test(s.got) && s.closedAt === null).length, 200,
    "every idle connection was answered and kept alive");

  // Each slow client sends one byte of a long header every 150 ms: it would need 20 s.
  const header = `GET /api/state HTTP/1.1\r\n${HOST}X-Token: ${p.token}\r\nX-Pad: ${"p".repeat(40)}\r\n\r\n`;
  const slow = [];
  for (let i = 0; i < 50; i++) {
    const s = connection();
    await s.ready;
    let at = 0;
    s.timer = setInterval(() => {
      if (s.closedAt !== null || at >= header.length) return clearInterval(s.timer);
      s.write(header[at++]);
    }, 150);
    slow.push(s);
  }
  const slowStart = Date.now();

  // The user's requests meanwhile, two a second for 12 s, each on a fresh connection.
  const times = [];
  while (Date.now() - slowStart < 12000) {
    const began = Date.now();
    const r = await p.api("/api/ping", "{}");
    assert.equal(r.status, 200);
    times.push(Date.now() - began);
    await sleep(500); // the user's pace: two requests a second
  }
  const worst = Math.max(...times);
  console.log(`# ${times.length} requests beside 250 connections, slowest ${worst} ms, median ${times.sort((a, b) => a - b)[times.length >> 1]} ms`);
  assert.ok(worst < 1000, `a request took ${worst} ms`);

  // Every slow client was cut near its 10 s header limit, unanswered.
  const cutAfter = slow.map((s) => (s.closedAt === null ? Infinity : s.closedAt - s.began));
  console.log(`# slow clients cut after ${Math.min(...cutAfter)} to ${Math.max(...cutAfter)} ms`);
  for (const ms of cutAfter) assert.ok(ms >= 9500 && ms < 11500, `a slow client was cut after ${ms} ms`);
  assert.ok(slow.every((s) => s.got === ""), "no slow client got a reply");
  slow.forEach((s) => clearInterval(s.timer));
  [...idle, ...slow].forEach((s) => s.destroy());
});
