/*
 * Works out where the settings, the work document, its backups and the output files live. Only
 * outputDir also creates its folder.
 */
#include "storage/folders.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "program/constants.h"
#include "storage/paths.h"

namespace app {

std::string configDir() {
  std::string base = platform::roamingDir();
  // Without a roaming folder, the settings go under the temporary one.
  if (base.empty()) base = platform::tempDir();
  return platform::joinPath(base, kAppId);
}

std::string dataPath() { return platform::joinPath(configDir(), "data.json"); }

std::string backupDir() { return platform::joinPath(configDir(), "backups"); }

std::string outputDir() {
  std::string dir = platform::joinPath(platform::documentsDir(), kProductTitle);
  std::error_code ec;
  // A failure is ignored here: the path is returned either way.
  std::filesystem::create_directories(fsPath(dir), ec);
  return dir;
}

}  // namespace app
