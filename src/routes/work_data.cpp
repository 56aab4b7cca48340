#include "routes/work_data.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "lib/json.h"
#include "program/constants.h"
#include "server/body.h"
#include "storage/backups.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/preferences.h"
#include "storage/stored_file.h"
#include "storage/work_document.h"

namespace app {
namespace {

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

// The body's first JSON value, as decodeValue reads it: the body itself when it is that
// value alone, so that a large document is not copied, else copied into copy. Nothing
// when the body starts with no complete value.
const std::string* documentOf(const Request& req, std::string& copy) {
  if (req.bodyTooLarge) return nullptr;
  std::optional<std::size_t> end = json::valueEnd(req.body);
  if (!end) return nullptr;
  std::size_t start = 0;
  while (start < *end && (req.body[start] == ' ' || req.body[start] == '\t' ||
                          req.body[start] == '\n' || req.body[start] == '\r')) {
    ++start;
  }
  if (start == 0 && *end == req.body.size()) return &req.body;
  copy = req.body.substr(start, *end - start);
  return &copy;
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
  std::vector<std::string> broken;
  std::string draft;
  {
    // Under the draft lock so that a draft saved meanwhile is never the one set aside.
    std::lock_guard<std::mutex> hold(draftLock());
    draft = storedValue(readStored(draftPath()), draftPath(), "draft.json", broken);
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

ApiResult draftRoute(const Request& req) {
  std::optional<std::string> value = decodeValue(req);
  if (!value) return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(draftLock());
  // The user sees the message: it is the save failure's own Hebrew text, not the system's.
  if (!makeWay(readStored(draftPath()), draftPath()).ok()) return ApiResult::fail(kSaveFailed);
  return replaceFileDurably(draftPath(), *value).ok() ? ApiResult::done()
                                                      : ApiResult::fail(kSaveFailed);
}

// A save may name, in the X-Revision header, the revision it was based on: it is refused,
// with the code "saved-elsewhere", when the document has been saved since. Without the
// header it saves whatever the revision. The reply is {"ok": true, "revision": the new
// revision}.
ApiResult dataRoute(const Request& req) {
  std::string copied;
  const std::string* value = documentOf(req, copied);
  if (!value) return ApiResult::fail(kBadInput);
  std::optional<std::uint64_t> base;
  if (std::string revision = req.header(kRevisionHeader); !revision.empty()) {
    base = parseRevision(revision);
    if (!base) return ApiResult::fail(kBadInput);
  }
  std::lock_guard<std::mutex> hold(dataLock());
  Result<std::uint64_t> revision = revisionBeforeSave();
  if (!revision.ok()) return ApiResult::fail(kSaveFailed);
  if (base && *base != revision.value()) return ApiResult::fail(kSavedElsewhere);
  Result<std::uint64_t> saved = saveWorkDocument(*value, revision.value());
  if (!saved.ok()) return ApiResult::fail(kSaveFailed);
  return ApiResult::json(
      json::object({{"ok", "true"}, {"revision", std::to_string(saved.value())}}));
}

}  // namespace app
