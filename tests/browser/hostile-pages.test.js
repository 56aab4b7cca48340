// Other web pages open in the user's browser, aimed at the program: images and forms
// pointed at its routes, fetches without the token, and a name of another site resolved
// to 127.0.0.1 (DNS rebinding). Chromium sends what it always sends; nothing of it acts.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const { start, launchBrowser, sleep, BROWSER_ARGS, PORT } = require("./lib/program");

const OTHER_PORT = 8123;

// What another site's page does with the program's address.
function hostilePage(target) {
  const images = Array.from({ length: 30 }, () => `<img src="${target}/gosite">`).join("");
  return `<!doctype html><meta charset="utf-8"><body>${images}
<form id="f" method="POST" action="${target}/api/data" enctype="text/plain" target="sink">
  <input name='{"items":[],"cur":{"t":"' value='"}}'>
</form>
<iframe name="sink"></iframe>
<script>
  window.results = {};
  const tries = {
    // the editor page, for its token: the answer may not be read
    page: () => fetch("${target}/").then((r) => r.text()),
    // a save and an export without the token, as simple requests that need no preflight
    save: () => fetch("${target}/api/data", { method: "POST", mode: "no-cors", body: "{}" }).then((r) => r.type),
    csv: () => fetch("${target}/api/csv", { method: "POST", mode: "no-cors", body: '{"name":"x","text":"y"}' }).then((r) => r.type),
    // a guessed token in the header: a preflight that is refused
    token: () => fetch("${target}/api/state", { method: "POST", headers: { "X-Token": "${"0".repeat(48)}" } }).then((r) => r.status),
  };
  window.done = Promise.all(Object.entries(tries).map(([name, run]) =>
    run().then((v) => (results[name] = "ok:" + String(v).slice(0, 80)), (e) => (results[name] = "failed:" + e.name))));
  document.getElementById("f").submit();
</script>`;
}

test("another site's page can make the program do nothing", async () => {
  const prog = await start();
  const other = http.createServer((req, res) => {
    res.setHeader("Content-Type", "text/html; charset=utf-8");
    res.end(hostilePage(`http://${req.url === "/rebound" ? "evil.example" : "127.0.0.1"}:${PORT}`));
  });
  await new Promise((resolve) => other.listen(OTHER_PORT, "127.0.0.1", resolve));
  // evil.example resolves to this computer, as a rebinding name server would have it.
  const browser = await launchBrowser({
    args: [...BROWSER_ARGS, "--host-resolver-rules=MAP evil.example 127.0.0.1"],
  });
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    for (const address of [`http://127.0.0.1:${OTHER_PORT}/`, `http://127.0.0.1:${OTHER_PORT}/rebound`]) {
      await page.goto(address);
      await page.evaluate(() => window.done);
      const results = await page.evaluate(() => window.results);
      assert.equal(results.page, "failed:TypeError", `${address}: the editor page could not be read`);
      assert.equal(results.token, "failed:TypeError", `${address}: the guessed token did not pass the preflight`);
      for (const name of ["save", "csv"]) assert.ok(/^(ok:opaque|failed:)/.test(results[name]), results[name]);
    }
    // The rebound name reaches the program with its own Host: the page itself is refused.
    const rebound = await page.goto(`http://evil.example:${PORT}/`);
    assert.equal(rebound.status(), 403);
    assert.doesNotMatch(await page.content(), /TOKEN/);
    await sleep(1500); // anything the hostile page set off would have reached the program by now
    assert.deepEqual(prog.calls("xdg-open"), [], "the maker's site was never opened");
    assert.equal(fs.existsSync(path.join(prog.dirs.config, "data.json")), false, "nothing was saved");
    assert.deepEqual(fs.existsSync(prog.dirs.output) ? fs.readdirSync(prog.dirs.output) : [], [], "no file was exported");
    // The program's own page still works as ever.
    assert.equal((await prog.api("/api/ping", "{}")).status, 200);
  } finally {
    await browser.close();
    await new Promise((resolve) => other.close(resolve));
    await prog.stop();
  }
});
