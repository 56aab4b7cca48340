// The output routes with a stand-in browser that writes what each case needs, on a PATH
// without any real browser: bad bodies, no browser at all, files too small to count, a
// rename that fails, the PNG size by size id, the jobs the routes store, the print window.
// That every way out lowers the busy counter again is a unit test of the routes.
"use strict";
const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const Core = require("../../web/engine/core.js");
const { makeDirs, useProgram, waitFor, sleep } = require("../lib/program");

const BAD_INPUT = "המידע שנשלח לא תקין";
const PDF_NO_BROWSER =
  'לשמירה כ-PDF צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';
const PNG_NO_BROWSER = "לשמירה כתמונה צריך את הדפדפן Edge שמגיע עם ווינדוס. אפשר לשמור כ-PDF.";
const PDF_FAILED = 'שמירת ה-PDF לא הצליחה. אפשר להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';
const PNG_FAILED = "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.";

const KIND = {
  pdf: { route: "/api/pdf", ext: ".pdf", flag: "--print-to-pdf=", noBrowser: PDF_NO_BROWSER, failed: PDF_FAILED },
  png: { route: "/api/png", ext: ".png", flag: "--screenshot=", noBrowser: PNG_NO_BROWSER, failed: PNG_FAILED },
};

const dirs = makeDirs({ browser: false });
const standIn = path.join(dirs.bin, "chromium");
const modeFile = path.join(dirs.root, "mode.json");
// A system folder with only what the stand-ins need: no browser of any name can be found.
const sys = path.join(dirs.root, "sys");
fs.mkdirSync(sys);
fs.symlinkSync("/bin/sh", path.join(sys, "sh"));
fs.symlinkSync(process.execPath, path.join(sys, "node"));
const p = useProgram({ dirs, env: { PATH: `${dirs.bin}:${sys}` } });
// Without a browser the start-up window opens in the default browser; let that pass.
before(async () => {
  await p.ready();
  await waitFor(() => p.calls("xdg-open").length === 1);
});

// The stand-in browser: records its arguments like the other stand-ins, then does what
// the mode file says with the partial file named in them: write `bytes` bytes, and with
// `blockFinal` make the final path a folder that is not empty, so that the rename fails.
function writeBrowser() {
  fs.writeFileSync(
    standIn,
    `#!${process.execPath}
const fs = require("fs");
const args = process.argv.slice(2);
fs.appendFileSync(${JSON.stringify(path.join(dirs.calls, "chromium"))}, JSON.stringify(args) + "\\n");
const mode = JSON.parse(fs.readFileSync(${JSON.stringify(modeFile)}, "utf8"));
const out = args.find((a) => a.startsWith("--print-to-pdf=") || a.startsWith("--screenshot="));
if (!out) process.exit(0);
const partial = out.slice(out.indexOf("=") + 1);
if (mode.bytes) fs.writeFileSync(partial, Buffer.alloc(mode.bytes, 7));
if (mode.blockFinal) {
  const final = partial.replace(/\\.part\\.(pdf|png)$/, "");
  fs.mkdirSync(final);
  fs.writeFileSync(final + "/keep", "x");
}
`,
  );
  fs.chmodSync(standIn, 0o755);
}
const setMode = (mode) => fs.writeFileSync(modeFile, JSON.stringify(mode));
const removeBrowser = () => fs.rmSync(standIn, { force: true });

const api = (route, body) => p.api(route, body);
async function get(url) {
  const r = await fetch(url);
  return { status: r.status, text: await r.text() };
}

const outputFiles = () => (fs.existsSync(dirs.output) ? fs.readdirSync(dirs.output).sort() : []);
function clearOutput() {
  for (const f of outputFiles()) fs.rmSync(path.join(dirs.output, f), { recursive: true, force: true });
}

// Runs fn and returns the browser and xdg-open calls it caused; waits `settle` ms
// afterwards so that a detached xdg-open has had its chance to show up.
async function watchCalls(fn, settle = 400) {
  const b = p.calls("chromium").length;
  const x = p.calls("xdg-open").length;
  const result = await fn();
  await sleep(settle);
  return { result, browser: p.calls("chromium").slice(b), opened: p.calls("xdg-open").slice(x) };
}

const card = (size, extra = {}) => ({ inv: { type: "wedding", design: "band-emerald", size, names: "דן ורות" }, ...extra });

describe("bodies that cannot be decoded", () => {
  it("give the decoder's message on every route and start nothing", async () => {
    writeBrowser();
    setMode({ bytes: 5000 });
    const all = ["/api/pdf", "/api/png", "/api/print"];
    const cases = [
      { body: "", routes: all },
      { body: "{", routes: all },
      { body: "[1,2]", routes: all },
      { body: '"text"', routes: all },
      { body: '{"name": 5}', routes: ["/api/pdf", "/api/png"] },
      { body: '{"parts": "a"}', routes: ["/api/pdf", "/api/print"] },
      { body: '{"parts": [1]}', routes: ["/api/pdf", "/api/print"] },
    ];
    for (const { body, routes } of cases) {
      for (const route of routes) {
        const { result, browser, opened } = await watchCalls(() => api(route, body), 0);
        assert.equal(result.status, 400, `${route} ${body}`);
        assert.deepEqual(result.json, { error: BAD_INPUT }, `${route} ${body}`);
        assert.deepEqual(browser, [], `${route} ${body}`);
        assert.deepEqual(opened, [], `${route} ${body}`);
      }
    }
    await sleep(400);
    assert.deepEqual(p.calls("xdg-open").filter((c) => String(c[0]).includes("/kit")), []);
    assert.deepEqual(outputFiles(), []);
  });
});

