// The output routes: "/api/png", "/api/pdf" and "/api/print".
#pragma once
#include "server/guard.h"

namespace app {

void addOutputRoutes(RouteTable& table);

}  // namespace app
