// Files written into the user's output folder: never replacing one, never seen half
// written, under names made safe for every file system the program runs on.
#pragma once
#include <string>

#include "lib/result.h"

namespace app {

// A file name without extension made from name: characters Windows forbids collapsed to
// spaces, invisible formatting characters (direction controls, zero-width ones) dropped,
// Unicode white space trimmed and collapsed, trailing dots and spaces removed,
// cut to 60 code points (the cut is the last step). Never names another folder.
// Returns fallback when nothing is left, or when what is left is a Windows device name
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an extension).
std::string safeName(const std::string& name, const std::string& fallback);

// folder + base + ext, or folder + base + " (n)" + ext for n = 2, 3, …: the first
// candidate that the file system clearly reports as absent. A candidate whose check fails
// for any other reason counts as taken. Fails when none of the first kFreePathTries
// candidates is free.
inline constexpr int kFreePathTries = 4000;
Result<std::string> freePath(const std::string& folder, const std::string& base, const std::string& ext);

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

}  // namespace app
