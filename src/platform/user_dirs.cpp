/*
 * Finds the folder that a key names in shell-style assignments, without running a shell or
 * checking that the folder exists. A file is read whole, its text is cut at newlines, and each
 * line is parsed on its own, so a malformed line spoils no other. No state is kept between calls;
 * the caller supplies the home folder.
 */
#include "platform/user_dirs.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The folder one line names for key, or nothing.
std::optional<std::string> lineValue(std::string_view line, std::string_view key,
                                     const std::string& home) {
  std::size_t i = line.find_first_not_of(" \t");
  // A longer name that begins with key passes here but fails the next test, where '=' must follow.
  if (i == std::string_view::npos || line.compare(i, key.size(), key) != 0) return std::nullopt;
  i = line.find_first_not_of(" \t", i + key.size());
  if (i == std::string_view::npos || line[i] != '=') return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string_view::npos) return std::nullopt;
  std::string value;
  if (line[i] == '"') {
    bool closed = false;
    for (++i; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) return std::nullopt;
  } else {
    std::size_t end = line.find_first_of(" \t#", i);
    value = std::string(
        line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
  }
  std::string dir;
  // Only a slash or the end may follow $HOME: with home /home/a, $HOME/Docs gives /home/a/Docs,
  // while $HOMEX/Docs is refused below.
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return std::nullopt;
    dir = home + value.substr(5);
  } else if (!value.empty() && value[0] == '/') {
    dir = value;
  } else {
    return std::nullopt;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::optional<std::string> userDirFromText(std::string_view text, std::string_view key,
                                           const std::string& home) {
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A later line that yields nothing leaves the earlier find in place.
    if (auto dir = lineValue(text.substr(start, end - start), key, home)) found = std::move(dir);
    start = end + 1;
  }
  return found;
}

std::optional<std::string> readUserDir(const std::string& path, std::string_view key,
                                       const std::string& home) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The stream's own read, which turns a failure (a folder at path) into a failed state.
  std::ostringstream text;
  // An empty file fails here too, since inserting no characters sets failbit; the answer is
  // nothing either way.
  if (!(text << in.rdbuf())) return std::nullopt;
  return userDirFromText(text.str(), key, home);
}

}  // namespace platform
