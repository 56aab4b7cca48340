// A body that trickles in to a route that reads it: the connection is cut once the body
// has taken its minute, unanswered, and nothing of it is stored.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { useProgram, PORT } = require("../lib/program");

test("a save whose body comes a byte a second is cut after 60 s", async () => {
  const p = useProgram();
  await p.ready();
  const body = `{"items":[],"cur":{"t":"${"x".repeat(200)}"}}`;
  const s = net.connect(PORT, "127.0.0.1");
  let got = "";
  s.on("data", (d) => (got += d));
  s.on("error", () => {});
  await new Promise((resolve) => s.on("connect", resolve));
  const began = Date.now();
  s.write(`POST /api/data HTTP/1.1\r\nHost: 127.0.0.1:${PORT}\r\nX-Token: ${p.token}\r\nContent-Length: ${body.length}\r\n\r\n`);
  let at = 0;
  const timer = setInterval(() => at < body.length && s.write(body[at++]), 1000);
  // An open page asks "/alive" every 5 s, which keeps the program from its idle exit.
  const alive = setInterval(() => fetch(`${p.url}/alive`).catch(() => {}), 5000);
  // Meanwhile the page's own saves go through.
  const r = await p.api("/api/data", '{"items":[],"cur":null}');
  assert.equal(r.status, 200);
  let limit;
  const closedAfter = await new Promise((resolve) => {
    s.on("close", () => resolve(Date.now() - began));
    limit = setTimeout(() => resolve(Infinity), 75000);
  });
  clearTimeout(limit); // a timer left running would hold the suite's process to its end
  clearInterval(timer);
  clearInterval(alive);
  s.destroy();
  console.log(`# cut after ${closedAfter} ms, ${at} bytes sent`);
  assert.ok(closedAfter >= 59500 && closedAfter < 63000, `cut after ${closedAfter} ms`);
  assert.equal(got, "", "no reply to a body that never ended");
  assert.equal(fs.readFileSync(path.join(p.dirs.config, "data.json"), "utf8"), '{"items":[],"cur":null}');
});
