// The idle rule and its watchdog on a clock of the test's own: the 45-second edge, the
// 5-second beat, requests and the busy counter holding the exit off.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "instance/activity.h"
#include "lifecycle/watchdog.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class Activity : public ::testing::Test {
 protected:
  void SetUp() override {
    start = steady_clock::now();
    now = start;
    app::setActivityClock([this] { return now; });
    app::seen();
  }
  void TearDown() override {
    app::setActivityClock(nullptr);
    app::seen();
  }

  // Runs the watchdog on the test clock. Each wait moves the clock on; `at` holds what
  // happens at a given time since the start (a request seen, the counter moved).
  // Returns the time since the start at which the watchdog ended the process.
  steady_clock::duration runWatchdog(std::map<steady_clock::duration, std::function<void()>> at) {
    bool quit = false;
    app::watchIdle(
        [&](steady_clock::duration d) {
          auto from = now - start;
          for (auto it = at.upper_bound(from); it != at.end() && it->first <= from + d; ++it) {
            now = start + it->first;
            it->second();
          }
          now = start + from + d;
          if (now - start > 1h) throw std::runtime_error("the watchdog never ended the process");
        },
        [&] { quit = true; });
    EXPECT_TRUE(quit);
    return now - start;
  }

  steady_clock::time_point start, now;
};

TEST_F(Activity, IdleOnlyAfterMoreThan45SecondsWithNothingBusy) {
  struct Case {
    steady_clock::duration since;
    int busy;
    bool idle;
  };
  const Case cases[] = {
      {0s, 0, false},   {44s, 0, false},       {45s, 0, false},   {45s + 1ns, 0, true},
      {10min, 0, true}, {45s + 1ns, 1, false}, {10min, 2, false},
  };
  for (const auto& c : cases) {
    now = start;
    app::seen();
    now = start + c.since;
    app::setBusy(c.busy);
    EXPECT_EQ(app::idle(), c.idle)
        << duration_cast<milliseconds>(c.since).count() << " ms, busy " << c.busy;
    app::setBusy(-c.busy);
  }
}

TEST_F(Activity, ARequestStartsTheIdleTimeAfresh) {
  now = start + 44s;
  app::seen();
  now = start + 60s;
  EXPECT_FALSE(app::idle());
  EXPECT_EQ(app::sinceSeen(), 16s);
  now = start + 89s + 1ms;
  EXPECT_TRUE(app::idle());
}

TEST_F(Activity, TheWatchdogEndsTheProcessAtTheFirstBeatPastTheLimit) {
  struct Case {
    const char* name;
    std::map<steady_clock::duration, std::function<void()>> at;
    steady_clock::duration ends;
  };
  const Case cases[] = {
      // Beats at 5, 10, ... s: 45 s after a request at 0 is not yet more than 45 s.
      {"no request after the start", {}, 50s},
      {"a request just before a beat", {{4999ms, [] { app::seen(); }}}, 50s},
      {"a request on a beat", {{5s, [] { app::seen(); }}}, 55s},
      {"requests 44 s apart, the last at 100 s",
       {{4s, app::seen}, {8s, app::seen}, {52s, app::seen}, {96s, app::seen}, {100s, app::seen}},
       150s},
      {"busy from 10 s to 62 s",
       {{10s, [] { app::setBusy(1); }}, {62s, [] { app::setBusy(-1); }}},
       65s},
      {"two outputs overlapping",
       {{10s, [] { app::setBusy(1); }},
        {20s, [] { app::setBusy(1); }},
        {30s, [] { app::setBusy(-1); }},
        {70s, [] { app::setBusy(-1); }}},
       70s},
  };
  for (const auto& c : cases) {
    start = steady_clock::now();
    now = start;
    app::seen();
    EXPECT_EQ(runWatchdog(c.at), c.ends) << c.name;
    EXPECT_FALSE(app::busy()) << c.name;
  }
}

// The free memory goes back once per end of the outputs, and only while nothing is busy.
TEST_F(Activity, OutputsEndOncePerFallOfTheBusyCounter) {
  (void)app::outputsEndedSinceAsked();  // what earlier tests left
  EXPECT_FALSE(app::outputsEndedSinceAsked()) << "nothing ran";
  app::setBusy(1);
  app::setBusy(1);
  app::setBusy(-1);
  EXPECT_FALSE(app::outputsEndedSinceAsked()) << "one output still runs";
  app::setBusy(-1);
  app::setBusy(1);
  EXPECT_FALSE(app::outputsEndedSinceAsked()) << "ended, but busy again";
  app::setBusy(-1);
  EXPECT_TRUE(app::outputsEndedSinceAsked());
  EXPECT_FALSE(app::outputsEndedSinceAsked()) << "said once";
}

// The suites' shorter idle limit: whole seconds from 1 to 45, anything else the real one.
TEST(IdleLimit, OnlyWholeSecondsUpToTheRealLimitShortenIt) {
  const std::pair<const char*, steady_clock::duration> cases[] = {
      {"15", 15s}, {"1", 1s}, {"45", 45s}, {"09", 9s},
      {"", app::kIdleLimit}, {"0", app::kIdleLimit}, {"46", app::kIdleLimit},
      {"99", app::kIdleLimit}, {"100", app::kIdleLimit}, {"-5", app::kIdleLimit},
      {" 15", app::kIdleLimit}, {"1.5", app::kIdleLimit}, {"abc", app::kIdleLimit},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(app::idleLimitFrom(text), want) << '"' << text << '"';
}

}  // namespace
