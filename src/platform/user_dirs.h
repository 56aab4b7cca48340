// The XDG user-dirs.dirs file, which names the user's own folders (Documents among them),
// read as the shell reads it. Plain logic, built on every system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder that key (as "XDG_DOCUMENTS_DIR") names in the text of a user-dirs.dirs file:
// a line `key=value`, the value "$HOME/..." or an absolute path, in double quotes with
// backslash escapes, or bare up to a blank or '#'. The last valid line wins; a line with a
// relative value, an unclosed quote or $HOME while home is empty is passed over. Trailing
// slashes are dropped. Nothing when no line names the folder.
std::optional<std::string> userDirFromText(std::string_view text, std::string_view key,
                                           const std::string& home);

// userDirFromText on the file at path; nothing when it cannot be read.
std::optional<std::string> readUserDir(const std::string& path, std::string_view key,
                                       const std::string& home);

}  // namespace platform
