#include "routes/backups.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/day_stamp.h"
#include "lib/json.h"
#include "server/body.h"
#include "storage/backups.h"
#include "storage/durable_file.h"
#include "storage/latest_copy.h"
#include "storage/paths.h"

namespace app {
namespace fs = std::filesystem;

// Newest day first; a day with a latest copy lists it first, as {"day", "size",
// "latest": true}, then its daily backup.
ApiResult backupsRoute(const Request&) {
  std::vector<std::string> days = backupDays();
  std::vector<std::string> latest = latestCopyDays();
  std::vector<std::string> entries;
  auto sizeOf = [](const std::string& path) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(fsPath(path), ec);
    return std::to_string(ec ? 0 : size);
  };
  for (auto day = days.rbegin(); day != days.rend(); ++day) {
    if (std::binary_search(latest.begin(), latest.end(), *day)) {
      entries.push_back(json::object({{"day", json::quote(*day)},
                                      {"latest", "true"},
                                      {"size", sizeOf(latestCopyPath(*day))}}));
    }
    entries.push_back(json::object(
        {{"day", json::quote(*day)}, {"size", sizeOf(backupPath(*day))}}));
  }
  return ApiResult::json(json::array(entries));
}

ApiResult backupReadRoute(const Request& req) {
  std::string day;
  bool latest = false;  // the day's latest copy rather than its daily backup
  // A real calendar day, strictly checked, is what keeps the read inside the backups folder.
  if (!decodeBody(req, {{"day", &day}, {"latest", &latest}}) || !isDayStamp(day)) {
    return ApiResult::fail(kNotFound);
  }
  std::optional<std::string> bytes = readFile(
      latest ? latestCopyPath(day) : backupPath(day));
  if (!bytes || !json::valid(*bytes)) return ApiResult::fail(kNotFound);
  return ApiResult::json(json::compact(*bytes));
}

}  // namespace app
