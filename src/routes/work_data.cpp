#include "routes/work_data.h"

#include <map>
#include <optional>

#include "lib/day_stamp.h"
#include "lib/json.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "server/body.h"
#include "storage/storage.h"

namespace app {
namespace {

constexpr const char* kSaveFailed = "השמירה לא הצליחה";

// "/api/draft" writes take this lock so that two at once never share "draft.json.tmp".
std::mutex& draftLock() {
  static std::mutex lock;
  return lock;
}

// A stored document as the page gets it back: compacted and escaped, or null when the
// file cannot be read or is not valid JSON.
std::string storedValue(const std::string& path) {
  std::optional<std::string> bytes = readFile(path);
  if (!bytes || !json::valid(*bytes)) return "null";
  return json::compact(*bytes);
}

std::string prefsValue(const Prefs& prefs) {
  std::map<std::string, std::string> members{{"accepted", prefs.Accepted ? "true" : "false"}};
  if (!prefs.Seen.empty()) {
    std::map<std::string, std::string> seen;
    for (const auto& [id, v] : prefs.Seen) seen[id] = v ? "true" : "false";
    members["seen"] = json::object(seen);
  }
  return json::object(members);
}

}  // namespace

ApiResult stateRoute(const Request&) {
  Prefs prefs;
  {
    std::lock_guard<std::mutex> hold(prefsLock());
    prefs = loadPrefs();
  }
  // No data lock: the safe write means a reader sees the old file or the new one.
  std::string folder = configDir();
  return ApiResult::json(json::object({
      {"data", storedValue(dataPath())},
      {"docs", json::quote(outputDir())},
      {"draft", storedValue(platform::joinPath(folder, "draft.json"))},
      {"folder", json::quote(kProductTitle)},
      {"prefs", prefsValue(prefs)},
      {"version", json::quote(kVersion)},
  }));
}

ApiResult acceptRoute(const Request&) {
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Accepted = true;
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(saved.error());
}

ApiResult draftRoute(const Request& req) {
  std::optional<std::string> value = decodeValue(req);
  if (!value) return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(draftLock());
  Status saved = writeFileSafe(platform::joinPath(configDir(), "draft.json"), *value);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(saved.error());
}

ApiResult dataRoute(const Request& req) {
  std::optional<std::string> value = decodeValue(req);
  if (!value) return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(dataLock());
  if (!writeFileSafe(dataPath(), *value).ok()) return ApiResult::fail(kSaveFailed);
  // The day's first save is also its backup; only a clear "nothing there" makes one.
  std::string backup = platform::joinPath(backupDir(), "data-" + today() + ".json");
  if (pathAbsent(backup)) {
    // A failed backup leaves the save itself good: it is not reported.
    static_cast<void>(writeFileSafe(backup, *value));
    trimBackups();
  }
  return ApiResult::done();
}

std::mutex& dataLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace app
