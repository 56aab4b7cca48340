#include "app/activity.h"

#include <cstdlib>
#include <mutex>
#include <thread>

namespace app {
namespace {

std::mutex seenLock;
std::chrono::steady_clock::time_point lastSeen = std::chrono::steady_clock::now();

std::mutex busyLock;
std::int32_t busyCount = 0;

}  // namespace

void seen() {
  std::lock_guard<std::mutex> lock(seenLock);
  lastSeen = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::duration sinceSeen() {
  std::lock_guard<std::mutex> lock(seenLock);
  return std::chrono::steady_clock::now() - lastSeen;
}

void setBusy(std::int32_t delta) {
  std::lock_guard<std::mutex> lock(busyLock);
  busyCount += delta;
}

bool busy() {
  std::lock_guard<std::mutex> lock(busyLock);
  return busyCount > 0;
}

void watchWindows() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    if (sinceSeen() > std::chrono::seconds(45) && !busy()) quitNow();
  }
}

void quitNow() { std::_Exit(0); }

}  // namespace app
