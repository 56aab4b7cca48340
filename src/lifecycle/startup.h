// Start-up: exactly one server of this program on the fixed loopback port, the user's
// window opened on it, and the idle watchdog.
#pragma once
#include <string>

namespace app {

struct Probe {
  bool ours = false;
  std::string version;
  std::string token;
};

// Whether start-up opens the user's window: always, but for the copy a silent update
// brings back for the windows that were open on the one it replaced (they load themselves
// again from it, and without them it ends as idle).
enum class StartWindow { Open, None };

// The whole life of the process after its start values exist. Returns when there is
// nothing more to do.
void run(StartWindow window = StartWindow::Open);

// Asks whatever listens on address (host:port) whether it is an instance of this program.
Probe running(const std::string& address);

// Asks the instance on address to end. The outcome is not examined.
void askToQuit(const std::string& address, const std::string& token);

// How `velitrum --quit` ended; its exit code.
enum class QuitOutcome {
  NoneRunning = 0,  // no instance of ours on the fixed port
  StillRunning = 1, // one is there and did not let go of the port within 15 s
  Ended = 3,        // one was there and has ended
};

// `velitrum --quit`, run by the installer and the uninstaller: asks the instance of this
// user on the fixed port, of any version, to end (as a newer version does at start-up;
// every save it answered is complete) and waits until the port is free, at most 15 s.
QuitOutcome quitRunning();

}  // namespace app
