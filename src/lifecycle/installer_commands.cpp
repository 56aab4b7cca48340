/*
 * Turns an exact match of switch and argument count into a call to start-up or the platform, and
 * its outcome into an exit code.
 */
#include "lifecycle/installer_commands.h"

#include "lifecycle/startup.h"
#include "platform/platform.h"

namespace app {

std::optional<int> installerCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--quit") return static_cast<int>(quitRunning());
  if (args.size() == 1 && args[0] == "--desktop-user")
    return platform::desktopUser() == platform::DesktopUser::Other ? 1 : 0;
  if (args.size() == 2 && args[0] == "--start")
    return platform::startAsDesktopUser(args[1], {}) ? 0 : 1;
  if (args.size() == 2 && args[0] == "--restart")
    return platform::startAsDesktopUser(args[1], {"--serve"}) ? 0 : 1;
  // A known switch with the wrong argument count, such as "--start" without a path, also ends
  // here.
  return std::nullopt;
}

}  // namespace app
