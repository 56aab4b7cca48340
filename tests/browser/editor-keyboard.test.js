// The editor by keyboard alone: the type and colour buttons as radio groups (one Tab
// stop each, arrow keys in the page's right-to-left order, names for screen readers),
// the header's buttons as a toolbar (one Tab stop, arrow keys that move without
// pressing), a visible focus on every Tab stop, and Tab kept inside an open dialog.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const P = require("./lib/program.js");
const Core = require("../../web/engine/core.js");

const prog = P.useProgram({ prefs: { accepted: true }, page: { ...P.EDITOR, data: P.NO_WORK } });
const { closePage } = P;

const GOLD = "rgb(240, 192, 79)";

// Presses Tab from the top of the page until the focus reaches stopId (or passes the last
// stop); returns every stop on the way, each with what shows that it has the focus.
async function tabWalk(page, stopId) {
  // The body itself takes the focus for a moment, so that Tab starts at the top.
  await page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute("tabindex");
  });
  const stops = [];
  for (let i = 0; i < 200; i++) {
    await page.keyboard.press("Tab");
    const s = await page.evaluate((gold) => {
      const el = document.activeElement, cs = getComputedStyle(el);
      const group = el.closest("[role=radiogroup]");
      return {
        id: el.id || (group ? group.id + ">" + (el.dataset.t || el.dataset.p || el.dataset.place) : el.tagName + "." + el.className),
        group: group ? group.id : "",
        toolbar: !!el.closest("[role=toolbar]"),
        visible: (cs.outlineStyle !== "none" && parseFloat(cs.outlineWidth) > 0) || cs.borderTopColor === gold || cs.boxShadow !== "none",
      };
    }, GOLD);
    if (s.id === "BODY." || (stops.length && s.id === stops[0].id)) break; // past the last stop
    stops.push(s);
    if (s.id === stopId) break;
  }
  return stops;
}

describe("Tab from the top of the page", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  test("each radio group is one Tab stop, on its chosen button; every stop shows its focus", async () => {
    const stops = await tabWalk(page, "pngBtn");
    assert.equal(stops.at(-1).id, "pngBtn", "the image button is reached");
    console.log(`# Tab presses from the top to the image button: ${stops.length}`);
    assert.ok(stops.length <= 30, `${stops.length} Tab presses to the image button: ${stops.map((s) => s.id).join(" ")}`);
    assert.deepEqual(stops.filter((s) => s.group).map((s) => s.id), ["types>wedding", "dots>" + Core.DESIGNS[0].pal, "calPlace>il"]);
    assert.deepEqual(stops.filter((s) => s.toolbar).map((s) => s.id), ["newBtn"]);
    assert.deepEqual(stops.filter((s) => !s.visible).map((s) => s.id), [], "a stop without a visible focus");
    // The rest of the page too, round to the top again.
    const all = await tabWalk(page, "");
    assert.deepEqual(all.filter((s) => !s.visible).map((s) => s.id), [], "a stop without a visible focus");
    assert.ok(all.some((s) => s.id === "folderBtn"));
  });

  test("after a choice the group's Tab stop is the chosen button", async () => {
    await page.click('#types [data-t="barmitzva"]');
    await page.click('#dots [data-p="teal"]');
    const stops = await tabWalk(page, "pngBtn");
    assert.deepEqual(stops.filter((s) => s.group).map((s) => s.id), ["types>barmitzva", "dots>teal", "calPlace>il"]);
  });
});

describe("arrow keys in the radio groups", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  const T = Core.TYPES.map((t) => t.id), C = Core.PAL.map((p) => p.id);
  // [group, starting choice, key, choice after it]: the left arrow goes on (the page reads
  // right to left), the right arrow back, down and up alike; Home and End; round past the ends.
  const CASES = [
    ["types", T[0], "ArrowLeft", T[1]],
    ["types", T[1], "ArrowRight", T[0]],
    ["types", T[4], "ArrowDown", T[5]],
    ["types", T[4], "ArrowUp", T[3]],
    ["types", T[0], "ArrowRight", T.at(-1)],
    ["types", T.at(-1), "ArrowLeft", T[0]],
    ["types", T[6], "Home", T[0]],
    ["types", T[6], "End", T.at(-1)],
    ["dots", C[0], "ArrowLeft", C[1]],
    ["dots", C[5], "ArrowRight", C[4]],
    ["dots", C[2], "ArrowDown", C[3]],
    ["dots", C[0], "ArrowUp", C.at(-1)],
    ["dots", C.at(-1), "ArrowLeft", C[0]],
    ["dots", C[3], "End", C.at(-1)],
    ["calPlace", "il", "ArrowLeft", "abroad"],
    ["calPlace", "il", "ArrowRight", "abroad"],
  ];
  for (const [group, from, key, to] of CASES) {
    test(`${group}: ${key} from ${from} chooses ${to}`, async () => {
      const attr = { types: "data-t", dots: "data-p", calPlace: "data-place" }[group];
      await page.click(`#${group} [${attr}="${from}"]`);
      await page.focus(`#${group} [${attr}="${from}"]`);
      await page.keyboard.press(key);
      const g = await page.evaluate(([group, attr]) => {
        const bs = [...document.getElementById(group).children];
        return {
          focused: document.activeElement.getAttribute(attr),
          on: bs.filter((b) => b.classList.contains("on")).map((b) => b.getAttribute(attr)),
          checked: bs.filter((b) => b.getAttribute("aria-checked") === "true").map((b) => b.getAttribute(attr)),
          tabStops: bs.filter((b) => b.tabIndex === 0).map((b) => b.getAttribute(attr)),
          scroll: window.scrollY,
        };
      }, [group, attr]);
      assert.deepEqual(g, { focused: to, on: [to], checked: [to], tabStops: [to], scroll: 0 });
      // The choice is the invitation's, as a click would make it.
      if (group === "dots") assert.equal(await page.$eval("#pv .cd", (c) => getComputedStyle(c).getPropertyValue("--acc").trim()), Core.PAL.find((p) => p.id === to).acc);
      else if (group === "types") assert.equal(await page.$eval("#top", (el) => el.labels[0].firstChild.nodeValue), Core.type(to).kind === "notice" ? "כותרת גדולה " : "שורה עליונה ");
    });
  }

  test("other keys leave the choice alone; Space and Enter keep it", async () => {
    await page.click('#dots [data-p="navy"]');
    await page.focus('#dots [data-p="navy"]');
    for (const key of ["a", "Space", "Enter", "Control+ArrowLeft"]) await page.keyboard.press(key);
    assert.deepEqual(await page.$$eval("#dots .on", (ds) => ds.map((d) => d.dataset.p)), ["navy"]);
  });
});

