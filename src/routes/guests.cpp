#include "routes/guests.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/ids.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "instance/activity.h"
#include "instance/instance.h"
#include "output/batch.h"
#include "output/print_boxes.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "routes/print_kinds.h"
#include "server/body.h"
#include "server/jobs.h"
#include "storage/folders.h"
#include "storage/new_file.h"
#include "storage/paths.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr auto kBatchLife = std::chrono::hours(2);

// The batches of this run, by id. A finished batch is kept 2 hours for its last reading.
struct Entry {
  std::shared_ptr<BatchProgress> progress;
  std::chrono::steady_clock::time_point made;
};
std::mutex tableLock;
std::map<std::string, Entry> table;

std::string addBatch(std::shared_ptr<BatchProgress> progress) {
  std::string id = newID();
  auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> hold(tableLock);
  for (auto it = table.begin(); it != table.end();) {
    bool old = now - it->second.made > kBatchLife && it->second.progress->finished();
    it = old ? table.erase(it) : std::next(it);
  }
  table[id] = Entry{std::move(progress), now};
  return id;
}

std::shared_ptr<BatchProgress> findBatch(const std::string& id) {
  std::lock_guard<std::mutex> hold(tableLock);
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second.progress;
}

// Batches run one at a time: they share the batch browser's profile folder.
std::mutex& runLock() {
  static std::mutex m;
  return m;
}

// A decoded batch request: the name, the exact data and the guests' names in it.
struct BatchRequest {
  std::string name;
  std::optional<std::string> data;
  std::vector<std::string> names;
  PrintChoice print;  // the PDF's kind; the PNGs ignore it
};

// Reads {name, data, parts} with data.inv.guests.names, a list of texts. Fails with the
// message the user sees.
Result<BatchRequest> decodeBatch(const Request& req) {
  BatchRequest r;
  std::optional<std::vector<std::string>> parts;
  std::string print;
  std::optional<std::string> width;
  if (!decodeBody(req, {{"name", &r.name},
                        {"data", &r.data},
                        {"parts", &parts},
                        {"print", &print},
                        {"width", &width}})) {
    return Result<BatchRequest>::failed(kBadInput.text());
  }
  auto choice = printChoice(print, width);
  if (!choice) return Result<BatchRequest>::failed(kBadInput.text());
  r.print = *choice;
  std::optional<std::string> inv, guests;
  std::optional<std::vector<std::string>> names;
  if (r.data && (!decodeRecord(*r.data, {{"inv", &inv}}) ||
                 (inv && !decodeRecord(*inv, {{"guests", &guests}})) ||
                 (guests && !decodeRecord(*guests, {{"names", &names}})))) {
    return Result<BatchRequest>::failed(kBadInput.text());
  }
  if (!names || names->empty()) return Result<BatchRequest>::failed(kNoGuests.text());
  if (names->size() > kMaxGuests) return Result<BatchRequest>::failed(kTooMany.text());
  if (!platform::browserPath()) return Result<BatchRequest>::failed(kBatchNoBrowser.text());
  r.names = std::move(*names);
  return r;
}

// A new folder below the output folder, never one that is there already.
Result<std::string> newFolder(const std::string& base) {
  std::string parent = outputDir();
  for (int tries = 0; tries < 50; ++tries) {
    Result<std::string> free = freePath(parent, base, "");
    if (!free.ok()) break;
    const std::string& path = free.value();
    std::error_code ec;
    if (fs::create_directory(fsPath(path), ec)) return path;
    if (ec) break;  // not a name taken in the meantime: the folder cannot be made
  }
  return Result<std::string>::failed(kNoFolder.text());
}

// Moves the whole partial PDF to a free name, never over a file that is there; a PDF that
// cannot be placed is removed.
Result<std::string> placePDF(const std::string& partial, const std::string& base) {
  auto placed = placeNewFile(partial, outputDir(), base, ".pdf");
  if (placed.ok()) return placed;
  std::error_code ec;
  fs::remove(fsPath(partial), ec);
  return Result<std::string>::failed(kPDFNotMade.text());
}

// Starts the batch's run on a task of its own, holding the busy counter up until it ends
// and the batch's job until its cards are made.
ApiResult launch(std::shared_ptr<BatchProgress> progress, std::function<void()> run,
                 const std::string& job) {
  std::string id = addBatch(progress);
  setBusy(1);
  std::thread([progress, run = std::move(run), job] {
    {
      JobRelease release(job);
      std::lock_guard<std::mutex> one(runLock());
      run();
    }
    setBusy(-1);
  }).detach();
  return ApiResult::json(json::object({{"ok", "true"}, {"batch", json::quote(id)}}));
}

