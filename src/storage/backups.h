// The daily backups of the work document in the settings folder's "backups" folder: the
// day's first save is kept as that day's backup, "data-" + day stamp + ".json", and the
// newest kBackupsKept of them stay. Callers hold the data lock around every write.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The most daily backups kept.
inline constexpr std::size_t kBackupsKept = 40;

// The file name of a backup of day: "data-" + day + ".json" (the day's latest copy has
// the same name in its own folder, latest_copy.h).
std::string backupFileName(const std::string& day);

// The day of a file named backupFileName(day) with a day that is not empty, or nothing.
// The day is not checked to be a calendar day.
std::optional<std::string> backupFileDay(const std::string& fileName);

// backupDir + backupFileName(day); creates nothing.
std::string backupPath(const std::string& day);

// After a save of bytes: when the file system says clearly that today has no backup yet,
// writes bytes as today's backup and trims the backups. A failure is ignored: the save
// itself has succeeded.
void keepDayBackup(const std::string& bytes);

// Removes the oldest files whose names begin with "data-" from the backups folder until
// at most kBackupsKept remain. Never fails; a failed removal is skipped.
void trimBackups();

// The days of the daily backups: the day of every backup file name in the backups folder
// that is a real calendar day (isDayStamp), oldest first. Empty when the folder cannot be
// listed.
std::vector<std::string> backupDays();

// The newest day stamp among the daily backups' days, or nothing.
std::optional<std::string> newestBackupDay();

}  // namespace app
