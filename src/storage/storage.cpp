#include "storage/storage.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/day_stamp.h"
#include "lib/ids.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "program/patterns.h"

namespace app {
namespace fs = std::filesystem;
namespace {

// --- safe names ------------------------------------------------------------------

// The characters of patterns::badFileChars: < > : " / \ | ? * and U+0000 to U+001F.
bool badFileChar(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
         c == '|' || c == '?' || c == '*';
}

// Invisible formatting characters: the direction controls (U+202A-U+202E, U+2066-U+2069,
// the marks U+200E, U+200F and U+061C), which let a name show another extension than its
// own ("abc\u202Efdp.exe" shows as "abcexe.pdf"), and the zero-width and other invisible
// ones. The joiners U+200C and U+200D stay: they shape the letters and emoji beside them.
bool invisibleFormat(char32_t c) {
  return c == 0x00AD || c == 0x061C || c == 0x180E || c == 0x200B || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

// Windows opens a device, not a file, for these names whatever extension follows them
// ("CON.csv" included), so a name that is one of them is no usable file name.
bool isDeviceName(const std::u32string& name) {
  std::u32string stem = name.substr(0, name.find(U'.'));
  while (!stem.empty() && stem.back() == U' ') stem.pop_back();
  if (stem.size() != 3 && stem.size() != 4) return false;
  std::string upper;
  for (char32_t c : stem) {
    if (c >= 0x80) return false;
    upper += static_cast<char>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// --- preferences -------------------------------------------------------------------

std::string prefsPath() { return platform::joinPath(configDir(), "prefs.json"); }

}  // namespace

fs::path fsPath(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string pathText(const fs::path& p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

bool pathAbsent(const std::string& p) {
  std::error_code ec;
  (void)fs::symlink_status(fsPath(p), ec);
  return ec == std::errc::no_such_file_or_directory;
}

// --- folders -------------------------------------------------------------------------

std::string configDir() {
  std::string base = platform::roamingDir();
  if (base.empty()) base = platform::tempDir();
  return platform::joinPath(base, kAppId);
}

std::string dataPath() { return platform::joinPath(configDir(), "data.json"); }

std::string backupDir() { return platform::joinPath(configDir(), "backups"); }

std::string outputDir() {
  std::string dir = platform::joinPath(platform::documentsDir(), kProductTitle);
  std::error_code ec;
  fs::create_directories(fsPath(dir), ec);
  return dir;
}

// --- files ---------------------------------------------------------------------------

std::optional<std::string> readFile(const std::string& path) {
  // Only a regular file: a pipe or a device in its place must not hold the caller (and the
  // data lock with it), nor a folder be taken for an empty file.
  Result<std::string> bytes = platform::readRegularFile(path);
  if (!bytes.ok()) return std::nullopt;
  return std::move(bytes.value());
}

StoredFile readStored(const std::string& path) {
  if (pathAbsent(path)) return {};
  std::optional<std::string> bytes = readFile(path);
  if (!bytes) return {Stored::Unreadable, {}};
  Stored state = json::valid(*bytes) ? Stored::Valid : Stored::Broken;
  return {state, std::move(*bytes)};
}

Result<std::string> setAside(const std::string& path) {
  fs::path target = fsPath(path);
  std::string folder = pathText(target.parent_path());
  // Never over an earlier copy, even one set aside between the look and the move.
  for (int attempt = 0; attempt < kPlaceTries; ++attempt) {
    std::string aside = freePath(folder, pathText(target.filename()) + ".broken-" + today(), "");
    if (aside.empty()) return Result<std::string>::failed("no free name beside " + path);
    bool taken = false;
    Status moved = platform::renameNoReplace(path, aside, taken);
    if (moved.ok()) {
      platform::syncFolder(folder.empty() ? "." : folder);
      return pathText(fsPath(aside).filename());
    }
    if (!taken) return Result<std::string>::failed(moved);
  }
  return Result<std::string>::failed("every free name beside " + path + " was taken meanwhile");
}

std::vector<std::string> backupDays() {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fsPath(backupDir()), ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(pathText(it->path().filename()));
  if (ec) return {};  // a folder that cannot be listed lists nothing
  std::sort(names.begin(), names.end());
  const std::string prefix = "data-", suffix = ".json";
  std::vector<std::string> days;
  for (const std::string& n : names) {
    if (n.size() < prefix.size() + suffix.size() || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::string day = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
    // Only a real day: the backup read takes nothing else, so nothing else is offered.
    if (isDayStamp(day)) days.push_back(std::move(day));
  }
  return days;
}

std::optional<std::string> newestBackupDay() {
  std::optional<std::string> newest;
  for (const std::string& day : backupDays()) {
    if (!newest || day > *newest) newest = day;
  }
  return newest;
}

Status writeFileSafe(const std::string& path, const std::string& bytes) {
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
  platform::syncFolder(pathText(folder.empty() ? fs::path(".") : folder));
  return Status::done();
}

void trimBackups() {
  std::error_code ec;
  fs::directory_iterator it(fsPath(backupDir()), ec), end;
  if (ec) return;
  std::vector<fs::path> names;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    fs::path p = it->path();
    if (pathText(p.filename()).rfind("data-", 0) == 0) names.push_back(p);
  }
  // Byte order of the names; with day stamps that is oldest first.
  std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
    return pathText(a.filename()) < pathText(b.filename());
  });
  for (std::size_t i = 0; i + kBackupsKept < names.size(); ++i) fs::remove(names[i], ec);
}

std::string safeName(const std::string& name, const std::string& fallback) {
  // 1. Every run of forbidden characters becomes one space.
  std::string cleaned;
  cleaned.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    if (!badFileChar(static_cast<unsigned char>(name[i]))) {
      cleaned += name[i++];
      continue;
    }
    while (i < name.size() && badFileChar(static_cast<unsigned char>(name[i]))) ++i;
    cleaned += ' ';
  }
  // 2 and 3. White space trimmed at both ends, every inner run one space.
  std::u32string joined;
  bool gap = false;
  for (char32_t c : utf8::decode(cleaned)) {
    if (invisibleFormat(c)) continue;  // dropped, leaving no gap
    if (utf8::isSpace(c)) {
      gap = !joined.empty();
      continue;
    }
    if (gap) joined += U' ';
    gap = false;
    joined += c;
  }
  // 4. No trailing dots or spaces.
  while (!joined.empty() && (joined.back() == U'.' || joined.back() == U' ')) joined.pop_back();
  // 5. At most 60 code points; not trimmed again.
  if (joined.size() > 60) joined.resize(60);
  // 6. Nothing left, or a device name: the fallback.
  return joined.empty() || isDeviceName(joined) ? fallback : utf8::encode(joined);
}

std::string freePath(const std::string& folder, const std::string& base, const std::string& ext) {
  std::string candidate = platform::joinPath(folder, base + ext);
  for (int n = 2; n <= kFreePathTries; ++n) {
    if (pathAbsent(candidate)) return candidate;
    candidate = platform::joinPath(folder, base + " (" + std::to_string(n) + ")" + ext);
  }
  return pathAbsent(candidate) ? candidate : std::string();
}

namespace {

// The record of the partial files that makePartialFile made, in the settings folder: a
// JSON list of their paths. The sweep removes only what it names, so no file of the
// user's is ever taken for one, whatever its name. Guarded by the partials lock.
std::string partialRecordPath() { return platform::joinPath(configDir(), "partial-files.json"); }

std::mutex& partialsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string> readPartialRecord() {
  StoredFile file = readStored(partialRecordPath());
  std::vector<std::string> paths;
  if (file.state != Stored::Valid) return paths;
  for (std::string_view e : json::elements(file.bytes)) {
    if (!e.empty() && e[0] == '"') paths.push_back(json::text(e));
  }
  return paths;
}

// A record that cannot be written only means a partial file that is never swept.
void writePartialRecord(const std::vector<std::string>& paths) {
  static_cast<void>(writeFileSafe(partialRecordPath(), json::strings(paths)));
}

void recordPartial(const std::string& path) {
  std::lock_guard<std::mutex> hold(partialsLock());
  std::vector<std::string> paths = readPartialRecord();
  paths.push_back(path);
  writePartialRecord(paths);
}

void forgetPartial(const std::string& path) {
  std::lock_guard<std::mutex> hold(partialsLock());
  std::vector<std::string> paths = readPartialRecord();
  auto gone = std::remove(paths.begin(), paths.end(), path);
  if (gone == paths.end()) return;
  paths.erase(gone, paths.end());
  writePartialRecord(paths);
}

// The recorded partial files of runs that cannot still be alive are removed: every run
// ends within minutes, so a file unwritten for an hour is left by one that never ended
// (the program was killed while the browser wrote). Only a regular file is removed: a
// link or anything else now in its place is no file of ours, and is only forgotten, as
// is a file already gone.
void removeStalePartials() {
  std::lock_guard<std::mutex> hold(partialsLock());
  std::vector<std::string> paths = readPartialRecord(), kept;
  auto now = fs::file_time_type::clock::now();
  for (const std::string& p : paths) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(fsPath(p), ec);
    if (ec || st.type() != fs::file_type::regular) {
      // Forgotten when gone or no longer a file of ours; kept when the look itself failed.
      if (ec && ec != std::errc::no_such_file_or_directory) kept.push_back(p);
      continue;
    }
    auto written = fs::last_write_time(fsPath(p), ec);
    if (ec || now - written <= std::chrono::hours(1) || !fs::remove(fsPath(p), ec)) {
      kept.push_back(p);
    }
  }
  if (kept != paths) writePartialRecord(kept);
}

// A new partial file's path in folder: a name no user file has.
std::string partialPath(const std::string& folder, const std::string& ext) {
  return platform::joinPath(folder, ".velitrum-" + newID() + ".part" + ext);
}

}  // namespace

Result<std::string> makePartialFile(const std::string& folder, const std::string& ext) {
  removeStalePartials();
  // A clash with another run's name only means another try.
  Status made = Status::failed("no partial file");
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string path = partialPath(folder, ext);
    made = platform::writeFileNew(path, "");
    if (made.ok()) {
      recordPartial(path);  // made by us, so the sweep may take it once its run is over
      return path;
    }
    if (pathAbsent(path)) break;  // not a clash: the folder refuses new files
  }
  return Result<std::string>::failed(made);
}

Result<std::string> placeNewFile(const std::string& partial, const std::string& folder,
                                 const std::string& base, const std::string& ext) {
  for (int attempt = 0; attempt < kPlaceTries; ++attempt) {
    std::string path = freePath(folder, base, ext);
    if (path.empty()) return Result<std::string>::failed("no free name in " + folder);
    bool taken = false;
    Status moved = platform::renameNoReplace(partial, path, taken);
    if (moved.ok()) {
      forgetPartial(partial);
      return path;
    }
    if (!taken) {
      return Result<std::string>::failed("rename " + partial + " " + path + ": " + moved.error());
    }
    // The free name was taken between the look and the rename: look again.
  }
  return Result<std::string>::failed("every free name was taken meanwhile in " + folder);
}

Result<std::string> writeNewFile(const std::string& folder, const std::string& base,
                                 const std::string& ext, const std::string& bytes) {
  removeStalePartials();
  std::string partial;
  Status written = Status::failed("no partial file");
  for (int attempt = 0; attempt < 4 && !written.ok(); ++attempt) {
    partial = partialPath(folder, ext);
    // Exclusive creation; a file left half-written (a full disk) is removed again.
    written = platform::writeFileNew(partial, bytes);
    if (!written.ok() && pathAbsent(partial)) return Result<std::string>::failed(written);
  }
  if (!written.ok()) return Result<std::string>::failed(written);
  Result<std::string> placed = placeNewFile(partial, folder, base, ext);
  if (!placed.ok()) {
    std::error_code ec;
    fs::remove(fsPath(partial), ec);  // the bytes are still the caller's; the file is ours
  }
  return placed;
}

// --- preferences -----------------------------------------------------------------------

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
  return writeFileSafe(prefsPath(), prefsText(prefs));
}

std::string pageSecret() {
  static const std::string secret = [] {
    const std::string path = platform::joinPath(configDir(), "page-secret");
    auto isSecret = [](const std::string& s) {
      return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    if (std::optional<std::string> kept = readFile(path); kept && isSecret(*kept)) return *kept;
    std::string made = newToken() + newToken().substr(0, 16);
    if (!pathAbsent(path)) return made;  // there, but unusable: it is left as it is
    std::error_code ec;
    fs::create_directories(fsPath(configDir()), ec);
    // Made exclusively: of two runs starting at once, the one that made it first wins.
    if (platform::writeFileNew(path, made).ok()) return made;
    std::optional<std::string> other = readFile(path);
    return other && isSecret(*other) ? *other : made;
  }();
  return secret;
}

std::mutex& prefsLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace app
