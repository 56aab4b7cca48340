// The host guard every request passes, and the API wrapper every "/api/" route passes:
// token, method, body limit, then the JSON envelope around the route's result.
#pragma once
#include <map>
#include <memory>
#include <set>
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
  std::set<std::string> ignoreBody;        // API paths whose route reads no body
  std::set<std::string> ownPagesOnly;      // page paths that act only for this program's pages
};

// Routes guarded for the given listen address and token. Only connections from processes
// of this process's user are admitted; page routes read no body. Every reply on an API
// path to a request with an X-Nonce carries X-Proof, its HMAC-SHA256 under proofKey (none
// when proofKey is empty).
std::unique_ptr<Routes> guard(RouteTable table, std::string address, std::string token,
                              std::string proofKey = "");

// The envelope reply for a route's result.
Reply envelope(const ApiResult& result);

}  // namespace app
