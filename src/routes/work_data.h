// The work-data routes: the start-up state, the terms, the draft, and the work document
// with its daily backup.
#pragma once
#include <mutex>
#include <string>

#include "server/api.h"

namespace app {

ApiResult stateRoute(const Request& req);   // "/api/state"
ApiResult acceptRoute(const Request& req);  // "/api/accept"
ApiResult draftRoute(const Request& req);   // "/api/draft"
ApiResult dataRoute(const Request& req);    // "/api/data"

// The data lock: held by "/api/data" from before its write of "data.json" until after the
// day's backup and trimming. (The prefs lock, prefsLock, lives in storage.h.)
std::mutex& dataLock();

}  // namespace app
