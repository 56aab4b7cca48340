// Runs the Windows build under Wine for a test suite: a Wine prefix of the suite's own,
// made when the suite starts (its home folder, and so the user's Documents, inside it),
// the Windows paths of the user's folders as Unix paths, and programs started in it.
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

// The folder of the Windows build: velitrum.exe, the installer, the test programs.
const WINDOWS_DIR =
  process.env.VELITRUM_WINDOWS_DIR || path.join(__dirname, "..", "..", "build", "windows");

// A new Wine prefix below a fresh temporary folder. Returns its handle: env (for every
// program run in it), the Unix paths of drive C: and of the user's folders, and remove().
function makePrefix() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "velitrum-wine-"));
  const home = path.join(root, "home");
  fs.mkdirSync(home);
  const env = {
    PATH: "/usr/bin:/bin",
    HOME: home,
    USER: "velitrum",
    WINEPREFIX: path.join(root, "prefix"),
    WINEARCH: "win64",
    WINEDEBUG: "-all",
    // No Mono or Gecko: nothing to download, no dialog asking for it.
    WINEDLLOVERRIDES: "mscoree,mshtml=",
    LANG: "C.UTF-8",
  };
  const boot = spawnSync("wineboot", ["--init"], { env, encoding: "utf8", timeout: 180000 });
  if (boot.status !== 0) throw new Error(`wineboot failed (${boot.status}): ${boot.stderr}`);
  spawnSync("wineserver", ["--wait"], { env, timeout: 60000 });
  const driveC = path.join(env.WINEPREFIX, "drive_c");
  const users = fs.readdirSync(path.join(driveC, "users")).filter((u) => u !== "Public");
  if (users.length !== 1) throw new Error(`expected one Wine user, found ${users}`);
  const user = path.join(driveC, "users", users[0]);
  const prefix = {
    root,
    env,
    driveC,
    user,
    roaming: path.join(user, "AppData", "Roaming"),
    local: path.join(user, "AppData", "Local"),
    // Wine links the user's Documents to the home folder.
    documents: fs.realpathSync(path.join(user, "Documents")),
    // The Windows path of a Unix path below drive C:.
    windowsPath: (unix) => "C:" + path.relative(driveC, unix).split(path.sep).map((p) => "\\" + p).join(""),
    // Ends every program of the prefix and removes it.
    remove() {
      spawnSync("wineserver", ["--kill"], { env, timeout: 30000 });
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
  return prefix;
}

// Starts a Windows program in the prefix without waiting for it; returns the child with
// its output collected and a promise of its exit.
function wine(prefix, exe, args = [], extraEnv = {}) {
  const child = spawn("wine", [exe, ...args], {
    env: { ...prefix.env, ...extraEnv },
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.stdoutText = "";
  child.stderrText = "";
  child.stdout.on("data", (d) => (child.stdoutText += d));
  child.stderr.on("data", (d) => (child.stderrText += d));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

// Runs a Windows program in the prefix to its end, at most limitMs.
async function wineRun(prefix, exe, args = [], extraEnv = {}, limitMs = 120000) {
  const child = wine(prefix, exe, args, extraEnv);
  const timer = setTimeout(() => child.kill("SIGKILL"), limitMs);
  const { code, signal } = await child.exited;
  clearTimeout(timer);
  return { code, signal, stdout: child.stdoutText, stderr: child.stderrText };
}

module.exports = { WINDOWS_DIR, makePrefix, wine, wineRun };
