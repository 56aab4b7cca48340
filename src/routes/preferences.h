// The settings a page keeps in the preferences file beside the terms and the dismissed
// announcements.
#pragma once
#include "server/api.h"

namespace app {

// "/api/abroad": body {"abroad": true or false}, whether the date help follows the calendar
// of abroad (second days of Yom Tov, the readings abroad) or of Israel. Stored in
// "prefs.json"; "/api/state" hands it back in "prefs" (as "abroad": true, left out when
// false).
ApiResult abroadRoute(const Request& req);

}  // namespace app
