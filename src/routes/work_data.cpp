#include "routes/work_data.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "lib/day_stamp.h"
#include "lib/json.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "server/body.h"
#include "storage/latest_copy.h"
#include "storage/storage.h"

namespace app {
namespace {


// "/api/draft" writes take this lock so that two at once never share "draft.json.tmp".
std::mutex& draftLock() {
  static std::mutex lock;
  return lock;
}

// A stored document as the page gets it back: compacted and escaped, or null when the
// file cannot be read or is not valid JSON. A file that was read and is not valid JSON is
// set aside first, and noted in broken as {"file": name, "keptAs": its new name}; keptAs
// is left out when the move failed (the file then stays, and no save replaces it).
std::string storedValue(const StoredFile& file, const std::string& path, const char* name,
                        std::vector<std::string>& broken) {
  if (file.state == Stored::Valid) return json::compact(file.bytes);
  if (file.state == Stored::Broken) {
    std::map<std::string, std::string> record{{"file", json::quote(name)}};
    if (Result<std::string> aside = setAside(path); aside.ok()) {
      record["keptAs"] = json::quote(aside.value());
    }
    broken.push_back(json::object(record));
  }
  return "null";
}

// --- revisions ---------------------------------------------------------------------
//
// "data.rev" beside "data.json" holds "N SUM": the revision of the last save and the
// sum of the bytes it wrote (documentSum). The file is written after "data.json", so when the two
// disagree (a stop between the writes, a document put back by hand, a file set aside) the
// document changed after revision N was counted: its revision is N + 1. A missing or
// unreadable counter counts as 0 with no document.

std::string revisionPath() { return platform::joinPath(configDir(), "data.rev"); }

// The sum of an absent document, which no 16-digit sum equals.
constexpr const char* kNoDocument = "-";

// Eight bytes at a time, so that summing a large document costs little beside writing it:
// each word is mixed in with a multiply and a shift, the last bytes and the
// length after them.
std::string documentSum(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint64_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);  // the machine's byte order: the sum stays on this machine
    mix(w);
  }
  std::uint64_t tail = 0;
  for (std::size_t b = n; b > i; --b) tail = (tail << 8) | p[b - 1];
  mix(tail);
  mix(n);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string sumOf(const StoredFile& data) {
  if (data.state == Stored::Absent) return kNoDocument;
  if (data.state == Stored::Unreadable) return "?";  // unknown: counts as changed
  return documentSum(data.bytes);
}

// Digits only, at most 18 of them: nothing when text is anything else.
std::optional<std::uint64_t> parseRevision(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// The revision of the document as it is now. Callers hold the data lock.
std::uint64_t revisionOf(const StoredFile& data) {
  std::uint64_t counted = 0;
  std::string sum = kNoDocument;
  if (std::optional<std::string> text = readFile(revisionPath())) {
    std::size_t space = text->find(' ');
    std::optional<std::uint64_t> n =
        space == std::string::npos ? std::nullopt : parseRevision(text->substr(0, space));
    if (n) {
      counted = *n;
      sum = text->substr(space + 1);
      while (!sum.empty() && (sum.back() == '\n' || sum.back() == '\r')) sum.pop_back();
    }
  }
  return sumOf(data) == sum ? counted : counted + 1;
}

// What the last save left on disk: the stamps of "data.json" and "data.rev" and the
// revision they stand for. While both files still have these stamps, nothing changed them
// since, and the next save needs neither read; any other stamp (a document put back, set
// aside or removed, a counter lost) counts them again from disk. Callers hold the data lock.
struct Saved {
  std::string path;  // of "data.json", whose folder may change (tests)
  platform::FileStamp data, counter;
  std::uint64_t revision = 0;
};
std::optional<Saved>& lastSave() {
  static std::optional<Saved> saved;
  return saved;
}

// The revision of the document on disk when the last save's stamps still hold.
std::optional<std::uint64_t> revisionAsSaved() {
  const std::optional<Saved>& saved = lastSave();
  if (!saved || saved->path != dataPath()) return std::nullopt;
  std::optional<platform::FileStamp> data = platform::fileStamp(dataPath());
  std::optional<platform::FileStamp> counter = platform::fileStamp(revisionPath());
  if (!data || !counter || !(*data == saved->data) || !(*counter == saved->counter))
    return std::nullopt;
  return saved->revision;
}

// Writes the counter through a temporary file and a rename, flushing neither: a counter
// lost in a power cut only makes the document read as one revision newer.
Status writeCounter(const std::string& text) {
  std::string tmp = revisionPath() + ".tmp";
  {
    std::ofstream out(fsPath(tmp), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return Status::failed("the counter was not written");
  }
  return platform::renameReplace(tmp, revisionPath());
}

// The saved invitations still whole in a damaged work document, as a JSON array: each
// element of its "items" that is read whole and is an object.
std::string salvagedItems(const std::string& bytes) {
  std::vector<std::string> items;
  for (std::string_view item : json::wholeElements(bytes, "items")) {
    if (item.front() == '{') items.push_back(json::compact(item));
  }
  return json::array(items);
}

std::string prefsValue(const Prefs& prefs) {
  std::map<std::string, std::string> members{{"accepted", prefs.Accepted ? "true" : "false"}};
  if (prefs.Abroad) members["abroad"] = "true";
  if (!prefs.Place.empty()) members["place"] = json::quote(prefs.Place);
  if (!prefs.ShabbatEnd.empty()) members["shabbatEnd"] = json::quote(prefs.ShabbatEnd);
  if (!prefs.Seen.empty()) {
    std::map<std::string, std::string> seen;
    for (const auto& [id, v] : prefs.Seen) seen[id] = v ? "true" : "false";
    members["seen"] = json::object(seen);
  }
  return json::object(members);
}

}  // namespace

// The start-up state. Besides the members every page reads, it carries "revision", the
// revision of "data.json" for "/api/data"'s X-Revision header, and, only when a stored file
// was found broken and set aside, "broken" (a list of {"file", "keptAs"} records) and,
// if there is a daily backup, "newestBackup" (its day stamp) for the page to offer. A broken
// "data.json" also gives "salvaged": the saved invitations still whole in it, in order.
ApiResult stateRoute(const Request&) {
  Prefs prefs;
  {
    std::lock_guard<std::mutex> hold(prefsLock());
    prefs = loadPrefs();
  }
  std::string folder = configDir();
  std::vector<std::string> broken;
  std::string draft;
  {
    // Under the draft lock so that a draft saved meanwhile is never the one set aside.
    std::lock_guard<std::mutex> hold(draftLock());
    std::string path = platform::joinPath(folder, "draft.json");
    draft = storedValue(readStored(path), path, "draft.json", broken);
  }
  std::string data;
  std::uint64_t revision = 0;
  std::optional<std::string> salvaged;
  {
    // The data lock keeps a save from landing between the look and the move, and the
    // revision from being counted against another file than the one handed out.
    std::lock_guard<std::mutex> hold(dataLock());
    StoredFile file = readStored(dataPath());
    data = storedValue(file, dataPath(), "data.json", broken);
    if (file.state == Stored::Broken) salvaged = salvagedItems(file.bytes);
    // Counted on what is there after the move, as the next save will count it.
    revision = revisionOf(file.state == Stored::Broken ? readStored(dataPath()) : file);
  }
  std::map<std::string, std::string> members{
      {"data", data},
      {"docs", json::quote(outputDir())},
      {"draft", draft},
      {"folder", json::quote(kProductTitle)},
      {"prefs", prefsValue(prefs)},
      {"revision", std::to_string(revision)},
      {"version", json::quote(kVersion)},
  };
  if (!broken.empty()) {
    members["broken"] = json::array(broken);
    if (salvaged) members["salvaged"] = *salvaged;
    if (std::optional<std::string> day = newestBackupDay())
      members["newestBackup"] = json::quote(*day);
  }
  return ApiResult::json(json::object(members));
}

ApiResult acceptRoute(const Request&) {
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Accepted = true;
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(kPrefsFailed);
}

// Makes way for a save: a broken file is set aside first; a file that cannot be read, or
// cannot be moved, is never replaced, and the save fails.
static Status makeWay(const StoredFile& file, const std::string& path) {
  if (file.state == Stored::Unreadable) return Status::failed(path + " cannot be read");
  if (file.state == Stored::Broken) {
    if (Result<std::string> aside = setAside(path); !aside.ok())
      return Status::failed(aside.error());
  }
  return Status::done();
}

ApiResult draftRoute(const Request& req) {
  std::optional<std::string> value = decodeValue(req);
  if (!value) return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(draftLock());
  std::string path = platform::joinPath(configDir(), "draft.json");
  // The user sees the message: it is the save failure's own Hebrew text, not the system's.
  if (!makeWay(readStored(path), path).ok()) return ApiResult::fail(kSaveFailed);
  return writeFileSafe(path, *value).ok() ? ApiResult::done() : ApiResult::fail(kSaveFailed);
}

// A save may name, in the X-Revision header, the revision it was based on: it is refused
// when the document has been saved since. Without the header it saves with no such check.
// The reply is {"ok": true, "revision": the new revision}.
ApiResult dataRoute(const Request& req) {
  std::optional<std::string> value = decodeValue(req);
  if (!value) return ApiResult::fail(kBadInput);
  std::optional<std::uint64_t> base;
  if (std::string revision = req.header(kRevisionHeader); !revision.empty()) {
    base = parseRevision(revision);
    if (!base) return ApiResult::fail(kBadInput);
  }
  std::lock_guard<std::mutex> hold(dataLock());
  std::optional<std::uint64_t> known = revisionAsSaved();
  std::uint64_t revision;
  if (known) {
    revision = *known;  // the document this program saved last, valid JSON
  } else {
    StoredFile current = readStored(dataPath());
    if (!makeWay(current, dataPath()).ok()) return ApiResult::fail(kSaveFailed);
    if (current.state == Stored::Broken) current = readStored(dataPath());
    revision = revisionOf(current);
  }
  if (base && *base != revision) return ApiResult::fail(kSavedElsewhere);
  lastSave().reset();
  if (!writeFileSafe(dataPath(), *value).ok()) return ApiResult::fail(kSaveFailed);
  // A counter that fails to be written still disagrees with the new document's sum, so the
  // document reads as revision + 1 all the same.
  if (writeCounter(std::to_string(revision + 1) + " " + documentSum(*value)).ok()) {
    std::optional<platform::FileStamp> data = platform::fileStamp(dataPath());
    std::optional<platform::FileStamp> counter = platform::fileStamp(revisionPath());
    if (data && counter) lastSave() = Saved{dataPath(), *data, *counter, revision + 1};
  }
  // The day's first save is also its backup; only a clear "nothing there" makes one.
  std::string backup = platform::joinPath(backupDir(), "data-" + today() + ".json");
  if (pathAbsent(backup)) {
    // A failed backup leaves the save itself good: it is not reported.
    static_cast<void>(writeFileSafe(backup, *value));
    trimBackups();
  }
  keepLatestCopy(*value);
  return ApiResult::json(
      json::object({{"ok", "true"}, {"revision", std::to_string(revision + 1)}}));
}

std::mutex& dataLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace app
