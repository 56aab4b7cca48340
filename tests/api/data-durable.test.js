// A save reaches the disk in the order that survives a power cut: the temporary file is
// flushed before it is renamed over "data.json", and the folder is flushed after the
// rename. Seen in the program's own system calls, traced with strace.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const REAL_BIN = path.resolve(process.env.VELITRUM_BIN || path.join(__dirname, "..", "..", "build", "velitrum"));
const traceDir = fs.mkdtempSync(path.join(os.tmpdir(), "velitrum-trace-"));
const traceLog = path.join(traceDir, "trace");
const wrapper = path.join(traceDir, "velitrum");
fs.writeFileSync(
  wrapper,
  `#!/bin/sh\nexec strace -f -qq -o '${traceLog}' -e trace=open,openat,fsync,fdatasync,rename,renameat,renameat2 '${REAL_BIN}' "$@"\n`,
);
fs.chmodSync(wrapper, 0o755);
process.env.VELITRUM_BIN = wrapper; // read by the helper when it is loaded
const { start, within } = require("../lib/program");

const canTrace = spawnSync("strace", ["-qq", "-o", "/dev/null", "true"]).status === 0;

// The traced calls in order: {pid, name, args, ret}. A call that another thread interrupts
// is logged in two halves ("<unfinished ...>", "<... name resumed>"); they are joined.
function calls(text) {
  const out = [];
  const pending = new Map();
  for (const line of text.split("\n")) {
    let m = /^(\d+) +(\w+)\((.*?)(?: <unfinished \.\.\.>)$/.exec(line);
    if (m) {
      const c = { pid: m[1], name: m[2], args: m[3], ret: null };
      pending.set(m[1], c);
      out.push(c);
      continue;
    }
    m = /^(\d+) +<\.\.\. (\w+) resumed>(.*)\) += (-?\d+)/.exec(line);
    if (m && pending.has(m[1])) {
      const c = pending.get(m[1]);
      c.args += m[3];
      c.ret = Number(m[4]);
      pending.delete(m[1]);
      continue;
    }
    m = /^(\d+) +(\w+)\((.*)\) += (-?\d+)/.exec(line);
    if (m) out.push({ pid: m[1], name: m[2], args: m[3], ret: Number(m[4]) });
  }
  return out;
}

test("a save flushes the temporary file before the rename and the folder after it", { skip: !canTrace && "strace cannot trace here" }, async () => {
  const p = await start();
  try {
    const r = await p.api("/api/data", '{"items": []}');
    assert.equal(r.status, 200);
    await p.api("/api/quit");
    assert.ok(await within(p.child.exited, 5000), "the program ended on /api/quit");
  } finally {
    await p.stop();
  }
  const config = p.dirs.config;
  const data = path.join(config, "data.json");
  const all = calls(fs.readFileSync(traceLog, "utf8"));
  const at = (pred, from = 0) => {
    for (let i = from; i < all.length; i++) if (pred(all[i])) return i;
    return -1;
  };
  const open = at((c) => /^open/.test(c.name) && c.args.includes(`"${data}.tmp"`) && c.args.includes("O_CREAT"));
  assert.ok(open >= 0, "the temporary file is written");
  const { pid, ret: fd } = all[open];
  const sync = at((c) => c.pid === pid && /^f(data)?sync$/.test(c.name) && c.args === String(fd), open);
  const rename = at((c) => c.pid === pid && /^rename/.test(c.name) && c.args.includes(`"${data}.tmp"`) && c.args.includes(`"${data}"`), open);
  assert.ok(sync > open, "the temporary file is flushed");
  assert.ok(rename > sync, "and only then renamed over data.json");
  const dirOpen = at((c) => c.pid === pid && /^open/.test(c.name) && c.args.includes(`"${config}"`) && c.args.includes("O_DIRECTORY"), rename);
  assert.ok(dirOpen > rename, "the folder is opened after the rename");
  const dirSync = at((c) => c.pid === pid && /^f(data)?sync$/.test(c.name) && c.args === String(all[dirOpen].ret), dirOpen);
  assert.ok(dirSync > dirOpen, "and flushed");
  fs.rmSync(p.dirs.root, { recursive: true, force: true });
});

test.after(() => fs.rmSync(traceDir, { recursive: true, force: true }));
