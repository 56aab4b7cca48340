// The work-data routes: the start-up state, the terms, the draft, and the work document
// (storage/work_document.h).
#pragma once
#include "server/api.h"

namespace app {

ApiResult stateRoute(const Request& req);   // "/api/state"
ApiResult acceptRoute(const Request& req);  // "/api/accept"
ApiResult draftRoute(const Request& req);   // "/api/draft"
ApiResult dataRoute(const Request& req);    // "/api/data"

}  // namespace app
