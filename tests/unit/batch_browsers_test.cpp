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
#include "devtools_stand_in.h"

namespace fs = std::filesystem;
using testing_support::slurp;

namespace {

class BatchBrowsers : public testing_support::DevToolsStandIn {
 protected:
  void TearDown() override { app::setBatchBrowsersForTests(0); }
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
      EXPECT_EQ(png, picture());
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
