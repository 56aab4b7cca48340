// The Windows program under Wine, as a user's desktop would run it: a profile whose user
// name is Hebrew, no Edge, and recording stand-ins for what the shell opens and Explorer. One run of
// the program serves the whole file: it takes the port over from an older version,
// answers through the guard and the envelope, keeps work, backups and exports (the Word
// document among them) in the user's folders, makes PDF and PNG files through a stand-in
// Edge once one is installed, hands a second copy over to itself, and finally ends by
// itself when idle.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const net = require("node:net");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { request, waitFor, PORT } = require("../lib/program");
const { otherVersion } = require("../lib/other-version");
const { makePrefix, installProgram, startProgram, launchProgram } = require("../lib/wine");
const { spanning, onlyStamp } = require("../lib/days");
const { browserArguments } = require("../lib/browser-arguments");

const BASE = `http://127.0.0.1:${PORT}`;
const BAD_INPUT = "המידע שנשלח לא תקין";
// The program's idle limit for this run, so that its idle exit comes without a 45 s wait
// (the 45 s limit itself is checked in the API suite).
const IDLE_S = 15;

let prefix, installed, p, older, config, output, docs;

// The files Explorer was asked to show, leaving out Wine's own desktop: Wine's shell either
// opens a file's folder itself ([folder]) or leaves it to Explorer (["/select,", file]).
const shownIn = () => p.calls("explorer").filter((c) => c[0] !== "/desktop");
const shows = (run, file) =>
  run.length === 1 ? run[0] === file.slice(0, file.lastIndexOf("\\")) : run[0] === "/select," && run[1] === file;

before(async () => {
  prefix = makePrefix();
  installed = installProgram(prefix);
  config = path.join(prefix.roaming, "ParvexVelitrum");
  output = path.join(prefix.documents, "Velitrum");
  docs = prefix.windowsPath(path.join(prefix.user, "Documents", "Velitrum"));
  older = otherVersion();
  await new Promise((resolve, reject) => older.server.once("error", reject).listen(PORT, "127.0.0.1", resolve));
  p = await startProgram(prefix, installed, { env: { VELITRUM_STAND_IN_OUTPUT: "3000", VELITRUM_IDLE_SECONDS_FOR_TESTS: String(IDLE_S) } });
});

after(async () => {
  if (p && p.child.exitCode === null) await p.stop();
  if (older?.server.listening) older.server.close();
  prefix?.remove();
});

describe("start-up", () => {
  it("asks the older version on the port to quit and serves there itself", () => {
    const quit = older.seen.find((s) => s.url === "/api/quit");
    assert.ok(quit, "the older version was asked to quit");
    assert.deepEqual([quit.method, quit.token, quit.body], ["POST", "ab12", "{}"]);
    assert.match(p.page, /data-app="ParvexVelitrum" data-version="1\.0\.0"/);
  });

  it("opens its window in the default browser, since there is no Edge", async () => {
    const runs = await waitFor(() => p.calls("opened").length && p.calls("opened"));
    assert.deepEqual(runs, [[`${BASE}/`]]);
  });

  it("holds the port alone", async () => {
    const other = net.createServer();
    await assert.rejects(new Promise((resolve, reject) => other.once("error", reject).listen(PORT, "127.0.0.1", resolve)), /EADDRINUSE/);
  });
});

