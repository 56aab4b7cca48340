// Every path the program answers, in one table, and the guarded handler made from it.
#pragma once
#include <functional>
#include <memory>

#include "lib/http_server.h"
#include "server/guard.h"

namespace app {

// The table of every page and API path; fills the editor page at this moment. quit ends
// the process.
RouteTable routeTable(std::function<void()> quit);

// The table guarded for the current listen address and token.
std::unique_ptr<Routes> handler(std::function<void()> quit);

}  // namespace app
