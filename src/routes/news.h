// The site channel's routes: the site's answer without the dismissed announcements, and
// the dismissal of one announcement.
#pragma once
#include <cstddef>

#include "server/api.h"

namespace app {

// The longest announcement id that a dismissal is stored for, in bytes.
inline constexpr std::size_t kMaxSeenId = 79;

ApiResult newsRoute(const Request& req);    // "/api/news"
ApiResult adSeenRoute(const Request& req);  // "/api/adseen"

}  // namespace app
