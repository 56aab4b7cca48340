// The Windows executable as built: a 64-bit program for the windowless GUI subsystem (no
// console window beside the browser) that needs no DLL beyond those Windows ships.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { WINDOWS_DIR } = require("../lib/wine");

// DLLs that every 64-bit Windows has in System32.
const SYSTEM_DLLS = ["kernel32.dll", "msvcrt.dll", "ws2_32.dll", "mswsock.dll", "winhttp.dll",
  "user32.dll", "gdi32.dll", "comctl32.dll", "shell32.dll", "ole32.dll", "advapi32.dll", "bcrypt.dll",
  "iphlpapi.dll"];

for (const exe of ["velitrum.exe", "Velitrum-Setup-1.0.0.exe"]) {
  test(`${exe} is a 64-bit GUI program that needs only Windows' own DLLs`, () => {
    const dump = execFileSync("x86_64-w64-mingw32-objdump", ["-p", path.join(WINDOWS_DIR, exe)], {
      encoding: "utf8",
      maxBuffer: 64 * 1024 * 1024,
    });
    assert.match(dump, /^Magic\s+020b\s+\(PE32\+\)/m);
    assert.match(dump, /^Subsystem\s+00000002\s+\(Windows GUI\)/m);
    const dlls = [...dump.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1].toLowerCase());
    assert.ok(dlls.includes("kernel32.dll"), dlls.join(", "));
    const foreign = dlls.filter((d) => !SYSTEM_DLLS.includes(d) && !d.startsWith("api-ms-win-"));
    assert.deepEqual(foreign, [], `DLLs Windows does not ship: ${foreign.join(", ")}`);
  });
}
