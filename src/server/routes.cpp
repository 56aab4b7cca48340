#include "server/routes.h"

#include <chrono>
#include <thread>

#include "instance/instance.h"
#include "routes/backups.h"
#include "routes/docx.h"
#include "routes/exports.h"
#include "routes/guests.h"
#include "routes/news.h"
#include "routes/outputs.h"
#include "routes/preferences.h"
#include "routes/work_data.h"
#include "server/guard.h"
#include "server/jobs.h"
#include "server/pages.h"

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

RouteTable routeTable(std::function<void()> quit) {
  RouteTable t;
  t.fallback = editorRoute();
  t.pages = {
      {"/", t.fallback},
      {"/alive", aliveRoute()},
      {"/gosite", gositeRoute()},
      {"/kit", kitRoute()},
  };
  t.api = {
      {"/api/ping", [](const Request&) { return ApiResult::done(); }},
      {"/api/quit", quitRoute(std::move(quit))},
      // the work data
      {"/api/state", stateRoute},
      {"/api/accept", acceptRoute},
      {"/api/abroad", abroadRoute},
      {"/api/place", placeRoute},
      {"/api/draft", draftRoute},
      {"/api/data", dataRoute},
      // the daily backups
      {"/api/backups", backupsRoute},
      {"/api/backupread", backupReadRoute},
      // files for the user and hand-offs to the desktop
      {"/api/backupfile", workFileRoute},
      {"/api/csv", csvRoute},
      {"/api/folder", folderRoute},
      {"/api/link", linkRoute},
      // the card as a file or on paper
      {"/api/pdf", pdfRoute},
      {"/api/png", pngRoute},
      {"/api/pngcopy", pngCopyRoute},
      {"/api/print", printRoute},
      // the card for every guest of a list, followed and stopped by its batch id
      {"/api/guestpngs", guestPNGsRoute},
      {"/api/guestpdf", guestPDFRoute},
      {"/api/batch", batchRoute},
      {"/api/batchcancel", batchCancelRoute},
      // the Word document
      {"/api/docx", docxRoute},
      // the maker's site: a newer version and the announcements
      {"/api/news", newsRoute},
      {"/api/adseen", adSeenRoute},
  };
  // Routes that never read their body: what a client sends them is dropped, not kept.
  t.ignoreBody = {"/api/ping",   "/api/state", "/api/accept", "/api/backups",
                  "/api/folder", "/api/news",  "/api/quit"};
  // Opening the maker's site is for this program's own pages, not for any page that links here.
  t.ownPagesOnly = {"/gosite"};
  return t;
}

std::unique_ptr<Routes> handler(std::function<void()> quit) {
  return guard(routeTable(std::move(quit)), listenAddress(), apiToken(), proofKey());
}

}  // namespace app
