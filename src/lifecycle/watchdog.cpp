#include "lifecycle/watchdog.h"

#include <cstdlib>
#include <thread>

#include "instance/activity.h"
#include "output/warm_browser.h"
#include "platform/platform.h"

namespace app {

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

void runIdleWatchdog() {
  watchIdle(
      [](std::chrono::steady_clock::duration d) {
        std::this_thread::sleep_for(d);
        // Once the last output is over and a round finds nothing busy, what the outputs'
        // threads and buffers took goes back to the system, so that an idle program stays
        // small after a large batch. A round later than the end itself, since a batch's
        // helper threads let go of their buffers a little after the batch has answered.
        if (outputsEndedSinceAsked()) platform::returnFreeMemory();
      },
      quitNow);
  quitNow();
}

void quitNow() {
  endWarmBrowser();  // a process group of its own: it would outlive the program
  std::_Exit(0);
}

}  // namespace app
