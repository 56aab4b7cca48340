#include "routes/backups.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/day_stamp.h"
#include "lib/json.h"
#include "platform/platform.h"
#include "server/body.h"
#include "storage/storage.h"

namespace app {
namespace fs = std::filesystem;

ApiResult backupsRoute(const Request&) {
  std::string dir = backupDir();
  std::vector<std::string> days = backupDays();
  std::vector<std::string> entries;
  for (auto day = days.rbegin(); day != days.rend(); ++day) {
    std::error_code sizeEc;
    std::uintmax_t size =
        fs::file_size(fsPath(platform::joinPath(dir, "data-" + *day + ".json")), sizeEc);
    if (sizeEc) size = 0;
    entries.push_back(json::object({{"day", json::quote(*day)}, {"size", std::to_string(size)}}));
  }
  return ApiResult::json(json::array(entries));
}

ApiResult backupReadRoute(const Request& req) {
  std::string day;
  // A real calendar day, strictly checked, is what keeps the read inside the backups folder.
  if (!decodeBody(req, {{"day", &day}}) || !isDayStamp(day)) {
    return ApiResult::fail(kNotFound);
  }
  std::optional<std::string> bytes =
      readFile(platform::joinPath(backupDir(), "data-" + day + ".json"));
  if (!bytes || !json::valid(*bytes)) return ApiResult::fail(kNotFound);
  return ApiResult::json(json::compact(*bytes));
}

}  // namespace app
