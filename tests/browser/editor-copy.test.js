// "העתקה" in Chromium against the program and the real headless browser (a stand-in named
// chromium hands every headless run on to /usr/bin/chromium): the clipboard then holds
// the card's PNG at its image size, the picture the image button saves; nothing is
// written to the output folder; a failure is told. The story size shows its hint.
"use strict";
const { describe, test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const P = require("./lib/program.js");
const { decodePNG } = require("../lib/png");

const dirs = P.makeDirs();
P.writeStandIn(dirs.bin, dirs.calls, "chromium", 'case " $* " in *" --headless=new "*) exec /usr/bin/chromium "$@";; esac');
const prog = P.useProgram({ dirs, prefs: { accepted: true }, page: { ...P.EDITOR, data: P.NO_WORK } });
const { closePage } = P;

const CLEAN = { names: "דוד\nעב״ג\nרחל", date: "2026-06-16", place: "אולם", address: "רחוב", time: "שעה", parents: "הורים" };

async function openEditor() {
  const page = await prog.open({ context: { permissions: ["clipboard-read", "clipboard-write"] } });
  for (const [id, v] of Object.entries(CLEAN)) await page.fill("#" + id, v);
  return page;
}

async function toastAfterBusy(page) {
  await page.waitForSelector("#toast:not([hidden])", { timeout: 120000 });
  await P.waitFor(() => page.isHidden("#busy"), 120000);
  return { text: await page.textContent("#toastText"), bad: await page.$eval("#toast", (t) => t.classList.contains("bad")) };
}

// The clipboard's PNG, as bytes.
async function clipboardPNG(page) {
  const b64 = await page.evaluate(async () => {
    const items = await navigator.clipboard.read();
    const item = items.find((i) => i.types.includes("image/png"));
    if (!item) return null;
    const bytes = new Uint8Array(await (await item.getType("image/png")).arrayBuffer());
    let s = "";
    for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
    return btoa(s);
  });
  assert.ok(b64, "an image/png on the clipboard");
  return Buffer.from(b64, "base64");
}

describe("the copy of the card's image", () => {
  const SIZES = [
    ["sq", 1080, 1080],
    ["a5", 1746, 2478],
  ];
  for (const [size, w, h] of SIZES) {
    test(`${size}: the clipboard holds the ${w}x${h} PNG the image button saves`, async () => {
      const page = await openEditor();
      await page.selectOption("#size", size);
      const before = fs.existsSync(dirs.output) ? fs.readdirSync(dirs.output) : [];
      await page.click("#copyBtn");
      assert.equal(await page.isVisible("#busy"), true);
      assert.deepEqual(await toastAfterBusy(page), { text: "✓ התמונה הועתקה. אפשר להדביק אותה בווטסאפ.", bad: false });
      const got = decodePNG(await clipboardPNG(page));
      assert.deepEqual([got.width, got.height], [w, h]);
      assert.deepEqual(fs.existsSync(dirs.output) ? fs.readdirSync(dirs.output) : [], before, "no file for the user");
      assert.deepEqual(fs.readdirSync(path.join(dirs.localAppData, "ParvexVelitrum", "copy")), [], "the program's own file is gone");

      // The same card through the image button: the same picture.
      const inv = await page.evaluate(() => Editor.inv);
      const r = await prog.api("/api/png", { name: "same", data: { inv, image: true } });
      assert.equal(r.status, 200, r.text);
      const saved = decodePNG(fs.readFileSync(r.json.path));
      let differ = 0;
      for (let y = 0; y < h; y += 7) for (let x = 0; x < w; x += 7) differ += saved.pixel(x, y).some((v, i) => Math.abs(v - got.pixel(x, y)[i]) > 2);
      assert.equal(differ, 0, "pixels that differ from the saved image");
      fs.rmSync(r.json.path);
      await closePage(page);
    });
  }

  test("after the question about places still to fill, the copy goes on", async () => {
    const page = await openEditor();
    await page.selectOption("#size", "sq");
    await page.fill("#place", "באולם ___");
    await page.click("#copyBtn");
    await page.waitForSelector("#qDlg:not([hidden])");
    await page.click("#qBtns >> text=להמשיך בכל זאת");
    assert.deepEqual(await toastAfterBusy(page), { text: "✓ התמונה הועתקה. אפשר להדביק אותה בווטסאפ.", bad: false });
    assert.deepEqual((({ width, height }) => [width, height])(decodePNG(await clipboardPNG(page))), [1080, 1080]);
    await closePage(page);
  });

  test("a card the program cannot draw: its message, the clipboard untouched", async () => {
    const page = await openEditor();
    await page.evaluate(() => navigator.clipboard.writeText("מה שהיה"));
    await page.route("**/api/pngcopy", (r) => r.fulfill({ status: 400, headers: P.provedHeaders(prog, r), contentType: "application/json", body: JSON.stringify({ error: "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF." }) }));
    await page.click("#copyBtn");
    assert.deepEqual(await toastAfterBusy(page), { text: "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.", bad: true });
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "מה שהיה");
    await closePage(page);
  });

  test("the hint about sending as a document shows on the story size alone", async () => {
    const page = await openEditor();
    const shown = [];
    for (const s of ["a5", "story", "sq", "story", "wide"]) {
      await page.selectOption("#size", s);
      shown.push(await page.isVisible("#storyHint"));
    }
    assert.deepEqual(shown, [false, true, false, true, false]);
    await closePage(page);
  });
});
