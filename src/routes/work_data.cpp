#include "routes/work_data.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <system_error>
#include <vector>

#include "server/body.h"
#include "program/constants.h"
#include "lib/json.h"
#include "program/patterns.h"
#include "storage/storage.h"
#include "platform/platform.h"

namespace app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSaveFailed = "השמירה לא הצליחה";
constexpr const char* kNotFound = "לא נמצא";
constexpr const char* kBadLink = "קישור לא תקין";

// "/api/draft" writes take this lock so that two at once never share "draft.json.tmp".
std::mutex& draftLock() {
  static std::mutex lock;
  return lock;
}

std::mutex clockLock;
std::function<std::string()> dayOverride;

// Today's local date, four-digit year, two-digit month and day joined by hyphens.
std::string today() {
  std::lock_guard<std::mutex> hold(clockLock);  // also guards localtime's shared result
  if (dayOverride) return dayOverride();
  std::time_t now = std::time(nullptr);
  char text[16] = "";
  if (const std::tm* t = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d", t);
  return text;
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

std::string pathReply(const std::string& path) { return json::object({{"path", json::quote(path)}}); }

ApiResult state(const Request&) {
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

ApiResult accept(const Request&) {
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Accepted = true;
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(saved.error());
}

ApiResult draft(const Request& req) {
  std::optional<std::string> value = decodeValue(req);
  if (!value) return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(draftLock());
  Status saved = writeFileSafe(platform::joinPath(configDir(), "draft.json"), *value);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(saved.error());
}

ApiResult data(const Request& req) {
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

// The two export routes: a new file in the output folder under a safe, free name.
Result<std::string> exportFile(const std::string& name, const std::string& ext,
                               const std::string& bytes) {
  return writeNewFile(outputDir(), safeName(name, kProductTitle), ext, bytes);
}

ApiResult backupFile(const Request& req) {
  std::string name;
  std::optional<std::string> doc;
  if (!decodeBody(req, {{"name", &name}, {"data", &doc}})) return ApiResult::fail(kBadInput);
  Result<std::string> path = exportFile(name, ".velitrum", doc.value_or(""));
  if (!path.ok()) return ApiResult::fail(kSaveFailed);
  platform::selectInFolder(path.value());
  return ApiResult::json(pathReply(path.value()));
}

ApiResult csv(const Request& req) {
  std::string name, text;
  if (!decodeBody(req, {{"name", &name}, {"text", &text}})) return ApiResult::fail(kBadInput);
  Result<std::string> path = exportFile(name, ".csv", "\xEF\xBB\xBF" + text);
  if (!path.ok()) return ApiResult::fail(kSaveFailed);
  platform::openFile(path.value());
  return ApiResult::json(pathReply(path.value()));
}

ApiResult backups(const Request&) {
  std::string dir = backupDir();
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(fsPath(dir), ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(pathText(it->path().filename()));
  if (ec) names.clear();  // a folder that cannot be listed lists nothing
  std::sort(names.begin(), names.end());
  const std::string prefix = "data-", suffix = ".json";
  std::vector<std::string> entries;
  for (auto n = names.rbegin(); n != names.rend(); ++n) {
    if (n->size() < prefix.size() + suffix.size() || n->compare(0, prefix.size(), prefix) != 0 ||
        n->compare(n->size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::string day = n->substr(prefix.size(), n->size() - prefix.size() - suffix.size());
    std::error_code sizeEc;
    std::uintmax_t size = fs::file_size(fsPath(platform::joinPath(dir, *n)), sizeEc);
    if (sizeEc) size = 0;
    entries.push_back(json::object({{"day", json::quote(day)}, {"size", std::to_string(size)}}));
  }
  return ApiResult::json(json::array(entries));
}

ApiResult backupRead(const Request& req) {
  std::string day;
  // The day-stamp pattern is what keeps the read inside the backups folder.
  if (!decodeBody(req, {{"day", &day}}) || day.size() != 10 ||
      !std::regex_match(day, patterns::dayStamp())) {
    return ApiResult::fail(kNotFound);
  }
  std::optional<std::string> bytes = readFile(platform::joinPath(backupDir(), "data-" + day + ".json"));
  if (!bytes || !json::valid(*bytes)) return ApiResult::fail(kNotFound);
  return ApiResult::json(json::compact(*bytes));
}

ApiResult folder(const Request&) {
  platform::openFile(outputDir());
  return ApiResult::done();
}

ApiResult link(const Request& req) {
  std::string url;
  if (!decodeBody(req, {{"url", &url}})) return ApiResult::fail(kBadInput);
  if (url.rfind("https://", 0) != 0) return ApiResult::fail(kBadLink);
  platform::openBrowser(url);
  return ApiResult::done();
}

}  // namespace

std::mutex& dataLock() {
  static std::mutex lock;
  return lock;
}

void setDayStamp(std::function<std::string()> today) {
  std::lock_guard<std::mutex> hold(clockLock);
  dayOverride = std::move(today);
}

void addDataRoutes(RouteTable& t) {
  t.api["/api/state"] = state;
  t.api["/api/accept"] = accept;
  t.api["/api/draft"] = draft;
  t.api["/api/data"] = data;
  t.api["/api/backupfile"] = backupFile;
  t.api["/api/csv"] = csv;
  t.api["/api/backups"] = backups;
  t.api["/api/backupread"] = backupRead;
  t.api["/api/folder"] = folder;
  t.api["/api/link"] = link;
}

}  // namespace app
