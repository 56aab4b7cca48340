// A window left open while another instance takes the port over (an update): its next call
// is refused for its old token, the page loads itself again from the new instance, and the
// edit made meanwhile is stored there.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");

test("a page whose token is refused after a take-over reloads onto the new instance and keeps its edit", async () => {
  const first = await P.start({ prefs: { accepted: true } });
  const browser = await P.launchBrowser();
  let second;
  try {
    const page = await P.openPage(browser, first, { ...P.EDITOR, data: P.NO_WORK });
    // The instance ends and another takes the port, with a token of its own.
    assert.equal((await first.api("/api/quit", "{}")).status, 200);
    await first.child.exited;
    second = await P.start({ dirs: first.dirs });
    assert.equal(second.url, first.url);
    assert.notEqual(second.token, first.token);

    await page.fill("#names", "רות\nבועז");
    await P.waitFor(async () => (await page.evaluate(() => TOKEN).catch(() => "")) === second.token, 15000);
    await page.waitForSelector("#pv .cd");
    await P.waitFor(() => P.readData(second)?.cur?.names === "רות\nבועז", 15000);
    assert.equal(await page.inputValue("#names"), "רות\nבועז", "the reloaded page shows the edit");
    await P.closePage(page);
  } finally {
    await browser.close();
    if (second) await P.stopAndRemove(second);
    else await P.stopAndRemove(first);
  }
});
