#include "routes/outputs.h"

#include <filesystem>
#include <map>
#include <thread>

#include "lib/base64.h"
#include "lib/json.h"
#include "instance/activity.h"
#include "instance/instance.h"
#include "output/print_boxes.h"
#include "output/renderers.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "routes/print_kinds.h"
#include "server/body.h"
#include "server/jobs.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/new_file.h"
#include "storage/paths.h"

namespace app {
namespace {

constexpr int kPrintWidth = 1000;
constexpr int kPrintHeight = 800;

std::string kitAddress(const std::string& query) {
  return "http://" + listenAddress() + "/kit?" + query;
}

struct Pixels {
  int width, height;
};

// The PNG's pixel size by size id, compared exactly; A5 for any other or empty id.
Pixels pixelsFor(const std::string& size) {
  static const std::map<std::string, Pixels> table = {
      {"a4", {2478, 3505}},    {"a6", {1239, 1746}},   {"sq", {1080, 1080}},
      {"story", {1080, 1920}}, {"wide", {1600, 1000}}, {"a5", {1746, 2478}}};
  auto it = table.find(size);
  return it == table.end() ? table.at("a5") : it->second;
}

// The size id at inv.size inside the kept data bytes; empty when anything is missing or
// of another kind.
std::string sizeIdOf(const std::optional<std::string>& data) {
  std::optional<std::string> inv;
  std::string size;
  if (!data || !decodeRecord(*data, {{"inv", &inv}}) || !inv) return "";
  if (!decodeRecord(*inv, {{"size", &size}})) return "";
  return size;
}

// Chooses the output file's name and runs the renderer on it. The renderer writes into a
// partial file of its own and takes the next free name should this one be taken by the
// time the file is whole, so requests need not wait for each other here.
ApiResult produce(const std::string& name, const std::string& ext, Message failed,
                  const std::function<Result<std::string>(const std::string&)>& render,
                  const std::function<void(const std::string&)>& show) {
  Result<std::string> free = freePath(outputDir(), safeName(name, kProductTitle), ext);
  if (!free.ok()) return ApiResult::fail(failed);  // no free name: the folder is unusable
  const std::string& path = free.value();
  Result<std::string> made = render(path);
  // The renderer's own messages, or failed for anything else (a rename's system error).
  if (!made.ok()) return ApiResult::fail(userMessage(made.error(), failed));
  show(made.value());
  return ApiResult::json(json::object({{"path", json::quote(made.value())}}));
}

}  // namespace

// "/api/pdf": the card as a PDF in the output folder, opened for the user; with `print`
// "home", A4 sheets of the card to print at home; with "shop", the card with bleed and crop
// marks, its trim and bleed boxes written into the PDF.
ApiResult pdfRoute(const Request& req) {
  std::string name, print;
  std::optional<std::string> data, width;
  std::optional<std::vector<std::string>> parts;
  if (!decodeBody(req, {{"name", &name},
                        {"data", &data},
                        {"parts", &parts},
                        {"print", &print},
                        {"width", &width}})) {
    return ApiResult::fail(kBadInput);
  }
  auto choice = printChoice(print, width);
  if (!choice) return ApiResult::fail(kBadInput);
  BusyWhile busy;
  JobRelease job(addJob(std::move(data), std::move(parts), JobUse::Output));
  std::string url = kitAddress("job=" + job.id() + choice->query);
  Finish finish = choice->kind == PrintKind::Shop ? Finish(addPrintBoxes) : nullptr;
  return produce(
      name, ".pdf", kPDFFailed,
      [&](const std::string& path) { return printPDF(url, path, kRenderLimit, finish); },
      platform::openFile);
}

// "/api/png": the card as a PNG at its image size, shown selected in its folder.
ApiResult pngRoute(const Request& req) {
  std::string name;
  std::optional<std::string> data;
  if (!decodeBody(req, {{"name", &name}, {"data", &data}})) return ApiResult::fail(kBadInput);
  Pixels px = pixelsFor(sizeIdOf(data));
  BusyWhile busy;
  JobRelease job(addJob(std::move(data), std::nullopt, JobUse::Output));
  std::string url = kitAddress("job=" + job.id());
  return produce(
      name, ".png", kPNGFailed,
      [&](const std::string& path) { return shotPNG(url, path, px.width, px.height); },
      platform::selectInFolder);
}

// "/api/pngcopy": the card's PNG, as "/api/png" makes it, handed back to the page as
// {"png": Base64} for the clipboard. The file is made in a folder of the program's own
// ("copy" in the cache folder) and removed once read; nothing goes to the output folder.
ApiResult pngCopyRoute(const Request& req) {
  std::optional<std::string> data;
  if (!decodeBody(req, {{"data", &data}})) return ApiResult::fail(kBadInput);
  Pixels px = pixelsFor(sizeIdOf(data));
  BusyWhile busy;
  JobRelease job(addJob(std::move(data), std::nullopt, JobUse::Output));
  std::string url = kitAddress("job=" + job.id());
  std::string folder = platform::joinPath(platform::localDir(), "copy");
  std::error_code ec;
  std::filesystem::create_directories(fsPath(folder), ec);
  Result<std::string> made =
      shotPNG(url, platform::joinPath(folder, "card.png"), px.width, px.height);
  if (!made.ok()) return ApiResult::fail(userMessage(made.error(), kPNGFailed));
  std::optional<std::string> png = readFile(made.value());
  std::filesystem::remove(fsPath(made.value()), ec);
  if (!png) return ApiResult::fail(kPNGFailed);
  return ApiResult::json(json::object({{"png", json::quote(base64::encode(*png))}}));
}

// "/api/print": stores the job and opens a print window on it from a background task,
// answering at once; the page prints itself and closes.
ApiResult printRoute(const Request& req) {
  std::optional<std::string> data;
  std::optional<std::vector<std::string>> parts;
  if (!decodeBody(req, {{"data", &data}, {"parts", &parts}})) return ApiResult::fail(kBadInput);
  std::string url = kitAddress("auto=1&job=" + addJob(std::move(data), std::move(parts)));
  std::thread([url] { platform::openApp(url, kPrintWidth, kPrintHeight, true); }).detach();
  return ApiResult::done();
}

}  // namespace app
