/*
 * Carries path text through char8_t strings in both directions, and probes for absence without
 * throwing.
 */
#include "storage/paths.h"

#include <system_error>

namespace app {
namespace fs = std::filesystem;

fs::path fsPath(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string pathText(const fs::path& p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

// Looks at a link itself, not its target, so a dangling link still counts as present.
bool pathAbsent(const std::string& p) {
  std::error_code ec;
  (void)fs::symlink_status(fsPath(p), ec);
  return ec == std::errc::no_such_file_or_directory;
}

}  // namespace app
