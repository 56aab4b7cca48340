// Links in a program window: https addresses go to the user's browser through the
// program (xdg-open here), never into the window; other links are left alone.
"use strict";
const { describe, test, beforeEach } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

const SITE = "https://parvex.co.il/";

const prog = P.useProgram({ prefs: { accepted: true } });
let page, linkPosts, popups;

beforeEach(async () => {
  if (page) await page.context().close();
  page = await prog.open({
    routes: [["http://example.com/**", (r) => r.fulfill({ contentType: "text/html", body: "<p>away</p>" })]],
  });
  linkPosts = [];
  popups = [];
  page.on("request", (r) => r.url().endsWith("/api/link") && linkPosts.push(r.postDataJSON()));
  page.context().on("page", (p) => popups.push(p.url()));
  await page.evaluate(() => {
    document.body.insertAdjacentHTML(
      "afterbegin",
      '<p id="links"><a id="https" href="https://example.com/a?b=1">https</a> ' +
        '<a id="blank" href="https://example.com/new" target="_blank"><span id="inner">בחלון חדש</span></a> ' +
        '<a id="http" href="http://example.com/plain">http</a></p>',
    );
  });
});

// Times xdg-open was handed exactly this address.
const opens = (url) => prog.calls("xdg-open").filter((a) => a.length === 1 && a[0] === url).length;
const openedAgain = (url, before) => P.waitFor(() => opens(url) > before, 15000);

describe("https links", () => {
  const cases = [
    { name: "a plain https link", click: () => page.click("#https"), url: "https://example.com/a?b=1" },
    { name: "a click on text inside a link that opens a new window", click: () => page.click("#inner"), url: "https://example.com/new" },
    { name: "a middle click", click: () => page.click("#https", { button: "middle" }), url: "https://example.com/a?b=1" },
    { name: "the signature", click: () => page.click(".sig a"), url: SITE },
  ];
  for (const c of cases) {
    test(`${c.name} opens in the user's browser and not in the window`, async () => {
      const before = page.url();
      const n = opens(c.url);
      await c.click();
      await openedAgain(c.url, n);
      assert.deepEqual(linkPosts, [{ url: c.url }]);
      await page.waitForTimeout(300); // a navigation of the window itself would have begun by now
      assert.equal(page.url(), before);
      assert.deepEqual(popups, []);
    });
  }

  test("the site button of the about dialog opens the maker's site", async () => {
    await page.evaluate(() => Base.showAbout(false));
    const n = opens(SITE);
    await page.click("#siteBtn");
    await openedAgain(SITE, n);
    assert.deepEqual(linkPosts, [{ url: SITE }]);
  });
});

describe("other links", () => {
  test("an http link is not intercepted", async () => {
    await Promise.all([page.waitForURL("http://example.com/plain"), page.click("#http")]);
    assert.deepEqual(linkPosts, []);
    assert.equal(await page.textContent("p"), "away");
  });
});
