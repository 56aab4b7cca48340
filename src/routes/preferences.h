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

// "/api/place": body {"place": text, "shabbatEnd": text}, where the date help's hours are
// (a city id of lower-case letters, or "latitude,longitude" in decimal degrees, with
// ",Zone/Name" after them when a time zone is chosen) and how
// Shabbat ends there ("" by the sun's depression, "72" for the fixed minutes). Both are
// required. Stored in "prefs.json"; "/api/state" hands them back in "prefs".
ApiResult placeRoute(const Request& req);

}  // namespace app
