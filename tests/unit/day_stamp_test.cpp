// Day stamps of real calendar days, the only backup names that are listed and read.
#include "lib/day_stamp.h"

#include <gtest/gtest.h>

namespace {

// The table pins both the calendar and the exact form: February 29 passes in 2024 and in 2000, a
// multiple of 400, but not in 1900; year 0000, unpadded parts and a trailing newline are refused.
TEST(DayStamp, OnlyRealCalendarDays) {
  struct Case {
    const char* text;
    bool real;
  } cases[] = {
      {"2024-01-05", true},  {"2024-02-29", true},   {"2000-02-29", true},  {"2023-02-28", true},
      {"2024-12-31", true},  {"0001-01-01", true},   {"9999-12-31", true},  {"2024-04-30", true},
      {"2023-02-29", false}, {"1900-02-29", false},  {"2024-04-31", false}, {"2026-13-40", false},
      {"2024-00-10", false}, {"2024-01-00", false},  {"2024-01-32", false}, {"0000-01-01", false},
      {"2024-1-05", false},  {"2024-01-5", false},   {"2024/01/05", false}, {" 2024-01-05", false},
      {"2024-01-05\n", false}, {"2024-01-0a", false}, {"+024-01-05", false}, {"", false},
      {"<b>", false},
  };
  // EXPECT_EQ does not stop the loop, so one run names each stamp judged wrongly.
  for (const auto& c : cases) EXPECT_EQ(app::isDayStamp(c.text), c.real) << c.text;
}

}  // namespace