GuestList listFor(BatchRequest& r, const std::string& query, std::string& job) {
  job = addJob(std::move(r.data), std::nullopt, JobUse::Output);
  return GuestList{"http://" + listenAddress() + "/kit?job=" + job + query, std::move(r.names)};
}

}  // namespace

ApiResult guestPNGsRoute(const Request& req) {
  auto r = decodeBatch(req);
  if (!r.ok()) return ApiResult::fail(userMessage(r.error(), kBadInput));
  std::string base = safeName(r.value().name, kProductTitle);
  auto folder = newFolder(base);
  if (!folder.ok()) return ApiResult::fail(userMessage(folder.error(), kNoFolder));
  auto progress = std::make_shared<BatchProgress>(r.value().names.size());
  std::string job;
  auto list = std::make_shared<GuestList>(listFor(r.value(), "", job));
  std::string dir = folder.value();
  return launch(progress, [progress, list, dir] {
    // A name of white space alone has no card; every other name is drawn as sent, so a
    // repeated name gets a card of its own under the next free file name.
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < list->names.size(); ++i) {
      if (utf8::trimSpace(list->names[i]).empty()) {
        progress->cardFailed(i, list->names[i], kNoName);
      } else {
        which.push_back(i);
      }
    }
    bool made = false;
    std::mutex madeLock;
    makeGuestPNGs(*list, which, *progress, [&](std::size_t i, const std::string& png) -> Status {
      std::string fallback = "אורח " + std::to_string(i + 1);
      auto written = writeNewFile(dir, safeName(list->names[i], fallback), ".png", png);
      if (!written.ok()) return Status::failed(written.error());
      std::lock_guard<std::mutex> hold(madeLock);
      made = true;
      return Status::done();
    });
    std::error_code ec;
    if (!made) {
      fs::remove(fsPath(dir), ec);  // only an empty folder is removed
      progress->finish("");
      return;
    }
    if (!progress->cancelRequested()) platform::openFile(dir);
    progress->finish(dir);
  }, job);
}

ApiResult guestPDFRoute(const Request& req) {
  auto r = decodeBatch(req);
  if (!r.ok()) return ApiResult::fail(userMessage(r.error(), kBadInput));
  std::string base = safeName(r.value().name, kProductTitle);
  auto progress = std::make_shared<BatchProgress>(r.value().names.size());
  std::string job;
  auto list = std::make_shared<GuestList>(listFor(r.value(), r.value().print.query, job));
  // The partial file is made for this batch alone, under a name no user file has.
  auto made = makePartialFile(outputDir(), ".pdf");
  if (!made.ok()) return ApiResult::fail(kPDFNotMade);
  std::string partial = made.value();
  bool shop = r.value().print.kind == PrintKind::Shop;
  return launch(progress, [progress, list, base, partial, shop] {
    Status made = makeGuestPDF(*list, *progress, partial);
    if (made.ok() && shop && !addPrintBoxes(partial).ok()) {
      std::error_code ec;
      fs::remove(fsPath(partial), ec);
      made = Status::failed(kPDFNotMade.text());
    }
    if (!made.ok()) {
      if (!progress->cancelRequested()) {
        progress->cardFailed(list->names.size(), "", userMessage(made.error(), kPDFNotMade));
      }
      progress->finish("");
      return;
    }
    auto placed = placePDF(partial, base);
    if (!placed.ok()) {
      progress->cardFailed(list->names.size(), "", kPDFNotMade);  // not the rename's error
      progress->finish("");
      return;
    }
    platform::openFile(placed.value());
    progress->finish(placed.value());
  }, job);
}

ApiResult batchRoute(const Request& req) {
  std::string id;
  if (!decodeBody(req, {{"batch", &id}})) return ApiResult::fail(kBadInput);
  auto progress = findBatch(id);
  if (!progress) return ApiResult::fail(kNoBatch);
  return ApiResult::json(progress->json());
}

ApiResult batchCancelRoute(const Request& req) {
  std::string id;
  if (!decodeBody(req, {{"batch", &id}})) return ApiResult::fail(kBadInput);
  auto progress = findBatch(id);
  if (!progress) return ApiResult::fail(kNoBatch);
  progress->cancel();
  return ApiResult::done();
}

}  // namespace app