describe("guard and envelope", () => {
  it("answers each request as the guard and the envelope say", async () => {
    const cases = [
      ["the page", "/", {}, 200, null],
      ["alive", "/alive", {}, 204, null],
      ["an API call without its token", "/api/ping", { method: "POST", body: "{}" }, 403, "forbidden\n"],
      ["an API call with another token", "/api/ping", { method: "POST", token: "0".repeat(48), body: "{}" }, 403, "forbidden\n"],
      ["another method", "/api/ping", { method: "PUT", token: p.token, body: "{}" }, 405, "method\n"],
      ["a ping", "/api/ping", { method: "POST", token: p.token, body: "{}" }, 200, '{"ok":true}\n'],
      ["a body that is no JSON", "/api/data", { method: "POST", token: p.token, body: "{" }, 400, `{"error":"${BAD_INPUT}"}\n`],
      ["an unknown path", "/nothing", {}, 404, null],
    ];
    for (const [name, route, opts, status, text] of cases) {
      const r = await request(BASE, route, opts);
      assert.equal(r.status, status, name);
      if (text !== null) assert.equal(r.text, text, name);
    }
  });

  it("refuses a Host header other than its own address", async () => {
    const r = await new Promise((resolve, reject) => {
      http
        .get({ host: "127.0.0.1", port: PORT, path: "/", headers: { Host: `localhost:${PORT}` } }, (res) => {
          let text = "";
          res.on("data", (d) => (text += d));
          res.on("end", () => resolve({ status: res.statusCode, text }));
        })
        .on("error", reject);
    });
    assert.deepEqual(r, { status: 403, text: "forbidden\n" });
  });
});

describe("work in the user's folders", () => {
  const doc = '{"items":[{"n":"חתונת דנה ורון","d":"2025-06-12"}],"cur":{"t":"מזל טוב"}}';

  it("starts with the Documents folder of the shell and no work", async () => {
    const r = await p.api("/api/state", "{}");
    assert.equal(r.status, 200);
    assert.equal(r.json.docs, docs);
    assert.equal(r.json.data, null);
    assert.ok(fs.statSync(output).isDirectory(), "the output folder is made");
  });

  it("saves the work below the roaming application data, with the day's backup", async () => {
    let { value: r, days } = await spanning(() => p.api("/api/data", doc));
    assert.deepEqual(r.json, { ok: true, revision: 1 });
    assert.equal(fs.readFileSync(path.join(config, "data.json"), "utf8"), doc);
    const day = onlyStamp(fs.readdirSync(path.join(config, "backups")), "data-", days, ".json");
    const backup = path.join(config, "backups", `data-${day}.json`);
    assert.equal(fs.readFileSync(backup, "utf8"), doc);
    r = await p.api("/api/data", '{"items":[]}');
    assert.equal(fs.readFileSync(backup, "utf8"), doc, "the day's first save stays its backup");
    // Beside the work, only the pages' secret that the program made at start.
    assert.deepEqual(fs.readdirSync(config).sort(), ["backups", "data.json", "data.rev", "page-secret"], "no temporary file left");

    r = await p.api("/api/state", "{}");
    assert.deepEqual([r.json.data, r.json.revision], [{ items: [] }, 2]);
    r = await p.api("/api/backups", "{}");
    // The day's latest copy, made by the first save and not due again a moment later.
    assert.deepEqual(r.json, [{ day: day, latest: true, size: Buffer.byteLength(doc) }, { day: day, size: Buffer.byteLength(doc) }]);
    r = await p.api("/api/backupread", { day: day });
    assert.deepEqual(r.json, JSON.parse(doc));
    r = await p.api("/api/backupread", { day: day, latest: true });
    assert.deepEqual(r.json, JSON.parse(doc));
    r = await p.api("/api/backupread", { day: "..\\..\\data" });
    assert.deepEqual(r.json, { error: "לא נמצא" });
  });

  it("writes exports under safe, free Hebrew names in Documents and shows them", async () => {
    const name = "הזמנה: דנה ורון?";
    let r = await p.api("/api/backupfile", { name, data: JSON.parse(doc) });
    const first = `${docs}\\הזמנה דנה ורון.velitrum`;
    assert.deepEqual(r.json, { path: first });
    assert.equal(fs.readFileSync(path.join(output, "הזמנה דנה ורון.velitrum"), "utf8"), doc);
    r = await p.api("/api/backupfile", { name, data: 1 });
    assert.deepEqual(r.json, { path: `${docs}\\הזמנה דנה ורון (2).velitrum` });
    assert.equal(fs.readFileSync(path.join(output, "הזמנה דנה ורון.velitrum"), "utf8"), doc, "never replaced");
    const second = `${docs}\\הזמנה דנה ורון (2).velitrum`;
    const shown = await waitFor(() => shownIn().length >= 2 && shownIn());
    assert.equal(shown.length, 2);
    assert.ok(shown.some((r) => shows(r, first)) && shown.some((r) => shows(r, second)), JSON.stringify(shown));

    const cases = [
      ["רשימת אורחים", "רשימת אורחים.csv"],
      ["con", "Velitrum.csv"],  // a device name of Windows is no file name
      ["a<b>|c*d", "a b c d.csv"],
    ];
    for (const [asked, file] of cases) {
      r = await p.api("/api/csv", { name: asked, text: "שם,טלפון\r\n" });
      assert.deepEqual(r.json, { path: `${docs}\\${file}` }, asked);
      assert.equal(fs.readFileSync(path.join(output, file), "utf8"), "\ufeffשם,טלפון\r\n", asked);
    }
    await waitFor(() => p.calls("opened").some((c) => c[0] === `${docs}\\Velitrum.csv`));

    r = await p.api("/api/folder", "{}");
    assert.equal(r.text, '{"ok":true}\n');
    await waitFor(() => p.calls("opened").some((c) => c.length === 1 && c[0] === docs));
  });
});

