#include "storage/durable_file.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "storage/paths.h"

namespace app {
namespace fs = std::filesystem;

std::optional<std::string> readFile(const std::string& path) {
  // Only a regular file: a pipe or a device in its place must not hold the caller (and the
  // data lock with it), nor a folder be taken for an empty file.
  Result<std::string> bytes = platform::readRegularFile(path);
  if (!bytes.ok()) return std::nullopt;
  return std::move(bytes.value());
}

Status replaceFileDurably(const std::string& path, const std::string& bytes) {
  return replaceFileDurably(path, bytes, [] {});
}

Status replaceFileDurably(const std::string& path, const std::string& bytes,
                          const std::function<void()>& beforeFlush) {
  fs::path target = fsPath(path);
  fs::path folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return Status::failed(ec.message());
  }
  std::string tmp = path + ".tmp";
  // The temporary file reaches the disk before the rename, and the rename itself is
  // flushed after it: otherwise a power cut could leave a renamed but empty file.
  if (Status s = platform::writeFileDurable(tmp, bytes); !s.ok()) return s;
  if (Status s = platform::renameReplace(tmp, path); !s.ok()) return s;
  beforeFlush();
  platform::syncFolder(pathText(folder.empty() ? fs::path(".") : folder));
  return Status::done();
}

}  // namespace app
