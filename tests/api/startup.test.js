// Start-up against the real program: one server per port, hand-over between instances,
// a port held by a stranger, and the quit call.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const { otherVersion } = require("../lib/other-version");
const net = require("node:net");
const { spawn } = require("node:child_process");
const { start, launch, makeDirs, calls, request, waitFor, holdPort, PORT } = require("../lib/program");
const { browserArguments } = require("../lib/browser-arguments");

// The stand-ins below take the port before the program does.
holdPort();


function listen(server, port = PORT) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

function close(server) {
  return new Promise((resolve) => server.close(() => resolve()));
}

// A GET with a Host header of our choosing (fetch always sends the real one).
function rawGet(port, path, host) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: "127.0.0.1", port, path, headers: { Host: host } }, (res) => {
      let text = "";
      res.on("data", (d) => (text += d));
      res.on("end", () => resolve({ status: res.statusCode, text }));
    });
    req.on("error", reject);
  });
}

// The --app= address of the windows a run opened.
function windows(dirs) {
  return calls(dirs, "chromium").map((args) => args.find((a) => a.startsWith("--app=")).slice(6));
}

test("the main window is opened once with the app-window arguments", async () => {
  const p = await start();
  try {
    const c = await waitFor(() => calls(p.dirs, "chromium")[0]);
    const want = browserArguments("window", {
      url: `http://127.0.0.1:${PORT}/`,
      profile: `${p.dirs.localAppData}/ParvexVelitrum/window`,
      width: 1400,
      height: 900,
    }, process.getuid() === 0);
    assert.deepEqual(c, want);
  } finally {
    await p.stop();
  }
});

test("a second copy of the same version opens a window on the first and ends", async () => {
  const first = await start();
  try {
    await waitFor(() => windows(first.dirs).length === 1);
    // The second copy shares the first one's folders and stand-ins, as on one desktop.
    const second = launch(first.dirs);
    const { code } = await second.exited;
    assert.equal(code, 0);
    await waitFor(() => windows(first.dirs).length === 2);
    assert.deepEqual(windows(first.dirs), [`http://127.0.0.1:${PORT}/`, `http://127.0.0.1:${PORT}/`]);
    // Still one server, and the port is held alone.
    const r = await first.api("/api/ping", "{}");
    assert.equal(r.status, 200);
    await assert.rejects(listen(net.createServer()), /EADDRINUSE/);
  } finally {
    await first.stop();
  }
});

for (const version of ["0.9.0", "2.0.0", ""]) {
  test(`an instance of version "${version}" is asked to quit and the port is taken over`, async () => {
    const old = otherVersion({ version });
    await listen(old.server);
    const dirs = makeDirs();
    const child = launch(dirs);
    try {
      await waitFor(() => old.seen.some((s) => s.url === "/api/quit"), 8000);
      const quit = old.seen.find((s) => s.url === "/api/quit");
      assert.deepEqual([quit.method, quit.token, quit.body], ["POST", "ab12", "{}"]);
      const r = await waitFor(async () => {
        try {
          return (await request(`http://127.0.0.1:${PORT}`, "/alive")).status === 204;
        } catch {
          return false;
        }
      }, 12000);
      assert.ok(r);
      await waitFor(() => windows(dirs).length === 1);
      assert.deepEqual(windows(dirs), [`http://127.0.0.1:${PORT}/`]);
    } finally {
      child.kill("SIGKILL");
      await child.exited;
      if (old.server.listening) await close(old.server);
    }
  });
}

// Start-up on a port held by something that is not this program: a free port of the
// system's choosing, whose address alone the host guard accepts.
async function expectFreePort(holder, { maxStartMs }) {
  const dirs = makeDirs();
  const began = Date.now();
  const child = launch(dirs);
  try {
    const [url] = await waitFor(() => windows(dirs).length && windows(dirs), maxStartMs + 2000);
    const took = Date.now() - began;
    assert.ok(took < maxStartMs, `window opened after ${took} ms`);
    const port = Number(new URL(url).port);
    assert.notEqual(port, PORT);
    const base = `http://127.0.0.1:${port}`;
    assert.equal((await request(base, "/alive")).status, 204);
    const other = await rawGet(port, "/alive", `127.0.0.1:${PORT}`);
    assert.equal(other.status, 403);
    assert.equal(other.text, "forbidden\n");
    return { dirs, child };
  } finally {
    child.kill("SIGKILL");
    await child.exited;
  }
}

test("a port held by a stranger's web server makes the program use a free port", async () => {
  const stranger = http.createServer((req, res) => res.end("<html>hello</html>"));
  await listen(stranger);
  try {
    await expectFreePort(stranger, { maxStartMs: 3000 });
  } finally {
    await close(stranger);
  }
});

