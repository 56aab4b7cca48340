// The output buttons of the editor: what the image, PDF, print and folder buttons send,
// the question about places still to fill, the busy mark and the messages. Most requests are
// caught in the page; print, folder and a failing image also go to the real program.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

// Each page opens on an empty work document.
const prog = P.useProgram({ prefs: { accepted: true }, page: { ...P.EDITOR, data: P.NO_WORK } });
const { closePage } = P;

const QUESTION = "נשארו בהזמנה מקומות למלא";
const CLEAN = {
  top: "פסוק", intro: "פתיחה", names: "דוד\nעב״ג\nרחל", sub: "משנה", dateText: "יום", time: "שעה",
  place: "אולם", address: "רחוב", closing: "סיום", parents: "הורים",
};

// Catches the calls to one route in the page. Each call keeps its body; its reply waits
// until the test gives it (reply), unless the route answers at once (auto).
async function catchRoute(page, route, auto) {
  const calls = [];
  await page.route("**" + route, async (r) => {
    const call = {
      body: JSON.parse(r.request().postData()),
      token: r.request().headers()["x-token"],
      busy: await page.isVisible("#busy"), // while the request is under way
      reply: (status, obj) => r.fulfill({ status, headers: P.provedHeaders(prog, r), contentType: "application/json", body: JSON.stringify(obj) }),
    };
    calls.push(call);
    if (auto) await call.reply(...auto);
  });
  return calls;
}

async function fillAll(page, values) {
  for (const [id, v] of Object.entries(values)) await page.fill("#" + id, v);
}

// Clicks an output button; when the places-to-fill question comes, says whether it
// came and answers "להמשיך בכל זאת", so that the output goes on.
async function press(page, button) {
  await page.click(button); // the question, if any, opens in the click's own handler
  if (await page.isHidden("#qDlg")) return false;
  assert.equal(await page.textContent("#qTitle"), QUESTION);
  await page.click("#qBtns >> text=להמשיך בכל זאת");
  return true;
}

async function hideToast(page) {
  if (await page.isVisible("#toast")) await page.click("#toastX");
}

async function toast(page) {
  if (await page.isHidden("#toast")) return null;
  return { text: await page.textContent("#toastText"), bad: await page.$eval("#toast", (t) => t.classList.contains("bad")) };
}

