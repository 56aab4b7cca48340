// Folders and the environment on Linux: the XDG folders stand in for Windows' known
// folders, and user-dirs.dirs names the Documents folder.
#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "platform/user_dirs.h"

#include "program/constants.h"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace posix {

// A relative value counts as unset, as the XDG base directory rules ask, so callers move on to
// their next choice.
std::string absoluteEnv(const std::string& name) {
  std::string v = getEnv(name);
  return !v.empty() && v[0] == '/' ? v : std::string();
}

std::string homeDir() {
  std::string home = getEnv("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit, hence the fallback size. The strings in pw point into
  // buf, so pw_dir must be copied out before buf goes.
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  // A user id without an entry also returns 0, but leaves found null.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace posix

using posix::absoluteEnv;
using posix::homeDir;

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

std::string tempDir() {
  std::string t = getEnv("TMPDIR");
  return t.empty() ? std::string("/tmp") : t;
}

// AppData wins and is taken even when relative, unlike XDG_DATA_HOME. With neither set,
// HOME=/home/u gives /home/u/.local/share.
std::string roamingDir() {
  std::string d = getEnv("AppData");
  if (!d.empty()) return d;
  d = absoluteEnv("XDG_DATA_HOME");
  if (!d.empty()) return d;
  std::string home = homeDir();
  if (!home.empty()) return joinPath(joinPath(home, ".local"), "share");
  return tempDir();
}

std::string documentsDir() {
  std::string home = homeDir();
  std::string config = absoluteEnv("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = joinPath(home, ".config");
  // Still empty when there is neither a home nor XDG_CONFIG_HOME; then there is no folder to look
  // in.
  if (!config.empty()) {
    if (auto dir = readUserDir(joinPath(config, "user-dirs.dirs"), "XDG_DOCUMENTS_DIR", home))
      return *dir;
  }
  return joinPath(home.empty() ? tempDir() : home, "Documents");
}

std::string localDir() {
  std::string base = getEnv("LocalAppData");
  if (base.empty()) base = absoluteEnv("XDG_CACHE_HOME");
  if (base.empty()) {
    std::string home = homeDir();
    base = home.empty() ? tempDir() : joinPath(home, ".cache");
  }
  // Added to whichever base was chosen, whereas roamingDir returns its base bare.
  return joinPath(base, app::kAppId);
}

std::string joinPath(const std::string& a, const std::string& b) {
  // An empty a must not turn b into a path from the root.
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

}  // namespace platform
