#include "routes/backups.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <system_error>
#include <vector>

#include "lib/json.h"
#include "platform/platform.h"
#include "program/patterns.h"
#include "server/body.h"
#include "storage/storage.h"

namespace app {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNotFound = "לא נמצא";

}  // namespace

ApiResult backupsRoute(const Request&) {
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

ApiResult backupReadRoute(const Request& req) {
  std::string day;
  // The day-stamp pattern is what keeps the read inside the backups folder.
  if (!decodeBody(req, {{"day", &day}}) || day.size() != 10 ||
      !std::regex_match(day, patterns::dayStamp())) {
    return ApiResult::fail(kNotFound);
  }
  std::optional<std::string> bytes =
      readFile(platform::joinPath(backupDir(), "data-" + day + ".json"));
  if (!bytes || !json::valid(*bytes)) return ApiResult::fail(kNotFound);
  return ApiResult::json(json::compact(*bytes));
}

}  // namespace app
