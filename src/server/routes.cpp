#include "server/routes.h"

#include <chrono>
#include <thread>

#include "routes/work_data.h"
#include "server/guard.h"
#include "server/jobs.h"
#include "routes/outputs.h"
#include "server/pages.h"
#include "lifecycle/process.h"

namespace app {
namespace {

// "/api/quit": answers at once and ends the process 300 ms later, so the caller gets
// its reply before the process goes.
ApiRoute quitRoute(std::function<void()> quit) {
  return [quit](const Request&) {
    std::thread([quit] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      quit();
    }).detach();
    return ApiResult::done();
  };
}

}  // namespace

std::unique_ptr<Routes> handler(std::function<void()> quit) {
  RouteTable t;
  t.fallback = editorRoute();
  t.pages["/"] = t.fallback;
  t.pages["/alive"] = aliveRoute();
  t.pages["/gosite"] = gositeRoute();
  t.pages["/kit"] = kitRoute();

  t.api["/api/ping"] = [](const Request&) { return ApiResult::done(); };
  t.api["/api/quit"] = quitRoute(std::move(quit));
  addDataRoutes(t);
  addOutputRoutes(t);

  return guard(std::move(t), listenAddress(), apiToken());
}

}  // namespace app