describe("the Word document", () => {
  it("is written under a Hebrew name in Documents and opened", async () => {
    const doc = { blocks: [{ t: "p", runs: [{ text: "מזל טוב לדנה ורון" }] }] };
    const r = await p.api("/api/docx", { name: "ברכה לחתונה", doc });
    const file = `${docs}\\ברכה לחתונה.docx`;
    assert.deepEqual(r.json, { path: file });
    const unix = path.join(output, "ברכה לחתונה.docx");
    assert.equal(fs.readFileSync(unix).subarray(0, 2).toString("latin1"), "PK");
    const body = execFileSync("unzip", ["-p", unix, "word/document.xml"], { encoding: "utf8" });
    assert.ok(body.includes("מזל טוב לדנה ורון"), body);
    await waitFor(() => p.calls("opened").some((c) => c[0] === file));
  });
});

describe("outputs without Edge", () => {
  const card = { name: "הזמנה", data: { inv: { size: "a5" }, image: true } };

  it("answer with the messages that ask for Edge, and print in the default browser", async () => {
    const before = fs.readdirSync(output).sort();
    let r = await p.api("/api/pdf", card);
    assert.deepEqual([r.status, r.json], [400, {
      error: 'לשמירה כ-PDF צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge, או להשתמש ב"הדפסה" ולבחור שם "Microsoft Print to PDF".',
    }]);
    r = await p.api("/api/png", card);
    assert.deepEqual([r.status, r.json], [400, {
      error: "לשמירה כתמונה צריך דפדפן Edge או Chrome. אפשר להתקין את Microsoft Edge מהאתר של Microsoft ולנסות שוב.",
    }]);
    assert.deepEqual(fs.readdirSync(output).sort(), before, "no file written");

    r = await p.api("/api/print", { data: card.data, parts: ["a"] });
    assert.equal(r.text, '{"ok":true}\n');
    const printed = await waitFor(() => p.calls("opened").find((c) => c[0]?.includes("/kit?auto=1&job=")));
    assert.match(printed[0], new RegExp(`^${BASE}/kit\\?auto=1&job=[0-9a-f]{20}$`));
    const kit = await request(BASE, new URL(printed[0]).pathname + new URL(printed[0]).search);
    assert.equal(kit.status, 200, "the print page is served to the browser");
  });
});

