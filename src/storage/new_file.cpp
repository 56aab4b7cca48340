#include "storage/new_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "lib/ids.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "platform/platform.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/paths.h"
#include "storage/stored_file.h"

namespace app {
namespace fs = std::filesystem;
namespace {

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

}  // namespace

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

Result<std::string> freePath(const std::string& folder, const std::string& base,
                             const std::string& ext) {
  std::string candidate = platform::joinPath(folder, base + ext);
  for (int n = 2; n <= kFreePathTries; ++n) {
    if (pathAbsent(candidate)) return candidate;
    candidate = platform::joinPath(folder, base + " (" + std::to_string(n) + ")" + ext);
  }
  if (pathAbsent(candidate)) return candidate;
  return Result<std::string>::failed("no free name in " + folder);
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
  static_cast<void>(replaceFileDurably(partialRecordPath(), json::strings(paths)));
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
    Result<std::string> free = freePath(folder, base, ext);
    if (!free.ok()) return free;
    const std::string& path = free.value();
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

}  // namespace app
