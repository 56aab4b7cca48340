// The job store: ids, exact data, and the sweep of jobs more than 2 hours old.
#include <gtest/gtest.h>

#include <regex>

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

}  // namespace
