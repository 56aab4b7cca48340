// Starts the built program for a test with folders of its own and recording stand-ins
// for the browser, xdg-open and xdg-mime first on PATH, and talks to it over HTTP.
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const BIN = process.env.VELITRUM_BIN || path.join(__dirname, "..", "..", "build", "velitrum");
const PORT = 47924;

// A stand-in program: appends its arguments, one JSON array per line, to calls/<name>.
function writeStandIn(binDir, callsDir, name, extra = "", first = "") {
  const file = path.join(binDir, name);
  fs.writeFileSync(
    file,
    `#!/bin/sh\n${first}${first && "\n"}node -e 'process.stdout.write(JSON.stringify(process.argv.slice(1))+"\\n")' -- "$@" >> "${path.join(callsDir, name)}"\n${extra}\n`,
  );
  fs.chmodSync(file, 0o755);
}

// A browser stand-in's first line (writeStandIn's first) for suites about the one-shot
// command: the warm output browser (the pipe's browser on the "warm" profile) does not
// start, so every single output takes the one-shot road; the guest batches' browser does.
const NO_WARM = 'case " $* " in *"/ParvexVelitrum/warm "*) exit 1;; esac';

// A browser stand-in's script (writeStandIn's extra) for the suites that read back real
// files: the call is recorded, then every headless run goes on to the real browser.
const REAL_HEADLESS = 'case " $* " in *" --headless=new "*) exec /usr/bin/chromium "$@";; esac';

// What the xdg-mime stand-in names as the program for folders.
const FOLDER_HANDLER = "velitrum-test-files.desktop";

// Every run of the program wants port 47924. CTest runs each suite in a network
// namespace of its own (VELITRUM_OWN_NETWORK set), where the port is the suite's alone.
// Otherwise a lock folder held for the life of the test process lets one suite at a time
// start the program; a lock whose owner is gone is taken over.
const LOCK = path.join(os.tmpdir(), `velitrum-port-${PORT}.lock`);
let holding = false;
function holdPort() {
  if (holding || process.env.VELITRUM_OWN_NETWORK) return;
  const until = Date.now() + 15 * 60 * 1000;
  for (;;) {
    try {
      fs.mkdirSync(LOCK);
      fs.writeFileSync(path.join(LOCK, "pid"), String(process.pid));
      holding = true;
      process.on("exit", () => fs.rmSync(LOCK, { recursive: true, force: true }));
      return;
    } catch {
      let owner = 0;
      try {
        owner = Number(fs.readFileSync(path.join(LOCK, "pid"), "utf8"));
        process.kill(owner, 0);
      } catch {
        if (owner) fs.rmSync(LOCK, { recursive: true, force: true });
      }
      if (Date.now() > until) throw new Error("port lock held for too long");
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 200);
    }
  }
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// What promise resolves to, or timedOut if ms pass first. The timer is cleared either way,
// so that it holds the suite's process no longer than the wait.
function within(promise, ms, timedOut = null) {
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(() => resolve(timedOut), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Waits until fn() returns a truthy value, or throws after timeoutMs.
async function waitFor(fn, timeoutMs = 10000, stepMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting");
    await sleep(stepMs);
  }
}

// Starts a guest batch through route and follows it, as the page does, to its end within
// limitMs; returns its last progress. Throws when the batch is refused or its progress is.
async function runBatch(prog, route, body, limitMs = 120000) {
  const r = await prog.api(route, body);
  if (r.status !== 200) throw new Error(`${route}: ${r.status} ${r.text}`);
  return waitFor(async () => {
    const s = await prog.api("/api/batch", { batch: r.json.batch });
    if (s.status !== 200) throw new Error(`/api/batch: ${s.status} ${s.text}`);
    return s.json.finished && s.json;
  }, limitMs, 100);
}

// Makes the folders and stand-ins of one program run. opts.standIns: extra stand-in
// names; opts.browser: false leaves out the browser stand-in; opts.env: extra variables.
function makeDirs(opts = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "velitrum-test-"));
  const dirs = {
    root,
    home: path.join(root, "home"),
    appData: path.join(root, "roaming"),
    localAppData: path.join(root, "local"),
    tmp: path.join(root, "tmp"),
    bin: path.join(root, "bin"),
    calls: path.join(root, "calls"),
  };
  for (const d of Object.values(dirs)) fs.mkdirSync(d, { recursive: true });
  dirs.config = path.join(dirs.appData, "ParvexVelitrum");
  dirs.docs = path.join(dirs.home, "Documents");
  dirs.output = path.join(dirs.docs, "Velitrum");
  const names = ["xdg-open", ...(opts.browser === false ? [] : ["chromium"]), ...(opts.standIns || [])];
  for (const n of names) writeStandIn(dirs.bin, dirs.calls, n);
  // A desktop where some program handles folders, so showing a file opens its folder.
  writeStandIn(dirs.bin, dirs.calls, "xdg-mime", `echo "${FOLDER_HANDLER}"`);
  return dirs;
}

