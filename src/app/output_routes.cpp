#include "app/output_routes.h"

#include <thread>

#include "app/body.h"
#include "app/jobs.h"
#include "app/process.h"
#include "platform/platform.h"

namespace app {
namespace {

constexpr int kPrintWidth = 1000;
constexpr int kPrintHeight = 800;

std::string kitAddress(const std::string& query) {
  return "http://" + listenAddress() + "/kit?" + query;
}

// "/api/print": stores the job and opens a print window on it from a background task,
// answering at once; the page prints itself and closes.
ApiResult print(const Request& req) {
  std::optional<std::string> data;
  std::optional<std::vector<std::string>> parts;
  if (!decodeBody(req, {{"data", &data}, {"parts", &parts}})) return ApiResult::fail(kBadInput);
  std::string url = kitAddress("auto=1&job=" + addJob(std::move(data), std::move(parts)));
  std::thread([url] { platform::openApp(url, kPrintWidth, kPrintHeight, true); }).detach();
  return ApiResult::done();
}

}  // namespace

void addOutputRoutes(RouteTable& t) {
  t.api["/api/print"] = print;
}

}  // namespace app
