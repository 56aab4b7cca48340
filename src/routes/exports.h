// Files for the user and hand-offs to the desktop: the work file and CSV exports in the
// output folder, the output folder itself, and outside links.
#pragma once
#include "server/api.h"

namespace app {

ApiResult workFileRoute(const Request& req);  // "/api/backupfile": the work file exported
ApiResult csvRoute(const Request& req);       // "/api/csv"
ApiResult folderRoute(const Request& req);    // "/api/folder"
ApiResult linkRoute(const Request& req);      // "/api/link"

}  // namespace app
