// The route table: every path the server answers, with its guard.
#pragma once
#include <functional>
#include <memory>

#include "lib/http_server.h"

namespace app {

// Builds the guarded routes for the current listen address and token; fills the editor
// page at this moment. quit ends the process.
std::unique_ptr<Routes> handler(std::function<void()> quit);

}  // namespace app
