#include "output/batch.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "lib/base64.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "output/browser_commands.h"
#include "output/devtools_pages.h"
#include "output/devtools_pipe.h"
#include "output/whole_file.h"
#include "platform/platform.h"
#include "storage/paths.h"

namespace app {

// --- progress -------------------------------------------------------------------

void BatchProgress::cardMade() {
  std::lock_guard<std::mutex> hold(lock_);
  done_ = std::min(done_ + 1, total_);
}

void BatchProgress::cardFailed(std::size_t index, const std::string& guest, Message message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < total_) done_ = std::min(done_ + 1, total_);
  // In the order of the list, whichever worker failed first.
  auto at = std::upper_bound(failed_.begin(), failed_.end(), index,
                             [](std::size_t i, const Failure& f) { return i < f.index; });
  failed_.insert(at, Failure{index, guest, message.text()});
}

void BatchProgress::setDone(std::size_t done) {
  std::lock_guard<std::mutex> hold(lock_);
  done_ = std::min(done, total_);
}

void BatchProgress::cancel() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!finished_) cancel_ = true;
}

void BatchProgress::finish(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  finished_ = true;
  path_ = path;
}

bool BatchProgress::finished() {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}

std::string BatchProgress::json() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> failed;
  for (const auto& f : failed_) {
    failed.push_back(
        json::object({{"guest", json::quote(f.guest)}, {"message", json::quote(f.message)}}));
  }
  std::map<std::string, std::string> members = {{"ok", "true"},
                                                {"done", std::to_string(done_)},
                                                {"total", std::to_string(total_)},
                                                {"failed", json::array(failed)},
                                                {"finished", finished_ ? "true" : "false"},
                                                {"cancelled", cancel_ ? "true" : "false"}};
  if (finished_) members["path"] = json::quote(path_);
  return json::object(members);
}

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Reply = DevTools::Reply;

constexpr auto kCallLimit = seconds(60);  // one card drawn, one picture taken
constexpr int kBrowserStarts = 4;         // starts in a row with no card made in between
constexpr int kTriesPerCard = 2;          // a card whose browser died is tried once more

// One of the batch's browsers, on a profile folder of its own, started again when it has died.
class Browser {
 public:
  explicit Browser(std::string profileName = "batch") : profileName_(std::move(profileName)) {}

  // The live browser, started when there is none; nothing when it cannot be started (any
  // more: a browser that keeps dying before it makes a card is given up).
  std::shared_ptr<DevTools> get() {
    std::lock_guard<std::mutex> hold(lock_);
    if (current_ && current_->alive()) return current_;
    current_.reset();
    if (starts_ >= kBrowserStarts) return nullptr;
    ++starts_;
    std::string profile = platform::joinPath(platform::localDir(), profileName_);
    // A browser killed before leaves its profile's singleton lock behind; batches run one
    // at a time, each browser on its own profile, so no live browser of ours owns it now.
    std::error_code ec;
    for (const char* name : {"SingletonLock", "SingletonSocket", "SingletonCookie"}) {
      fs::remove(fsPath(profile) / name, ec);
    }
    current_ =
        std::shared_ptr<DevTools>(DevTools::start(platform::edgePath(), pipeArguments(profile)));
    return current_;
  }

  // A card was made: the browser works, and a later death earns it a fresh set of starts.
  void cardMade() {
    std::lock_guard<std::mutex> hold(lock_);
    starts_ = current_ ? 1 : 0;
  }

 private:
  std::string profileName_;
  std::mutex lock_;
  std::shared_ptr<DevTools> current_;
  int starts_ = 0;
};

int browsersForced = 0;  // setBatchBrowsersForTests

// The work of the PNG workers: indexes still to draw, each with the tries it has had.
class Queue {
 public:
  explicit Queue(const std::vector<std::size_t>& which) {
    for (std::size_t i : which) items_.push_back({i, 0});
  }
  bool take(std::size_t& index, int& tries) {
    std::lock_guard<std::mutex> hold(lock_);
    if (items_.empty()) return false;
    std::tie(index, tries) = items_.front();
    items_.pop_front();
    return true;
  }
  void again(std::size_t index, int tries) {
    std::lock_guard<std::mutex> hold(lock_);
    items_.push_front({index, tries});
  }

 private:
  std::mutex lock_;
  std::deque<std::pair<std::size_t, int>> items_;
};

// The guest line's page: loaded, the first guest drawn.
const char* kGuestReady =
    "document.readyState === 'complete' && typeof kitGuest === 'function' && "
    "!!window.kitReady && kitReady.then(function () { return true; }, function () { return true; "
    "})";

