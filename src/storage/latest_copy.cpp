#include "storage/latest_copy.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "lib/day_stamp.h"
#include "platform/platform.h"
#include "storage/backups.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/paths.h"

namespace app {
namespace fs = std::filesystem;
namespace {

std::function<fs::file_time_type()>& copyClock() {
  static std::function<fs::file_time_type()> clock;
  return clock;
}

fs::file_time_type now() {
  return copyClock() ? copyClock()() : fs::file_time_type::clock::now();
}

std::string latestDir() { return platform::joinPath(backupDir(), "latest"); }

// True when the copy at path is absent, or old enough (or dated ahead of now) to be
// replaced. A copy whose age cannot be read is replaced too.
bool copyDue(const std::string& path) {
  if (pathAbsent(path)) return true;
  std::error_code ec;
  fs::file_time_type written = fs::last_write_time(fsPath(path), ec);
  if (ec) return true;
  auto age = now() - written;
  return age >= kLatestCopyEvery || age < fs::file_time_type::duration::zero();
}

// The days of the backup file names in folder, sorted.
std::vector<std::string> daysIn(const std::string& folder) {
  std::vector<std::string> days;
  std::error_code ec;
  fs::directory_iterator it(fsPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (std::optional<std::string> day = backupFileDay(pathText(it->path().filename())))
      days.push_back(std::move(*day));
  }
  if (ec) return {};
  std::sort(days.begin(), days.end());
  return days;
}

}  // namespace

std::string latestCopyPath(const std::string& day) {
  return platform::joinPath(latestDir(), backupFileName(day));
}

void keepLatestCopy(const std::string& bytes) {
  std::string path = latestCopyPath(today());
  if (!copyDue(path)) return;
  if (!replaceFileDurably(path, bytes).ok()) return;
  // The copy's age is measured on the copy clock, which tests may move.
  std::error_code ec;
  fs::last_write_time(fsPath(path), now(), ec);
  trimLatestCopies();
}

void trimLatestCopies() {
  std::vector<std::string> kept = backupDays();
  for (const std::string& day : latestCopyDays()) {
    if (std::binary_search(kept.begin(), kept.end(), day)) continue;
    std::error_code ec;
    fs::remove(fsPath(latestCopyPath(day)), ec);
  }
}

std::vector<std::string> latestCopyDays() { return daysIn(latestDir()); }

void setCopyClock(std::function<fs::file_time_type()> clock) { copyClock() = std::move(clock); }

}  // namespace app
