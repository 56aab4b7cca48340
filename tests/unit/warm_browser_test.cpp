// The warm output browser against a stand-in browser on its DevTools pipe, written in
// Node: the picture it answers lands in the partial file; one browser serves output after
// output; an output that finds it busy fails at once (the caller then takes the one-shot
// road); one that gets no answer in time fails and ends the browser, and the next starts
// another; it ends after its idle time and when told to.
#include "output/warm_browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "lib/base64.h"
#include "output/whole_file.h"
#include "devtools_stand_in.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::slurp;

namespace {

class WarmBrowser : public testing_support::DevToolsStandIn {
 protected:
  void SetUp() override {
    DevToolsStandIn::SetUp();
    partial_ = (tmp_.path() / "card.part.png").string();
  }
  void TearDown() override {
    app::endWarmBrowser();
    waitUntil([] { return !app::warmBrowserLive(); });
    app::setWarmIdleForTests(app::kWarmIdle);
  }
  Status shot(std::chrono::milliseconds limit = 5s) {
    return app::warmShot("http://127.0.0.1:1/kit?job=x", partial_, 40, 30, limit);
  }
  template <typename F>
  static bool waitUntil(F f, std::chrono::milliseconds limit = 5s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (f()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return f();
  }

  std::string partial_;
};

TEST_F(WarmBrowser, OneBrowserMakesOutputAfterOutput) {
  for (int i = 0; i < 3; ++i) {
    std::ofstream(partial_, std::ios::trunc).close();
    ASSERT_EQ(testing_support::outcome(shot()), "ok");
    EXPECT_EQ(slurp(partial_), picture());
  }
  EXPECT_EQ(starts(), 1);
  EXPECT_TRUE(app::warmBrowserLive());
}

TEST_F(WarmBrowser, BusyFailsAtOnce) {
  ASSERT_TRUE(shot().ok());
  mode("slow");
  auto first = std::async(std::launch::async, [&] { return shot(); });
  std::this_thread::sleep_for(300ms);  // the first is waiting for its picture
  auto took = std::chrono::steady_clock::now();
  EXPECT_FALSE(app::warmShot("http://127.0.0.1:1/kit?job=y", partial_ + "2", 40, 30, 5s).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - took, 200ms);
  EXPECT_TRUE(first.get().ok());
  EXPECT_EQ(starts(), 1);
}

TEST_F(WarmBrowser, NoAnswerInTimeEndsItAndTheNextStartsAnother) {
  ASSERT_TRUE(shot().ok());
  mode("never");
  auto took = std::chrono::steady_clock::now();
  EXPECT_FALSE(shot(400ms).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - took, 2s);
  EXPECT_FALSE(app::warmBrowserLive());
  mode("now");
  EXPECT_TRUE(shot().ok());
  EXPECT_EQ(starts(), 2);
}

TEST_F(WarmBrowser, EndsAfterItsIdleTime) {
  app::setWarmIdleForTests(300ms);
  ASSERT_TRUE(shot().ok());
  EXPECT_TRUE(app::warmBrowserLive());
  std::this_thread::sleep_for(150ms);
  ASSERT_TRUE(shot().ok());  // an output starts the idle time again
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(app::warmBrowserLive());
  EXPECT_TRUE(waitUntil([] { return !app::warmBrowserLive(); }));
  EXPECT_EQ(starts(), 1);
}

TEST_F(WarmBrowser, NoBrowserToStart) {
  fs::remove(bin_ / "chromium");
  EXPECT_FALSE(shot().ok());
  EXPECT_FALSE(app::warmBrowserLive());
}

}  // namespace
