// The state of a stored JSON file of the settings folder ("data.json", "draft.json",
// "prefs.json"), and the move that keeps a broken one.
#pragma once
#include <string>

#include "lib/result.h"

namespace app {

// What a look at a stored JSON file found.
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
// replaces, so that an earlier one is never lost, and flushes the rename to disk. Returns
// the new file name (no folder).
Result<std::string> setAside(const std::string& path);

// Makes way for a replacing write of path, whose look found file: a broken file is set
// aside first; a file that cannot be read, or cannot be moved, is never replaced, and
// this fails.
Status makeWay(const StoredFile& file, const std::string& path);

}  // namespace app
