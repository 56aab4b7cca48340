#include "lifecycle/activity.h"

#include <cstdlib>
#include <mutex>
#include <thread>

#include "output/warm_browser.h"
#include "platform/platform.h"

namespace app {
namespace {

std::mutex seenLock;
std::function<std::chrono::steady_clock::time_point()> clock;
std::chrono::steady_clock::time_point lastSeen = std::chrono::steady_clock::now();

std::mutex busyLock;
std::int32_t busyCount = 0;
bool outputsEnded = false;  // the busy counter fell to 0 since the last release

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
  if (delta < 0 && busyCount == 0) outputsEnded = true;
}

namespace {

// Once the last output is over and the watchdog's next round finds nothing busy, what the
// outputs' threads and buffers took goes back to the system, so that an idle program stays
// small after a large batch. A round later than the end itself, since a batch's helper
// threads let go of their buffers a little after the batch has answered.
void releaseAfterOutputs() {
  {
    std::lock_guard<std::mutex> lock(busyLock);
    if (!outputsEnded || busyCount > 0) return;
    outputsEnded = false;
  }
  platform::returnFreeMemory();
}

}  // namespace

bool busy() {
  std::lock_guard<std::mutex> lock(busyLock);
  return busyCount > 0;
}

std::chrono::steady_clock::duration idleLimitFrom(const std::string& text) {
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
  watchIdle(
      [](std::chrono::steady_clock::duration d) {
        std::this_thread::sleep_for(d);
        releaseAfterOutputs();
      },
      quitNow);
  quitNow();
}

void quitNow() {
  endWarmBrowser();  // a process group of its own: it would outlive the program
  std::_Exit(0);
}

}  // namespace app
