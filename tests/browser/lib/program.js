// Page tests: the program runner of tests/lib, plus Chromium to look at its pages.
"use strict";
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
    const address = await program.waitFor(() => windowAddress(dirs) || (child.exitCode !== null && "exited"), 15000);
    // A window opened on an instance that was already there: this one then ends.
    await program.sleep(300);
    if (address !== "exited" && child.exitCode === null && child.signalCode === null) {
      return program.attach(child, dirs, address.replace(/\/$/, ""));
    }
    await child.exited;
    if (Date.now() > deadline) throw new Error("another instance of the program holds its port");
    await program.sleep(1000);
  }
}

// Opens the program's editor page in a fresh context. opts.clock: install Playwright's
// fake clock, paused, before the page loads. opts.routes: [pattern, handler] pairs set
// before loading. page.errors collects uncaught page errors.
async function openPage(browser, prog, opts = {}) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 }, ...opts.context });
  const page = await context.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  if (opts.clock) {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  for (const [pattern, handler] of opts.routes || []) await page.route(pattern, handler);
  await page.goto(prog.url + "/");
  return page;
}

// The work document the program last stored ("data.json"), parsed; undefined when there is none.
function readData(prog) {
  try {
    return JSON.parse(fs.readFileSync(path.join(prog.dirs.config, "data.json"), "utf8"));
  } catch {
    return undefined;
  }
}

module.exports = { ...program, start, launchBrowser, openPage, readData, BROWSER_ARGS };
