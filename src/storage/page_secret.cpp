#include "storage/page_secret.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "lib/ids.h"
#include "platform/platform.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/paths.h"

namespace app {
namespace fs = std::filesystem;

std::string pageSecret() {
  static const std::string secret = [] {
    const std::string path = platform::joinPath(configDir(), "page-secret");
    auto isSecret = [](const std::string& s) {
      return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    if (std::optional<std::string> kept = readFile(path); kept && isSecret(*kept)) return *kept;
    std::string made = newToken() + newToken().substr(0, 16);
    if (!pathAbsent(path)) return made;  // there, but unusable: it is left as it is
    std::error_code ec;
    fs::create_directories(fsPath(configDir()), ec);
    // Made exclusively: of two runs starting at once, the one that made it first wins.
    if (platform::writeFileNew(path, made).ok()) return made;
    std::optional<std::string> other = readFile(path);
    return other && isSecret(*other) ? *other : made;
  }();
  return secret;
}

}  // namespace app
