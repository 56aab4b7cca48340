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

// Holds the busy counter up for as long as it lives, so every way out lowers it again: a
// route that writes into Documents holds one while it works.
struct BusyWhile {
  BusyWhile() { setBusy(1); }
  ~BusyWhile() { setBusy(-1); }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;
};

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

// True once for each time the busy counter fell to 0, asked while nothing is busy: the
// outputs that were busy have all ended since the last time it said so.
bool outputsEndedSinceAsked();

}  // namespace app
