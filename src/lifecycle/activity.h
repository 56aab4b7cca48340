// The activity clock and the busy counter that together decide when the process may end.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace app {

inline constexpr auto kIdleLimit = std::chrono::seconds(45);
inline constexpr auto kIdleCheckEvery = std::chrono::seconds(5);

// Records now as the last-seen time. Called for every request whose host is accepted.
void seen();

// Time since the last seen() (or since process start).
std::chrono::steady_clock::duration sinceSeen();

// Adds delta to the busy counter; output routes raise it while they make a file.
void setBusy(std::int32_t delta);

// True while the busy counter is above 0.
bool busy();

// The idle limit: 45 s, or the whole seconds from 1 to 45 in VELITRUM_IDLE_SECONDS_FOR_TESTS,
// which the suites about the idle exit set so as not to wait 45 s each; read once.
std::chrono::steady_clock::duration idleLimit();

// The idle limit that text, the variable's value, gives: kIdleLimit for anything but a
// whole number of seconds from 1 to 45.
std::chrono::steady_clock::duration idleLimitFrom(const std::string& text);

// The idle rule: more than the idle limit since the last seen() and nothing busy.
bool idle();

// Replaces the clock seen() and sinceSeen() read (tests); an empty function restores the
// real one. The last-seen time stays as it was.
void setActivityClock(std::function<std::chrono::steady_clock::time_point()> now);

// The watchdog's loop: wait(5 s), then look at the idle rule, again and again; once it
// holds, calls quit and returns.
void watchIdle(const std::function<void(std::chrono::steady_clock::duration)>& wait,
               const std::function<void()>& quit);

// The idle watchdog: every 5 s, ends the process with exit code 0 when more than 45 s
// have passed since the last request and nothing is busy, and hands the allocator's free
// memory back to the system once the outputs that were busy have all ended. Never returns.
[[noreturn]] void watchWindows();

// Ends the process at once with exit code 0. Every save is complete when its route
// answers, so nothing needs flushing on the way out.
[[noreturn]] void quitNow();

}  // namespace app
