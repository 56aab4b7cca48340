// Page tests: the program runner of tests/lib, plus Chromium to look at its pages.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { chromium } = require("playwright-core");
const program = require("../../lib/program.js");

const BROWSER_ARGS = [
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

function launchBrowser(opts = {}) {
  return chromium.launch({ executablePath: "/usr/bin/chromium", args: BROWSER_ARGS, ...opts });
}

// The address the program opened its window on: the browser stand-in's --app= argument,
// or the address handed to xdg-open when there is no browser.
function windowAddress(dirs) {
  for (const args of program.calls(dirs, "chromium")) {
    const a = args.find((x) => x.startsWith("--app="));
    if (a) return a.slice("--app=".length);
  }
  for (const args of program.calls(dirs, "xdg-open")) {
    if (/^http:\/\/127\.0\.0\.1:\d+\/$/.test(args[0] || "")) return args[0];
  }
  return "";
}

// Starts the program with folders of its own and waits until it serves. The address is
// the one its own window was opened on, so a test never talks to another instance that
// holds port 47924; when such an instance makes this one hand over and end, it tries
// again for up to opts.waitMs (60 s). opts.prefs: a prefs.json written before the start
// (for example {accepted: true}, so no terms dialog covers the page); other options as
// in tests/lib/program.js. Returns {url, token, dirs, child, page, api, stop, calls}.
async function start(opts = {}) {
  const dirs = opts.dirs || program.makeDirs(opts);
  if (opts.prefs !== undefined) {
    fs.mkdirSync(dirs.config, { recursive: true });
    fs.writeFileSync(path.join(dirs.config, "prefs.json"), JSON.stringify(opts.prefs));
  }
  const deadline = Date.now() + (opts.waitMs || 60000);
  for (;;) {
    for (const n of ["chromium", "xdg-open"]) fs.rmSync(path.join(dirs.calls, n), { force: true });
    const child = program.launch(dirs, opts.env, opts.bin);
    const ended = () => child.exitCode !== null || child.signalCode !== null;
    const address = await program.waitFor(() => windowAddress(dirs) || (ended() && "exited"), 15000);
    // A window opened on an instance that was already there: this one then ends. Ours
    // holds the listening socket.
    await program.waitFor(() => ended() || program.listensOn(child.pid, program.PORT), 15000);
    if (address !== "exited" && !ended()) {
      return program.attach(child, dirs, address.replace(/\/$/, ""));
    }
    await child.exited;
    if (Date.now() > deadline) throw new Error("another instance of the program holds its port");
    await program.sleep(1000); // the other instance's time to go before the next try
  }
}

// Opens a page of the program in a fresh context. opts.viewport: its size (1200 by 800);
// opts.context: further context options. opts.data: a work document stored through
// /api/data first. opts.clock: install Playwright's fake clock, paused, before the page
// loads: true starts it at 0 and pauses it at 1000 ms, {time, pauseAt} at those times.
// opts.routes: [pattern, handler] pairs set before loading; opts.init(page): runs last
// before loading. opts.url: the address to load, else the editor page; opts.ready: a
// selector to wait for once loaded. page.errors collects uncaught page errors.
async function openPage(browser, prog, opts = {}) {
  if (opts.data !== undefined) {
    const r = await prog.api("/api/data", opts.data);
    assert.equal(r.status, 200, r.text);
  }
  const viewport = opts.viewport || { width: 1200, height: 800 };
  const context = await browser.newContext({ viewport, ...opts.context });
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  // Writes of the work document still under way, so that closePage can let them land.
  page.dataWrites = 0;
  const isDataWrite = (r) => new URL(r.url()).pathname === "/api/data";
  page.on("request", (r) => isDataWrite(r) && page.dataWrites++);
  page.on("requestfinished", (r) => isDataWrite(r) && page.dataWrites--);
  page.on("requestfailed", (r) => isDataWrite(r) && page.dataWrites--);
  if (opts.clock) {
    const { time, pauseAt } = opts.clock === true ? { time: 0, pauseAt: 1000 } : opts.clock;
    await page.clock.install({ time });
    await page.clock.pauseAt(pauseAt);
  }
  for (const [pattern, handler] of opts.routes || []) await page.route(pattern, handler);
  if (opts.init) await opts.init(page);
  await page.goto(opts.url || prog.url + "/");
  if (opts.ready) await page.waitForSelector(opts.ready);
  return page;
}

// Sends a write of the work document that the editor still holds back at once, as it does
// when its window goes, and waits until every write under way has landed: then the stored
// document is the page's, and a test that expects no write need not wait out the editor's
// delay.
async function flushWrites(page) {
  await page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
  await program.waitFor(() => page.dataWrites === 0, 15000);
}

// Waits until the transitions and animations a change has started have ended: a frame for
// the change's style to be worked out, then each animation's end.
function animationsDone(page) {
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})));
  });
}

// Closes a page's context once it has shown no uncaught error. A write of the work
// document that the editor still holds back would go out as the page goes and could land
// after the next test has stored a document of its own: it is sent first and waited for.
async function closePage(page) {
  assert.deepEqual(page.errors, []);
  if (!page.isClosed()) await flushWrites(page);
  await page.context().close();
}

// The editor page as most editor tests open it: 1400 by 900, with its preview drawn.
const EDITOR = { viewport: { width: 1400, height: 900 }, ready: "#pv .cd" };
// A work document with nothing in it.
const NO_WORK = { items: [], cur: null };

// Registers node:test hooks on the suite it is called in: before its tests, start the
// program (opts as in start) and Chromium; after them, close the browser, stop the
// program and remove its folders. Returns an object that is filled in with the
// program's handle and .browser once both run, so that a suite can name it before.
// Its ready() waits for them (Node runs a before hook at the top of a file at once,
// beside the others); open(pageOpts) waits too, then opens a page as openPage does,
// with opts.page as defaults.
function useProgram(opts = {}) {
  const { before, after } = require("node:test");
  const { page: pageDefaults, ...startOpts } = opts;
  let started;
  const prog = {
    ready: () =>
      (started ||= (async () => {
        Object.assign(prog, await start(startOpts));
        prog.browser = await launchBrowser();
        return prog;
      })()),
    open: async (pageOpts) => openPage((await prog.ready()).browser, prog, { ...pageDefaults, ...pageOpts }),
  };
  before(() => prog.ready());
  after(async () => {
    if (prog.browser) await prog.browser.close();
    await program.stopAndRemove(prog, startOpts.dirs);
  });
  return prog;
}

// The work document the program last stored ("data.json"), parsed; undefined when there is none.
function readData(prog) {
  try {
    return JSON.parse(fs.readFileSync(path.join(prog.dirs.config, "data.json"), "utf8"));
  } catch {
    return undefined;
  }
}

// The headers with which a route stubbed in the page answers as the program would: its
// proof of the call's nonce. A reply without them is taken for a stranger's.
function provedHeaders(prog, route) {
  return { "X-Proof": program.proofFor(prog.dirs, route.request().headers()["x-nonce"]) };
}

module.exports = { ...program, provedHeaders, start, launchBrowser, openPage, closePage, flushWrites, animationsDone, readData, useProgram, EDITOR, NO_WORK, BROWSER_ARGS };