describe("image and PDF", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  const CASES = [
    ["pngBtn", "/api/png", "מכינים תמונה באיכות גבוהה...", "✓ התמונה נשמרה. אפשר לשלוח אותה בווטסאפ."],
    ["pdfBtn", "/api/pdf", "מכינים PDF...", "✓ קובץ ה-PDF נשמר."],
  ];
  for (const [button, route, busyText, done] of CASES) {
    test(`${button}: the question, busy mark, the request, then the success message`, async () => {
      const calls = await catchRoute(page, route);
      await hideToast(page);
      assert.equal(await press(page, "#" + button), true, "the blank wedding still has ___");
      await P.waitFor(() => calls.length === 1, 15000);
      assert.equal(await page.isVisible("#busy"), true);
      assert.equal(await page.textContent("#busyText"), busyText);
      assert.equal(await toast(page), null, "the question stands in for the old warning");
      const { body, token } = calls[0];
      assert.equal(token, prog.token);
      assert.deepEqual(Object.keys(body).sort(), ["data", "name"]);
      assert.equal(body.name, "חתונה", "the blank wedding's lines are labels and places to fill");
      assert.equal(body.data.image, route === "/api/png" ? true : false);
      assert.deepEqual(body.data.inv, Core.blank("wedding"));
      await calls[0].reply(200, { path: "/somewhere/חתונה - דוד ורחל.png" });
      await P.waitFor(() => page.isHidden("#busy"), 15000);
      assert.deepEqual(await toast(page), { text: done + "\n\u2068חתונה - דוד ורחל\u2066.png\u2069\u2069", bad: false });
      await page.unroute("**" + route);
    });
  }

  test("the second line of the success message is the written file's name, whatever the path's separator", async () => {
    await fillAll(page, CLEAN);
    const done = "✓ קובץ ה-PDF נשמר.";
    const PATHS = [
      // the name isolated, its extension left to right
      ["C:\\Users\\דנה\\Documents\\Velitrum\\חתונה - דוד (2).pdf", done + "\n\u2068חתונה - דוד (2)\u2066.pdf\u2069\u2069"],
      ["/home/דנה/מסמכים/Velitrum/בר מצווה.pdf", done + "\n\u2068בר מצווה\u2066.pdf\u2069\u2069"],
      [undefined, done],
    ];
    for (const [path, text] of PATHS) {
      const calls = await catchRoute(page, "/api/pdf", [200, path === undefined ? {} : { path }]);
      await page.click("#pdfBtn");
      await P.waitFor(() => calls.length === 1 && page.isHidden("#busy"), 15000);
      assert.deepEqual(await toast(page), { text, bad: false }, String(path));
      // The name stands on a line of its own under the message.
      const lines = await page.$eval("#toastText", (t) => Math.round(t.getBoundingClientRect().height / parseFloat(getComputedStyle(t).lineHeight)));
      assert.equal(lines, text.split("\n").length, String(path));
      if (path) {
        // As drawn, right to left: the name, then ".pdf" with its dot before "pdf", the
        // whole extension to the left of the rest, never "pdf." or "pdf.(2)".
        const x = await page.$eval("#toastText", (t) => {
          const node = [...t.childNodes].find((n) => n.nodeType === 3 && n.data.includes(".pdf"));
          const at = (i) => { const r = document.createRange(); r.setStart(node, i); r.setEnd(node, i + 1); return r.getBoundingClientRect().x; };
          const dot = node.data.indexOf(".pdf");
          return { dot: at(dot), p: at(dot + 1), before: at(dot - 2) };
        });
        assert.ok(x.dot < x.p && x.p < x.before, JSON.stringify(x));
      }
      await page.unroute("**/api/pdf");
    }
  });

  test("a failed output leaves the program's message in a bad toast and removes the busy mark", async () => {
    await fillAll(page, CLEAN);
    const calls = await catchRoute(page, "/api/pdf", [400, { error: "שמירת ה-PDF לא הצליחה." }]);
    await page.click("#pdfBtn");
    await P.waitFor(() => page.isHidden("#busy"), 15000);
    assert.equal(calls.length, 1);
    assert.deepEqual(await toast(page), { text: "שמירת ה-PDF לא הצליחה.", bad: true });
    await page.unroute("**/api/pdf");
  });

  test("a real image request that the program cannot make: its message, no busy mark", async () => {
    await fillAll(page, CLEAN);
    await hideToast(page);
    await page.click("#pngBtn");
    await P.waitFor(async () => (await toast(page))?.bad && page.isHidden("#busy"), 60000);
    assert.deepEqual(await toast(page), { text: "שמירת התמונה לא הצליחה. אפשר לשמור כ-PDF.", bad: true });
  });
});

