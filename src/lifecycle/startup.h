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

// The whole life of the process after its start values exist. Returns when there is
// nothing more to do.
void run();

// Asks whatever listens on address (host:port) whether it is an instance of this program.
Probe running(const std::string& address);

// Asks the instance on address to end. The outcome is not examined.
void askToQuit(const std::string& address, const std::string& token);

}  // namespace app
