// The Linux desktop as the running program meets it: its window starts in Hebrew whatever
// the session's language, and a saved file (or the output folder) is shown by a file
// manager on the session bus, else by opening the folder only where some program handles
// folders.
"use strict";
const { describe, it, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { makeDirs, useProgram, waitFor, sleep, writeStandIn, FOLDER_HANDLER } = require("../lib/program");

const dirs = makeDirs({ standIns: ["dbus-send"] });
// The browser stand-in also notes the language its process was given.
writeStandIn(dirs.bin, dirs.calls, "chromium", `printf '%s\\n' "$LANGUAGE" >> "${path.join(dirs.calls, "chromium-language")}"`);
const p = useProgram({
  dirs,
  env: { LANG: "en_US.UTF-8", LANGUAGE: "en_US:en", DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" },
});

describe("the window's language", () => {
  it("the window gets --lang=he before its size, and LANGUAGE=he in its environment", async () => {
    const window = await waitFor(() => p.calls("chromium").find((a) => a.some((x) => x.startsWith("--app="))));
    assert.equal(window.at(-1), "--window-size=1400,900");
    assert.equal(window.at(-2), "--lang=he");
    // The stand-in notes its arguments first and its language after them.
    const noted = path.join(dirs.calls, "chromium-language");
    const language = await waitFor(() => fs.existsSync(noted) && fs.readFileSync(noted, "utf8").trim());
    assert.deepEqual(language.split("\n"), ["he"]);
  });

  it("the real browser, given the same switch and variable, speaks Hebrew and writes dates day first", () => {
    const window = p.calls("chromium").find((a) => a.some((x) => x.startsWith("--app=")));
    const lang = window.find((x) => x.startsWith("--lang="));
    const language = fs.readFileSync(path.join(dirs.calls, "chromium-language"), "utf8").trim();
    const page = "data:text/html,<script>document.write(navigator.language+'|'+new Intl.DateTimeFormat().format(new Date(2027,2,11)))</script>";
    const out = execFileSync(
      "/usr/bin/chromium",
      [...(process.getuid() === 0 ? ["--no-sandbox"] : []), "--headless=new", "--disable-gpu", `--user-data-dir=${path.join(dirs.root, "lang-profile")}`, lang, "--dump-dom", page],
      { env: { PATH: "/usr/bin:/bin", HOME: dirs.home, LANG: "en_US.UTF-8", LANGUAGE: language }, encoding: "utf8", timeout: 60000, stdio: ["ignore", "pipe", "ignore"] },
    );
    assert.match(out, /<body>he(-IL)?\|11\.3\.2027<\/body>/);
  });
});

describe("showing a saved file in its folder", () => {
  // The stand-ins on PATH, rewritten before each case: dbus-send ends with busCode,
  // xdg-mime answers handler ("" names no program).
  function desktop(busCode, handler) {
    for (const n of ["dbus-send", "xdg-mime", "xdg-open"]) fs.rmSync(path.join(dirs.calls, n), { force: true });
    writeStandIn(dirs.bin, dirs.calls, "dbus-send", `exit ${busCode}`);
    writeStandIn(dirs.bin, dirs.calls, "xdg-mime", handler ? `echo "${handler}"` : "");
  }
  beforeEach(() => fs.rmSync(dirs.output, { recursive: true, force: true }));

  const cases = [
    { what: "a file manager on the bus selects it; nothing else is started", busCode: 0, handler: FOLDER_HANDLER, asked: false, opened: false },
    { what: "no file manager, a program for folders: the folder opens", busCode: 1, handler: FOLDER_HANDLER, asked: true, opened: true },
    { what: "no file manager and nothing for folders: nothing opens", busCode: 1, handler: "", asked: true, opened: false },
  ];
  for (const c of cases) {
    it(c.what, async () => {
      desktop(c.busCode, c.handler);
      const r = await p.api("/api/backupfile", { name: "רחל ודוד", data: { items: [] } });
      assert.equal(r.status, 200, r.text);
      const file = path.join(dirs.output, "רחל ודוד.velitrum");
      assert.equal(r.json.path, file);
      const bus = p.calls("dbus-send");
      assert.equal(bus.length, 1, "the bus is asked first");
      assert.ok(bus[0].includes("org.freedesktop.FileManager1.ShowItems"));
      assert.equal(bus[0].at(-2), "array:string:file://" + encodeURI(file).replace(/,/g, "%2C"));
      if (c.opened) await waitFor(() => p.calls("xdg-open").length > 0);
      else await sleep(400); // a detached xdg-open would show by now
      assert.deepEqual(p.calls("xdg-open"), c.opened ? [[dirs.output]] : []);
      assert.deepEqual(p.calls("xdg-mime"), c.asked ? [["query", "default", "inode/directory"]] : []);
    });
  }

  // The folder button: the output folder goes to the file manager in the same way.
  for (const c of cases) {
    it("the output folder: " + c.what, async () => {
      desktop(c.busCode, c.handler);
      const r = await p.api("/api/folder", {});
      assert.equal(r.status, 200, r.text);
      const bus = p.calls("dbus-send");
      assert.equal(bus.length, 1, "the bus is asked first");
      assert.ok(bus[0].includes("org.freedesktop.FileManager1.ShowFolders"));
      assert.equal(bus[0].at(-2), "array:string:file://" + encodeURI(dirs.output));
      if (c.opened) await waitFor(() => p.calls("xdg-open").length > 0);
      else await sleep(400); // a detached xdg-open would show by now
      assert.deepEqual(p.calls("xdg-open"), c.opened ? [[dirs.output]] : []);
      assert.deepEqual(p.calls("xdg-mime"), c.asked ? [["query", "default", "inode/directory"]] : []);
    });
  }
});
