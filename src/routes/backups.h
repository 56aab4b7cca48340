// The daily backups of the work document: the list, newest first, and one day's copy.
#pragma once
#include "server/api.h"

namespace app {

ApiResult backupsRoute(const Request& req);     // "/api/backups"
ApiResult backupReadRoute(const Request& req);  // "/api/backupread"

}  // namespace app
