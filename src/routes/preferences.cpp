#include "routes/preferences.h"

#include <mutex>
#include <optional>
#include <string>

#include "server/body.h"
#include "storage/storage.h"

namespace app {

ApiResult abroadRoute(const Request& req) {
  // Taken as its exact bytes, so that a missing member is told apart from false.
  std::optional<std::string> abroad;
  if (!decodeBody(req, {{"abroad", &abroad}}) || !abroad ||
      (*abroad != "true" && *abroad != "false"))
    return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Abroad = *abroad == "true";
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(kPrefsFailed);
}

}  // namespace app