describe("outputs with a stand-in Edge", () => {
  // Where Edge's installer puts it; the stand-in writes a whole file of 3000 bytes where it is told to.
  let edge;
  before(() => {
    edge = path.join(prefix.driveC, "Program Files (x86)", "Microsoft", "Edge", "Application");
    fs.mkdirSync(edge, { recursive: true });
    fs.copyFileSync(path.join(path.dirname(installed.exe), "explorer.exe"), path.join(edge, "msedge.exe"));
  });
  after(() => fs.rmSync(path.join(prefix.driveC, "Program Files (x86)", "Microsoft"), { recursive: true, force: true }));

  const local = () => prefix.windowsPath(path.join(prefix.local, "ParvexVelitrum"));
  const KIT = new RegExp(`^${BASE}/kit\\?job=[0-9a-f]{20}$`);

  it("a PDF under a Hebrew name is printed to its partial file, moved into place and opened", async () => {
    const r = await p.api("/api/pdf", { name: "הזמנה לחתונה", data: { inv: { size: "a4" } } });
    const file = `${docs}\\הזמנה לחתונה.pdf`;
    assert.deepEqual(r.json, { path: file });
    const made = fs.readFileSync(path.join(output, "הזמנה לחתונה.pdf"), "latin1");
    assert.equal(made.length, 3000);
    assert.ok(made.startsWith("%PDF-") && made.trimEnd().endsWith("%%EOF"));
    assert.deepEqual(fs.readdirSync(output).filter((f) => f.includes(".part.")), []);
    // The warm browser is tried first; the stand-in is none, so the one-shot run makes it.
    const [args] = p.calls("msedge").filter((a) => !a.some((x) => x.startsWith("--remote-debugging")));
    const partial = args.at(-2).slice("--print-to-pdf=".length);
    assert.deepEqual(args, browserArguments("pdf", { profile: `${local()}\\print`, partial, url: args.at(-1) }));
    assert.ok(args.at(-2).startsWith(`--print-to-pdf=${docs}\\.velitrum-`) && args.at(-2).endsWith(".part.pdf"), args.at(-2));
    assert.match(args.at(-1), KIT);
    await waitFor(() => p.calls("opened").some((c) => c[0] === file));
  });

  it("a PNG of a story is shot at its size, moved into place and shown in Explorer", async () => {
    const r = await p.api("/api/png", { name: "מזל טוב", data: { inv: { size: "story" }, image: true } });
    const file = `${docs}\\מזל טוב.png`;
    assert.deepEqual(r.json, { path: file });
    assert.equal(fs.statSync(path.join(output, "מזל טוב.png")).size, 3000);
    assert.deepEqual(fs.readdirSync(output).filter((f) => f.includes(".part.")), []);
    const args = p.calls("msedge").at(-1);
    const partial = args.at(-2).slice("--screenshot=".length);
    assert.deepEqual(args, browserArguments("png", { profile: `${local()}\\shot`, partial, url: args.at(-1), width: 1080, height: 1920 }));
    assert.ok(args.at(-2).startsWith(`--screenshot=${docs}\\.velitrum-`) && args.at(-2).endsWith(".part.png"), args.at(-2));
    assert.match(args.at(-1), KIT);
    const shown = await waitFor(() => shownIn().length === 3 && shownIn());
    assert.ok(shows(shown.at(-1), file), JSON.stringify(shown));
  });
});

describe("system programs", () => {
  it("are never started by bare name, so copies in the program's folder stay unused", () => {
    assert.deepEqual([p.calls("trap-rundll32"), p.calls("trap-explorer")], [[], []]);
  });
});

describe("a second copy and the idle exit", () => {
  it("a second copy of the same version opens a window on the first and ends", async () => {
    const windows = () => p.calls("opened").filter((c) => c[0] === `${BASE}/`).length;
    const had = windows();
    const second = launchProgram(prefix, installed);
    const { code } = await second.exited;
    assert.equal(code, 0);
    await waitFor(() => windows() === had + 1);
    assert.equal((await p.api("/api/ping", "{}")).status, 200, "the first still serves");
  });

  it("with no request for the idle limit the program ends by itself with code 0", async () => {
    const sent = Date.now();
    assert.equal((await fetch(`${BASE}/alive`)).status, 204);
    const { code } = await p.child.exited;
    const ended = Date.now() - sent;
    assert.equal(code, 0);
    assert.ok(ended > IDLE_S * 1000 && ended < (IDLE_S + 8) * 1000, `ended ${ended} ms after the last request`);
  });
});
