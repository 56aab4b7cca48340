// "/api/png" end to end with the real browser: a recording stand-in named chromium hands
// every headless run on to /usr/bin/chromium. The picture's pixel size by size id, the
// exact argument list, the card in the picture, the folder shown, no partial file left,
// two pictures of one name at once, and recovery after a run killed in the middle.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const Core = require("../../web/engine/core.js");
const { start, makeDirs, writeStandIn, waitFor, NO_WARM } = require("../lib/program");
const { decodePNG } = require("../lib/png");

const PNG_FAILED = "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.";
const ROOT = process.getuid && process.getuid() === 0;
const { browserArguments } = require("../lib/browser-arguments");

const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
function assertColour(got, want, what) {
  assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 3), `${what}: ${got} is not ${want}`);
}

// A real invitation from the card engine, on a design with a flat background.
function invitation(size, changes = {}) {
  return { ...Core.blank("wedding"), design: "band-emerald", size, names: "דן כהן\nעב״ג\nרות לוי", ...changes };
}
const EMERALD = hex(Core.PAL.find((p) => p.id === "emerald").bg);

let p;
let dirs;

// The stand-in browser: records its arguments, notes its process id, and becomes the real
// browser for headless runs. App windows (the editor at start) are only recorded.
function passThrough() {
  writeStandIn(
    dirs.bin,
    dirs.calls,
    "chromium",
    `case " $* " in *" --headless=new "*) echo $$ >> "${path.join(dirs.root, "pids")}"; exec /usr/bin/chromium "$@";; esac`,
    NO_WARM,
  );
}

function pngArgs(url, partial, width, height) {
  const profile = path.join(dirs.localAppData, "ParvexVelitrum", "shot");
  return browserArguments("png", { profile, partial, url, width, height }, ROOT);
}

const headless = () => p.calls("chromium").filter((a) => a.includes("--headless=new"));
const shown = () => p.calls("xdg-open").map((c) => c[0]);

// Processes whose command line names this run's folders (browser helpers included).
function ourProcesses() {
  const out = [];
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1");
      const state = fs.readFileSync(`/proc/${pid}/stat`, "latin1").replace(/^.*\) /, "")[0];
      if (cmd.includes(dirs.root) && state !== "Z") out.push(`${pid} ${cmd.replace(/\0/g, " ").slice(0, 120)}`);
    } catch {}
  }
  return out;
}

before(async () => {
  dirs = makeDirs();
  passThrough();
  p = await start({ dirs });
});
after(async () => {
  if (p) await p.stop();
  if (dirs) fs.rmSync(dirs.root, { recursive: true, force: true });
});

describe("a PNG through the real browser", () => {
  const cases = [
    { what: "A5 at its image size", data: { inv: invitation("a5"), image: true }, size: [1746, 2478], card: true },
    { what: "a capitalised size id", data: { inv: invitation("A4"), image: true }, size: [1746, 2478], card: true },
    { what: "story", data: { inv: invitation("story"), image: true }, size: [1080, 1920], card: true },
    { what: "data without an invitation", data: { image: true }, size: [1746, 2478], card: false },
  ];
  for (const c of cases) {
    it(`${c.what}: ${c.size.join(" by ")} pixels`, async () => {
      const name = `תמונה ${c.size.join("x")} ${c.what}`;
      const before = headless().length;
      const r = await p.api("/api/png", { name, data: c.data });
      assert.equal(r.status, 200, r.text);
      const file = path.join(dirs.output, name + ".png");
      assert.deepEqual(r.json, { path: file });

      const runs = headless().slice(before);
      assert.equal(runs.length, 1);
      const url = runs[0][runs[0].length - 1];
      assert.match(url, /^http:\/\/127\.0\.0\.1:47924\/kit\?job=[0-9a-f]{20}$/);
      // The browser writes into a partial file of the run's own beside the final one.
      const partial = runs[0].find((a) => a.startsWith("--screenshot=")).slice("--screenshot=".length);
      assert.equal(path.dirname(partial), dirs.output);
      assert.match(path.basename(partial), /^\.velitrum-[0-9a-f]{20}\.part\.png$/);
      assert.deepEqual(runs[0], pngArgs(url, partial, ...c.size));

      const img = decodePNG(fs.readFileSync(file));
      assert.deepEqual([img.width, img.height], c.size);
      assert.ok(!fs.existsSync(partial), "no partial file is left");
      const [w, h] = c.size;
      // The card fills the picture to its edges: its background is at the corners too.
      const spots = [[20, 20], [Math.round(w * 0.03), Math.round(h / 2)], [20, h - 20]];
      for (const [x, y] of spots) {
        if (c.card) assertColour(img.pixel(x, y), EMERALD, `${c.what} at ${x},${y}`);
        else assertColour(img.pixel(x, y), [255, 255, 255], `${c.what} at ${x},${y}`);
      }
      await waitFor(() => shown().includes(dirs.output));
    });
  }
});

