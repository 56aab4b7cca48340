// The host guard every request passes, and the API wrapper every "/api/" route passes:
// token, method, body limit, then the JSON envelope around the route's result.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "lib/http_server.h"
#include "server/api.h"

namespace app {

// Largest request body read: 40 MiB.
inline constexpr std::size_t kBodyLimit = 41943040;

struct RouteTable {
  std::map<std::string, PageRoute> pages;  // guarded by the host guard alone
  std::map<std::string, ApiRoute> api;     // host guard, then the API wrapper
  PageRoute fallback;                      // every path no row names
};

// Routes guarded for the given listen address and token.
std::unique_ptr<Routes> guard(RouteTable table, std::string address, std::string token);

// The envelope reply for a route's result.
Reply envelope(const ApiResult& result);

}  // namespace app