// One PNG worker: its own tab, guest after guest, until the queue is empty or the batch is
// cancelled. A browser that dies takes the card in hand back to the queue.
void pngWorker(Browser& browser, Queue& queue, const GuestList& list, BatchProgress& progress,
               const std::function<Status(std::size_t, const std::string&)>& keep) {
  std::optional<Tab> tab;
  std::size_t index;
  int tries;
  while (!progress.cancelRequested() && queue.take(index, tries)) {
    const std::string& guest = list.names[index];
    auto retry = [&] {
      tab.reset();
      if (tries + 1 < kTriesPerCard) {
        queue.again(index, tries + 1);
      } else {
        progress.cardFailed(index, guest, kCardFailed);
      }
    };
    if (!tab || !tab->browser->alive()) {
      tab.reset();
      auto live = browser.get();
      if (!live) {
        progress.cardFailed(index, guest, kCardFailed);
        continue;
      }
      auto opened = openTab(live, list.kitUrl + "&guest=" + std::to_string(index), kGuestReady, kCallLimit);
      if (!opened.ok()) {
        live->stop();  // dead already, or of no more use when it cannot open a page
        retry();
        continue;
      }
      tab = opened.value();
      // The picture is the card's image box, read from the drawn card itself.
      auto box = evaluate(*tab,
                          "kitReady.then(function () { var c = document.querySelector('.cd');"
                          " return c ? [c.offsetWidth, c.offsetHeight] : null; })",
                          kCallLimit);
      const rapidjson::Value* wh = box.ok() ? replyMember(box.value(), {"result", "value"}) : nullptr;
      if (!wh || !wh->IsArray() || wh->Size() != 2 || !(*wh)[0].IsInt() || !(*wh)[1].IsInt()) {
        // The page could draw no card for this guest.
        closeTab(tab, kCallLimit);
        if (live->alive()) {
          progress.cardFailed(index, guest, kCardFailed);
        } else {
          retry();
        }
        continue;
      }
      auto sized = tab->browser->call(tab->session, "Emulation.setDeviceMetricsOverride",
                                      json::object({{"width", std::to_string((*wh)[0].GetInt())},
                                                    {"height", std::to_string((*wh)[1].GetInt())},
                                                    {"deviceScaleFactor", "1"},
                                                    {"mobile", "false"}}),
                                      kCallLimit);
      if (!sized.ok()) {
        retry();
        continue;
      }
    }
    auto drawn = evaluate(*tab, "kitGuest(" + std::to_string(index) + ")", kCallLimit);
    if (!drawn.ok()) {
      if (tab->browser->alive() && drawn.error() == kPageFailed) {
        progress.cardFailed(index, guest, kCardFailed);
      } else {
        tab->browser->stop();  // dead or hung: the next card starts a new one
        retry();
      }
      continue;
    }
    // A faster PNG encoding; the file is about half again as large.
    auto shot = tab->browser->call(
        tab->session, "Page.captureScreenshot",
        "{\"format\":\"png\",\"fromSurface\":true,\"optimizeForSpeed\":true}", kCallLimit);
    if (!shot.ok()) {
      tab->browser->stop();
      retry();
      continue;
    }
    auto png = base64::decode(replyText(shot.value(), {"data"}));
    shot = Result<Reply>::failed("");  // the base64 text goes before the file is written
    if (!png.ok() || !wholePNG(png.value())) {
      progress.cardFailed(index, guest, kCardFailed);
      continue;
    }
    Status kept = keep(index, png.value());
    if (kept.ok()) {
      browser.cardMade();
      progress.cardMade();
    } else {
      progress.cardFailed(index, guest, kCardFailed);  // the system's reason is not the user's
    }
  }
  closeTab(tab, kCallLimit);
}

}  // namespace

void setBatchBrowsersForTests(int browsers) { browsersForced = browsers; }

void makeGuestPNGs(const GuestList& list, const std::vector<std::size_t>& which,
                   BatchProgress& progress,
                   const std::function<Status(std::size_t, const std::string&)>& keep) {
  Queue queue(which);
  // A browser's main process draws for all its pages and is what holds a batch back: on a
  // machine of 8 cores or more two browsers share the list ("batch", "batch-2"). Each has
  // pages up to its share of the cores, at most four, each page a picture or two in memory.
  std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::size_t count = browsersForced > 0 ? static_cast<std::size_t>(browsersForced)
                                         : cores >= kTwoBrowsersFrom ? 2 : 1;
  std::vector<std::unique_ptr<Browser>> browsers;
  for (std::size_t b = 0; b < count; ++b) {
    browsers.push_back(std::make_unique<Browser>(b ? "batch-" + std::to_string(b + 1) : "batch"));
  }
  std::size_t pages = std::clamp<std::size_t>(cores / count, 1, 4);
  std::size_t workers = std::clamp<std::size_t>(pages * count, 1, std::max<std::size_t>(which.size(), 1));
  // Every worker takes the next guest of the one queue, so the list is shared in its order.
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w) {
    Browser* browser = browsers[w % count].get();
    threads.emplace_back([&, browser] { pngWorker(*browser, queue, list, progress, keep); });
  }
  for (auto& t : threads) t.join();
}