describe("what is sent", () => {
  let page, png, pdf, print;
  before(async () => {
    page = await prog.open();
    png = await catchRoute(page, "/api/png", [200, { path: "/x.png" }]);
    pdf = await catchRoute(page, "/api/pdf", [200, { path: "/x.pdf" }]);
    print = await catchRoute(page, "/api/print", [200, { ok: true }]);
  });
  after(() => closePage(page));

  async function sendAll() {
    const n = [png.length, pdf.length, print.length];
    for (const b of ["#pngBtn", "#pdfBtn", "#printBtn"]) {
      await press(page, b);
      await P.waitFor(() => page.isHidden("#busy"), 15000);
    }
    await P.waitFor(() => png.length > n[0] && pdf.length > n[1] && print.length > n[2], 15000);
    return [png.at(-1).body, pdf.at(-1).body, print.at(-1).body];
  }

  test("paper sizes go to PDF and print as paper, the pixel sizes as images; an image is always an image", async () => {
    for (const s of Core.SIZES) {
      await page.selectOption("#size", s.id);
      const [a, b, c] = await sendAll();
      assert.deepEqual([a.data.image, b.data.image, c.data.image], [true, !s.mm, !s.mm], s.id);
      assert.equal(a.data.inv.size, s.id);
    }
  });

  test("print sends the card alone, without a name, shows no busy mark and no message; a failure shows", async () => {
    await fillAll(page, CLEAN);
    const m = png.length;
    await page.click("#pngBtn");
    await P.waitFor(() => png.length > m && page.isHidden("#busy"), 15000);
    await hideToast(page);
    const n = print.length;
    await page.click("#printBtn");
    await P.waitFor(() => print.length > n, 15000);
    await P.sleep(200); // a busy mark or a message would follow the reply at once
    assert.equal(print.at(-1).busy, false);
    assert.equal(png.at(-1).busy, true);
    assert.deepEqual(Object.keys(print.at(-1).body), ["data"]);
    assert.equal(await toast(page), null);
    await page.unroute("**/api/print");
    await catchRoute(page, "/api/print", [400, { error: "לא הודפס" }]);
    await page.click("#printBtn");
    await P.waitFor(async () => (await toast(page))?.bad, 15000);
    assert.equal(await page.textContent("#toastText"), "לא הודפס");
    await page.unroute("**/api/print");
    print = await catchRoute(page, "/api/print", [200, { ok: true }]);
    await page.click("#toastX");
  });

  test("the name is the title with every colon turned into a dash, after the lines that are only labels", async () => {
    const NAMES = [
      ["wedding", "", "חתונה"],
      ["wedding", "___", "חתונה"],
      ["wedding", "  דוד_כהן  \nרחל", "חתונה - דודכהן"],
      ["wedding", "החתן\nדוד כהן\nעב״ג\nהכלה\nרחל לוי", "חתונה - דוד כהן"],
      ["wedding", " הכלה: \n\n___ רחל\n", "חתונה - רחל"],
      ["wedding", "החתן דוד\nהכלה", "חתונה - החתן דוד"],
      ["mt-birth", "ישראל: ישראלי", "מזל טוב - הולדת בן / בת - ישראל - ישראלי"],
    ];
    for (const [type, names, want] of NAMES) {
      await page.click(`[data-t="${type}"]`);
      await page.selectOption("#size", Core.blank(type).size);
      await page.fill("#names", names);
      const [a, b] = await sendAll();
      assert.deepEqual([a.name, b.name], [want, want], JSON.stringify(names));
    }
  });

  test("the file name says the size and the kind of PDF; the PDF's kind goes with its request", async () => {
    await page.click('[data-t="wedding"]');
    await page.fill("#names", "דוד\nעב״ג\nרחל");
    const CASES = [
      // size, PDF kind, printed width, the image's name, the PDF's name, the PDF's added members
      ["a5", "", null, "חתונה - דוד", "חתונה - דוד", {}],
      ["a4", "", null, "חתונה - דוד - A4", "חתונה - דוד - A4", {}],
      ["a5", "home", null, "חתונה - דוד", "חתונה - דוד - 2 בדף", { print: "home" }],
      ["a6", "home", null, "חתונה - דוד - A6", "חתונה - דוד - A6 - 4 בדף", { print: "home" }],
      ["a4", "home", null, "חתונה - דוד - A4", "חתונה - דוד - A4 - להדפסה בבית", { print: "home" }],
      ["sq", "home", "90", "חתונה - דוד - ריבוע", "חתונה - דוד - ריבוע - 4 בדף", { print: "home", width: 90 }],
      ["sq", "home", "60", "חתונה - דוד - ריבוע", "חתונה - דוד - ריבוע - 8 בדף", { print: "home", width: 60 }],
      ["a5", "shop", null, "חתונה - דוד", "חתונה - דוד - לבית דפוס", { print: "shop" }],
    ];
    for (const [size, kind, width, pngName, pdfName, members] of CASES) {
      const what = `${size} ${kind} ${width}`;
      await page.selectOption("#size", size);
      await page.selectOption("#pdfKind", kind);
      assert.equal(await page.isVisible("#printWidth"), width !== null, what);
      if (width) await page.selectOption("#printWidth", width);
      const [a, b] = await sendAll();
      assert.deepEqual([a.name, b.name], [pngName, pdfName], what);
      assert.deepEqual(b, { name: pdfName, data: b.data, ...members }, what);
      assert.equal(b.data.inv.print, kind || undefined, what);
      assert.deepEqual(Object.keys(a).sort(), ["data", "name"], "an image takes no PDF kind");
    }
    await page.selectOption("#size", "a5");
    await page.selectOption("#pdfKind", "");
  });

  test("a ___ or a catalogue choice left in any text member asks before every output, which then goes on; none, no question", async () => {
    await page.click('[data-t="wedding"]');
    await fillAll(page, CLEAN);
    for (const [i, id] of Object.keys(CLEAN).entries()) {
      await page.fill("#" + id, i % 2 ? "בערך ___ כאן" : "לרגל נישואי בנו / בתו");
      for (const [b, calls] of [["#pngBtn", png], ["#pdfBtn", pdf], ["#printBtn", print]]) {
        await hideToast(page);
        const n = calls.length;
        await page.click(b);
        await page.waitForSelector("#qDlg:not([hidden])");
        assert.equal(calls.length, n, "nothing is sent while the question is open");
        await page.click("#qBtns >> text=להמשיך בכל זאת");
        await P.waitFor(() => calls.length > n, 15000);
        await P.waitFor(() => page.isHidden("#busy"), 15000);
      }
      await page.fill("#" + id, CLEAN[id]);
    }
    await hideToast(page);
    const n = print.length;
    assert.equal(await press(page, "#printBtn"), false);
    await P.waitFor(() => print.length > n, 15000);
    assert.equal(await toast(page), null);
  });

  test("\"להשלים\", the default, sends nothing, marks each field with a place to fill and selects the first place", async () => {
    await fillAll(page, CLEAN);
    await page.fill("#time", "בשעה ___");
    await page.fill("#place", "באולם ___");
    await page.fill("#parents", "הורי הבן / הבת");
    const n = png.length;
    await page.click("#pngBtn");
    await page.waitForSelector("#qDlg:not([hidden])");
    assert.match(await page.textContent("#qText"), /בשדות: שעות, מקום, חתימה\./);
    await page.waitForFunction(() => document.activeElement?.textContent === "להשלים");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.activeElement?.id === "time");
    assert.equal(png.length, n);
    const focus = await page.evaluate(() => {
      const el = document.activeElement;
      return [el.id, el.value.slice(el.selectionStart, el.selectionEnd)];
    });
    assert.deepEqual(focus, ["time", "___"]);
    const marked = await page.$$eval(".blank", (els) => els.map((e) => e.id));
    assert.deepEqual(marked, ["time", "place", "parents"]);
    await page.fill("#time", "בשעה 19:00");
    assert.deepEqual(await page.$$eval(".blank", (els) => els.map((e) => e.id)), ["place", "parents"]);
    await fillAll(page, CLEAN);
  });
});

