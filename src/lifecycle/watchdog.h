// The idle watchdog, which ends the process once it is idle (instance/activity.h), and the
// way out that ends it at once.
#pragma once
#include <chrono>
#include <functional>

namespace app {

// The watchdog's loop: wait(5 s), then look at the idle rule, again and again; once it
// holds, calls quit and returns.
void watchIdle(const std::function<void(std::chrono::steady_clock::duration)>& wait,
               const std::function<void()>& quit);

// The idle watchdog: every 5 s, ends the process with exit code 0 when more than 45 s
// have passed since the last request and nothing is busy, and hands the allocator's free
// memory back to the system once the outputs that were busy have all ended. Never returns.
[[noreturn]] void runIdleWatchdog();

// Ends the process at once with exit code 0. Every save is complete when its route
// answers, so nothing needs flushing on the way out.
[[noreturn]] void quitNow();

}  // namespace app
