#include "storage/preferences.h"

#include "lib/json.h"
#include "platform/platform.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/stored_file.h"

namespace app {
namespace {

std::string prefsPath() { return platform::joinPath(configDir(), "prefs.json"); }

}  // namespace

Prefs loadPrefs() {
  Prefs prefs;
  StoredFile file = readStored(prefsPath());
  // Kept for whoever wants to look at it; a failed move leaves defaults all the same.
  if (file.state == Stored::Broken) static_cast<void>(setAside(prefsPath()));
  if (file.state != Stored::Valid) return prefs;
  // The scanner found the file valid; its members are read in place. Keys match without
  // regard to letter case, as in request bodies; a later duplicate wins.
  auto isBool = [](std::string_view v) { return v == "true" || v == "false"; };
  for (const json::Member& m : json::members(file.bytes)) {
    if (json::sameKey(m.key, "accepted")) {
      if (isBool(m.value)) prefs.Accepted = m.value == "true";
    } else if (json::sameKey(m.key, "abroad")) {
      if (isBool(m.value)) prefs.Abroad = m.value == "true";
    } else if (json::sameKey(m.key, "place")) {
      if (m.value[0] == '"') prefs.Place = json::text(m.value);
    } else if (json::sameKey(m.key, "shabbatEnd")) {
      if (m.value[0] == '"') prefs.ShabbatEnd = json::text(m.value);
    } else if (json::sameKey(m.key, "seen") && m.value[0] == '{') {
      prefs.Seen.clear();
      for (const json::Member& s : json::members(m.value)) {
        if (isBool(s.value)) prefs.Seen[s.key] = s.value == "true";
      }
    }
  }
  return prefs;
}

std::string prefsText(const Prefs& prefs) {
  std::string out = "{\n \"accepted\": ";
  out += prefs.Accepted ? "true" : "false";
  if (prefs.Abroad) out += ",\n \"abroad\": true";
  if (!prefs.Place.empty()) out += ",\n \"place\": " + json::quote(prefs.Place);
  if (!prefs.ShabbatEnd.empty()) out += ",\n \"shabbatEnd\": " + json::quote(prefs.ShabbatEnd);
  if (!prefs.Seen.empty()) {
    out += ",\n \"seen\": {\n";
    bool first = true;
    for (const auto& [id, seen] : prefs.Seen) {  // std::map: sorted by bytes
      if (!first) out += ",\n";
      first = false;
      out += "  " + json::quote(id) + ": " + (seen ? "true" : "false");
    }
    out += "\n }";
  }
  out += "\n}";
  return out;
}

Status savePrefs(const Prefs& prefs) {
  // A file that could not be read may hold what the user chose: it is never replaced by
  // what the defaults made of it (a broken one was set aside by loadPrefs already).
  if (readStored(prefsPath()).state == Stored::Unreadable)
    return Status::failed(prefsPath() + " cannot be read");
  return replaceFileDurably(prefsPath(), prefsText(prefs));
}

std::mutex& prefsLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace app
