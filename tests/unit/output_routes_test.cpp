// The PDF and PNG routes hold the busy counter up while their browser runs and lower it
// again on every way out: bad input, no browser, a file too small, a browser that fails,
// a browser that crashes after writing part of the file, success. A counter left raised would keep
// the process from ever ending on its idle rule.
#include "server/routes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "instance/activity.h"
#include "output_fixtures.h"
#include "route_fixture.h"

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using namespace std::chrono_literals;

namespace {

class OutputRoutes : public testing_support::OutputRouteTest {
 protected:
  void SetUp() override {
    OutputRouteTest::SetUp();
    std::ofstream(root_ / "whole.pdf", std::ios::binary) << testing_support::pdfBytes();
    std::ofstream(root_ / "whole.png", std::ios::binary)
        << testing_support::pngBytes(1746, 2478);  // the data is text, so A5
  }

  // A stand-in program on PATH; $out is the partial file named by the browser flags.
  void tool(const std::string& name, const std::string& body) {
    OutputRouteTest::tool(
        name,
        "out=\nfor a in \"$@\"; do case \"$a\" in --print-to-pdf=*|--screenshot=*) "
        "out=\"${a#*=}\";; esac; done\nwhole='" + (root_ / "whole").string() +
            "'.\"${out##*.}\"\n" + body);
  }

  // Calls the route from another thread; returns its result and whether the busy counter
  // was seen raised while it ran.
  std::pair<app::ApiResult, bool> call(const std::string& route, const std::string& body) {
    app::Request req = testing_support::apiRequest(route, body);
    std::atomic<bool> done{false}, sawBusy{false};
    app::ApiResult result;
    std::thread t([&] {
      result = table_.api.at(route)(req);
      done = true;
    });
    while (!done) {
      if (app::busy()) sawBusy = true;
      std::this_thread::sleep_for(1ms);
    }
    t.join();
    return {result, sawBusy.load()};
  }
};

TEST_F(OutputRoutes, EveryWayOutLowersTheBusyCounter) {
  const std::string card = R"({"name":"כרטיס","data":"{\"inv\":{\"size\":\"sq\"}}"})";
  struct Case {
    const char* name;
    const char* browser;  // the stand-in chromium's script; nullptr: no browser at all
    const char* body;
    bool ok;
    bool busyWhileRunning;
  } cases[] = {
      {"a body that is not an object", "exit 0", "[1]", false, false},
      {"no browser", nullptr, card.c_str(), false, false},
      {"a browser that writes nothing and fails", "/bin/sleep 0.2; exit 3", card.c_str(), false,
       true},
      {"a file too small", "/bin/sleep 0.2; /usr/bin/head -c 100 /dev/zero > \"$out\"",
       card.c_str(), false, true},
      {"a crash after part of the file",
       "/bin/sleep 0.2; /usr/bin/head -c 3000 \"$whole\" > \"$out\"; kill -SEGV $$", card.c_str(),
       false, true},
      {"a file made", "/bin/sleep 0.2; /bin/cat \"$whole\" > \"$out\"", card.c_str(), true, true},
  };
  for (const char* route : {"/api/pdf", "/api/png"}) {
    for (const auto& c : cases) {
      std::string what = std::string(route) + ": " + c.name;
      fs::remove(root_ / "bin" / "chromium");
      if (c.browser) tool("chromium", c.browser);
      auto [result, sawBusy] = call(route, c.body);
      EXPECT_EQ(!result.error, c.ok) << what << ": " << result.error.value_or("");
      if (c.busyWhileRunning) {
        EXPECT_TRUE(sawBusy) << what;
      }
      EXPECT_FALSE(app::busy()) << what << ": the counter stayed raised";
    }
  }
}

}  // namespace
