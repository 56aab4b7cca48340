// The update and announcement check against a real HTTPS site on loopback: the program
// built for the test site (velitrum-test-site) reads its two files from tests/lib/site.js.
// The whole reply, one read of each file for requests at once and for 30 minutes, a site
// that does not answer, the 1 MiB limit, a certificate the program must not trust, other
// statuses and redirects, and dismissals.
"use strict";
const { describe, it, before, after, beforeEach, afterEach } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("../lib/program");
const { spanning, onlyStamp, dayFrom } = require("../lib/days");
const { startSite, SITE, VERSION_PATH, ADS_PATH, TEST_SITE_BIN } = require("../lib/site");

const MiB = 1048576;
let site, prog;

before(async () => {
  site = await startSite();
});
after(async () => {
  if (site) await site.close();
});
beforeEach(() => site.reset());
afterEach(async () => {
  if (prog) {
    await prog.stop();
    fs.rmSync(prog.dirs.root, { recursive: true, force: true });
    prog = undefined;
  }
});

// Starts the program for the test site; it trusts the site's CA unless env says otherwise.
async function startProgram(env = { SSL_CERT_FILE: site.ca }) {
  prog = await P.start({ bin: TEST_SITE_BIN, env });
  return prog;
}

// GET /api/news as the page sends it; {status, text, json, ms}.
async function news() {
  const t0 = Date.now();
  const r = await P.request(prog.url, "/api/news", { token: prog.token });
  return { ...r, ms: Date.now() - t0 };
}

const GOOD_VERSION = JSON.stringify({ version: "1.2.0", url: "https://localhost:47925/dl", notes: "תיקונים" });
const ONE_AD = JSON.stringify({ id: "a1", text: "מבצע" });

describe("the HTTPS client", () => {
  // Its libraries (TLS, crypto, Kerberos …) would otherwise take memory all day long for a
  // check made at most once per half hour.
  it("is loaded when the first check runs, not at start-up", async () => {
    site.files[VERSION_PATH] = GOOD_VERSION;
    site.files[ADS_PATH] = JSON.stringify({ ads: [] });
    await startProgram();
    const maps = () => fs.readFileSync(`/proc/${prog.child.pid}/maps`, "utf8");
    assert.doesNotMatch(maps(), /libcurl/);
    const r = await news();
    assert.equal(r.status, 200);
    assert.equal(r.json.latest, "1.2.0");
    assert.match(maps(), /libcurl/);
  });
});

describe("a good site", () => {
  it("gives the whole reply, from two GETs that carry nothing of the user", async () => {
    await startProgram();
    // Work the user has: none of it may reach the site. Its day's backup tells the
    // program's own day, which the announcements' last days are set against.
    const { value: saved, days } = await spanning(() => prog.api("/api/data", { items: [{ names: "דן ורות" }] }));
    assert.equal(saved.status, 200);
    const today = onlyStamp(fs.readdirSync(path.join(prog.dirs.config, "backups")), "data-", days, ".json");
    site.files[VERSION_PATH] = GOOD_VERSION;
    site.files[ADS_PATH] = JSON.stringify({
      ads: [
        { id: 7, title: "<b>חדש</b>", body: "מסגרות לחגים", text: "לא זה", link: "https://localhost:47925/x",
          linkText: "לפרטים", until: today },
        { id: "old", text: "נגמר", until: dayFrom(today, -1) },
        { TITLE: "מבצע", Text: "הנחה", Link: "http://localhost/plain", label: "קראו" },
      ],
    });

    const r = await news();
    assert.equal(r.status, 200);
    assert.equal(
      r.text,
      '{"latest":"1.2.0","url":"https://localhost:47925/dl","notes":"תיקונים","newer":true,"ads":[' +
        `{"id":"7","title":"\\u003cb\\u003eחדש\\u003c/b\\u003e","text":"מסגרות לחגים","link":"https://localhost:47925/x","label":"לפרטים","until":"${today}"},` +
        '{"id":"מבצע|הנחה","title":"מבצע","text":"הנחה","label":"קראו"}]}\n',
    );
    assert.deepEqual(
      site.requests.map((q) => [q.method, q.path, q.headers, q.body]),
      [VERSION_PATH, ADS_PATH].map((p) => ["GET", p, { host: "localhost:47925", "cache-control": "no-cache" }, ""]),
    );

    // Asked again, by GET or POST: the same reply, and the site is not asked again.
    assert.equal((await news()).text, r.text);
    assert.equal((await prog.api("/api/news")).text, r.text);
    assert.equal(site.requests.length, 2);
  });

  it("is read once for two requests at the same moment with a cold cache", async () => {
    const slowly = (body) => (req, res) => setTimeout(() => res.end(body), 500);
    site.files[VERSION_PATH] = slowly(GOOD_VERSION);
    site.files[ADS_PATH] = slowly(ONE_AD);
    await startProgram();
    const [a, b] = await Promise.all([news(), news()]);
    assert.equal(a.status, 200);
    assert.equal(a.text, b.text);
    assert.equal(a.json.latest, "1.2.0");
    assert.deepEqual(a.json.ads, [{ id: "a1", text: "מבצע" }]);
    assert.deepEqual([site.count(VERSION_PATH), site.count(ADS_PATH)], [1, 1]);
  });
});

