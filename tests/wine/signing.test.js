// Authenticode signing with a certificate the suite makes itself: scripts/sign-windows
// signs velitrum.exe, the installer made with it signs itself and the uninstaller it
// writes, and each verifies against that certificate; a wrong password fails the build
// step, and without a certificate nothing is changed and the step says so.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const { WINDOWS_DIR, makePrefix, wineRun } = require("../lib/wine");

const ROOT = path.join(__dirname, "..", "..");
const SIGN = path.join(ROOT, "scripts", "sign-windows");
const PASSWORD = "סוד של בדיקה 7";

function run(cmd, args, env = {}) {
  const r = spawnSync(cmd, args, { env: { ...process.env, ...env }, encoding: "utf8", timeout: 240000 });
  return { status: r.status, out: `${r.stdout}${r.stderr}` };
}

// osslsigncode's verdict on a file, checked against the suite's own certificate.
function verify(file, ca) {
  return run("osslsigncode", ["verify", "-CAfile", ca, "-in", file]);
}

test("the program, the installer and its uninstaller are signed with the certificate given", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velitrum-sign-"));
  let prefix;
  try {
    const key = path.join(dir, "key.pem"), cert = path.join(dir, "cert.pem"), pfx = path.join(dir, "signer.pfx");
    let r = run("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
      "-days", "2", "-subj", "/CN=Velitrum test signer",
      "-addext", "keyUsage=critical,digitalSignature", "-addext", "extendedKeyUsage=codeSigning"]);
    assert.equal(r.status, 0, r.out);
    r = run("openssl", ["pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pfx, "-passout", `pass:${PASSWORD}`]);
    assert.equal(r.status, 0, r.out);
    const signing = { VELITRUM_SIGN_CERT: pfx, VELITRUM_SIGN_PASSWORD: PASSWORD };

    const exe = path.join(dir, "velitrum.exe");
    const original = fs.readFileSync(path.join(WINDOWS_DIR, "velitrum.exe"));

    // No certificate: the file stays as it was, and the step says it is not signed.
    fs.writeFileSync(exe, original);
    r = run(SIGN, [exe], { VELITRUM_SIGN_CERT: "" });
    assert.equal(r.status, 0, r.out);
    assert.match(r.out, /velitrum\.exe is NOT signed/);
    assert.ok(fs.readFileSync(exe).equals(original));
    assert.notEqual(verify(exe, cert).status, 0, "an unsigned file does not verify");

    // A wrong password fails the step and leaves the file as it was.
    r = run(SIGN, [exe], { ...signing, VELITRUM_SIGN_PASSWORD: "לא זה" });
    assert.notEqual(r.status, 0, r.out);
    assert.ok(fs.readFileSync(exe).equals(original));

    r = run(SIGN, [exe], signing);
    assert.equal(r.status, 0, r.out);
    r = verify(exe, cert);
    assert.equal(r.status, 0, r.out);
    assert.match(r.out, /Signature verification: ok/);
    const tampered = path.join(dir, "tampered.exe");
    const bytes = fs.readFileSync(exe);
    bytes[0x400] ^= 0xff;  // a byte of the code, covered by the signature
    fs.writeFileSync(tampered, bytes);
    assert.notEqual(verify(tampered, cert).status, 0, "a changed file no longer verifies");

    // The installer, made as the build makes it, around the signed program.
    const setup = path.join(dir, "Velitrum-Setup-1.0.0.exe");
    r = run("makensis", ["-V2", "-INPUTCHARSET", "UTF8", "-DVERSION=1.0.0", `-DPROGRAM=${exe}`,
      `-DICON=${path.join(WINDOWS_DIR, "icon", "velitrum.ico")}`, `-DOUTFILE=${setup}`, `-DSIGN=${SIGN}`,
      path.join(ROOT, "packaging", "windows", "installer.nsi")], signing);
    assert.equal(r.status, 0, r.out);
    r = verify(setup, cert);
    assert.equal(r.status, 0, r.out);

    // Installed, the program and the uninstaller the installer wrote verify too.
    prefix = makePrefix();
    r = await wineRun(prefix, setup, ["/S"]);
    assert.equal(r.code, 0, r.stderr);
    const installed = path.join(prefix.local, "Programs", "Velitrum");
    for (const name of ["velitrum.exe", "uninstall.exe"]) {
      r = verify(path.join(installed, name), cert);
      assert.equal(r.status, 0, `${name}: ${r.out}`);
    }
  } finally {
    prefix?.remove();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
