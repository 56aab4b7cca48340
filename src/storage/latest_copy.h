// The day's latest copy of the work document, beside its daily backup: the daily backup
// holds the day's first save, the latest copy a save at most kLatestCopyEvery older than
// the day's last one, so a data.json lost in the evening costs minutes of the day, not
// the day. The copies live in the backups folder's "latest" folder, named as the daily
// backups ("data-" + day stamp + ".json"), where a program that knows only the daily
// backups never looks.
//
// Nothing here locks: callers hold the data lock.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app {

inline constexpr std::chrono::seconds kLatestCopyEvery{300};

// backupDir + "latest" + backupFileName(day); creates nothing.
std::string latestCopyPath(const std::string& day);

// After a save of bytes: writes today's latest copy through replaceFileDurably when there is
// none, or when the one there was written kLatestCopyEvery ago or more (or, the clock
// having been set back, in the future), then trims the copies. A failure is ignored: the
// save itself has succeeded.
void keepLatestCopy(const std::string& bytes);

// Removes every latest copy whose day has no daily backup left, so the copies keep as many
// days as the daily backups. Never fails; a failed removal is skipped.
void trimLatestCopies();

// The days that have a latest copy, oldest first. Empty when there are none.
std::vector<std::string> latestCopyDays();

// Replaces the clock the copies' ages are measured on (tests); an empty function restores
// the file system's own clock.
void setCopyClock(std::function<std::filesystem::file_time_type()> now);

}  // namespace app