describe("arrow keys in the header's toolbar", () => {
  let page;
  before(async () => {
    page = await prog.open();
  });
  after(() => closePage(page));

  // [button focused, keys, button focused after them]. A new page has nothing to undo or
  // redo: those two buttons, disabled, are passed over.
  const CASES = [
    ["newBtn", ["ArrowLeft"], "savedBtn"],
    ["savedBtn", ["ArrowRight"], "newBtn"],
    ["saveBtn", ["ArrowDown"], "guestsBtn"],
    ["guestsBtn", ["ArrowUp"], "saveBtn"],
    ["newBtn", ["ArrowRight"], "aboutBtn"],
    ["aboutBtn", ["ArrowLeft"], "newBtn"],
    ["savedBtn", ["End"], "aboutBtn"],
    ["aboutBtn", ["Home"], "newBtn"],
    // The stop is the button last moved to: Tab away and back again lands there.
    ["newBtn", ["ArrowLeft", "ArrowLeft", "Tab", "Shift+Tab"], "saveBtn"],
  ];
  for (const [from, keys, to] of CASES) {
    test(`${keys.join(", ")} from ${from} goes to ${to}`, async () => {
      await page.focus("#" + from);
      for (const key of keys) await page.keyboard.press(key);
      const g = await page.evaluate(() => ({
        focused: document.activeElement.id,
        tabStops: [...document.querySelectorAll("#tools button")].filter((b) => b.tabIndex === 0).map((b) => b.id),
        open: [...document.querySelectorAll(".overlay")].filter((d) => !d.hidden).map((d) => d.id),
      }));
      // Moving presses nothing: no dialog opens.
      assert.deepEqual(g, { focused: to, tabStops: [to], open: [] });
    });
  }

  test("a Tab stop that is disabled gives the stop to the first button", async () => {
    await page.fill("#names", "דוד");
    await page.waitForFunction(() => !document.getElementById("undoBtn").disabled);
    await page.focus("#undoBtn");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.getElementById("undoBtn").disabled);
    const stops = await page.$$eval("#tools button", (bs) => bs.filter((b) => b.tabIndex === 0).map((b) => b.id));
    assert.deepEqual(stops, ["newBtn"]);
  });
});

describe("names for screen readers", () => {
  test("two labelled radio groups; each button is a radio named by its type or colour alone", async () => {
    const page = await prog.open();
    const types = page.getByRole("radiogroup", { name: "1. סוג השמחה" });
    const dots = page.getByRole("radiogroup", { name: "צבעים" });
    for (const [group, list] of [[types, Core.TYPES], [dots, Core.PAL]]) {
      assert.equal(await group.getByRole("radio").count(), list.length);
      for (const x of list) assert.equal(await group.getByRole("radio", { name: x.n, exact: true }).count(), 1, x.n);
    }
    assert.equal(await types.getByRole("radio", { name: "חתונה", exact: true, checked: true }).count(), 1);
    assert.equal(await dots.getByRole("radio", { checked: true }).count(), 1);
    await closePage(page);
  });
});

describe("Tab inside a dialog", () => {
  test("Tab and Shift+Tab come round inside the open dialog and never reach the page behind it", async () => {
    const item = { id: "d1", type: "wedding", names: "שירה\nעב״ג\nאליה", saved: "2025-01-01T00:00:00.000Z" };
    const page = await prog.open({ data: { items: [item], cur: null } });
    await page.click("#savedBtn");
    await page.waitForFunction(() => document.getElementById("savedDlg").contains(document.activeElement));
    const inside = () => page.evaluate(() => document.getElementById("savedDlg").contains(document.activeElement));
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Tab");
      assert.equal(await inside(), true, "Tab " + (i + 1));
    }
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Shift+Tab");
      assert.equal(await inside(), true, "Shift+Tab " + (i + 1));
    }
    await page.keyboard.press("Escape");
    assert.equal(await page.evaluate(() => document.activeElement.id), "savedBtn", "the focus goes back");
    await closePage(page);
  });
});
