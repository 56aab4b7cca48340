// The installer under Wine: a silent install for the current user, the installed program
// started and answering, then a silent uninstall that takes the program, its shortcuts,
// its registration and its browser profiles, and leaves the user's work where it was;
// and an update to a later version, then an uninstall, each while the program runs.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { makeDirs, attach, calls, holdPort, waitFor, PORT } = require("../lib/program");
const { WINDOWS_DIR, makePrefix, wine, wineRun } = require("../lib/wine");

const KEY = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ParvexVelitrum";

// The text values of a registry key, from regedit's export (a UTF-16 file, so Hebrew
// comes through whole), or null when the key is missing.
function regValues(prefix, key) {
  const out = path.join(prefix.driveC, "export.reg");
  fs.rmSync(out, { force: true });
  spawnSync("wine", ["regedit", "/E", prefix.windowsPath(out), key], { env: prefix.env, timeout: 60000 });
  if (!fs.existsSync(out)) return null;
  const values = {};
  for (const line of fs.readFileSync(out, "utf16le").split(/\r?\n/)) {
    const m = /^"([^"]+)"="((?:[^"\\]|\\.)*)"$/.exec(line);
    if (m) values[m[1]] = m[2].replace(/\\(.)/g, "$1");
  }
  return Object.keys(values).length ? values : null;
}

// Whether a shortcut file names the installed program.
function pointsAt(lnk, exeName) {
  const bytes = fs.readFileSync(lnk);
  return bytes.includes(Buffer.from(exeName, "utf16le")) || bytes.includes(Buffer.from(exeName, "latin1"));
}

test("install silently, run, uninstall silently, and the user's work stays", async () => {
  holdPort();
  const prefix = makePrefix();
  // The real hand-off chain of Wine ends in xdg-open: a recording stand-in takes it.
  const host = makeDirs({ browser: false });
  prefix.env.PATH = `${host.bin}:${prefix.env.PATH}`;
  try {
    const setup = path.join(WINDOWS_DIR, "Velitrum-Setup-1.0.0.exe");
    let r = await wineRun(prefix, setup, ["/S"]);
    assert.equal(r.code, 0, r.stderr);

    const dir = path.join(prefix.local, "Programs", "Velitrum");
    const exe = path.join(dir, "velitrum.exe");
    assert.deepEqual(fs.readdirSync(dir).sort(), ["uninstall.exe", "velitrum.exe"]);
    assert.ok(fs.readFileSync(exe).equals(fs.readFileSync(path.join(WINDOWS_DIR, "velitrum.exe"))));
    const startMenu = path.join(prefix.roaming, "Microsoft", "Windows", "Start Menu", "Programs", "Velitrum.lnk");
    const desktop = path.join(prefix.user, "Desktop", "Velitrum.lnk");
    for (const lnk of [startMenu, desktop]) assert.ok(pointsAt(lnk, "velitrum.exe"), lnk);
    const reg = regValues(prefix, KEY);
    const winDir = prefix.windowsPath(dir);
    assert.equal(reg.DisplayName, "Velitrum");
    assert.equal(reg.DisplayVersion, "1.0.0");
    assert.equal(reg.InstallLocation, winDir);
    assert.equal(reg.UninstallString, `"${winDir}\\uninstall.exe"`);

    // The installed program starts, opens its window and keeps work in the user's folders.
    const child = wine(prefix, exe);
    const url = `http://127.0.0.1:${PORT}`;
    await waitFor(async () => {
      try {
        return (await fetch(url + "/alive")).status === 204;
      } catch {
        return false;
      }
    }, 60000, 100);
    const p = await attach(child, host, url);
    await waitFor(() => calls(host, "xdg-open").some((c) => c[0] === `${url}/`), 30000);
    assert.equal((await p.api("/api/data", '{"items":["שמור"]}')).status, 200);
    r = await p.api("/api/csv", { name: "אורחים", text: "x" });
    assert.equal(r.status, 200);
    const data = path.join(prefix.roaming, "ParvexVelitrum", "data.json");
    const csv = path.join(prefix.documents, "Velitrum", "אורחים.csv");
    assert.ok(fs.existsSync(data) && fs.existsSync(csv));
    // A browser profile, as Edge would leave one in the cache folder.
    const cache = path.join(prefix.local, "ParvexVelitrum");
    fs.mkdirSync(path.join(cache, "window", "Default"), { recursive: true });
    assert.equal((await p.api("/api/quit", "{}")).status, 200);
    assert.equal((await child.exited).code, 0);

    // The uninstaller hands over to a copy of itself and ends; the copy does the work.
    r = await wineRun(prefix, path.join(dir, "uninstall.exe"), ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    await waitFor(() => !fs.existsSync(dir), 60000, 200);
    spawnSync("wineserver", ["--wait"], { env: prefix.env, timeout: 60000 });
    assert.ok(!fs.existsSync(startMenu) && !fs.existsSync(desktop), "shortcuts removed");
    assert.ok(!fs.existsSync(cache), "browser profiles removed");
    assert.equal(regValues(prefix, KEY), null, "registration removed");
    assert.equal(fs.readFileSync(data, "utf8"), '{"items":["שמור"]}', "the work stays");
    assert.equal(fs.readFileSync(csv, "utf8"), "\ufeffx", "the saved files stay");
  } finally {
    prefix.remove();
    fs.rmSync(host.root, { recursive: true, force: true });
  }
});

// The version of the program that serves on the fixed port, or null when none answers.
async function versionServed(url) {
  try {
    const page = await (await fetch(url + "/")).text();
    return /data-version="([0-9.]+)"/.exec(page)?.[1] ?? null;
  } catch {
    return null;
  }
}

test("an update with the old version open replaces it and starts the new; an uninstall with it open leaves only the work", async () => {
  holdPort();
  const prefix = makePrefix();
  const host = makeDirs({ browser: false });
  prefix.env.PATH = `${host.bin}:${prefix.env.PATH}`;
  const url = `http://127.0.0.1:${PORT}`;
  try {
    let r = await wineRun(prefix, path.join(WINDOWS_DIR, "Velitrum-Setup-1.0.0.exe"), ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    const dir = path.join(prefix.local, "Programs", "Velitrum");
    const exe = path.join(dir, "velitrum.exe");
    const old = wine(prefix, exe);
    await waitFor(async () => (await versionServed(url)) === "1.0.0", 60000, 100);
    const p = await attach(old, host, url);
    assert.equal((await p.api("/api/data", '{"items":["לפני העדכון"]}')).status, 200);
    const windows = () => calls(host, "xdg-open").filter((c) => c[0] === `${url}/`).length;
    await waitFor(() => windows() === 1, 30000);

    r = await wineRun(prefix, path.join(WINDOWS_DIR, "next", "Velitrum-Setup-1.0.1.exe"), ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    assert.equal((await old.exited).code, 0, "the running copy was asked to end and ended");
    assert.ok(fs.readFileSync(exe).equals(fs.readFileSync(path.join(WINDOWS_DIR, "velitrum-next.exe"))),
      "the new program is in place");
    assert.equal(regValues(prefix, KEY).DisplayVersion, "1.0.1");
    // The installer brings back the program it stopped: the new version, with the work, and
    // without a window of its own (the open one loads itself again from it).
    await waitFor(async () => (await versionServed(url)) === "1.0.1", 60000, 200);
    const page = await (await fetch(url + "/")).text();
    const token = /var TOKEN = "([0-9a-f]+)"/.exec(page)[1];
    const state = await (await fetch(url + "/api/state", { method: "POST", headers: { "X-Token": token }, body: "{}" })).json();
    assert.deepEqual(state.data, { items: ["לפני העדכון"] });

    // Uninstalling while the new version runs ends it and takes everything but the work.
    r = await wineRun(prefix, path.join(dir, "uninstall.exe"), ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    await waitFor(() => !fs.existsSync(dir), 60000, 200);
    assert.equal(await versionServed(url), null, "the program has ended");
    assert.equal(regValues(prefix, KEY), null, "registration removed");
    const data = path.join(prefix.roaming, "ParvexVelitrum", "data.json");
    assert.equal(fs.readFileSync(data, "utf8"), '{"items":["לפני העדכון"]}', "the work stays");
    assert.equal(windows(), 1, "the update opened no second window");
  } finally {
    prefix.remove();
    fs.rmSync(host.root, { recursive: true, force: true });
  }
});

test("the installer's commands of velitrum.exe, with no desktop shell and no copy running", async () => {
  const prefix = makePrefix();
  try {
    const dir = path.join(prefix.driveC, "תיקייה של דנה");
    fs.mkdirSync(dir);
    const exe = path.join(dir, "velitrum.exe");
    fs.copyFileSync(path.join(WINDOWS_DIR, "velitrum.exe"), exe);
    fs.copyFileSync(path.join(WINDOWS_DIR, "stand_in.exe"), path.join(dir, "מופעלת.exe"));
    const calls = path.join(prefix.driveC, "calls");
    fs.mkdirSync(calls);
    const env = { VELITRUM_CALLS: prefix.windowsPath(calls) };
    const cases = [
      ["--quit: nothing to stop", ["--quit"], 0],
      ["--desktop-user: no shell to tell another user by", ["--desktop-user"], 0],
      ["--start: a program by a Hebrew path", ["--start", prefix.windowsPath(path.join(dir, "מופעלת.exe"))], 0],
      ["--start: a program that is not there", ["--start", prefix.windowsPath(path.join(dir, "אין.exe"))], 1],
    ];
    for (const [name, args, code] of cases) {
      const r = await wineRun(prefix, exe, args, env);
      assert.equal(r.code, code, name);
    }
    await waitFor(() => fs.existsSync(path.join(calls, "מופעלת")), 30000);
    assert.equal(await versionServed(`http://127.0.0.1:${PORT}`), null, "no command started the program itself");
  } finally {
    prefix.remove();
  }
});

test("a silent update closes a copy that will not end, and never leaves the old program in place", async () => {
  holdPort();
  const prefix = makePrefix();
  try {
    let r = await wineRun(prefix, path.join(WINDOWS_DIR, "Velitrum-Setup-1.0.0.exe"), ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    const dir = path.join(prefix.local, "Programs", "Velitrum");
    const exe = path.join(dir, "velitrum.exe");
    // A copy that answers no quit call: a program of that name that waits, holding its file.
    fs.rmSync(exe);
    fs.copyFileSync(path.join(WINDOWS_DIR, "stand_in.exe"), exe);
    const calls = path.join(prefix.driveC, "calls");
    fs.mkdirSync(calls);
    const stuck = wine(prefix, exe, [], { VELITRUM_CALLS: prefix.windowsPath(calls), VELITRUM_STAND_IN_WAIT: "-1" });
    await waitFor(() => fs.existsSync(path.join(calls, "velitrum")), 30000);

    r = await wineRun(prefix, path.join(WINDOWS_DIR, "next", "Velitrum-Setup-1.0.1.exe"), ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    await stuck.exited;
    assert.ok(fs.readFileSync(exe).equals(fs.readFileSync(path.join(WINDOWS_DIR, "velitrum-next.exe"))),
      "the new program is in place");
    assert.equal(regValues(prefix, KEY).DisplayVersion, "1.0.1");
    // The copy it closed comes back as the new version.
    await waitFor(async () => (await versionServed(`http://127.0.0.1:${PORT}`)) === "1.0.1", 60000, 200);
  } finally {
    prefix.remove();
  }
});