describe("no browser on PATH", () => {
  it("PDF and PNG fail with the message of their kind and write nothing", async () => {
    removeBrowser();
    for (const kind of Object.values(KIND)) {
      const { result, opened } = await watchCalls(() => api(kind.route, { name: "x", data: card("a5") }));
      assert.equal(result.status, 400, kind.route);
      assert.deepEqual(result.json, { error: kind.noBrowser }, kind.route);
      assert.deepEqual(opened, [], kind.route);
    }
    assert.deepEqual(outputFiles(), []);
  });

  it("printing still answers ok and opens the stored job's page in the default browser", async () => {
    removeBrowser();
    const parts = ["חלק א", "b"];
    const { result, opened } = await watchCalls(() => api("/api/print", { data: card("a6"), parts }));
    assert.equal(result.status, 200);
    assert.deepEqual(result.json, { ok: true });
    assert.equal(opened.length, 1, JSON.stringify(opened));
    assert.match(opened[0][0], /^http:\/\/127\.0\.0\.1:47924\/kit\?auto=1&job=[0-9a-f]{20}$/);
    const kit = await get(opened[0][0]);
    assert.equal(kit.status, 200, "the job was stored");
    assert.deepEqual(JSON.parse(/var list = (.*);/.exec(kit.text)[1]), parts);
    assert.deepEqual(JSON.parse(/var data = (.*);/.exec(kit.text)[1]), card("a6"));
  });
});

describe("a browser that leaves no usable file", () => {
  it("fails with the kind's message, removes the partial file and opens nothing", async () => {
    writeBrowser();
    const cases = [
      { kind: KIND.pdf, bytes: 400 },
      { kind: KIND.pdf, bytes: 0 },
      { kind: KIND.png, bytes: 1500 },
      { kind: KIND.png, bytes: 0 },
      // A partial file of an earlier run that never finished is not this run's output.
      { kind: KIND.pdf, bytes: 0, stale: 5000 },
      { kind: KIND.png, bytes: 0, stale: 5000 },
    ];
    for (const c of cases) {
      clearOutput();
      setMode({ bytes: c.bytes });
      const what = `${c.kind.route} with ${c.bytes} bytes${c.stale ? " and an old partial file" : ""}`;
      if (c.stale) {
        fs.mkdirSync(dirs.output, { recursive: true });
        fs.writeFileSync(path.join(dirs.output, "small" + c.kind.ext + ".part" + c.kind.ext), Buffer.alloc(c.stale, 1));
      }
      const { result, browser, opened } = await watchCalls(() => api(c.kind.route, { name: "small", data: card("a5") }));
      assert.equal(result.status, 400, what);
      assert.deepEqual(result.json, { error: c.kind.failed }, what);
      assert.equal(browser.length, 1, what);
      const partial = browser[0].find((a) => a.startsWith(c.kind.flag)).slice(c.kind.flag.length);
      assert.equal(partial, path.join(dirs.output, "small" + c.kind.ext + ".part" + c.kind.ext), what);
      assert.deepEqual(outputFiles(), [], `${what}: nothing stays in the output folder`);
      assert.deepEqual(opened, [], what);
    }
  });

  it("a failed rename reports the system's error and leaves the partial file", async () => {
    writeBrowser();
    for (const kind of Object.values(KIND)) {
      clearOutput();
      setMode({ bytes: 5000, blockFinal: true });
      const { result, opened } = await watchCalls(() => api(kind.route, { name: "blocked", data: card("a5") }));
      const final = path.join(dirs.output, "blocked" + kind.ext);
      const partial = final + ".part" + kind.ext;
      assert.equal(result.status, 400, kind.route);
      assert.deepEqual(result.json, { error: `rename ${partial} ${final}: Is a directory` }, kind.route);
      assert.equal(fs.statSync(partial).size, 5000, `${kind.route}: the partial file stays`);
      assert.deepEqual(opened, [], kind.route);
    }
    clearOutput();
  });

  it("a file just large enough is moved into place and shown", async () => {
    writeBrowser();
    clearOutput();
    for (const [kind, bytes, shown] of [
      [KIND.pdf, 500, (f) => f],
      [KIND.png, 2000, (f) => path.dirname(f)],
    ]) {
      setMode({ bytes });
      const { result, opened } = await watchCalls(() => api(kind.route, { name: "enough", data: card("a5") }));
      const final = path.join(dirs.output, "enough" + kind.ext);
      assert.equal(result.status, 200, result.text);
      assert.deepEqual(result.json, { path: final });
      assert.equal(fs.statSync(final).size, bytes);
      assert.deepEqual(opened, [[shown(final)]], kind.route);
    }
    assert.deepEqual(outputFiles(), ["enough.pdf", "enough.png"]);
    clearOutput();
  });
});

