#include "lifecycle/activity.h"

#include <cstdlib>
#include <mutex>
#include <thread>

namespace app {
namespace {

std::mutex seenLock;
std::function<std::chrono::steady_clock::time_point()> clock;
std::chrono::steady_clock::time_point lastSeen = std::chrono::steady_clock::now();

std::mutex busyLock;
std::int32_t busyCount = 0;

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
}

bool busy() {
  std::lock_guard<std::mutex> lock(busyLock);
  return busyCount > 0;
}

bool idle() { return sinceSeen() > kIdleLimit && !busy(); }

void watchIdle(const std::function<void(std::chrono::steady_clock::duration)>& wait,
               const std::function<void()>& quit) {
  for (;;) {
    wait(kIdleCheckEvery);
    if (idle()) {
      quit();
      return;
    }
  }
}

void watchWindows() {
  watchIdle([](std::chrono::steady_clock::duration d) { std::this_thread::sleep_for(d); }, quitNow);
  quitNow();
}

void quitNow() { std::_Exit(0); }

}  // namespace app
