"use strict";
// The one-card page as the program serves it: a job made through "/api/print" is opened
// at the kit address the program handed its browser, and looked at in Chromium: page and
// card sizes for paper and image boxes, the title, texts that could end the data script,
// the keep-alive and printing itself only when the address asks for it.
const test = require("node:test");
const assert = require("node:assert/strict");
const { useProgram, waitFor } = require("./lib/program.js");

const prog = useProgram({ prefs: { accepted: true } });
let blank;

test.before(async () => {
  // Invitations are made by the engine of the program's own editor page.
  const page = await prog.open();
  blank = await page.evaluate(() => Object.fromEntries(Core.TYPES.map((t) => [t.id, Core.blank(t.id)])));
  await page.context().close();
});

// Posts a print job and returns the kit address the program opened, as sent (with auto=1).
async function printJob(data) {
  const before = prog.calls("chromium").length;
  const r = await prog.api("/api/print", { data });
  assert.equal(r.status, 200, r.text);
  const call = await waitFor(() => prog.calls("chromium").slice(before).find((a) => a.some((x) => x.includes("/kit?"))));
  const app = call.find((x) => x.startsWith("--app="));
  assert.ok(app, JSON.stringify(call));
  return app.slice("--app=".length);
}

const withoutAuto = (url) => url.replace(/([?&])auto=1&?/, "$1").replace(/[?&]$/, "");

// Opens a kit address with print and close recorded instead of done (window.__events)
// and the times of its /alive requests in page.alive. opts.clock: a fake clock.
function openKit(url, opts = {}) {
  return prog.open({ url, viewport: { width: 900, height: 700 }, clock: opts.clock, init: watchKit });
}

async function watchKit(page) {
  page.alive = [];
  page.on("request", (req) => {
    if (new URL(req.url()).pathname === "/alive") page.alive.push(Date.now());
  });
  await page.addInitScript(() => {
    window.__events = [];
    window.print = () => {
      window.__events.push(["print", Date.now()]);
      window.dispatchEvent(new Event("afterprint"));
    };
    window.close = () => window.__events.push(["close", Date.now()]);
  });
}

// Page size of the kit page as the browser prints it, in points, and the card's CSS size.
async function measure(page) {
  const pdf = (await page.pdf({ preferCSSPageSize: true, printBackground: true })).toString("latin1");
  const boxes = [...pdf.matchAll(/\/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*\]/g)];
  const card = await page.evaluate(() => {
    const cd = document.querySelector("body > .cd");
    const r = cd.getBoundingClientRect();
    return { w: r.width, h: r.height, css: document.getElementById("kitcss").textContent.split("\n")[0] };
  });
  return { pages: boxes.length, pt: boxes.map((b) => [Number(b[3]) - Number(b[1]), Number(b[4]) - Number(b[2])]), card };
}

const MM = 96 / 25.4; // CSS pixels in a millimetre
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1.5, `${what}: ${a} is not ${b}`);

test("paper and image boxes", async (t) => {
  const cases = [
    ["A5 on paper: a 148 by 210 millimetre page and card", { ...blank.wedding, size: "a5" }, false,
      "@page{size:148mm 210mm;margin:0}", 148 * MM, 210 * MM],
    ["A5 as an image: 1746 by 2478 pixels", { ...blank.wedding, size: "a5" }, true,
      "@page{size:1746px 2478px;margin:0}", 1746, 2478],
    ["the square without image: 1080 by 1080 pixels", { ...blank["mt-birth"], size: "sq" }, false,
      "@page{size:1080px 1080px;margin:0}", 1080, 1080],
    ["the square with image: 1080 by 1080 pixels", { ...blank["mt-birth"], size: "sq" }, true,
      "@page{size:1080px 1080px;margin:0}", 1080, 1080],
  ];
  for (const [name, inv, image, rule, w, h] of cases) {
    await t.test(name, async () => {
      const page = await openKit(withoutAuto(await printJob({ inv, image })));
      const m = await measure(page);
      assert.equal(m.card.css, rule);
      near(m.card.w, w, "card width");
      near(m.card.h, h, "card height");
      assert.equal(m.pages, 1, "one page");
      near(m.pt[0][0], w * 0.75, "page width in points");
      near(m.pt[0][1], h * 0.75, "page height in points");
      const body = await page.evaluate(() => {
        const s = getComputedStyle(document.body);
        return [s.margin, s.padding, s.backgroundColor, document.body.children.length];
      });
      assert.deepEqual(body, ["0px", "0px", "rgb(255, 255, 255)", 1]);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test("the title: the invitation's own, else the event type's name", async () => {
  for (const [inv, want] of [[{ ...blank.brit, title: "" }, "ברית מילה"], [{ ...blank.brit, title: "ברית לנכד" }, "ברית לנכד"]]) {
    const page = await openKit(withoutAuto(await printJob({ inv, image: false })));
    assert.equal(await page.title(), want);
    await page.context().close();
  }
});

test("texts that could end the data script arrive intact and are drawn as text", async () => {
  const names = "</script><b>דוד</b>\u2028שרה\u2029 & __TITLE__";
  const inv = { ...blank.wedding, names, place: "</SCRIPT >", title: "" };
  const url = withoutAuto(await printJob({ inv, image: false }));
  const page = await openKit(url);
  const r = await page.evaluate(() => ({
    names: document.querySelector(".names").textContent,
    place: document.querySelector(".place").textContent,
    bold: document.querySelectorAll(".cd b").length,
    title: document.title,
  }));
  assert.deepEqual(r, { names, place: "</SCRIPT >", bold: 0, title: "חתונה" });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test("printing itself only when the address asks", async (t) => {
  const url = await printJob({ inv: blank.wedding, image: false });
  assert.match(url, /\/kit\?auto=1&job=[0-9a-f]{20}$/);

  await t.test("with auto=1: print half a second after loading, close 200 ms after printing", async () => {
    const page = await openKit(url, { clock: true });
    await page.clock.runFor(499);
    assert.deepEqual(await page.evaluate(() => window.__events.map((e) => e[0])), []);
    await page.clock.runFor(1000);
    const ev = await page.evaluate(() => window.__events);
    assert.deepEqual(ev.map((e) => e[0]), ["print", "close"]);
    assert.equal(ev[1][1] - ev[0][1], 200);
    await page.context().close();
  });

  await t.test("without it: never prints or closes, and asks /alive every 5 seconds", async () => {
    const page = await openKit(withoutAuto(url), { clock: true });
    await page.clock.runFor(15000);
    // The keep-alive runs on real time, in a worker outside the page's clock.
    await waitFor(() => page.alive.length >= 2, 15000);
    const [first, second] = page.alive;
    assert.ok(Math.abs(second - first - 5000) < 800, `${second - first} ms apart`);
    assert.deepEqual(await page.evaluate(() => window.__events), []);
    assert.ok(await page.locator("body > .cd").isVisible());
    await page.context().close();
  });
});

test("a job without an invitation shows a short message", async () => {
  const page = await openKit(withoutAuto(await printJob(null)), { clock: true });
  assert.equal(await page.evaluate(() => document.body.textContent.trim()), "אין כאן הזמנה להצגה.");
  await page.clock.runFor(2000);
  assert.deepEqual(await page.evaluate(() => window.__events), []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
