/*
 * Keeps the last-seen time and the count of busy work, which idle() combines, and a flag that
 * remembers when that count fell to 0. The time and the count have a mutex each, and idle() takes
 * them one after the other, never together. A replaced clock runs under seenLock, so it must not
 * call back into seen() or sinceSeen().
 */
#include "instance/activity.h"

#include <mutex>
#include <string>

#include "platform/platform.h"

namespace app {
namespace {

std::mutex seenLock;
std::function<std::chrono::steady_clock::time_point()> clock;
std::chrono::steady_clock::time_point lastSeen = std::chrono::steady_clock::now();

std::mutex busyLock;
std::int32_t busyCount = 0;
bool outputsEnded = false;  // the busy counter fell to 0 since outputsEndedSinceAsked said so

// Callers hold seenLock.
std::chrono::steady_clock::time_point now() {
  return clock ? clock() : std::chrono::steady_clock::now();
}

}  // namespace

void seen() {
  std::lock_guard<std::mutex> lock(seenLock);
  lastSeen = now();
}

std::chrono::steady_clock::duration sinceSeen() {
  std::lock_guard<std::mutex> lock(seenLock);
  return now() - lastSeen;
}

void setActivityClock(std::function<std::chrono::steady_clock::time_point()> c) {
  std::lock_guard<std::mutex> lock(seenLock);
  clock = std::move(c);
}

void setBusy(std::int32_t delta) {
  std::lock_guard<std::mutex> lock(busyLock);
  busyCount += delta;
  // Only arriving at exactly 0 counts: going from 2 to 1 to 0 sets the flag at the last step.
  if (delta < 0 && busyCount == 0) outputsEnded = true;
}

bool busy() {
  std::lock_guard<std::mutex> lock(busyLock);
  return busyCount > 0;
}

std::chrono::steady_clock::duration idleLimitFrom(const std::string& text) {
  // At most two digits reach stoi, so it cannot throw: "07" gives 7 s, while "0", "46" and "100"
  // give kIdleLimit.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return kIdleLimit;
  int s = std::stoi(text);
  return s >= 1 && s <= 45 ? std::chrono::seconds(s) : kIdleLimit;
}

std::chrono::steady_clock::duration idleLimit() {
  static const std::chrono::steady_clock::duration limit =
      idleLimitFrom(platform::getEnv("VELITRUM_IDLE_SECONDS_FOR_TESTS"));
  return limit;
}

bool idle() { return sinceSeen() > idleLimit() && !busy(); }

bool outputsEndedSinceAsked() {
  std::lock_guard<std::mutex> lock(busyLock);
  // While work is running the flag stays set for a later call; several falls to 0 between two
  // calls give a single true.
  if (!outputsEnded || busyCount > 0) return false;
  outputsEnded = false;
  return true;
}

}  // namespace app
