// The preferences file, "prefs.json" in the settings folder, and its lock.
#pragma once
#include <map>
#include <mutex>
#include <string>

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

// The preferences from "prefs.json". A missing, unreadable or invalid file reads as the
// defaults; a member of the wrong kind is skipped. A file that was read whole and is not
// valid JSON is first set aside (setAside), so that the next save cannot replace it.
// Never fails.
Prefs loadPrefs();

// The text of "prefs.json" for prefs: one space of indent per level, a line break after
// every opening brace and every member, "seen" sorted and left out when empty, "abroad"
// written only when true, "place" and "shabbatEnd" only when not empty.
std::string prefsText(const Prefs& prefs);

// Writes "prefs.json" through replaceFileDurably. Fails with the system's error, and without
// writing when the file there cannot be read (readStored's Unreadable), as a save of
// "data.json" does.
Status savePrefs(const Prefs& prefs);

// The prefs lock: held around every load, and every load, change and save, of
// "prefs.json" (the state, accept and announcement routes). The functions above take no
// lock of their own.
std::mutex& prefsLock();

}  // namespace app
