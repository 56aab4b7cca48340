// Processes on Windows: arguments reach the started program exactly as given (as
// CommandLineToArgvW splits them), a run that outlives its limit is killed with every
// process it started, and a detached start does not wait.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "windows_fixture.h"

using namespace wintest;
using Clock = std::chrono::steady_clock;

namespace {

long long msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = freshCalls();
    unsetEnv("VELITRUM_STAND_IN_WAIT");
    unsetEnv("VELITRUM_STAND_IN_CHILD");
    unsetEnv("VELITRUM_STAND_IN_OUTPUT");
  }
  std::string calls;
};

}  // namespace

TEST_F(Processes, EveryArgumentArrivesWholeAndNoTextAddsOne) {
  const std::vector<std::string> args = {
      "plain",
      "",
      "two words",
      "tab\there",
      "C:\\Program Files\\",  // a trailing backslash before the closing quote
      "a\\\\b\\c",            // backslashes before no quote stay as they are
      "say \"hi\"",
      "back\\\"slash",  // a backslash right before a quote
      "\\\\\"",
      "\"",
      "\\",
      "x\" \"--evil",  // an attempt to end the argument and add another
      "--app=http://127.0.0.1:47924/?a=1&b=\"2\"",
      "C:\\Users\\דנה כהן\\מסמכים\\הזמנה לחתונה.pdf",
      "line\nbreak",
  };
  ASSERT_TRUE(platform::runWithLimit(standIn(), args, std::chrono::seconds(20)));
  auto runs = recorded(calls, "stand_in");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], args);
}

TEST_F(Processes, AProgramInAFolderWithSpacesAndHebrewStarts) {
  std::string program = freshDir("תוכנה") + "\\Program Files\\Edge Copy\\msedge.exe";
  placeStandIn(program);
  ASSERT_TRUE(platform::runWithLimit(program, {"--one", "two three"}, std::chrono::seconds(20)));
  auto runs = recorded(calls, "msedge");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"--one", "two three"}));
}

TEST_F(Processes, AMissingProgramIsReportedAsNotStarted) {
  EXPECT_FALSE(
      platform::runWithLimit(freshDir("none") + "\\missing.exe", {}, std::chrono::seconds(5)));
  EXPECT_FALSE(platform::spawnDetached(freshDir("none") + "\\missing.exe", {}, true));
  EXPECT_FALSE(platform::runWithLimit("", {}, std::chrono::seconds(5)));
}

TEST_F(Processes, ARunThatEndsIsNotWaitedForToTheLimit) {
  auto began = Clock::now();
  ASSERT_TRUE(platform::runWithLimit(standIn(), {"quick"}, std::chrono::seconds(60)));
  EXPECT_LT(msSince(began), 10000);
  EXPECT_EQ(recorded(calls, "stand_in").size(), 1u);
}

TEST_F(Processes, ARunPastItsLimitIsKilledWithTheProcessesItStarted) {
  setEnv("VELITRUM_STAND_IN_CHILD", "1");
  setEnv("VELITRUM_STAND_IN_WAIT", "-1");
  auto began = Clock::now();
  ASSERT_TRUE(platform::runWithLimit(standIn(), {"hangs"}, std::chrono::milliseconds(2000)));
  long long took = msSince(began);
  EXPECT_GE(took, 1900);
  EXPECT_LT(took, 10000);

  // The child the stand-in started is gone too: it would otherwise hold the browser's
  // profile folder for the next run.
  std::string pidText = readAll(calls + "\\child-pid");
  ASSERT_FALSE(pidText.empty()) << "the stand-in's child never started";
  HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pidText)));
  if (child) {
    EXPECT_EQ(WaitForSingleObject(child, 5000), WAIT_OBJECT_0) << "the child outlived the kill";
    CloseHandle(child);
  }
}

TEST_F(Processes, ADetachedStartReturnsAtOnceAndPassesItsArguments) {
  setEnv("VELITRUM_STAND_IN_WAIT", "3000");
  auto began = Clock::now();
  ASSERT_TRUE(platform::spawnDetached(standIn(), {"detached", "with space"}, true));
  EXPECT_LT(msSince(began), 2000);
  auto runs = awaitRecorded(calls, "stand_in");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"detached", "with space"}));
}
