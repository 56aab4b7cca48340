/*
 * Gives the local date, or the override's text, and checks stamps by their digits and the month's
 * length. The override runs with clockLock held, so it must not call today() or setDayStamp.
 */
#include "lib/day_stamp.h"

#include <ctime>
#include <mutex>

namespace app {
namespace {

std::mutex clockLock;
std::function<std::string()> dayOverride;

}  // namespace

std::string today() {
  std::lock_guard<std::mutex> hold(clockLock);  // also guards localtime's shared result
  if (dayOverride) return dayOverride();
  std::time_t now = std::time(nullptr);
  char text[16] = "";
  // If localtime gives null, text stays empty and so does the result, which isDayStamp rejects.
  if (const std::tm* t = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d", t);
  return text;
}

bool isDayStamp(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  auto number = [&](std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      // The -1 for a non-digit fails the lower bounds tested below.
      if (t[i] < '0' || t[i] > '9') return -1;
      n = n * 10 + (t[i] - '0');
    }
    return n;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year and 1900 is not; for 2024-02-29 the last test is 29 <= 28 + 1.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

void setDayStamp(std::function<std::string()> today) {
  std::lock_guard<std::mutex> hold(clockLock);
  dayOverride = std::move(today);
}

}  // namespace app
