// The warm output browser end to end with the real browser: PNGs and PDFs (plain, printed
// at home, for a print shop) made by one kept browser have the pixels and pages of the
// one-shot command's files, a PNG at most half again as large; a warm browser that is
// killed, hangs or answers with a broken file is ended and the one-shot command makes the
// file, without holding up the next output; the browser ends with the program. A stand-in named chromium hands every run on to /usr/bin/chromium,
// the pipe's runs through a proxy that does what a mode file says.
"use strict";
const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const Core = require("../../web/engine/core.js");
const { start, makeDirs, writeStandIn, waitFor, running } = require("../lib/program");
const { decodePNG } = require("../lib/png");

let p;
let dirs;
let modeFile, noWarm, warmPids;

function invitation(size) {
  return { ...Core.blank("wedding"), design: "vine-ivory", size, names: "דן כהן\nעב״ג\nרות לוי", date: "2025-06-12" };
}

// The proxy between the program and the browser on its pipe. Modes: "pass"; "hang" (the
// proxy answers nothing more); "short" (a picture or PDF comes back as 400 bytes).
function writeBrowser() {
  const proxy = path.join(dirs.root, "proxy.js");
  fs.writeFileSync(
    proxy,
    `const fs = require("fs");
const { spawn } = require("child_process");
fs.appendFileSync(${JSON.stringify(warmPids)}, process.pid + "\\n");
const mode = () => fs.readFileSync(${JSON.stringify(modeFile)}, "utf8").trim();
const child = spawn("/usr/bin/chromium", process.argv.slice(2), { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
const toProgram = fs.createWriteStream(null, { fd: 4 });
const outputs = new Set();
const split = (onMessage) => { let rest = Buffer.alloc(0); return (d) => {
  rest = Buffer.concat([rest, d]);
  for (let at; (at = rest.indexOf(0)) >= 0; ) { const m = rest.subarray(0, at); rest = rest.subarray(at + 1); onMessage(m); } }; };
fs.createReadStream(null, { fd: 3 }).on("data", split((m) => {
  const msg = JSON.parse(m);
  if (msg.method === "Page.captureScreenshot" || msg.method === "Page.printToPDF") outputs.add(msg.id);
  child.stdio[3].write(Buffer.concat([m, Buffer.from([0])]));
}));
child.stdio[4].on("data", split((m) => {
  const now = mode();
  if (now === "hang") return;
  let msg = JSON.parse(m);
  if (now === "short" && outputs.has(msg.id) && msg.result) {
    msg.result.data = Buffer.alloc(400, 7).toString("base64");
    m = Buffer.from(JSON.stringify(msg));
  }
  toProgram.write(Buffer.concat([m, Buffer.from([0])]));
}));
child.on("exit", () => process.exit(0));
process.stdin.on("close", () => {});
`,
  );
  writeStandIn(
    dirs.bin,
    dirs.calls,
    "chromium",
    `case " $* " in *" --remote-debugging-pipe "*) [ -e "${noWarm}" ] && exit 1; exec node ${proxy} "$@";; *" --headless=new "*) exec /usr/bin/chromium "$@";; esac`,
  );
}
const setMode = (m) => fs.writeFileSync(modeFile, m);
const oneShots = () => p.calls("chromium").filter((a) => a.includes("--headless=new") && !a.includes("--remote-debugging-pipe"));
const warmStarts = () => p.calls("chromium").filter((a) => a.includes("--remote-debugging-pipe"));

// Live processes whose command line names the warm browser's profile.
function warmProcesses() {
  const profile = path.join(dirs.localAppData, "ParvexVelitrum", "warm");
  const out = [];
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const state = fs.readFileSync(`/proc/${pid}/stat`, "latin1").replace(/^.*\) /, "")[0];
      if (state !== "Z" && fs.readFileSync(`/proc/${pid}/cmdline`, "latin1").includes(profile)) out.push(pid);
    } catch {}
  }
  return out;
}
const killWarm = () => {
  for (const pid of warmProcesses()) try { process.kill(Number(pid), "SIGKILL"); } catch {}
};

const kinds = [
  { what: "an A5 PNG", route: "/api/png", data: { inv: invitation("a5"), image: true } },
  { what: "a story PNG", route: "/api/png", data: { inv: invitation("story"), image: true } },
  { what: "an A5 PDF", route: "/api/pdf", data: { inv: invitation("a5"), image: false } },
  { what: "an A6 PDF to print at home", route: "/api/pdf", data: { inv: invitation("a6"), image: false }, print: "home" },
  { what: "an A5 PDF for a print shop", route: "/api/pdf", data: { inv: invitation("a5"), image: false }, print: "shop" },
];

async function make(kind, name) {
  const r = await p.api(kind.route, { name, data: kind.data, ...(kind.print ? { print: kind.print } : {}) });
  // The browsers' own messages reach the program's stderr: a failure shows their last.
  assert.equal(r.status, 200, `${kind.what}: ${r.text}\n${p.child.stderrText.slice(-3000)}`);
  assert.ok(r.json.path, `${kind.what}: ${r.text}`);
  return r.json.path;
}

function samePNG(a, b, what) {
  const x = decodePNG(fs.readFileSync(a)), y = decodePNG(fs.readFileSync(b));
  assert.deepEqual([x.width, x.height], [y.width, y.height], what);
  let off = 0;
  for (let j = 0; j < x.height; j++) for (let i = 0; i < x.width; i++) if (x.pixel(i, j).join() !== y.pixel(i, j).join()) off++;
  assert.equal(off, 0, `${what}: ${off} pixels differ`);
}

