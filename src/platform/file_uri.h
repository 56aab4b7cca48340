// A file:// address for a path, as handed to a file manager. Plain logic, built on every
// system.
#pragma once

#include <string>

namespace platform {

// "file://" and the absolute path, every byte but the unreserved ones (letters, digits,
// '-', '.', '_', '~') and '/' percent-encoded in capitals: a UTF-8 name's every byte,
// blanks, '#', '%', and commas too (dbus-send splits arrays at commas).
std::string fileUri(const std::string& path);

}  // namespace platform
