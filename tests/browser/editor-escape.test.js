// User texts holding markup reach the preview, the gallery, the saved list, the
// confirmation and the one-card kit page of an output as the text they are: no element is
// made of them and no script runs, whether they were typed, came from the stored
// document or came in an output request.
"use strict";
const { describe, test } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

// Each page opens on an empty work document unless given one, and dismisses the
// browser's own dialogs, which a script that got to run could open.
const prog = P.useProgram({
  prefs: { accepted: true },
  page: { ...P.EDITOR, data: P.NO_WORK, init: (page) => page.on("dialog", (d) => d.dismiss()) },
});

// Each one would run a script, or break out of an attribute, if it reached markup as is.
const ATTACKS = [
  '<img src=x onerror="window.pwn=(window.pwn||[]).concat(\'img\')">',
  "<script>window.pwn=(window.pwn||[]).concat('script')</script>",
  '"><svg onload="window.pwn=(window.pwn||[]).concat(\'svg\')">',
  "'><iframe srcdoc=\"<script>parent.pwn=['iframe']</script>\"></iframe> &amp; &lt;",
];
const TEXTS = { top: "hd", intro: "intro", names: "names", sub: "sub", dateText: "when", time: "time", place: "place", address: "addr", closing: "closing", parents: "parents" };

// Nothing ran and no element came from the texts, anywhere in the page.
async function clean(page) {
  await P.sleep(300); // error events of broken images arrive late
  const state = await page.evaluate(() => ({
    ran: window.pwn || [],
    made: document.querySelectorAll("#pv img, #pv script, #pv svg[onload], #pv iframe, #gal img, #gal script, #gal iframe, #gal svg[onload], #savedList img, #savedList svg[onload], #savedList iframe, #savedList script, #askDlg img").length,
    scripts: document.scripts.length,
  }));
  assert.deepEqual(state, { ran: [], made: 0, scripts: 1 });
  assert.deepEqual(page.errors, []);
}

describe("typed texts", () => {
  for (const [i, attack] of ATTACKS.entries()) {
    test(`attack ${i + 1} stays text in the preview, the gallery, the saved list and the confirmation`, async () => {
      const page = await prog.open();
      for (const id of Object.keys(TEXTS)) await page.fill("#" + id, attack);
      for (const [id, cls] of Object.entries(TEXTS)) {
        assert.equal(await page.textContent(`#pv .cd .${cls}`), attack, id);
      }

      await page.click("#galBtn");
      const names = await page.$$eval("#gal .gthumb .names", (ns) => ns.map((n) => n.textContent));
      assert.equal(names.length, Core.DESIGNS.length);
      assert.ok(names.every((n) => n === attack));
      await page.keyboard.press("Escape");

      await page.click("#saveBtn");
      await page.click("#savedBtn");
      const title = "חתונה: " + attack.replace(/_/g, "").trim();
      assert.equal(await page.textContent("#savedList .sv b"), title);
      await page.click("#savedList [data-del]");
      assert.equal(await page.textContent("#askText"), title);
      await page.click('#askDlg .btn[data-close="askDlg"]');
      await clean(page);
      await page.context().close();
    });
  }
});

describe("stored texts", () => {
  test("a stored document with markup in every member opens, lists and reopens as text", async () => {
    const bad = ATTACKS[0];
    const item = {
      id: '"><img src=x onerror="window.pwn=[\'id\']">',
      type: bad, design: bad, font: bad, size: bad, align: bad, scale: bad, saved: bad,
      names: ATTACKS[2], top: ATTACKS[1], date: bad, dateText: "", greg: true,
    };
    const page = await prog.open({ data: { items: [item], cur: Object.assign({}, item, { id: "" }) } });
    assert.equal(await page.textContent("#pv .names"), ATTACKS[2]);
    assert.equal(await page.textContent("#pv .hd"), ATTACKS[1]);
    assert.equal(await page.inputValue("#size"), "a5", "an unknown size shows as the size it is drawn in");
    assert.equal(await page.inputValue("#frame"), "classic");
    // The scale is 100%; the unbroken attack text is wider than the card, so the fit notes a shrink.
    assert.match(await page.textContent("#scaleV"), /^100%( \(הוקטן להתאמה\))?$/);

    await page.click("#savedBtn");
    const row = await page.$eval("#savedList .sv", (r) => ({
      title: r.querySelector("b").textContent,
      time: r.querySelector("small").textContent,
      ids: [...r.querySelectorAll("button")].map((b) => b.getAttribute("data-o") || b.getAttribute("data-c") || b.getAttribute("data-del")),
    }));
    assert.deepEqual(row, { title: "חתונה: " + ATTACKS[2].replace(/_/g, "").trim(), time: "", ids: [item.id, item.id, item.id] });
    await page.fill("#names", "שונה"); // behind the dialog, to see the open take effect
    await page.click("#savedList [data-o]");
    await page.click("#askYes"); // the edit behind the dialog is not saved: the open asks first
    assert.equal(await page.inputValue("#names"), ATTACKS[2]);

    await page.click("#galBtn");
    assert.equal(await page.locator("#gal .gi").count(), Core.DESIGNS.length);
    await page.keyboard.press("Escape");
    await clean(page);
    await page.context().close();
  });
});

describe("texts of an output request", () => {
  // The kit address a print request handed the browser (the print window's --app=).
  async function kitAddress(body) {
    const before = prog.calls("chromium").length;
    const r = await prog.api("/api/print", body);
    assert.equal(r.status, 200, r.text);
    const call = await P.waitFor(() => prog.calls("chromium").slice(before).find((a) => a.some((x) => x.includes("/kit?"))));
    return call.find((x) => x.startsWith("--app=")).slice("--app=".length).replace("auto=1&", "");
  }

  for (const [i, attack] of ATTACKS.entries()) {
    test(`attack ${i + 1} in every member of the card and its parts stays text on the kit page`, async () => {
      const page = await prog.open();
      const blank = await page.evaluate(() => Core.blank("wedding"));
      await page.context().close();
      const inv = { ...blank, title: attack };
      for (const id of Object.keys(TEXTS)) inv[id] = attack;
      // Members that name catalogue entries, and the parts list, reach the page as well.
      const cases = [
        { inv, parts: [attack, attack] },
        { inv: { ...inv, type: attack, design: attack, font: attack, size: attack, align: attack, scale: attack } },
      ];
      for (const c of cases) {
        const kit = await prog.open({ url: await kitAddress({ data: { inv: c.inv, image: false }, parts: c.parts }), ready: ".cd", data: undefined });
        for (const [id, cls] of Object.entries(TEXTS)) {
          assert.equal(await kit.textContent(`.cd .${cls}`), attack, `${id} of ${JSON.stringify(c.inv.type)}`);
        }
        await P.sleep(300); // error events of broken images arrive late
        const state = await kit.evaluate(() => ({
          ran: window.pwn || [],
          title: document.title,
          made: document.querySelectorAll("body img, body svg[onload], body iframe, body script").length,
          scripts: document.scripts.length,
        }));
        // The two of the head; the body's own script is replaced by the card.
        assert.deepEqual(state, { ran: [], title: attack, made: 0, scripts: 2 });
        assert.deepEqual(kit.errors, []);
        await kit.context().close();
      }
    });
  }
});
