/*
 * Sorts a stored JSON file by whether it can be read and parsed, then clears its path for a
 * replacing save. makeWay trusts the state readStored found and does not look again, so the
 * caller's lock must span both calls.
 */
#include "storage/stored_file.h"

#include <filesystem>
#include <optional>

#include "lib/day_stamp.h"
#include "lib/json.h"
#include "platform/platform.h"
#include "storage/durable_file.h"
#include "storage/new_file.h"
#include "storage/paths.h"

namespace app {
namespace fs = std::filesystem;

StoredFile readStored(const std::string& path) {
  if (pathAbsent(path)) return {};
  std::optional<std::string> bytes = readFile(path);
  // Also the answer when the file vanishes after the check above.
  if (!bytes) return {Stored::Unreadable, {}};
  Stored state = json::valid(*bytes) ? Stored::Valid : Stored::Broken;
  return {state, std::move(*bytes)};
}

Result<std::string> setAside(const std::string& path) {
  fs::path target = fsPath(path);
  std::string folder = pathText(target.parent_path());
  // Never over an earlier copy, even one set aside between the look and the move.
  for (int attempt = 0; attempt < kPlaceTries; ++attempt) {
    // A second broken "data.json" in one day gets " (2)" after the stamp, as the extension is
    // empty.
    Result<std::string> free = freePath(folder, pathText(target.filename()) + ".broken-" + today(), "");
    if (!free.ok()) return Result<std::string>::failed("no free name beside " + path);
    const std::string& aside = free.value();
    bool taken = false;
    Status moved = platform::renameNoReplace(path, aside, taken);
    if (moved.ok()) {
      // A bare file name has an empty parent, meaning the current folder.
      platform::syncFolder(folder.empty() ? "." : folder);
      return pathText(fsPath(aside).filename());
    }
    // Only a taken name is worth another try.
    if (!taken) return Result<std::string>::failed(moved);
  }
  return Result<std::string>::failed("every free name beside " + path + " was taken meanwhile");
}

Status makeWay(const StoredFile& file, const std::string& path) {
  if (file.state == Stored::Unreadable) return Status::failed(path + " cannot be read");
  if (file.state == Stored::Broken) {
    if (Result<std::string> aside = setAside(path); !aside.ok())
      return Status::failed(aside.error());
  }
  // After a move nothing is at path, so file no longer describes it.
  return Status::done();
}

}  // namespace app