describe("the PNG's pixel size", () => {
  // The window must be the card engine's image box for the size id, which the kit page
  // draws the card in; for an id it does not know the engine draws A5.
  const pixels = (id) => {
    const box = Core.boxFor(id, true);
    return `${box.pw},${box.ph}`;
  };
  it("follows the size id at inv.size, exactly, with A5 for anything else", async () => {
    writeBrowser();
    setMode({ bytes: 0 });
    const A5 = pixels("a5");
    const unknown = ["A4", "story ", "", "sq2"];
    // The engine itself draws these as A5, so the kit page and the window agree.
    for (const id of unknown) assert.equal(pixels(id), A5, JSON.stringify(id));
    const cases = [
      ...Core.SIZES.map((s) => ({ body: { data: card(s.id) }, want: pixels(s.id) })),
      ...unknown.map((id) => ({ body: { data: card(id) }, want: A5 })),
      { body: { data: { image: true } }, want: A5 },
      { body: { data: { inv: { size: 6 } } }, want: A5 },
      { body: { data: { inv: { size: null } } }, want: A5 },
      { body: { data: { inv: "story" } }, want: A5 },
      { body: { data: ["story"] }, want: A5 },
      { body: { data: null }, want: A5 },
      { body: {}, want: A5 },
      // Keys are matched as the body decoder matches them, without regard to case.
      { body: { data: { INV: { Size: "story" } } }, want: pixels("story") },
      { body: '{"data" : { "inv" :{"size"  :  "wide"} }}', want: pixels("wide") },
    ];
    for (const c of cases) {
      const { result, browser } = await watchCalls(() => api("/api/png", c.body), 0);
      const what = JSON.stringify(c.body);
      assert.deepEqual(result.json, { error: PNG_FAILED }, what);
      assert.equal(browser.length, 1, what);
      assert.deepEqual(browser[0].filter((a) => a.startsWith("--window-size=")), ["--window-size=" + c.want], what);
    }
  });
});

describe("the stored jobs", () => {
  // The kit address a route handed the browser, and the page the program serves there.
  async function kitOf(route, body) {
    const before = p.calls("chromium").length;
    await api(route, body);
    // The print window is started from a task of its own, after the reply.
    const browser = await waitFor(() => {
      const c = p.calls("chromium").slice(before);
      return c.length ? c : null;
    });
    await sleep(200);
    assert.equal(p.calls("chromium").length, before + 1);
    const url = browser[0].find((a) => a.includes("/kit?")).replace(/^--app=/, "");
    const page = await get(url);
    assert.equal(page.status, 200, url);
    return {
      url,
      data: /var data = (.*);/.exec(page.text)[1],
      list: /var list = (.*);/.exec(page.text)[1],
    };
  }

  it("keep the data bytes as sent and the parts of PDF and print, never of PNG", async () => {
    writeBrowser();
    setMode({ bytes: 0 });
    const data = '{ "inv" : {"size":"sq",  "names":"דן"} ,"image":true }';
    const body = `{"name":"j","data":${data},"parts":["א","b"]}`;
    const pdf = await kitOf("/api/pdf", body);
    assert.match(pdf.url, /^http:\/\/127\.0\.0\.1:47924\/kit\?job=[0-9a-f]{20}$/);
    assert.equal(pdf.data, data);
    assert.deepEqual(JSON.parse(pdf.list), ["א", "b"]);

    const png = await kitOf("/api/png", body);
    assert.match(png.url, /^http:\/\/127\.0\.0\.1:47924\/kit\?job=[0-9a-f]{20}$/);
    assert.equal(png.data, data);
    assert.equal(png.list, "null");

    const print = await kitOf("/api/print", body);
    assert.match(print.url, /^http:\/\/127\.0\.0\.1:47924\/kit\?auto=1&job=[0-9a-f]{20}$/);
    assert.equal(print.data, data);
    assert.deepEqual(JSON.parse(print.list), ["א", "b"]);
    assert.notEqual(pdf.url.slice(-20), png.url.slice(-20));
  });

  it("the print window is the app window on the shared profile, 1000 by 800", async () => {
    writeBrowser();
    const { result, browser, opened } = await watchCalls(() => api("/api/print", { data: card("a5") }));
    assert.deepEqual(result.json, { ok: true });
    assert.equal(browser.length, 1);
    const [app] = browser;
    const url = app.find((a) => a.startsWith("--app=")).slice("--app=".length);
    assert.match(url, /^http:\/\/127\.0\.0\.1:47924\/kit\?auto=1&job=[0-9a-f]{20}$/);
    assert.ok(app.includes(`--user-data-dir=${path.join(dirs.localAppData, "ParvexVelitrum", "window")}`), JSON.stringify(app));
    assert.ok(app.includes("--window-size=1000,800"), JSON.stringify(app));
    assert.deepEqual(opened, [], "a started browser needs no default browser");
  });
});
