// Local storage: the settings folder (work data, draft, preferences, daily backups) and
// the output folder under Documents; the safe write, the preferences file, backup
// trimming, safe file names and free output paths. Paths are UTF-8 text.
//
// Nothing here locks: callers hold the prefs lock around every load (and change and
// save) of the preferences, and the data lock around every write of "data.json".
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace app {

// The preferences file, "prefs.json".
struct Prefs {
  bool Accepted = false;             // the terms were accepted in the first-run dialog
  std::map<std::string, bool> Seen;  // dismissed announcement ids, each mapped to true
  bool Abroad = false;               // the calendar of the date help is that of abroad
  // Where the date help's hours are: a city id or "lat,lon"; "" for Jerusalem.
  std::string Place{};
  // How Shabbat ends there: "" by the sun's depression, "72" for the fixed minutes.
  std::string ShabbatEnd{};
};

// The most daily backups kept.
inline constexpr std::size_t kBackupsKept = 40;

// Roaming application data + "ParvexVelitrum" (the temporary folder when no roaming
// folder is known). Creates nothing.
std::string configDir();

// configDir + "data.json"; creates nothing.
std::string dataPath();

// configDir + "backups"; creates nothing.
std::string backupDir();

// Documents + "Velitrum", created with its parents on every call; a failure to create it
// is ignored here (the write that follows reports it).
std::string outputDir();

// The preferences from "prefs.json". A missing, unreadable or invalid file reads as the
// defaults; a member of the wrong kind is skipped. A file that was read whole and is not
// valid JSON is first set aside (setAside), so that the next save cannot replace it.
// Never fails.
Prefs loadPrefs();

// The text of "prefs.json" for prefs: one space of indent per level, a line break after
// every opening brace and every member, "seen" sorted and left out when empty, "abroad"
// written only when true, "place" and "shabbatEnd" only when not empty.
std::string prefsText(const Prefs& prefs);

// Writes "prefs.json" through writeFileSafe. Fails with the system's error, and without
// writing when the file there cannot be read (readStored's Unreadable), as a save of
// "data.json" does.
Status savePrefs(const Prefs& prefs);

// Writes bytes to path + ".tmp", flushes it to disk, renames it over path and flushes the
// folder, so that path holds either its old content or all of bytes, even after a power
// cut. Creates the folder with its parents first. Fails with the system's error; a failed
// write may leave the ".tmp" file behind, never a broken path.
Status writeFileSafe(const std::string& path, const std::string& bytes);

// Removes the oldest files whose names begin with "data-" from the backups folder until
// at most kBackupsKept remain. Never fails; a failed removal is skipped.
void trimBackups();

// A file name without extension made from name: characters Windows forbids collapsed to
// spaces, invisible formatting characters (direction controls, zero-width ones) dropped,
// Unicode white space trimmed and collapsed, trailing dots and spaces removed,
// cut to 60 code points (the cut is the last step). Never names another folder.
// Returns fallback when nothing is left, or when what is left is a Windows device name
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension).
std::string safeName(const std::string& name, const std::string& fallback);

// folder + base + ext, or folder + base + " (n)" + ext for n = 2, 3, …: the first
// candidate that the file system clearly reports as absent. A candidate whose check fails
// for any other reason counts as taken. Returns empty text when none of the first
// kFreePathTries candidates is free.
inline constexpr int kFreePathTries = 4000;
std::string freePath(const std::string& folder, const std::string& base, const std::string& ext);

// Every file the program writes into the user's output folder follows one rule, so that
// no user file is ever removed or replaced and no half-written file ever carries a name
// the user sees:
//   1. makePartialFile: a new, empty file named for this run alone, created exclusively;
//   2. the output is written into that file (a browser, or writeNewFile's bytes);
//   3. once the file is known to be whole, placeNewFile moves it to the first free name
//      with a rename that never replaces; a file that is not whole is removed (only the
//      partial file, which is the run's own).
// writeNewFile does all three for bytes held in memory.

// folder + ".velitrum-" + 20 random hexadecimal digits + ".part" + ext, created
// exclusively and empty, and noted in the settings folder's "partial-files.json" until
// placeNewFile moves it. Returns its path; fails with the system's error. The noted
// partial files unwritten for an hour, left by a run that never ended, are removed first
// (here and in writeNewFile): only those this program made, and never through a link.
// writeNewFile's own partial file lives only within its call and is not noted.
Result<std::string> makePartialFile(const std::string& folder, const std::string& ext);

// Moves the whole file partial to freePath(folder, base, ext) without ever replacing a file:
// when another file takes that name meanwhile, the next free name is tried. Returns the
// final path. On failure the partial file stays where it is and the error reads "rename "
// + partial + " " + the name tried + ": " + the system's description.
inline constexpr int kPlaceTries = 8;
Result<std::string> placeNewFile(const std::string& partial, const std::string& folder,
                                 const std::string& base, const std::string& ext);

// Writes bytes to a partial file in folder and places it (placeNewFile) under
// freePath(folder, base, ext). Returns the full path, or fails when no file could be
// written; nothing of a failed write stays behind.
Result<std::string> writeNewFile(const std::string& folder, const std::string& base,
                                 const std::string& ext, const std::string& bytes);

// A UTF-8 path text as a std::filesystem path, and back (so that Windows does not read
// the text in its ANSI code page).
std::filesystem::path fsPath(const std::string& utf8);
std::string pathText(const std::filesystem::path& path);

// True when the file system says clearly that nothing is at path; false when something
// is there or the check fails for another reason.
bool pathAbsent(const std::string& path);

// The whole content of a regular file, or nothing when it cannot be read or something
// else is there (a pipe, a device or a folder, which are never read or waited on).
std::optional<std::string> readFile(const std::string& path);

// What a look at a stored JSON file ("data.json", "draft.json", "prefs.json") found.
enum class Stored {
  Absent,      // the file system says clearly that nothing is there
  Valid,       // read whole, valid JSON; bytes holds it
  Broken,      // read whole, not valid JSON (empty, cut short, junk); bytes holds it
  Unreadable,  // something is there that could not be read: a folder, a pipe, a device,
               // no permission, an I/O error, or a check that failed; it is left alone
};
struct StoredFile {
  Stored state = Stored::Absent;
  std::string bytes;
};
StoredFile readStored(const std::string& path);

// Moves a broken file aside, beside itself, to the first free name of
// name + ".broken-" + today's day stamp (then " (2)", " (3)", …) with a rename that never
// replaces, so that an earlier one is never lost, and flushes the rename to disk. Returns the new
// file name (no folder).
Result<std::string> setAside(const std::string& path);

// The days of the daily backups: the part between "data-" and ".json" of every such file
// name in the backups folder that is a real calendar day (isDayStamp), oldest first.
// Empty when the folder cannot be listed.
std::vector<std::string> backupDays();

// The newest day stamp among the daily backups' days, or nothing.
std::optional<std::string> newestBackupDay();

// The secret this program's pages are given keys from (instance/instance.h): 64
// hexadecimal characters in the settings folder's "page-secret", made on first use and
// the same for every run after, so that a page of a new run can read what a page of an
// earlier run kept. Another account cannot read the folder, so a page that its listener
// serves on our port holds none of it. When the file cannot be made or read, a secret
// for this run alone.
std::string pageSecret();

// The prefs lock: held around every load, and every load, change and save, of "prefs.json"
// (the state, accept and announcement routes).
std::mutex& prefsLock();

}  // namespace app
