#include "output/batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

#include "lib/base64.h"
#include "lib/json.h"
#include "lib/utf8.h"
#include "output/browser_commands.h"
#include "output/devtools_pages.h"
#include "output/devtools_pipe.h"
#include "output/png_pack.h"
#include "output/whole_file.h"
#include "platform/platform.h"
#include "storage/paths.h"

namespace app {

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
    std::optional<std::string> browser = platform::browserPath();
    current_ = browser ? std::shared_ptr<DevTools>(DevTools::start(*browser, pipeArguments(profile)))
                       : nullptr;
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

// How one card of a PNG worker ended.
enum class CardEnd {
  Made,         // its PNG was kept
  CardFailed,   // this card could not be made; its browser works on
  BrowserLost,  // the browser died, hung or gave up: the card may be tried on a new one
};

using KeepPNG = std::function<Status(std::size_t, const std::string&)>;

// The pictures taken, packed again to the size of a single PNG output (output/png_pack.h)
// and kept on threads of the batch's own while the pages go on to their next cards. A
// picture that cannot be packed again, or not smaller, is kept as it came. At most two pictures a thread
// wait, so that a slow disk holds the pages back instead of filling the memory.
class Packer {
 public:
  Packer(std::size_t threads, const GuestList& list, BatchProgress& progress, const KeepPNG& keep)
      : list_(list), progress_(progress), keep_(keep), most_(2 * std::max<std::size_t>(threads, 1)) {
    for (std::size_t t = 0; t < threads; ++t) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error&) {
        break;  // fewer threads; with none, each picture is packed by the page that took it
      }
    }
  }
  ~Packer() { finish(); }

  // Hands the picture of guest index on, waiting while the queue is full.
  void add(std::size_t index, std::string png) {
    if (threads_.empty()) return pack(index, png);
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return items_.size() < most_; });
    items_.emplace_back(index, std::move(png));
    changed_.notify_all();
  }

  // Packs and keeps every picture handed on, then ends the threads.
  void finish() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void run() {
    for (;;) {
      std::pair<std::size_t, std::string> item;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return closing_ || !items_.empty(); });
        if (items_.empty()) return;
        item = std::move(items_.front());
        items_.pop_front();
      }
      changed_.notify_all();
      pack(item.first, item.second);
    }
  }

  // One picture: several are packed at once, so each on one thread, and quickly, since the
  // packing takes the cores the browsers draw with.
  void pack(std::size_t index, std::string& png) {
    auto packed = repackPNGInParts(png, 1, PackEffort::Quick);
    if (packed && packed->size() < png.size()) png = std::move(*packed);
    // A failure to keep it is the system's, whose reason is not the user's: the card failed.
    if (keep_(index, png).ok()) {
      progress_.cardMade();
    } else {
      progress_.cardFailed(index, list_.names[index], kCardFailed);
    }
  }

  const GuestList& list_;
  BatchProgress& progress_;
  const KeepPNG& keep_;
  const std::size_t most_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, std::string>> items_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

// Readies the worker's tab on a live browser: the guest page loaded and the page sized to
// the card's image box, read from the drawn card itself. Nothing when it is ready, else how
// the card ends.
std::optional<CardEnd> openCardTab(Browser& browser, std::optional<Tab>& tab, const GuestList& list,
                                   std::size_t index) {
  tab.reset();
  auto live = browser.get();
  if (!live) return CardEnd::CardFailed;  // no browser starts any more
  auto opened =
      openTab(live, list.kitUrl + "&guest=" + std::to_string(index), kGuestReady, kCallLimit);
  if (!opened.ok()) {
    live->stop();  // dead already, or of no more use when it cannot open a page
    return CardEnd::BrowserLost;
  }
  tab = opened.value();
  ScriptReply box = evaluate(*tab,
                             "kitReady.then(function () { var c = document.querySelector('.cd');"
                             " return c ? [c.offsetWidth, c.offsetHeight] : null; })",
                             kCallLimit);
  const rapidjson::Value* wh = box.value();
  if (!wh || !wh->IsArray() || wh->Size() != 2 || !(*wh)[0].IsInt() || !(*wh)[1].IsInt()) {
    // The page could draw no card for this guest.
    closeTab(tab, kCallLimit);
    return live->alive() ? CardEnd::CardFailed : CardEnd::BrowserLost;
  }
  auto sized = tab->browser->call(tab->session, "Emulation.setDeviceMetricsOverride",
                                  json::object({{"width", std::to_string((*wh)[0].GetInt())},
                                                {"height", std::to_string((*wh)[1].GetInt())},
                                                {"deviceScaleFactor", "1"},
                                                {"mobile", "false"}}),
                                  kCallLimit);
  if (!sized.ok()) return CardEnd::BrowserLost;
  return std::nullopt;
}