// An instance of this very version, run by another account on the same computer: a page
// with the probe's three marks, served by a process of the user nobody, that prints every
// request it gets.
function otherUsersInstance() {
  const script = `
    const http = require("node:http");
    http.createServer((req, res) => {
      console.log("request " + req.method + " " + req.url);
      res.end('<html data-app="ParvexVelitrum" data-version="1.0.0"><script>var TOKEN = "ab12";</script></html>');
    }).listen(${PORT}, "127.0.0.1", () => console.log("listening"));`;
  const child = spawn(
    "setpriv",
    ["--reuid=65534", "--regid=65534", "--clear-groups", process.execPath, "-e", script],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  child.out = "";
  child.stdout.on("data", (d) => (child.out += d));
  child.exited = new Promise((resolve) => child.on("exit", resolve));
  return child;
}

test("an instance on the port that belongs to another user is a stranger", { skip: process.getuid() !== 0 && "needs root to run a server as another user" }, async () => {
  const other = otherUsersInstance();
  try {
    await waitFor(() => other.out.includes("listening"), 5000);
    // A free port and a window on it alone; the other user's instance is neither shown
    // nor asked to quit: it is not even asked for its page.
    await expectFreePort(null, { maxStartMs: 3000 });
    assert.doesNotMatch(other.out, /request/);
  } finally {
    other.kill("SIGKILL");
    await other.exited;
  }
});

test("a running instance without a token line is not asked to quit", async () => {
  const old = otherVersion({ token: "" });
  await listen(old.server);
  try {
    await expectFreePort(old.server, { maxStartMs: 3000 });
    assert.ok(!old.seen.some((s) => s.url === "/api/quit"));
  } finally {
    await close(old.server);
  }
});

test("a port held by something that never answers is given up within the probe's 3 s", async () => {
  const sockets = [];
  const silent = net.createServer((s) => sockets.push(s));
  await listen(silent);
  try {
    await expectFreePort(silent, { maxStartMs: 5000 });
  } finally {
    sockets.forEach((s) => s.destroy());
    await close(silent);
  }
});

test("a quit call with the right token ends the process about 300 ms after its reply", async () => {
  const p = await start();
  const refused = await request(p.url, "/api/quit", { method: "POST", token: "0".repeat(48), body: "{}" });
  assert.equal(refused.status, 403);
  const r = await p.api("/api/quit", "{}");
  const answered = Date.now();
  assert.equal(r.text, '{"ok":true}\n');
  const { code } = await p.child.exited;
  const after = Date.now() - answered;
  assert.equal(code, 0);
  assert.ok(after >= 200 && after < 1500, `ended ${after} ms after the reply`);
});

// Runs `velitrum --quit` to its end; its exit code.
function quitCommand() {
  return new Promise((resolve) => {
    const child = spawn(require("../lib/program").BIN, ["--quit"], { stdio: "ignore" });
    child.on("exit", (code) => resolve(code));
  });
}

test("velitrum --quit ends the instance on the port, of any version, and waits for it", async () => {
  assert.equal(await quitCommand(), 0, "nothing on the port");

  const p = await start();
  assert.equal(await quitCommand(), 3, "this version: asked, and it ended");
  assert.equal((await p.child.exited).code, 0);
  await assert.rejects(fetch(`${p.url}/alive`), "the port is free once the command returns");

  const older = otherVersion();
  await listen(older.server);
  assert.equal(await quitCommand(), 3, "an older version: asked with its token, and it let go");
  assert.deepEqual(older.seen.filter((s) => s.url === "/api/quit").map((s) => s.token), ["ab12"]);

  const tokenless = otherVersion({ token: "" });
  await listen(tokenless.server);
  try {
    assert.equal(await quitCommand(), 1, "one that cannot be asked is still running");
    assert.ok(!tokenless.seen.some((s) => s.url === "/api/quit"));
  } finally {
    await close(tokenless.server);
  }

  const stranger = http.createServer((req, res) => res.end("<html>someone else</html>"));
  await listen(stranger);
  try {
    assert.equal(await quitCommand(), 0, "a stranger's server is not ours to stop");
    assert.ok(stranger.listening);
  } finally {
    await close(stranger);
  }
});

test("velitrum --serve, the copy a silent update brings back, serves without opening a window", async () => {
  const { envFor, attach } = require("../lib/program");
  const dirs = makeDirs();
  const child = spawn(require("../lib/program").BIN, ["--serve"], { env: envFor(dirs), stdio: "ignore" });
  child.exited = new Promise((resolve) => child.on("exit", (code) => resolve({ code })));
  const url = `http://127.0.0.1:${PORT}`;
  await waitFor(async () => {
    try {
      return (await fetch(`${url}/alive`)).status === 204;
    } catch {
      return false;
    }
  });
  const p = await attach(child, dirs, url);
  assert.equal((await p.api("/api/quit", "{}")).status, 200);
  assert.equal((await child.exited).code, 0);
  // The window would have opened 150 ms after the start, long before the quit's 300 ms.
  assert.deepEqual([calls(dirs, "chromium"), calls(dirs, "xdg-open")], [[], []]);
  require("node:fs").rmSync(dirs.root, { recursive: true, force: true });
});