function envFor(dirs, extra = {}) {
  return {
    HOME: dirs.home,
    AppData: dirs.appData,
    LocalAppData: dirs.localAppData,
    TMPDIR: dirs.tmp,
    PATH: `${dirs.bin}:/usr/bin:/bin`,
    ...extra,
  };
}

// Runs the program (bin: another build of it) without waiting for it; returns the child
// and a promise of its exit code.
function launch(dirs, extraEnv = {}, bin = BIN) {
  holdPort();
  const child = spawn(bin, [], { env: envFor(dirs, extraEnv), stdio: ["ignore", "pipe", "pipe"] });
  child.stderrText = "";
  child.stderr.on("data", (d) => (child.stderrText += d));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

// The calls a stand-in recorded, each an argument array.
function calls(dirs, name) {
  const f = path.join(dirs.calls, name);
  if (!fs.existsSync(f)) return [];
  return fs.readFileSync(f, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
}

// Sends one request. Returns {status, headers, text, json}.
// Each call on a connection of its own: a kept-alive one that the program closed while the
// suite's event loop was held up (a PDF read back synchronously) would fail the next call
// with "other side closed" before it reached the program.
async function request(base, p, { method = "GET", token, body, headers = {} } = {}) {
  const h = { Connection: "close", ...headers };
  if (token !== undefined) h["X-Token"] = token;
  const res = await fetch(base + p, { method, headers: h, body });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, headers: res.headers, text, json };
}

// Starts the program and waits until its editor page answers on the fixed port.
// opts.bin: another build of the program.
async function start(opts = {}) {
  const dirs = opts.dirs || makeDirs(opts);
  const child = launch(dirs, opts.env, opts.bin);
  const port = opts.port || PORT;
  const url = `http://127.0.0.1:${port}`;
  // Ours once this run holds the listening socket and answers on it; a run that finds
  // another program on the port ends instead.
  await waitFor(async () => {
    if (child.exitCode !== null || child.signalCode !== null) return true;
    if (!listensOn(child.pid, port)) return false;
    try {
      return (await fetch(url + "/")).status === 200;
    } catch {
      return false;
    }
  });
  if (child.exitCode !== null || child.signalCode !== null) {
    throw new Error(`another program holds port ${port}; this run ended at once`);
  }
  return attach(child, dirs, url);
}

// pid and every process below it (a wrapper's program, for one).
function family(pid) {
  const children = new Map();
  for (const d of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const ppid = Number(fs.readFileSync(`/proc/${d}/stat`, "latin1").replace(/^.*\) /, "").split(" ")[1]);
      children.set(ppid, [...(children.get(ppid) || []), Number(d)]);
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) || []));
  return out;
}

// Whether process pid, or one below it, holds the socket listening on 127.0.0.1:port
// (Linux's /proc).
function listensOn(pid, port) {
  const hexPort = port.toString(16).toUpperCase().padStart(4, "0");
  const inodes = new Set();
  for (const line of fs.readFileSync("/proc/net/tcp", "latin1").split("\n").slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f[1] === `0100007F:${hexPort}` && f[3] === "0A") inodes.add(`socket:[${f[9]}]`);
  }
  if (!inodes.size) return false;
  return family(pid).some((p) => {
    let fds = [];
    try {
      fds = fs.readdirSync(`/proc/${p}/fd`);
    } catch {
      return false; // gone already
    }
    return fds.some((fd) => {
      try {
        return inodes.has(fs.readlinkSync(`/proc/${p}/fd/${fd}`));
      } catch {
        return false;
      }
    });
  });
}

