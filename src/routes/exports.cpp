#include "routes/exports.h"

#include "lib/json.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "server/body.h"
#include "storage/folders.h"
#include "storage/new_file.h"

namespace app {
namespace {

std::string pathReply(const std::string& path) {
  return json::object({{"path", json::quote(path)}});
}

// The two export routes: a new file in the output folder under a safe, free name.
Result<std::string> exportFile(const std::string& name, const std::string& ext,
                               const std::string& bytes) {
  return writeNewFile(outputDir(), safeName(name, kProductTitle), ext, bytes);
}

}  // namespace

ApiResult workFileRoute(const Request& req) {
  std::string name;
  std::optional<std::string> doc;
  if (!decodeBody(req, {{"name", &name}, {"data", &doc}})) return ApiResult::fail(kBadInput);
  Result<std::string> path = exportFile(name, ".velitrum", doc.value_or(""));
  if (!path.ok()) return ApiResult::fail(kSaveFailed);
  platform::selectInFolder(path.value());
  return ApiResult::json(pathReply(path.value()));
}

ApiResult csvRoute(const Request& req) {
  std::string name, text;
  if (!decodeBody(req, {{"name", &name}, {"text", &text}})) return ApiResult::fail(kBadInput);
  Result<std::string> path = exportFile(name, ".csv", "\xEF\xBB\xBF" + text);
  if (!path.ok()) return ApiResult::fail(kSaveFailed);
  platform::openFile(path.value());
  return ApiResult::json(pathReply(path.value()));
}

ApiResult folderRoute(const Request&) {
  platform::openFile(outputDir());
  return ApiResult::done();
}

ApiResult linkRoute(const Request& req) {
  std::string url;
  if (!decodeBody(req, {{"url", &url}})) return ApiResult::fail(kBadInput);
  if (url.rfind("https://", 0) != 0) return ApiResult::fail(kBadLink);
  platform::openBrowser(url);
  return ApiResult::done();
}

}  // namespace app
