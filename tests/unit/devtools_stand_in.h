// The fixture of the tests of the browsers on the DevTools pipe (the warm output browser,
// the guest batches' browsers): "chromium" first on PATH is a stand-in written in Node that
// answers what the program's pages ask over the pipe, and the profiles go below a folder of
// the test's own.
//
// The stand-in answers every call; its picture is the file "picture" beside it (a 40 by 30
// PNG), sent 40 ms after it is asked for, so that each browser of a batch gets its share
// of a short list. The file "mode" changes that: "slow", after 1.5 s; "never", no answer.
// Each start adds its profile folder's name to "starts"; each guest's card drawn adds
// "PROFILE INDEX" to "drawn".
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "output_fixtures.h"
#include "support.h"

namespace testing_support {

// What the stand-ins share: the pipe's framing, each message a JSON text ended by a NUL,
// read from fd 3 and written to fd 4; on(m) is called for each message read.
inline const std::string kPipeFraming = R"(#!/usr/bin/node
const fs = require("fs");
const out = fs.createWriteStream(null, { fd: 4 });
const send = (o) => out.write(JSON.stringify(o) + "\0");
const onMessages = (on) => {
  let rest = Buffer.alloc(0);
  fs.createReadStream(null, { fd: 3 }).on("data", (d) => {
    rest = Buffer.concat([rest, d]);
    for (let at; (at = rest.indexOf(0)) >= 0; ) {
      const m = JSON.parse(rest.subarray(0, at));
      rest = rest.subarray(at + 1);
      on(m);
    }
  });
};
)";

// The browser as the program's pages ask it, described above.
inline const std::string kDevToolsStandIn = kPipeFraming + R"(
const dir = __dirname;
const profile = (process.argv.find((a) => a.startsWith("--user-data-dir=")) || "").split("/").pop();
fs.appendFileSync(dir + "/starts", profile + "\n");
const png = fs.readFileSync(dir + "/picture").toString("base64");
onMessages((m) => {
  const answer = (result) => send({ id: m.id, result });
  if (m.method === "Target.createBrowserContext") answer({ browserContextId: "c1" });
  else if (m.method === "Target.createTarget") answer({ targetId: "t1" });
  else if (m.method === "Target.attachToTarget") answer({ sessionId: "s1" });
  else if (m.method === "Runtime.evaluate") {
    const e = m.params.expression, guest = /^kitGuest\((\d+)\)$/.exec(e);
    if (guest) fs.appendFileSync(dir + "/drawn", profile + " " + guest[1] + "\n");
    answer({ result: e.includes("offsetWidth") ? { type: "object", value: [40, 30] } : { type: "boolean", value: true } });
  } else if (m.method === "Page.captureScreenshot") {
    const mode = fs.existsSync(dir + "/mode") ? fs.readFileSync(dir + "/mode", "utf8").trim() : "";
    if (mode !== "never") setTimeout(() => answer({ data: png }), mode === "slow" ? 1500 : 40);
  } else answer({});
});
)";

class DevToolsStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_.path() / "bin";
    std::filesystem::create_directories(bin_);
    std::ofstream(bin_ / "chromium") << kDevToolsStandIn;
    std::filesystem::permissions(bin_ / "chromium", std::filesystem::perms::owner_all);
    std::ofstream(bin_ / "picture", std::ios::binary) << picture();
    env_.set("PATH", bin_.string());
    env_.set("LocalAppData", (tmp_.path() / "local").string());
  }

  // The PNG the stand-in answers.
  static std::string picture() { return pngBytes(40, 30); }
  void mode(const char* m) { std::ofstream(bin_ / "mode") << m; }
  // How many times the stand-in was started.
  int starts() const {
    std::string s = std::filesystem::exists(bin_ / "starts") ? slurp(bin_ / "starts") : "";
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
  }

  TempDir tmp_;
  std::filesystem::path bin_;
  ScopedEnv env_;
};

}  // namespace testing_support
