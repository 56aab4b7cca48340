/*
 * Gives the local date, or the override's text when one is set, with one mutex guarding both.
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
  // Runs with the lock held, so the override must not call today or setDayStamp itself.
  if (dayOverride) return dayOverride();
  std::time_t now = std::time(nullptr);
  char text[16] = "";
  if (const std::tm* t = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d", t);
  return text;
}

void setDayStamp(std::function<std::string()> today) {
  std::lock_guard<std::mutex> hold(clockLock);
  dayOverride = std::move(today);
}

}  // namespace app