// Draws guest index in the worker's tab (readied first when it has none or its browser
// died), takes the picture and hands the whole PNG to the packer.
CardEnd makeCard(Browser& browser, std::optional<Tab>& tab, const GuestList& list,
                 std::size_t index, Packer& packer) {
  if (!tab || !tab->browser->alive()) {
    if (std::optional<CardEnd> failed = openCardTab(browser, tab, list, index)) return *failed;
  }
  ScriptReply drawn = evaluate(*tab, "kitGuest(" + std::to_string(index) + ")", kCallLimit);
  if (drawn.end == ScriptEnd::Threw && tab->browser->alive()) return CardEnd::CardFailed;
  if (!drawn.answered()) {
    tab->browser->stop();  // dead or hung: the next card starts a new one
    return CardEnd::BrowserLost;
  }
  // The browser's fast PNG encoding, packed again by the packer.
  auto shot = tab->browser->call(
      tab->session, "Page.captureScreenshot",
      "{\"format\":\"png\",\"fromSurface\":true,\"optimizeForSpeed\":true}", kCallLimit);
  if (!shot.ok()) {
    tab->browser->stop();
    return CardEnd::BrowserLost;
  }
  auto png = base64::decode(replyText(shot.value(), {"data"}));
  shot = Result<Reply>::failed("");  // the base64 text goes before the file is written
  if (!png.ok() || !wholePNG(png.value())) return CardEnd::CardFailed;
  packer.add(index, std::move(png.value()));
  return CardEnd::Made;
}

// One PNG worker: its own tab, guest after guest, until the queue is empty or the batch is
// cancelled. A browser lost with a card in hand gives the card back to the queue, once.
void pngWorker(Browser& browser, Queue& queue, const GuestList& list, BatchProgress& progress,
               Packer& packer) {
  std::optional<Tab> tab;
  std::size_t index;
  int tries;
  while (!progress.cancelRequested() && queue.take(index, tries)) {
    switch (makeCard(browser, tab, list, index, packer)) {
      case CardEnd::Made:
        browser.cardMade();  // the packer counts the card once it is kept
        break;
      case CardEnd::CardFailed:
        progress.cardFailed(index, list.names[index], kCardFailed);
        break;
      case CardEnd::BrowserLost:
        tab.reset();
        if (tries + 1 < kTriesPerCard) {
          queue.again(index, tries + 1);
        } else {
          progress.cardFailed(index, list.names[index], kCardFailed);
        }
        break;
    }
  }
  closeTab(tab, kCallLimit);
}

}  // namespace

void setBatchBrowsersForTests(int browsers) { browsersForced = browsers; }

void makeGuestPNGs(const GuestList& list, const std::vector<std::size_t>& which,
                   BatchProgress& progress, const KeepPNG& keep) {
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
  // A packing thread for each page; a thread waits while there is nothing to pack.
  Packer packer(workers, list, progress, keep);
  // Every worker takes the next guest of the one queue, so the list is shared in its order.
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w) {
    Browser* browser = browsers[w % count].get();
    threads.emplace_back([&, browser] { pngWorker(*browser, queue, list, progress, packer); });
  }
  for (auto& t : threads) t.join();
  packer.finish();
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
      ScriptReply r = evaluate(tab, "kitProgress", kCallLimit);
      const rapidjson::Value* v = r.value();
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
    StreamCopy copy =
        copyStream(tab, replyText(printed.value(), {"stream"}), partial,
                   [&] { return progress.cancelRequested(); }, kCallLimit);
    if (progress.cancelRequested()) {
      fs::remove(fsPath(partial), ec);
      return Status::failed("");
    }
    if (copy.whole && copy.size >= 500 && wholePDFTail(copy.tail)) {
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
