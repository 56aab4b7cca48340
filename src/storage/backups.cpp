#include "storage/backups.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/day_stamp.h"
#include "platform/platform.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/paths.h"

namespace app {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPrefix = "data-", kSuffix = ".json";

}  // namespace

std::string backupFileName(const std::string& day) {
  return std::string(kPrefix) + day + std::string(kSuffix);
}

std::optional<std::string> backupFileDay(const std::string& n) {
  if (n.size() <= kPrefix.size() + kSuffix.size() || n.compare(0, kPrefix.size(), kPrefix) != 0 ||
      n.compare(n.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return std::nullopt;
  }
  return n.substr(kPrefix.size(), n.size() - kPrefix.size() - kSuffix.size());
}

std::string backupPath(const std::string& day) {
  return platform::joinPath(backupDir(), backupFileName(day));
}

void keepDayBackup(const std::string& bytes) {
  // Only a clear "nothing there" makes one: a check that fails keeps whatever is there.
  std::string backup = backupPath(today());
  if (!pathAbsent(backup)) return;
  static_cast<void>(replaceFileDurably(backup, bytes));
  trimBackups();
}

void trimBackups() {
  std::error_code ec;
  fs::directory_iterator it(fsPath(backupDir()), ec), end;
  if (ec) return;
  std::vector<fs::path> names;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    fs::path p = it->path();
    if (pathText(p.filename()).starts_with(kPrefix)) names.push_back(p);
  }
  // Byte order of the names; with day stamps that is oldest first.
  std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
    return pathText(a.filename()) < pathText(b.filename());
  });
  for (std::size_t i = 0; i + kBackupsKept < names.size(); ++i) fs::remove(names[i], ec);
}

std::vector<std::string> backupDays() {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fsPath(backupDir()), ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(pathText(it->path().filename()));
  if (ec) return {};  // a folder that cannot be listed lists nothing
  std::sort(names.begin(), names.end());
  std::vector<std::string> days;
  for (const std::string& n : names) {
    std::optional<std::string> day = backupFileDay(n);
    // Only a real day: the backup read takes nothing else, so nothing else is offered.
    if (day && isDayStamp(*day)) days.push_back(std::move(*day));
  }
  return days;
}

std::optional<std::string> newestBackupDay() {
  std::vector<std::string> days = backupDays();
  if (days.empty()) return std::nullopt;
  return *std::max_element(days.begin(), days.end());
}

}  // namespace app
