// Base.api against the running program: the method, the headers, and the three kinds
// of rejection message (the program's own text, a refusal, a program that is gone).
"use strict";
const { describe, test, before } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const FAILED = "משהו לא הצליח. נסו שוב.";
const GONE = "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.";

// Runs Base.api in the page; returns {ok: value} or {err: message, isError}.
function call(page, path, body) {
  return page.evaluate(
    ([p, b, hasBody]) =>
      (hasBody ? Base.api(p, b) : Base.api(p)).then(
        (v) => ({ ok: v }),
        (e) => Object.assign({ err: e && e.message, isError: e instanceof Error }, e && "code" in e ? { code: e.code } : {}),
      ),
    [path, body, body !== undefined],
  );
}

const prog = P.useProgram({ prefs: { accepted: true } });
let page;

before(async () => {
  page = await prog.open();
});

describe("requests", () => {
  test("a GET without body still sends the token and the JSON content type", async () => {
    const seen = page.waitForRequest((r) => r.url().endsWith("/api/news"));
    await call(page, "/api/news");
    const req = await seen;
    assert.equal(req.method(), "GET");
    assert.equal(req.headers()["x-token"], prog.token);
    assert.equal(req.headers()["content-type"], "application/json");
    assert.equal(req.postData(), null);
  });

  test("the program accepts the token of a GET", async () => {
    assert.deepEqual(await call(page, "/api/ping"), { ok: { ok: true } });
  });

  test("a body makes a POST of that body as JSON", async () => {
    const seen = page.waitForRequest((r) => r.url().endsWith("/api/ping"));
    const res = await call(page, "/api/ping", { a: [1, "ב"] });
    const req = await seen;
    assert.equal(req.method(), "POST");
    assert.equal(req.postData(), JSON.stringify({ a: [1, "ב"] }));
    assert.equal(req.headers()["x-token"], prog.token);
    assert.deepEqual(res, { ok: { ok: true } });
  });
});

describe("rejections from the program", () => {
  test("a 400 with an error text rejects with exactly that text", async () => {
    // /api/link refuses an address that is not https.
    const res = await call(page, "/api/link", { url: "http://example.com/" });
    assert.deepEqual(res, { err: "קישור לא תקין", isError: true });
  });

  test("a refused token (403, plain text) rejects with the general message", async () => {
    const res = await page.evaluate(() => {
      const saved = TOKEN;
      TOKEN = "0".repeat(48);
      const p = Base.api("/api/ping");
      TOKEN = saved;
      return p.then(
        (v) => ({ ok: v }),
        (e) => ({ err: e.message }),
      );
    });
    assert.deepEqual(res, { err: FAILED });
  });

  test("an API path the program does not know (404, plain text) rejects with the general message", async () => {
    assert.deepEqual(await call(page, "/api/nosuchroute"), { err: FAILED, isError: true });
  });
});

describe("replies of other shapes", () => {
  const cases = [
    { name: "400 with an error text", status: 400, body: '{"error":"השמירה לא הצליחה"}', want: { err: "השמירה לא הצליחה", isError: true } },
    { name: "400 with an error and its code", status: 400, body: '{"error":"נשמרה","code":"saved-elsewhere"}', want: { err: "נשמרה", isError: true, code: "saved-elsewhere" } },
    { name: "400 with a code that is not text", status: 400, body: '{"error":"נשמרה","code":5}', want: { err: "נשמרה", isError: true } },
    { name: "500 with JSON but no error", status: 500, body: '{"x":1}', want: { err: FAILED, isError: true } },
    { name: "400 with an empty error", status: 400, body: '{"error":""}', want: { err: FAILED, isError: true } },
    { name: "400 that is not JSON", status: 400, body: "<html>oops</html>", want: { err: FAILED, isError: true } },
    { name: "200 that is not JSON", status: 200, body: "not json", want: { ok: {} } },
    { name: "200 with an empty body", status: 200, body: "", want: { ok: {} } },
    { name: "200 with a list", status: 200, body: '[{"day":"2024-01-05","size":3}]', want: { ok: [{ day: "2024-01-05", size: 3 }] } },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      // Answered as the program would, with its proof.
      await page.route("**/api/fixture", (r) =>
        r.fulfill({ status: c.status, body: c.body, contentType: "application/json", headers: { "X-Proof": P.proofFor(prog.dirs, r.request().headers()["x-nonce"]) } }),
      );
      try {
        assert.deepEqual(await call(page, "/api/fixture", {}), c.want);
      } finally {
        await page.unroute("**/api/fixture");
      }
    });
  }
});

describe("keepalive", () => {
  // Bodies of an exact size in UTF-8 bytes: {"t":"..."} is 8 bytes beside the text, and a
  // Hebrew letter is two bytes but one character.
  const latin = (bytes) => ({ t: "x".repeat(bytes - 8) });
  const hebrew = (bytes) => ({ t: "א".repeat((bytes - 8) / 2) });
  const cases = [
    ["without the option, no request is keepalive", { a: 1 }, undefined, 7, false],
    ["a small body goes as keepalive", { a: 1 }, { keepalive: true }, 7, true],
    ["a GET goes as keepalive", undefined, { keepalive: true }, 0, true],
    ["59999 bytes go as keepalive", latin(59999), { keepalive: true }, 59999, true],
    ["60000 bytes go as a plain request", latin(60000), { keepalive: true }, 60000, false],
    ["70000 bytes in 35004 characters go as a plain request", hebrew(70000), { keepalive: true }, 70000, false],
  ];
  for (const [name, body, opts, bytes, keepalive] of cases) {
    test(name, async () => {
      const seen = await page.evaluate(
        ([b, o, hasBody]) => {
          const plain = window.fetch;
          let init;
          // The last request is the call itself (a write may ask for a proof first).
          window.fetch = (url, i) => {
            init = i;
            return plain(url, i);
          };
          const call = hasBody ? Base.api("/api/ping", b, o) : Base.api("/api/ping", undefined, o);
          const done = () => (window.fetch = plain);
          return call.then(
            (v) => (done(), { keepalive: init.keepalive === true, bytes: new TextEncoder().encode(init.body || "").length, ok: v }),
            (e) => (done(), { err: e.message }),
          );
        },
        [body, opts, body !== undefined],
      );
      // The program answers every one: a keepalive body over 64 KiB would fail in the browser.
      assert.deepEqual(seen, { keepalive, bytes, ok: { ok: true } });
    });
  }
});

describe("the program is gone", () => {
  test("a call to a stopped program rejects with the message to open it again", async () => {
    await prog.stop();
    for (const [path, body] of [["/api/ping", undefined], ["/api/link", { url: "https://example.com/" }]]) {
      assert.deepEqual(await call(page, path, body), { err: GONE, isError: true });
    }
    assert.deepEqual(page.errors, []);
  });
});
