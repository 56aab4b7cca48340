// The program's own app window, minimised, keeps the program alive; once the browser is
// gone the program ends as idle. Chromium throttles the timers of a hidden page to one
// wake-up a minute, so this needs a real window: a headless page is never hidden. The
// program runs with an idle limit of 15 s (the 45 s limit itself is checked in the API
// suite): a keep-alive throttled to a minute lets it end all the same.
// The test runs its own X server and window manager; the program starts the real
// Chromium through a small wrapper that shortens the grace period before the heavy
// throttling sets in from minutes to 10 seconds.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const program = require("../lib/program.js");

const CHROMIUM = "/usr/bin/chromium";
const TOOLS = ["Xvfb", "openbox", "xdotool", "xprop"];
const IDLE_S = 15;
// A throttled page timer keeps its pace for the grace period (10 s here), then wakes on
// minute marks: the first gap may be short, the next is a whole minute and ends the
// program within 95 s of the minimise, so an unthrottled keep-alive is needed to outlast
// two minutes. This wait is the point of the test: the minimised window's time passing.
const MINIMISED_MS = 120 * 1000;
// The idle limit, a check every 5 s and room for a loaded machine.
const GONE_WITHIN_MS = (IDLE_S + 5 + 5) * 1000;

function onPath(name) {
  return (process.env.PATH || "").split(":").some((d) => d && fs.existsSync(path.join(d, name)));
}
const missing = [...TOOLS.filter((t) => !onPath(t)), ...(fs.existsSync(CHROMIUM) ? [] : [CHROMIUM])];

// Starts Xvfb on a display number it picks itself; resolves with {display, proc}.
function startX() {
  return new Promise((resolve, reject) => {
    const proc = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let out = "";
    let err = "";
    proc.stderr.on("data", (d) => (err += d));
    proc.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve({ display: ":" + out.trim(), proc });
    });
    proc.on("exit", (code) => reject(new Error(`Xvfb ended (${code}): ${err}`)));
  });
}

function x(display, args) {
  return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, timeout: 30000 })
    .toString()
    .trim();
}

// The browser process of the program's app window: its command line names the profile
// folder of this run, so no other browser on the machine can match.
function browserPid(dirs) {
  const profile = `--user-data-dir=${path.join(dirs.localAppData, "ParvexVelitrum", "window")}`;
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let args;
    try {
      args = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
    } catch {
      continue;
    }
    if (args.includes(profile) && args.some((a) => a.startsWith("--app=")) && !args.some((a) => a.startsWith("--type="))) {
      return Number(pid);
    }
  }
  return 0;
}

function killGroup(pid) {
  try {
    process.kill(-pid, "SIGKILL"); // started in a session of its own, helpers included
  } catch {}
}

test("a minimised editor window keeps the program alive; without a window it ends", { skip: missing.length ? `missing: ${missing.join(", ")}` : false }, async (t) => {
  const cleanup = [];
  t.after(() => cleanup.reverse().forEach((f) => f()));

  const { display, proc: xvfb } = await startX();
  cleanup.push(() => xvfb.kill("SIGKILL"));
  const wm = spawn("openbox", [], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  cleanup.push(() => wm.kill("SIGKILL"));

  const dirs = program.makeDirs({ browser: false });
  cleanup.push(() => fs.rmSync(dirs.root, { recursive: true, force: true }));
  fs.writeFileSync(
    path.join(dirs.bin, "chromium"),
    `#!/bin/sh\nexec ${CHROMIUM} --enable-features=IntensiveWakeUpThrottling:grace_period_seconds/10 "$@"\n`,
    { mode: 0o755 },
  );
  fs.mkdirSync(dirs.config, { recursive: true });
  fs.writeFileSync(path.join(dirs.config, "prefs.json"), JSON.stringify({ accepted: true }));

  const prog = await program.start({ dirs, env: { DISPLAY: display, VELITRUM_IDLE_SECONDS_FOR_TESTS: String(IDLE_S) } });
  cleanup.push(() => prog.child.kill("SIGKILL"));
  // Bounds for events, long enough for a browser's first start on a busy machine.
  const pid = await program.waitFor(() => browserPid(dirs), 60000);
  cleanup.push(() => killGroup(pid));

  // The editor page's window, once it carries the page's title.
  // A search walks the window tree and fails when a window vanishes under it (Chromium
  // makes and drops windows while it starts): try again until it finds the window.
  const win = await program.waitFor(() => {
    try {
      return x(display, ["search", "--onlyvisible", "--name", "Velitrum"]).split("\n")[0];
    } catch {
      return "";
    }
  }, 90000, 250);
  await program.sleep(3000); // the browser settles its new window before it is minimised
  // A browser still settling its window on a loaded machine may show it again: the
  // minimise is asked again until the window manager says it holds.
  const wmState = () => execFileSync("xprop", ["-id", win, "WM_STATE"], { env: { ...process.env, DISPLAY: display } }).toString();
  let state = "";
  for (let i = 0; i < 10 && !/window state: Iconic/.test(state); i++) {
    if (i) await program.sleep(1000); // the window manager's pace
    x(display, ["windowminimize", "--sync", win]);
    state = wmState();
  }
  assert.match(state, /window state: Iconic/, "the window is minimised");

  const minimised = Date.now();
  const endedEarly = await program.within(prog.child.exited.then(() => true), MINIMISED_MS, false);
  assert.equal(endedEarly, false, `the program ended ${Math.round((Date.now() - minimised) / 1000)} s after its window was minimised`);

  // The window goes away with its browser. Its last request came at most 5 s before, so
  // the program ends 10 to 20 s later.
  killGroup(pid);
  const closed = Date.now();
  const ended = await program.within(prog.child.exited, GONE_WITHIN_MS + 1500);
  const after = Date.now() - closed;
  t.diagnostic(`window closed: the program ended ${after} ms later`);
  assert.ok(ended, `the program still runs ${Math.round(after / 1000)} s after its window was closed`);
  assert.deepEqual(ended, { code: 0, signal: null });
  assert.ok(after >= (IDLE_S - 5) * 1000 - 500, `ended only ${after} ms after the window closed: not the idle limit`);
});