function pdfPages(file) {
  const info = execFileSync("pdfinfo", ["-box", file], { encoding: "utf8" });
  return info.split("\n").filter((l) => /^(Pages|Page size|MediaBox|TrimBox|BleedBox):/.test(l)).join("\n");
}
function samePDF(a, b, what) {
  assert.equal(pdfPages(a), pdfPages(b), what);
  const pages = Number(/Pages:\s+(\d+)/.exec(pdfPages(a))[1]);
  for (let page = 1; page <= pages; page++) {
    const draw = (f) => execFileSync("pdftoppm", ["-r", "40", "-f", String(page), "-l", String(page), f], { maxBuffer: 1 << 26 });
    assert.ok(draw(a).equals(draw(b)), `${what}: page ${page} is drawn alike`);
  }
}

before(async () => {
  dirs = makeDirs();
  modeFile = path.join(dirs.root, "mode");
  noWarm = path.join(dirs.root, "no-warm");
  warmPids = path.join(dirs.root, "warm-pids");
  setMode("pass");
  writeBrowser();
  p = await start({ dirs });
});
after(async () => {
  if (p) await p.stop();
  if (dirs) fs.rmSync(dirs.root, { recursive: true, force: true });
});

describe("the warm browser", () => {
  it("makes the one-shot command's files, every one on the one browser", async () => {
    const warm = [];
    for (const kind of kinds) warm.push(await make(kind, `חם ${kind.what}`));
    assert.equal(warmStarts().length, 1, "one warm browser for all");
    assert.deepEqual(oneShots(), []);
    // The warm browser gone and none to start: the one-shot command makes the same again.
    fs.writeFileSync(noWarm, "");
    killWarm();
    const cold = [];
    for (const kind of kinds) cold.push(await make(kind, `קר ${kind.what}`));
    assert.equal(oneShots().length, kinds.length);
    kinds.forEach((kind, i) => {
      if (kind.route === "/api/png") {
        samePNG(warm[i], cold[i], kind.what);
        // Its own encoding, in a file at most half again as large as the one-shot's.
        const [w, c] = [warm[i], cold[i]].map((f) => fs.statSync(f).size);
        assert.ok(w <= 1.5 * c, `${kind.what}: ${w} bytes against the one-shot's ${c}`);
      } else samePDF(warm[i], cold[i], kind.what);
    });
    assert.match(pdfPages(warm[4]), /TrimBox/);
    assert.deepEqual(fs.readdirSync(dirs.output).filter((f) => f.includes(".part.")), []);
    fs.rmSync(noWarm);
  });

  it("answering with a broken file is ended, and the one-shot command makes the file", async () => {
    await make(kinds[0], "לפני");  // a warm browser again
    const starts = warmStarts().length, shots = oneShots().length;
    setMode("short");
    for (const kind of [kinds[0], kinds[2]]) {
      const file = await make(kind, `שבור ${kind.what}`);
      assert.ok(fs.statSync(file).size > 2000, `${kind.what}: a whole file`);
    }
    assert.equal(oneShots().length - shots, 2);
    // The first broken answer ended the browser that was warm, the second the one started for it.
    assert.equal(warmStarts().length - starts, 1, "each broken answer ends the warm browser");
    setMode("pass");
    await make(kinds[0], "אחרי שבור");
    assert.equal(warmStarts().length - starts, 2);
    assert.equal(oneShots().length - shots, 2, "a new warm browser makes the next");
    assert.deepEqual(fs.readdirSync(dirs.output).filter((f) => f.includes(".part.") || f.includes("שבור") && fs.statSync(path.join(dirs.output, f)).size < 2000), []);
  });

  it("hung is killed and replaced, and holds up no other output meanwhile", async () => {
    await make(kinds[0], "לפני תקוע");
    const shots = oneShots().length;
    setMode("hang");
    const hung = make(kinds[0], "תקוע");
    await waitFor(() => oneShots().length === shots, 5000);
    // While the first waits on the hung browser, another output takes the one-shot road:
    // it is made while the hung browser still lives, before the warm try's limit ends it.
    await new Promise((r) => setTimeout(r, 300));
    const pidsBefore = fs.readFileSync(warmPids, "utf8").trim().split("\n");
    const hungProxy = Number(pidsBefore[pidsBefore.length - 1]);
    assert.ok(running(hungProxy), "the hung browser is there");
    const took = Date.now();
    await make(kinds[2], "בינתיים");
    assert.ok(running(hungProxy), `the second output waited for the hung browser's end (${Date.now() - took} ms)`);
    const file = await hung;
    assert.ok(decodePNG(fs.readFileSync(file)).width === 1746);
    assert.equal(oneShots().length - shots, 2);
    await waitFor(() => { try { process.kill(hungProxy, 0); return false; } catch { return true; } }, 5000);
    setMode("pass");
    const starts = warmStarts().length;
    await make(kinds[0], "אחרי תקוע");
    assert.equal(warmStarts().length - starts, 1, "a new warm browser");
    assert.equal(oneShots().length - shots, 2);
  });

  it("ends with the program", async () => {
    assert.notDeepEqual(warmProcesses(), []);
    await p.api("/api/quit", {});
    await p.child.exited;
    await waitFor(() => warmProcesses().length === 0, 5000).catch(() => assert.fail(`left: ${warmProcesses()}`));
    p = null;
  });
});