// The handle of a running program serving at url: its token (read from its editor page),
// an API caller, its stand-ins' calls, and stop().
async function attach(child, dirs, url) {
  const page = await (await fetch(url + "/")).text();
  const token = /var TOKEN = "([0-9a-f]+)"/.exec(page)[1];
  const api = (p, body, extra = {}) =>
    request(url, p, {
      method: "POST",
      token,
      body: body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body),
      ...extra,
    });
  async function stop() {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    await child.exited;
    // A warm output browser ends itself once its pipe has closed with the program; its
    // folders are removed after it.
    await waitFor(() => !browsersOf(dirs.root), 10000).catch(() => {});
  }
  return { url, token, dirs, child, page, api, stop, calls: (name) => calls(dirs, name) };
}

// Whether process pid runs: there and not a zombie (killed, its parent yet to reap it).
function running(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, "latin1").replace(/^.*\) /, "")[0] !== "Z";
  } catch {
    return false;
  }
}

// Whether a live process's command line names root (a browser on the run's profiles).
function browsersOf(root) {
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const state = fs.readFileSync(`/proc/${pid}/stat`, "latin1").replace(/^.*\) /, "")[0];
      if (state !== "Z" && fs.readFileSync(`/proc/${pid}/cmdline`, "latin1").includes(root + "/")) return true;
    } catch {}
  }
  return false;
}

// Stops a program and removes its folders. prog may be a useProgram handle whose start
// failed: then only dirs, the folders it was given, are removed.
async function stopAndRemove(prog, dirs) {
  if (prog.stop) await prog.stop();
  const root = (prog.dirs || dirs)?.root;
  if (root) fs.rmSync(root, { recursive: true, force: true });
}

// Registers node:test hooks on the suite it is called in: before its tests, start the
// program (opts as in start); after them, stop it and remove its folders. Returns an
// object that is filled in with the program's handle once started, so that a suite can
// name it before the program runs. Its ready() waits for the start: Node runs a before
// hook at the top of a file at once, beside the others, so such a hook that needs the
// program calls ready() first.
function useProgram(opts = {}) {
  const { before, after } = require("node:test");
  let started;
  const prog = { ready: () => (started ||= start(opts).then((p) => Object.assign(prog, p))) };
  before(() => prog.ready());
  after(() => stopAndRemove(prog, opts.dirs));
  return prog;
}

// useProgram with the real browser behind the recording stand-in (REAL_HEADLESS). The warm
// output browser is left out (NO_WARM), so that every single output is the one-shot run the
// suite reads back, unless opts.warm; the guest batches' browser is the real one too.
function useRealBrowser(opts = {}) {
  const dirs = makeDirs();
  writeStandIn(dirs.bin, dirs.calls, "chromium", REAL_HEADLESS, opts.warm ? "" : NO_WARM);
  const prog = useProgram({ dirs });
  prog.dirs = dirs; // known before the start, for the suite's own paths
  return prog;
}

// The X-Proof that the program of these folders gives a reply to a call with this X-Nonce:
// for stand-ins that answer in its place as it would (a reply without it is a stranger's).
function proofFor(dirs, nonce) {
  const crypto = require("node:crypto");
  const secret = fs.readFileSync(path.join(dirs.config, "page-secret"), "utf8");
  const key = crypto.createHmac("sha256", secret).update("proof").digest("hex");
  return crypto.createHmac("sha256", key).update(nonce || "").digest("hex");
}

module.exports = { runBatch, proofFor, listensOn, BIN, PORT, FOLDER_HANDLER, NO_WARM, REAL_HEADLESS, useRealBrowser, holdPort, start, attach, launch, makeDirs, envFor, calls, request, running, waitFor, within, sleep, writeStandIn, stopAndRemove, useProgram };
