// The maker's site through WinHTTP under Wine: the program built for the tests' site
// (velitrum-test-site.exe) reads the update file from tests/lib/site.js over HTTPS. Until
// Windows trusts the site's CA the read fails and is reported as such; once the CA is in
// the machine's root store, the same read succeeds.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { request } = require("../lib/program");
const { startSite, VERSION_PATH, ADS_PATH } = require("../lib/site");
const { WINDOWS_DIR, makePrefix, installProgram, startProgram, wineRun } = require("../lib/wine");

test("the site is read only over a certificate that Windows trusts", async () => {
  const site = await startSite();
  const prefix = makePrefix();
  try {
    site.files[VERSION_PATH] = JSON.stringify({ version: "1.2.0", url: "https://localhost:47925/dl", notes: "תיקונים" });
    site.files[ADS_PATH] = JSON.stringify({ id: "a1", text: "מבצע" });
    const installed = installProgram(prefix, { exe: path.join(WINDOWS_DIR, "velitrum-test-site.exe") });

    async function news() {
      const p = await startProgram(prefix, installed);
      try {
        return (await request(p.url, "/api/news", { token: p.token })).json;
      } finally {
        await p.stop();
      }
    }

    assert.deepEqual(await news(), { latest: "", url: "", newer: false, ads: [], error: true });
    assert.equal(site.count(VERSION_PATH), 0, "no request got through the refused handshake");

    const der = path.join(prefix.driveC, "ca.der");
    execFileSync("openssl", ["x509", "-in", site.ca, "-outform", "der", "-out", der]);
    const trust = await wineRun(prefix, path.join(WINDOWS_DIR, "trust_ca.exe"), [prefix.windowsPath(der)]);
    assert.equal(trust.code, 0, trust.stderr);

    assert.deepEqual(await news(), {
      latest: "1.2.0", url: "https://localhost:47925/dl", notes: "תיקונים", newer: true, ads: [{ id: "a1", text: "מבצע" }],
    });
    const [get] = site.requests.filter((r) => r.path === VERSION_PATH);
    assert.equal(get.headers["cache-control"], "no-cache");
    assert.equal(get.headers["user-agent"], undefined, "nothing about the program or the user");
  } finally {
    prefix.remove();
    await site.close();
  }
});
