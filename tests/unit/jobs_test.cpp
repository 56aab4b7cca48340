// The job store: ids, exact data, the sweep of jobs more than 2 hours old, output jobs
// released once made, and the cap on the bytes all jobs hold.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "server/jobs.h"

namespace {

using namespace std::chrono;

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    now = steady_clock::now();
    app::setJobClock([this] { return now; });
  }
  void TearDown() override { app::setJobClock(nullptr); }
  steady_clock::time_point now;
};

TEST_F(Jobs, KeepsDataAndPartsExactly) {
  std::string a =
      app::addJob(std::string(R"({"inv" : {"size":"a5"}})"), std::vector<std::string>{});
  std::string b = app::addJob(std::nullopt, std::nullopt);
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{20}")));
  auto ja = app::getJob(a);
  ASSERT_TRUE(ja);
  EXPECT_EQ(ja->Data, R"({"inv" : {"size":"a5"}})");
  EXPECT_EQ(ja->Parts, std::vector<std::string>{});
  auto jb = app::getJob(b);
  ASSERT_TRUE(jb);
  EXPECT_FALSE(jb->Data);
  EXPECT_FALSE(jb->Parts);
  EXPECT_FALSE(app::getJob("0123456789abcdef0123"));
  EXPECT_FALSE(app::getJob(""));
}

TEST_F(Jobs, SweptOnlyByTheNextAddAfterMoreThanTwoHours) {
  std::string exact = app::addJob(std::string("1"), std::nullopt);
  now += seconds(1);
  std::string older = app::addJob(std::string("2"), std::nullopt);
  now += hours(2);  // `older` is exactly 2 hours old, `exact` 2 hours and 1 second
  EXPECT_TRUE(app::getJob(exact)) << "reading never sweeps";
  app::addJob(std::string("3"), std::nullopt);
  EXPECT_FALSE(app::getJob(exact));
  EXPECT_TRUE(app::getJob(older));
  now += nanoseconds(1);
  app::addJob(std::string("4"), std::nullopt);
  EXPECT_FALSE(app::getJob(older));
}

// Window jobs (printing) stay as the sweep allows, but past kJobMemory the oldest of them
// go first; an output's job stays while its output is made, whatever the cap, and is gone
// once released.
TEST_F(Jobs, OutputJobsAreReleasedAndWindowJobsKeptWithinTheCap) {
  now += hours(3);
  app::addJob(std::nullopt, std::nullopt);  // sweeps away the jobs of other tests
  const std::string big(app::kJobMemory / 4 - 16, 'x');  // four fit, a fifth does not
  std::vector<std::string> windows;
  for (int i = 0; i < 5; ++i) {
    now += seconds(1);
    windows.push_back(app::addJob(big, std::vector<std::string>{"p"}));
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<bool>(app::getJob(windows[i])), i >= 1) << i;
  EXPECT_LE(app::jobBytes(), app::kJobMemory);

  std::vector<std::string> outputs;
  for (int i = 0; i < 5; ++i) {
    now += seconds(1);
    outputs.push_back(app::addJob(big, std::nullopt, app::JobUse::Output));
  }
  for (const std::string& w : windows) EXPECT_FALSE(app::getJob(w)) << "windows go first";
  for (const std::string& o : outputs) EXPECT_TRUE(app::getJob(o)) << "outputs still being made stay";
  EXPECT_EQ(app::jobBytes(), 5 * big.size()) << "every window job went";

  {
    app::JobRelease made(outputs[0]);
    EXPECT_TRUE(app::getJob(outputs[0]));
  }
  EXPECT_FALSE(app::getJob(outputs[0]));
  for (std::size_t i = 1; i < outputs.size(); ++i) app::releaseJob(outputs[i]);
  app::releaseJob(outputs[1]);  // twice: nothing more happens
  EXPECT_EQ(app::jobBytes(), 0u);

  // A single job past the cap is kept: it is the one just asked for.
  std::string huge = app::addJob(std::string(app::kJobMemory + 1, 'y'), std::nullopt);
  EXPECT_TRUE(app::getJob(huge));
  now += hours(3);
  app::addJob(std::nullopt, std::nullopt);
}

}  // namespace
