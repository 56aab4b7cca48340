// The switches the installer and the uninstaller give the program (velitrum.exe run from
// their own folder); the program itself reads no other command line than "--serve".
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

// Runs the installer's command that args name and gives its exit code; nothing when args
// name none (the program then starts as ever):
//   --quit          ask the running instance to end and wait (quitRunning's outcome)
//   --desktop-user  1 when the desktop belongs to another user than this process's (an
//                   administrator's password typed for that user), else 0
//   --start PATH    start PATH as the desktop's user, never elevated: 0, or 1 when not started
//   --restart PATH  the same with PATH's "--serve": a server for the windows that were open
//                   on the copy an update replaced, without a window of its own
std::optional<int> installerCommand(const std::vector<std::string>& args);

}  // namespace app
