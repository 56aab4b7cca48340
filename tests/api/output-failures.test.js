// The output routes with a stand-in browser that writes what each case needs, on a PATH
// without any real browser: bad bodies, no browser at all, files too small or cut short
// and browsers that crash, user files that are never removed or replaced, a hung browser
// that does not hold up the next PNG, the PNG size by size id, the jobs the routes store,
// the print window.
// That every way out lowers the busy counter again is a unit test of the routes.
"use strict";
const { describe, it, before } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const Core = require("../../web/engine/core.js");
const { makeDirs, useProgram, waitFor, sleep, running } = require("../lib/program");
const { pdfBytes, pngBytes } = require("../lib/output-files");

const BAD_INPUT = "המידע שנשלח לא תקין";
const PDF_NO_BROWSER =
  'לשמירה כ-PDF צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge, או להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';
const PNG_NO_BROWSER = "לשמירה כתמונה צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge מהאתר של Microsoft ולנסות שוב.";
const PDF_FAILED = 'שמירת ה-PDF לא הצליחה. אפשר להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".';
const PNG_FAILED = "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.";

const KIND = {
  pdf: { route: "/api/pdf", ext: ".pdf", flag: "--print-to-pdf=", noBrowser: PDF_NO_BROWSER, failed: PDF_FAILED },
  png: { route: "/api/png", ext: ".png", flag: "--screenshot=", noBrowser: PNG_NO_BROWSER, failed: PNG_FAILED },
};

const dirs = makeDirs({ browser: false });
const standIn = path.join(dirs.bin, "chromium");
const modeFile = path.join(dirs.root, "mode.json");
const hangFlag = path.join(dirs.root, "hang");
const kitFile = path.join(dirs.root, "kit.json");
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

const START_NO_BROWSER =
  "לא נמצא במחשב דפדפן Edge או Chrome, ובלעדיו אי אפשר לשמור הזמנות כתמונה או כ-PDF. " +
  "אפשר להתקין את Microsoft Edge מהאתר של Microsoft ואז לפתוח את Velitrum שוב. " +
  "בינתיים Velitrum נפתחת בדפדפן הרגיל של המחשב.";

it("without a browser the start says once what to install (standard error, with no display)", async () => {
  const said = await waitFor(() => p.child.stderrText.includes(START_NO_BROWSER) && p.child.stderrText);
  assert.equal(said.split(START_NO_BROWSER).length - 1, 1);
});