Status makeGuestPDF(const GuestList& list, BatchProgress& progress, const std::string& partial) {
  Browser browser;
  std::error_code ec;
  for (int attempt = 0; attempt < kTriesPerCard; ++attempt) {
    fs::remove(fsPath(partial), ec);
    auto live = browser.get();
    if (!live) break;
    auto opened = openTab(live, list.kitUrl + "&guests=all", "!!window.kitProgress", kCallLimit);
    if (!opened.ok()) {
      live->stop();
      continue;
    }
    Tab tab = opened.value();
    // The page draws its cards a few at a time; its count is the batch's progress.
    bool drawn = false;
    std::vector<std::size_t> failed;
    while (live->alive() && !progress.cancelRequested()) {
      auto r = evaluate(tab, "kitProgress", kCallLimit);
      const rapidjson::Value* v = r.ok() ? replyMember(r.value(), {"result", "value"}) : nullptr;
      if (!v || !v->IsObject()) break;
      auto at = v->FindMember("drawn");
      if (at != v->MemberEnd() && at->value.IsUint()) progress.setDone(at->value.GetUint());
      auto done = v->FindMember("done");
      if (done != v->MemberEnd() && done->value.IsBool() && done->value.GetBool()) {
        auto f = v->FindMember("failed");
        if (f != v->MemberEnd() && f->value.IsArray()) {
          for (const auto& i : f->value.GetArray()) {
            if (i.IsUint() && i.GetUint() < list.names.size()) failed.push_back(i.GetUint());
          }
        }
        drawn = true;
        break;
      }
      std::this_thread::sleep_for(milliseconds(100));
    }
    if (progress.cancelRequested()) return Status::failed("");
    if (!drawn) {
      live->stop();
      continue;
    }
    // Printing a long list takes a while: a minute, and a second more per card.
    auto limit = kCallLimit + seconds(list.names.size());
    auto printed =
        live->call(tab.session, "Page.printToPDF",
                   "{\"preferCSSPageSize\":true,\"printBackground\":true,"
                   "\"marginTop\":0,\"marginBottom\":0,\"marginLeft\":0,\"marginRight\":0,"
                   "\"transferMode\":\"ReturnAsStream\"}",
                   limit);
    if (!printed.ok()) {
      live->stop();
      continue;
    }
    // The PDF comes in pieces and goes to the partial file piece by piece.
    std::string stream = replyText(printed.value(), {"stream"});
    std::ofstream out(fsPath(partial), std::ios::binary | std::ios::trunc);
    std::string tail;
    std::uintmax_t size = 0;
    bool whole = false;
    while (out) {
      auto piece = live->call(tab.session, "IO.read",
                              json::object({{"handle", json::quote(stream)}, {"size", "1048576"}}),
                              kCallLimit);
      if (!piece.ok()) break;
      const rapidjson::Value* b64 = replyMember(piece.value(), {"base64Encoded"});
      std::string data = replyText(piece.value(), {"data"});
      if (b64 && b64->IsBool() && b64->GetBool()) {
        auto bytes = base64::decode(data);
        if (!bytes.ok()) break;
        data = std::move(bytes.value());
      }
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      size += data.size();
      tail =
          (tail + data).substr(tail.size() + data.size() > 64 ? tail.size() + data.size() - 64 : 0);
      const rapidjson::Value* eof = replyMember(piece.value(), {"eof"});
      if (eof && eof->IsBool() && eof->GetBool()) {
        whole = true;
        break;
      }
      if (progress.cancelRequested()) break;
    }
    (void)live->call(tab.session, "IO.close", json::object({{"handle", json::quote(stream)}}),
                     kCallLimit);
    out.close();
    if (progress.cancelRequested()) {
      fs::remove(fsPath(partial), ec);
      return Status::failed("");
    }
    if (whole && out && size >= 500 && wholePDFTail(tail)) {
      for (std::size_t i : failed) {
        const std::string& name = list.names[i];
        progress.cardFailed(i, name, utf8::trimSpace(name).empty() ? kNoName : kCardFailed);
      }
      progress.setDone(list.names.size());
      return Status::done();
    }
    live->stop();
  }
  fs::remove(fsPath(partial), ec);
  return Status::failed(kPDFNotMade.text());
}

}  // namespace app