describe("a site that fails", () => {
  it("does not answer within 8 seconds: an error, and the announcements still come", async () => {
    site.files[VERSION_PATH] = () => {}; // never answers
    site.files[ADS_PATH] = ONE_AD;
    await startProgram();
    const r = await news();
    assert.ok(r.ms >= 7500 && r.ms < 12000, `answered after ${r.ms} ms`);
    assert.deepEqual(r.json, { latest: "", url: "", newer: false, ads: [{ id: "a1", text: "מבצע" }], error: true });
    // The failure is cached like an answer: given again at once, the site not asked.
    const again = await news();
    assert.ok(again.ms < 1000, `answered again after ${again.ms} ms`);
    assert.equal(again.text, r.text);
    assert.deepEqual([site.count(VERSION_PATH), site.count(ADS_PATH)], [1, 1]);
  });

  // A version file of exactly n bytes: a complete object padded by its notes.
  const versionOf = (n) => {
    const head = '{"version":"1.2.0","notes":"';
    return head + "x".repeat(n - head.length - 2) + '"}';
  };
  const limitCases = [
    { name: "a value of exactly 1 MiB is read", body: versionOf(MiB), error: false },
    { name: "a value one byte over 1 MiB is an error", body: versionOf(MiB + 1), error: true },
    { name: "a value cut off far past 1 MiB is an error", body: versionOf(3 * MiB), error: true },
    { name: "a small value followed by 2 MiB more is read", body: GOOD_VERSION + " ".repeat(2 * MiB), error: false },
  ];
  for (const c of limitCases) {
    it(`reply over 1 MiB: ${c.name}`, async () => {
      site.files[VERSION_PATH] = c.body;
      site.files[ADS_PATH] = ONE_AD;
      await startProgram();
      const r = await news();
      assert.equal(r.status, 200);
      assert.equal(r.json.error, c.error ? true : undefined);
      assert.equal(r.json.latest, c.error ? "" : "1.2.0");
      assert.deepEqual(r.json.ads, [{ id: "a1", text: "מבצע" }]);
    });
  }

  it("with a certificate the system does not trust: an error, never a silent success", async () => {
    site.files[VERSION_PATH] = GOOD_VERSION;
    site.files[ADS_PATH] = ONE_AD;
    await startProgram({}); // the system's own store, which does not hold the test CA
    const r = await news();
    assert.deepEqual(r.json, { latest: "", url: "", newer: false, ads: [], error: true });
    assert.deepEqual(site.requests, [], "no request is sent over a connection that was refused");
  });

  const statusCases = [
    { name: "404 and 500", version: (req, res) => res.writeHead(404).end(GOOD_VERSION), ads: (req, res) => res.writeHead(500).end(ONE_AD) },
    {
      name: "a redirect, which is not followed",
      version: (req, res) => res.writeHead(302, { Location: "/apps/velitrum/moved.json" }).end(),
      ads: (req, res) => res.writeHead(301, { Location: "/apps/velitrum/moved.json" }).end(),
    },
    { name: "200 with no JSON", version: "<html>", ads: "<html>" },
  ];
  for (const c of statusCases) {
    it(`answers other than a JSON 200: ${c.name}`, async () => {
      site.files[VERSION_PATH] = c.version;
      site.files[ADS_PATH] = c.ads;
      site.files["/apps/velitrum/moved.json"] = GOOD_VERSION;
      await startProgram();
      const r = await news();
      assert.deepEqual(r.json, { latest: "", url: "", newer: false, ads: [], error: true });
      assert.deepEqual(site.requests.map((q) => q.path), [VERSION_PATH, ADS_PATH]);
    });
  }
});

describe("dismissals", () => {
  it("leave out a dismissed announcement; an id of 80 bytes is answered but not kept", async () => {
    const long = "b".repeat(80);
    site.files[VERSION_PATH] = JSON.stringify({ version: "1.0.0", url: "http://localhost/" });
    site.files[ADS_PATH] = JSON.stringify({ ads: [{ id: "a1", text: "1" }, { id: long, text: "2" }, { id: 3, text: "3" }] });
    await startProgram();
    const ids = async () => (await news()).json.ads.map((a) => a.id);
    const first = await news();
    assert.deepEqual([first.json.newer, first.json.url], [false, SITE]);
    assert.deepEqual(await ids(), ["a1", long, "3"]);

    for (const id of ["a1", long, "3"]) {
      const r = await prog.api("/api/adseen", { id });
      assert.deepEqual([r.status, r.json], [200, { ok: true }]);
    }
    assert.deepEqual(await ids(), [long]);
    const prefs = JSON.parse(fs.readFileSync(path.join(prog.dirs.config, "prefs.json"), "utf8"));
    assert.deepEqual(prefs, { accepted: false, seen: { 3: true, a1: true } });

    const bad = await prog.api("/api/adseen", { id: 5 });
    assert.deepEqual([bad.status, bad.json], [400, { error: "המידע שנשלח לא תקין" }]);
    assert.deepEqual([site.count(VERSION_PATH), site.count(ADS_PATH)], [1, 1]);
  });
});
