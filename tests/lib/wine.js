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

// A new Wine prefix below a fresh temporary folder, for a Windows user named userName (a
// Hebrew name with a space, so that every folder of the profile holds both). Returns its
// handle: env (for every program run in it), the Unix paths of drive C: and of the user's
// folders, and remove().
function makePrefix({ userName = "דנה כהן" } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "velitrum-wine-"));
  const home = path.join(root, "home");
  fs.mkdirSync(home);
  const env = {
    PATH: "/usr/bin:/bin",
    HOME: home,
    USER: userName,
    WINEPREFIX: path.join(root, "prefix"),
    WINEARCH: "win64",
    WINEDEBUG: "-all",
    // No Mono or Gecko: nothing to download, no dialog asking for it.
    WINEDLLOVERRIDES: "mscoree,mshtml=",
    LANG: "C.UTF-8",
  };
  // Making a prefix has failed once in a while on a loaded machine ("could not load
  // kernel32.dll"); a second try starts from an empty prefix again.
  let boot;
  for (let tries = 0; tries < 2; tries++) {
    fs.rmSync(env.WINEPREFIX, { recursive: true, force: true });
    boot = spawnSync("wineboot", ["--init"], { env, encoding: "utf8", timeout: 180000 });
    if (boot.status === 0) break;
    process.stderr.write(`wineboot failed (${boot.status}): ${boot.stderr}\n`);
    spawnSync("wineserver", ["--kill"], { env, timeout: 30000 });
  }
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
      spawnSync("wineserver", ["--wait"], { env, timeout: 30000 });
      fs.rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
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

// Makes the prefix's shell hand what it opens to the recording stand-in: files (.pdf .png
// .csv .docx .velitrum), folders and web addresses go to C:\stand-ins\opened.exe with
// the target as its one argument, and Explorer in the Windows folders is the stand-in
// too. What the program hands the shell is then recorded as "opened" and "explorer".
function shellStandIns(prefix) {
  const standIn = path.join(WINDOWS_DIR, "stand_in.exe");
  const dir = path.join(prefix.driveC, "stand-ins");
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(standIn, path.join(dir, "opened.exe"));
  for (const sys of [["windows"], ["windows", "system32"]]) {
    const exe = path.join(prefix.driveC, ...sys, "explorer.exe");
    fs.rmSync(exe, { force: true });  // a new file, never one mapped by a running copy
    fs.copyFileSync(standIn, exe);
  }
  const command = '@="\\"C:\\\\stand-ins\\\\opened.exe\\" \\"%1\\""';
  const lines = ["Windows Registry Editor Version 5.00", ""];
  for (const ext of [".pdf", ".png", ".csv", ".docx", ".velitrum"]) {
    lines.push(`[HKEY_CLASSES_ROOT\\${ext}]`, '@="VelitrumTest.File"', "");
  }
  for (const cls of ["VelitrumTest.File", "Folder", "Directory", "http", "https"]) {
    // Wine's own folder handler talks DDE first; the stand-in takes the command alone.
    lines.push(`[-HKEY_CLASSES_ROOT\\${cls}\\shell\\open\\ddeexec]`, "");
    lines.push(`[HKEY_CLASSES_ROOT\\${cls}\\shell\\open\\command]`, command, "");
  }
  // Wine runs its own Explorer in place of a file in its folders unless told otherwise.
  lines.push("[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]", '"explorer.exe"="native"', "");
  const reg = path.join(dir, "open.reg");
  fs.writeFileSync(reg, lines.join("\r\n"));
  const r = spawnSync("wine", ["regedit", "/S", prefix.windowsPath(reg)], { env: prefix.env, timeout: 120000 });
  if (r.status !== 0) throw new Error(`regedit failed (${r.status}): ${r.stderr}`);
}

// Installs velitrum.exe (or opts.exe, another build of it, under that name) in the prefix,
// below "C:\\Program Files\\Velitrum" as the installer's folder would be, or at
// opts.folder, with the shell's stand-ins in place (shellStandIns) and the stand-in beside
// it as rundll32.exe and explorer.exe, traps that record as "trap-…" should the program
// ever start a system program by bare name. Returns {exe, calls}: the Unix paths of the
// program and of the folder where the stand-ins record their calls (program.js's calls()
// reads it).
function installProgram(prefix, opts = {}) {
  const folder = opts.folder || path.join(prefix.driveC, "Program Files", "Velitrum");
  fs.mkdirSync(folder, { recursive: true });
  const exe = path.join(folder, "velitrum.exe");
  fs.copyFileSync(opts.exe || path.join(WINDOWS_DIR, "velitrum.exe"), exe);
  for (const name of ["rundll32", "explorer"]) {
    fs.copyFileSync(path.join(WINDOWS_DIR, "stand_in.exe"), path.join(folder, `${name}.exe`));
  }
  shellStandIns(prefix);
  const calls = path.join(prefix.driveC, "calls");
  fs.mkdirSync(calls, { recursive: true });
  return { exe, calls };
}

// Starts the program in the prefix and waits until it answers on url;
// returns program.js's handle of it (token, api, calls, stop).
async function startProgram(prefix, installed, { url = "http://127.0.0.1:47924", env = {} } = {}) {
  const { attach, holdPort, waitFor } = require("./program");
  holdPort();
  const child = launchProgram(prefix, installed, env);
  await waitFor(async () => {
    if (child.exitCode !== null) throw new Error(`the program ended at once: ${child.stderrText}`);
    try {
      // "/alive" rather than the page: an older instance that still holds the port
      // serves a page too.
      return (await fetch(url + "/alive")).status === 204;
    } catch {
      return false;
    }
  }, 60000, 100);
  return attach(child, { calls: installed.calls, root: prefix.root }, url);
}

// Runs the program in the prefix without waiting for it, its stand-ins told where to
// record.
function launchProgram(prefix, installed, env = {}) {
  return wine(prefix, installed.exe, [], { VELITRUM_CALLS: prefix.windowsPath(installed.calls), ...env });
}

module.exports = { WINDOWS_DIR, makePrefix, wine, wineRun, shellStandIns, installProgram, startProgram, launchProgram };