// The stand-in browser: records its arguments like the other stand-ins, then does what
// the mode file says with the partial file named in them:
//   whole: write a whole PDF, or a whole PNG of the window size, padded to `bytes` bytes;
//   else bytes: write that many bytes of nothing in particular;
//   cut: keep only the first `cut` bytes of that;   signal: then die of that signal;
//   take: names the user makes in the output folder meanwhile (a name ending "/" a folder);
//   hangOnce: the first run to find the flag file hangs (the flag is taken by a rename).
function writeBrowser() {
  fs.writeFileSync(
    standIn,
    `#!${process.execPath}
const fs = require("fs");
const path = require("path");
const args = process.argv.slice(2);
if (args.some((a) => a.endsWith("/ParvexVelitrum/warm"))) process.exit(1); // no warm browser: one-shot runs only
fs.appendFileSync(${JSON.stringify(path.join(dirs.calls, "chromium"))}, JSON.stringify(args) + "\\n");
const mode = JSON.parse(fs.readFileSync(${JSON.stringify(modeFile)}, "utf8"));
const out = args.find((a) => a.startsWith("--print-to-pdf=") || a.startsWith("--screenshot="));
if (!out) process.exit(0);
const partial = out.slice(out.indexOf("=") + 1);
// As a headless browser does, the run may load its kit page first (kept in kitFile).
const kit = args.find((a) => a.includes("/kit?"));
if (mode.saveKit) {
  fetch(kit)
    .then((r) => r.text().then((t) => fs.writeFileSync(${JSON.stringify(kitFile)}, JSON.stringify({ status: r.status, text: t }))))
    .then(run);
} else {
  run();
}
function run() {
if (mode.hangOnce) {
  try {
    fs.renameSync(${JSON.stringify(hangFlag)}, ${JSON.stringify(hangFlag)} + ".taken");
    fs.writeFileSync(${JSON.stringify(hangFlag)} + ".taken", String(process.pid));
    setInterval(() => {}, 1000);
    return;
  } catch {}
}
let bytes = Buffer.alloc(mode.bytes || 0, 7);
if (mode.whole) {
  const size = args.find((a) => a.startsWith("--window-size="));
  const [w, h] = size ? size.slice(14).split(",").map(Number) : [0, 0];
  bytes = (out.startsWith("--print") ? pdfBytes : pngBytes)(w, h, mode.bytes || 5000);
}
if (mode.cut) bytes = bytes.subarray(0, mode.cut);
fs.writeFileSync(partial, bytes);
for (const name of mode.take || []) {
  const p = path.join(path.dirname(partial), name);
  if (name.endsWith("/")) fs.mkdirSync(p);
  else fs.writeFileSync(p, "the user's own");
}
if (mode.signal) process.kill(process.pid, mode.signal);
}
${pdfBytes.toString()}
${pngBytes.toString()}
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
    await sleep(400); // a detached xdg-open started by any of the calls would show by now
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

const PARTIAL = /^\.velitrum-[0-9a-f]{20}\.part\.(pdf|png)$/;

describe("a browser that leaves no whole file", () => {
  it("fails with the kind's message, removes its partial file and opens nothing", async () => {
    writeBrowser();
    const cases = [
      { kind: KIND.pdf, mode: { bytes: 400 } },
      { kind: KIND.pdf, mode: { bytes: 0 } },
      { kind: KIND.pdf, mode: { whole: true, bytes: 400 } },
      { kind: KIND.png, mode: { bytes: 1500 } },
      { kind: KIND.png, mode: { bytes: 0 } },
      { kind: KIND.png, mode: { whole: true, bytes: 1500 } },
      // Past the size floors, but cut short and dead of a crash.
      { kind: KIND.pdf, mode: { whole: true, cut: 809, signal: "SIGSEGV" } },
      { kind: KIND.png, mode: { whole: true, cut: 3000, signal: "SIGSEGV" } },
      // Whole, but the browser crashed all the same: nothing says the page was drawn.
      { kind: KIND.pdf, mode: { whole: true, signal: "SIGSEGV" } },
      { kind: KIND.png, mode: { whole: true, signal: "SIGSEGV" } },
      // Cut short, as on a full disk, by a browser that ends as if all went well.
      { kind: KIND.pdf, mode: { whole: true, bytes: 300000, cut: 299008 } },
      { kind: KIND.png, mode: { whole: true, bytes: 300000, cut: 299008 } },
      // Junk past the floor.
      { kind: KIND.pdf, mode: { bytes: 5000 } },
      { kind: KIND.png, mode: { bytes: 5000 } },
    ];
    for (const c of cases) {
      clearOutput();
      setMode(c.mode);
      const what = `${c.kind.route} ${JSON.stringify(c.mode)}`;
      const { result, browser, opened } = await watchCalls(() => api(c.kind.route, { name: "small", data: card("a5") }));
      assert.equal(result.status, 400, what);
      assert.deepEqual(result.json, { error: c.kind.failed }, what);
      assert.equal(browser.length, 1, what);
      const partial = browser[0].find((a) => a.startsWith(c.kind.flag)).slice(c.kind.flag.length);
      assert.equal(path.dirname(partial), dirs.output, what);
      assert.match(path.basename(partial), PARTIAL, what);
      assert.deepEqual(outputFiles(), [], `${what}: nothing stays in the output folder`);
      assert.deepEqual(opened, [], what);
    }
  });

  it("a whole file just large enough is moved into place and shown", async () => {
    writeBrowser();
    clearOutput();
    for (const [kind, bytes, shown] of [
      [KIND.pdf, 500, (f) => f],
      [KIND.png, 2000, (f) => path.dirname(f)],
    ]) {
      setMode({ whole: true, bytes });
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

describe("the user's files", () => {
  it("are never removed or replaced: look-alikes of partial names, and names taken while the browser runs", async () => {
    writeBrowser();
    for (const kind of Object.values(KIND)) {
      clearOutput();
      fs.mkdirSync(dirs.output, { recursive: true });
      const lookalike = `Velitrum${kind.ext}.part${kind.ext}`;
      fs.writeFileSync(path.join(dirs.output, lookalike), "the user's own");
      // A failed run, and one whose name and the next are taken meanwhile (the next by a folder).
      setMode({ bytes: 0 });
      assert.deepEqual((await api(kind.route, { name: "", data: card("a5") })).json, { error: kind.failed });
      setMode({ whole: true, take: [`Velitrum${kind.ext}`, `Velitrum (2)${kind.ext}/`] });
      const { result } = await watchCalls(() => api(kind.route, { name: "", data: card("a5") }), 0);
      assert.equal(result.status, 200, result.text);
      assert.deepEqual(result.json, { path: path.join(dirs.output, `Velitrum (3)${kind.ext}`) });
      for (const own of [lookalike, `Velitrum${kind.ext}`]) {
        assert.equal(fs.readFileSync(path.join(dirs.output, own), "utf8"), "the user's own", own);
      }
      assert.deepEqual(outputFiles(), [`Velitrum (2)${kind.ext}`, `Velitrum (3)${kind.ext}`, `Velitrum${kind.ext}`, lookalike].sort());
    }
    clearOutput();
  });

  it("two outputs of one name at once get two names", async () => {
    writeBrowser();
    clearOutput();
    setMode({ whole: true });
    for (const kind of Object.values(KIND)) {
      const both = await Promise.all([0, 1].map(() => api(kind.route, { name: "זוג", data: card("a5") })));
      assert.deepEqual(both.map((r) => r.status), [200, 200], both.map((r) => r.text).join());
      assert.deepEqual(both.map((r) => path.basename(r.json.path)).sort(), [`זוג (2)${kind.ext}`, `זוג${kind.ext}`]);
    }
    clearOutput();
  });
});

describe("a hung browser", () => {
  it("does not hold up the next PNG or PDF", async () => {
    writeBrowser();
    clearOutput();
    for (const kind of Object.values(KIND)) {
      fs.writeFileSync(hangFlag, "");
      setMode({ whole: true, hangOnce: true });
      const hung = api(kind.route, { name: "תקוע", data: card("a5") });
      const pid = await waitFor(() => fs.existsSync(hangFlag + ".taken") && Number(fs.readFileSync(hangFlag + ".taken", "utf8")));
      let hungEnded = false;
      hung.then(() => (hungEnded = true), () => (hungEnded = true));
      const started = Date.now();
      const next = await api(kind.route, { name: "הבא", data: card("a5") });
      const took = Date.now() - started;
      assert.equal(next.status, 200, next.text);
      // Held up, the next would wait for the hung run's end: its time limit, or this kill.
      assert.ok(!hungEnded && running(pid), `${kind.route}: the next output waited for the hung one (${took} ms)`);
      const runs = p.calls("chromium").slice(-2).map((a) => a.find((x) => x.startsWith("--user-data-dir=")));
      assert.notEqual(runs[0], runs[1], `${kind.route}: two runs on one profile folder`);
      // The time limit's kill is a test of the renderers; here the hung browser dies.
      process.kill(pid, "SIGKILL");
      assert.deepEqual((await hung).json, { error: kind.failed }, kind.route);
      fs.rmSync(hangFlag + ".taken");
    }
    assert.deepEqual(outputFiles(), ["הבא.pdf", "הבא.png"]);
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
  // A PDF's or a PNG's page is the one its run loaded: once the output is done with, its
  // job is released and the address answers 404. A print window's job stays for reloads.
  async function kitOf(route, body) {
    const before = p.calls("chromium").length;
    fs.rmSync(kitFile, { force: true });
    await api(route, body);
    // The print window is started from a task of its own, after the reply.
    const browser = await waitFor(() => {
      const c = p.calls("chromium").slice(before);
      return c.length ? c : null;
    });
    await sleep(200); // a second browser, if one were started, would show by now
    assert.equal(p.calls("chromium").length, before + 1);
    const url = browser[0].find((a) => a.includes("/kit?")).replace(/^--app=/, "");
    const headless = route !== "/api/print";
    const page = headless ? JSON.parse(fs.readFileSync(kitFile, "utf8")) : await get(url);
    assert.equal(page.status, 200, url);
    if (headless) assert.equal((await get(url)).status, 404, `${url} once its output is done with`);
    else assert.equal((await get(url)).status, 200, `${url} again`);
    return {
      url,
      data: /var data = (.*);/.exec(page.text)[1],
      list: /var list = (.*);/.exec(page.text)[1],
    };
  }

  it("keep the data bytes as sent and the parts of PDF and print, never of PNG", async () => {
    writeBrowser();
    setMode({ bytes: 0, saveKit: true });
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

describe("the image for the clipboard", () => {
  const copyDir = path.join(dirs.localAppData, "ParvexVelitrum", "copy");
  const copyFiles = () => (fs.existsSync(copyDir) ? fs.readdirSync(copyDir) : []);
  it("hands back the browser's PNG of the size's pixels, and leaves no file anywhere", async () => {
    writeBrowser();
    clearOutput();
    setMode({ whole: true, bytes: 7000 });
    const { result, browser, opened } = await watchCalls(() => api("/api/pngcopy", { data: card("story") }));
    assert.equal(result.status, 200, result.text);
    assert.deepEqual(Buffer.from(result.json.png, "base64"), pngBytes(1080, 1920, 7000));
    assert.equal(browser.length, 1);
    assert.ok(browser[0].includes("--window-size=1080,1920"));
    assert.deepEqual([opened, outputFiles(), copyFiles()], [[], [], []]);
  });
  it("fails as the image does, leaving no file", async () => {
    const cases = [
      { what: "a body that cannot be decoded", body: "{", error: BAD_INPUT },
      { what: "no browser", browser: false, error: PNG_NO_BROWSER },
      { what: "a PNG cut short", mode: { whole: true, bytes: 9000, cut: 5000 }, error: PNG_FAILED },
      { what: "a browser that crashed", mode: { whole: true, signal: "SIGSEGV" }, error: PNG_FAILED },
    ];
    for (const c of cases) {
      if (c.browser === false) removeBrowser();
      else writeBrowser();
      setMode(c.mode || { whole: true });
      const { result, opened } = await watchCalls(() => api("/api/pngcopy", c.body || { data: card("sq") }), 0);
      assert.deepEqual([result.status, result.json], [400, { error: c.error }], c.what);
      assert.deepEqual([opened, outputFiles(), copyFiles()], [[], [], []], c.what);
    }
  });
});

describe("a print-shop PDF whose file the boxes cannot be written into", () => {
  it("fails with the PDF's message and removes its partial file, where the plain PDF of the same bytes is kept", async () => {
    // The stand-in's PDF is whole but has no cross-reference table to update.
    writeBrowser();
    clearOutput();
    setMode({ whole: true });
    const shop = await watchCalls(() => api("/api/pdf", { name: "x", data: card("a5"), print: "shop" }));
    assert.deepEqual([shop.result.status, shop.result.json], [400, { error: PDF_FAILED }]);
    assert.deepEqual([shop.opened, outputFiles()], [[], []]);
    const plain = await watchCalls(() => api("/api/pdf", { name: "x", data: card("a5") }));
    assert.equal(plain.result.status, 200, plain.result.text);
    assert.deepEqual(outputFiles(), ["x.pdf"]);
  });
});
