// The Windows platform layer's own tests (tests/wine/*_test.cpp, cross-built with
// GoogleTest), run under Wine in a prefix whose shell hands what it opens to the recording
// stand-in (shellStandIns), with the stand-in beside them as rundll32.exe and explorer.exe,
// traps for a system program started by bare name, and with velitrum.exe, whose resources
// they read.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { WINDOWS_DIR, makePrefix, wineRun, shellStandIns } = require("../lib/wine");

test("the platform layer's tests pass under Wine", async () => {
  const prefix = makePrefix();
  try {
    const dir = path.join(prefix.driveC, "platform tests");
    fs.mkdirSync(dir);
    for (const exe of ["platform_tests.exe", "velitrum.exe"]) {
      fs.copyFileSync(path.join(WINDOWS_DIR, exe), path.join(dir, exe));
    }
    for (const name of ["stand_in", "rundll32", "explorer"]) {
      fs.copyFileSync(path.join(WINDOWS_DIR, "stand_in.exe"), path.join(dir, `${name}.exe`));
    }
    shellStandIns(prefix);
    // Wine's loader errors are kept: a run that ends before the first line of the tests
    // failed to start (seen once on a loaded machine, with nothing printed), and is tried
    // once more; its errors are shown either way.
    const run = () =>
      wineRun(prefix, path.join(dir, "platform_tests.exe"), ["--gtest_color=no"], {
        WINEDEBUG: "-all,err+module,err+process,err+loaddll",
      });
    let r = await run();
    if (r.code !== 0 && !r.stdout.includes("[==========]")) {
      process.stderr.write(`the tests did not start (${r.code}, ${r.signal}): ${r.stderr}\n`);
      r = await run();
    }
    process.stdout.write(r.stdout);
    assert.equal(r.code, 0, `platform tests failed:\n${r.stdout}\n${r.stderr}`);
    assert.match(r.stdout, /\[  PASSED  \] \d+ tests?\./);
  } finally {
    prefix.remove();
  }
});