describe("two PNGs of one name at once", () => {
  it("both succeed, under two names", async () => {
    const data = { inv: invitation("sq"), image: true };
    const [a, b] = await Promise.all([p.api("/api/png", { name: "זוג", data }), p.api("/api/png", { name: "זוג", data })]);
    assert.equal(a.status, 200, a.text);
    assert.equal(b.status, 200, b.text);
    const names = [a.json.path, b.json.path].map((f) => path.basename(f)).sort();
    assert.deepEqual(names, ["זוג (2).png", "זוג.png"]);
    for (const f of [a.json.path, b.json.path]) {
      const img = decodePNG(fs.readFileSync(f));
      assert.deepEqual([img.width, img.height], [1080, 1080]);
      assertColour(img.pixel(20, 540), EMERALD, f);
    }
  });
});

describe("a profile left locked", () => {
  const shotProfile = () => path.join(dirs.localAppData, "ParvexVelitrum", "shot");
  const printProfile = () => path.join(dirs.localAppData, "ParvexVelitrum", "print");

  async function bothStillWork(what) {
    const data = { inv: invitation("a5"), image: false };
    const png = await p.api("/api/png", { name: "אחרי", data: { ...data, image: true } });
    assert.equal(png.status, 200, `${what}: PNG ${png.text}`);
    assert.deepEqual(
      (({ width, height }) => [width, height])(decodePNG(fs.readFileSync(png.json.path))),
      [1746, 2478],
    );
    const pdf = await p.api("/api/pdf", { name: "אחרי", data });
    assert.equal(pdf.status, 200, `${what}: PDF ${pdf.text}`);
    assert.match(execFileSync("pdfinfo", [pdf.json.path], { encoding: "utf8" }), /Pages:\s+1\n/);
  }

  it("by a browser killed in the middle of a PNG does not stop the next PNG and PDF", async () => {
    const pids = path.join(dirs.root, "pids");
    fs.rmSync(pids, { force: true });
    const pending = p.api("/api/png", { name: "נקטע", data: { inv: invitation("a4"), image: true } });
    // Kill the browser once it holds its profile, long before its picture is taken.
    const pid = await waitFor(() => {
      try {
        fs.lstatSync(path.join(shotProfile(), "SingletonLock"));
        return Number(fs.readFileSync(pids, "utf8").trim());
      } catch {
        return 0;
      }
    }, 20000, 5);
    process.kill(pid, "SIGKILL");
    const r = await pending;
    assert.deepEqual(r.json, { error: PNG_FAILED });
    assert.deepEqual(fs.readdirSync(dirs.output).filter((f) => f.includes("נקטע") || f.includes(".part.")), []);
    await waitFor(() => ourProcesses().filter((l) => l.includes("/shot")).length === 0, 5000).catch(() => {
      assert.fail(`the killed run left processes: ${ourProcesses().join("\n")}`);
    });
    await bothStillWork("after a killed run");
  });

  it("by a browser on another machine (a lock the browser itself will not take over)", async () => {
    for (const profile of [shotProfile(), printProfile()]) {
      fs.mkdirSync(profile, { recursive: true });
      fs.rmSync(path.join(profile, "SingletonLock"), { force: true });
      fs.symlinkSync("otherhost-12345", path.join(profile, "SingletonLock"));
    }
    await bothStillWork("after a foreign lock");
  });
});

describe("after all of the above", () => {
  it("no browser process outlives its run, and the output folder holds only final files", async () => {
    // A browser that has just ended is gone once its parent has reaped it.
    await waitFor(() => ourProcesses().length === 0, 2000).catch(() => {});
    assert.deepEqual(ourProcesses(), []);
    const parts = fs.readdirSync(dirs.output).filter((f) => f.includes(".part."));
    assert.deepEqual(parts, []);
  });
});