describe("the PDF kind belongs to the card", () => {
  test("stored in the card and shown again when the page opens on it; a width only for an image card", async () => {
    const page = await prog.open();
    await page.selectOption("#pdfKind", "home");
    await page.selectOption("#size", "sq");
    await page.selectOption("#printWidth", "120");
    await P.waitFor(() => P.readData(prog)?.cur?.printWidth === 120, 15000);
    assert.equal(P.readData(prog).cur.print, "home");
    await closePage(page);
    const again = await prog.open({ data: undefined });
    assert.deepEqual([await again.inputValue("#pdfKind"), await again.inputValue("#printWidth"), await again.isVisible("#printWidth")], ["home", "120", true]);
    // A paper card has no printed width to choose.
    await again.selectOption("#size", "a6");
    assert.equal(await again.isVisible("#printWidth"), false);
    await closePage(again);
  });
});

describe("an empty date, names or place", () => {
  let page, png;
  before(async () => {
    page = await prog.open();
    png = await catchRoute(page, "/api/png", [200, { path: "/x/card.png" }]);
  });
  after(() => closePage(page));

  const FOR_MORE = " כדאי להשלים לפני שמוציאים את ההזמנה.";
  const CASES = [
    ["wedding", { dateText: "" }, "נשאר ריק: תאריך." + FOR_MORE],
    ["wedding", { names: "" }, "נשאר ריק: השמות." + FOR_MORE],
    ["wedding", { place: "  " }, "נשאר ריק: מקום." + FOR_MORE],
    ["wedding", { dateText: "", names: "", place: "" }, "נשארו ריקים: תאריך, השמות, מקום." + FOR_MORE],
    ["wedding", { time: "בשעה ___", place: "" },
      "עדיין יש ___ או מילים לבחירה (כמו \"הבן / הבת\") בשדה: שעות. נשאר ריק: מקום." + FOR_MORE],
    ["wedding", { dateText: "", date: "2026-06-16" }, null], // the date written from the date field
    ["mt-birth", { place: "", dateText: "" }, null], // a notice has no date or place to give
    ["mt-birth", { names: "" }, "נשאר ריק: השמות." + FOR_MORE],
  ];
  test("ask before an output with the same two answers; a card with them filled is never asked", async () => {
    for (const [type, values, asks] of CASES) {
      await page.click(`[data-t="${type}"]`);
      await fillAll(page, { ...CLEAN, date: "", ...values });
      await hideToast(page);
      const n = png.length;
      await page.click("#pngBtn");
      if (asks) {
        await page.waitForSelector("#qDlg:not([hidden])");
        assert.equal(await page.textContent("#qText"), asks, JSON.stringify(values));
        assert.deepEqual(await page.$$eval("#qBtns button", (bs) => bs.map((b) => b.textContent)), ["להשלים", "להמשיך בכל זאת"]);
        await page.click("#qBtns >> text=להמשיך בכל זאת");
      }
      await P.waitFor(() => png.length > n, 15000);
      assert.equal(await page.isHidden("#qDlg"), true, JSON.stringify(values));
      await P.waitFor(() => page.isHidden("#busy"), 15000);
    }
  });

  test("\"להשלים\" marks the empty fields and the mark goes once one is filled", async () => {
    await page.click('[data-t="wedding"]');
    await fillAll(page, { ...CLEAN, date: "", dateText: "", place: "" });
    await page.click("#pngBtn");
    await page.waitForSelector("#qDlg:not([hidden])");
    await page.click("#qBtns >> text=להשלים");
    assert.deepEqual(await page.$$eval(".blank", (els) => els.map((e) => e.id)), ["date", "place"]);
    await P.waitFor(() => page.evaluate(() => document.activeElement.id === "date"), 15000);
    await page.fill("#place", "אולם הגן");
    assert.deepEqual(await page.$$eval(".blank", (els) => els.map((e) => e.id)), ["date"]);
    await fillAll(page, CLEAN);
  });
});

describe("print and folder against the program", () => {
  test("print stores a job and opens the self-printing kit page; the folder button opens the output folder", async () => {
    const page = await prog.open();
    const opened = () => prog.calls("chromium").filter((a) => a.some((x) => x.includes("/kit?auto=1&job=")));
    const before = opened().length;
    assert.equal(await press(page, "#printBtn"), true);
    await P.waitFor(() => opened().length > before, 10000);
    const app = opened().at(-1).find((x) => x.startsWith("--app="));
    assert.match(app, /^--app=http:\/\/127\.0\.0\.1:\d+\/kit\?auto=1&job=[0-9a-f]{20}$/);
    const kit = await fetch(app.slice("--app=".length)).then((r) => r.text());
    assert.match(kit, /"names":"החתן ___\\nעב״ג\\nהכלה ___"/);
    assert.match(kit, /"image":false/);
    assert.equal(await toast(page), null);

    await page.click("#folderBtn");
    await P.waitFor(() => prog.calls("xdg-open").some((a) => a[0] === prog.dirs.output), 10000);
    assert.equal(await toast(page), null);
    await closePage(page);
  });
});
