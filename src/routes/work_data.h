// The work-data API: the start-up state, the terms, the draft and the work document with
// its daily backups, CSV and work-file exports, the backups list and reader, the output
// folder and outside links.
#pragma once
#include <functional>
#include <mutex>
#include <string>

#include "server/guard.h"

namespace app {

// Adds "/api/state", "/api/accept", "/api/draft", "/api/data", "/api/backupfile",
// "/api/csv", "/api/backups", "/api/backupread", "/api/folder" and "/api/link".
void addDataRoutes(RouteTable& table);

// The data lock: held by "/api/data" from before its write of "data.json" until after the
// day's backup and trimming. (The prefs lock, prefsLock, lives in storage.h.)
std::mutex& dataLock();

// Replaces the source of today's day stamp (tests); an empty function restores the local
// calendar date.
void setDayStamp(std::function<std::string()> today);

}  // namespace app
