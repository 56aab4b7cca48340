// The guest PNGs' browsers against a stand-in browser on the DevTools pipe, written in Node:
// one browser below kTwoBrowsersFrom cores, two from there (or when a test says so), each
// on a profile folder of its own, the list shared between them in its order, every guest's
// card made once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "output/batch.h"
#include "output_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::slurp;

namespace {

// Answers what a PNG worker asks; each card drawn adds "PROFILE INDEX" to drawn, and a
// picture takes 40 ms so that every browser gets its share of a short list.
const char* kStandIn = R"(#!/usr/bin/node
const fs = require("fs");
const dir = __dirname;
const profile = process.argv.find((a) => a.startsWith("--user-data-dir=")).split("/").pop();
const out = fs.createWriteStream(null, { fd: 4 });
const send = (o) => out.write(JSON.stringify(o) + "\0");
const png = fs.readFileSync(dir + "/picture").toString("base64");
let rest = Buffer.alloc(0);
fs.createReadStream(null, { fd: 3 }).on("data", (d) => {
  rest = Buffer.concat([rest, d]);
  for (let at; (at = rest.indexOf(0)) >= 0; ) {
    const m = JSON.parse(rest.subarray(0, at));
    rest = rest.subarray(at + 1);
    const answer = (result) => send({ id: m.id, result });
    if (m.method === "Target.createBrowserContext") answer({ browserContextId: "c" });
    else if (m.method === "Target.createTarget") answer({ targetId: "t" });
    else if (m.method === "Target.attachToTarget") answer({ sessionId: "s" });
    else if (m.method === "Runtime.evaluate") {
      const e = m.params.expression, guest = /^kitGuest\((\d+)\)$/.exec(e);
      if (guest) fs.appendFileSync(dir + "/drawn", profile + " " + guest[1] + "\n");
      answer({ result: e.includes("offsetWidth") ? { type: "object", value: [40, 30] } : { type: "boolean", value: true } });
    } else if (m.method === "Page.captureScreenshot") setTimeout(() => answer({ data: png }), 40);
    else answer({});
  }
});
)";

class BatchBrowsers : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = tmp_.path() / "bin";
    fs::create_directories(bin_);
    std::ofstream(bin_ / "chromium") << kStandIn;
    fs::permissions(bin_ / "chromium", fs::perms::owner_all);
    std::ofstream(bin_ / "picture", std::ios::binary) << testing_support::pngBytes(40, 30);
    env_.set("PATH", bin_.string());
    env_.set("LocalAppData", (tmp_.path() / "local").string());
  }
  void TearDown() override { app::setBatchBrowsersForTests(0); }

  testing_support::TempDir tmp_;
  fs::path bin_;
  ScopedEnv env_;
};

TEST_F(BatchBrowsers, TwoFromEightCoresEachOnItsOwnProfileSharingTheList) {
  const bool manyCores = std::thread::hardware_concurrency() >= app::kTwoBrowsersFrom;
  struct Case {
    const char* what;
    int forced;
    std::set<std::string> profiles;
  };
  const std::vector<Case> cases = {
      {"by the cores", 0,
       manyCores ? std::set<std::string>{"batch", "batch-2"} : std::set<std::string>{"batch"}},
      {"two by the test's say", 2, {"batch", "batch-2"}},
  };
  for (const Case& c : cases) {
    fs::remove(bin_ / "drawn");
    app::setBatchBrowsersForTests(c.forced);
    app::GuestList list{"http://127.0.0.1:1/kit?job=x", {}};
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < 24; ++i) {
      list.names.push_back("guest " + std::to_string(i));
      which.push_back(i);
    }
    app::BatchProgress progress(which.size());
    std::mutex lock;
    std::multiset<std::size_t> kept;
    app::makeGuestPNGs(list, which, progress, [&](std::size_t index, const std::string& png) {
      std::lock_guard<std::mutex> hold(lock);
      kept.insert(index);
      EXPECT_EQ(png, testing_support::pngBytes(40, 30));
      return Status::done();
    });
    EXPECT_EQ(kept, std::multiset<std::size_t>(which.begin(), which.end())) << c.what;

    // The browsers share one queue: every card is asked for once, by the browsers the case
    // names. In which order the two are asked depends on how fast each one runs.
    std::istringstream drawn(slurp(bin_ / "drawn"));
    std::set<std::string> profiles;
    std::multiset<std::size_t> asked;
    for (std::string profile; drawn >> profile;) {
      std::size_t index;
      drawn >> index;
      profiles.insert(profile);
      asked.insert(index);
    }
    EXPECT_EQ(asked, std::multiset<std::size_t>(which.begin(), which.end())) << c.what;
    EXPECT_EQ(profiles, c.profiles) << c.what;
  }
}

}  // namespace
