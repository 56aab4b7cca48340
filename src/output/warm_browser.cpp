#include "output/warm_browser.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "lib/base64.h"
#include "lib/json.h"
#include "output/browser_commands.h"
#include "output/devtools_pages.h"
#include "output/png_pack.h"
#include "platform/platform.h"
#include "storage/paths.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The kit page at url has drawn its card: loaded (the new page, not the one before it),
// laid out, its fonts in, a sheet's cards placed, and two frames painted, as the one-shot
// command's time budget lets it settle.
std::string kitSettled(const std::string& url) {
  std::string expression = "location.href === ";
  expression += json::quote(url);
  return expression +
         " && document.readyState === 'complete' && (!/[?&]sheet=/.test(location.search) || "
         "!!window.kitDrawn) && (document.body.offsetHeight, document.fonts.ready).then("
         "function () { return new Promise(function (done) { requestAnimationFrame(function () {"
         " requestAnimationFrame(function () { done(true); }); }); }); })";
}

struct Warm {
  std::mutex use;   // held by the one output using the browser
  std::mutex lock;  // guards the members below
  std::condition_variable wake;
  std::shared_ptr<DevTools> browser;
  std::optional<Tab> tab;  // the browser's one page, kept between outputs (under `use`)
  Clock::time_point lastUse;
  milliseconds idle = kWarmIdle;
  bool watching = false;
};

// Never destroyed: the program ends with _Exit, and the watcher outlives every caller.
Warm& warm() {
  static Warm* w = new Warm;
  return *w;
}

// Ends the browser once it has had no output for the idle time.
void watchIdle() {
  Warm& w = warm();
  std::unique_lock<std::mutex> hold(w.lock);
  for (;;) {
    if (!w.browser) {
      w.wake.wait(hold);
      continue;
    }
    auto due = w.lastUse + w.idle;
    if (Clock::now() < due) {
      w.wake.wait_until(hold, due);
      continue;
    }
    std::unique_lock<std::mutex> idle(w.use, std::try_to_lock);
    if (!idle) {  // an output is under way; it sets lastUse when it ends
      w.wake.wait_for(hold, w.idle);
      continue;
    }
    std::shared_ptr<DevTools> ending = std::move(w.browser);
    w.tab.reset();
    hold.unlock();
    ending.reset();  // stops the browser and reaps it
    idle.unlock();
    hold.lock();
  }
}

// Kills a browser now and lets go of it on a thread of its own: the wait for its pipe to
// close and for its process to be reaped never holds up an output.
void letGo(std::shared_ptr<DevTools> browser) {
  if (!browser) return;
  browser->stop();
  try {
    std::thread([b = std::move(browser)]() mutable { b.reset(); }).detach();
  } catch (const std::system_error&) {
    browser.reset();  // no thread to spare: here, then
  }
}

std::shared_ptr<DevTools> startBrowser() {
  std::string profile = platform::joinPath(platform::localDir(), "warm");
  // A warm browser killed before leaves its profile's singleton lock behind; only the one
  // output holding `use` starts one, so no live browser of ours owns it now.
  std::error_code ec;
  for (const char* name : {"SingletonLock", "SingletonSocket", "SingletonCookie"}) {
    fs::remove(fsPath(profile) / name, ec);
  }
  std::optional<std::string> browser = platform::browserPath();
  if (!browser) return nullptr;
  return std::shared_ptr<DevTools>(DevTools::start(*browser, pipeArguments(profile)));
}

// Runs work on the warm browser, starting it when none lives; a failure ends the browser.
template <typename Work>
Status withWarm(milliseconds limit, const Work& work) {
  Warm& w = warm();
  std::unique_lock<std::mutex> using_(w.use, std::try_to_lock);
  if (!using_) return Status::failed("the warm browser is busy");
  std::shared_ptr<DevTools> browser;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.browser && w.browser->alive()) browser = w.browser;
  }
  if (!browser) {
    std::shared_ptr<DevTools> gone;
    {
      std::lock_guard<std::mutex> hold(w.lock);
      gone = std::move(w.browser);
    }
    w.tab.reset();
    letGo(std::move(gone));
    browser = startBrowser();
    if (!browser) return Status::failed("the warm browser did not start");
    std::lock_guard<std::mutex> hold(w.lock);
    w.browser = browser;
    if (!w.watching) {
      w.watching = true;
      std::thread(watchIdle).detach();
    }
  }
  Status made = work(browser, Clock::now() + limit);
  std::shared_ptr<DevTools> ending;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (!made.ok() && w.browser == browser) ending = std::move(w.browser);
    if (!made.ok()) w.tab.reset();
    w.lastUse = Clock::now();
  }
  w.wake.notify_all();
  // A hung or failing browser; the next output starts another.
  if (ending) {
    browser.reset();
    letGo(std::move(ending));
  }
  return made;
}

milliseconds left(Clock::time_point until) {
  return std::max(milliseconds(1), std::chrono::duration_cast<milliseconds>(until - Clock::now()));
}

// Writes the Base64 data member of a reply into partial, passed through pack when given.
Status writeData(const DevTools::Reply& reply, const std::string& partial,
                 std::optional<std::string> (*pack)(const std::string&) = nullptr) {
  auto bytes = base64::decode(replyText(reply, {"data"}));
  if (!bytes.ok() || bytes.value().empty()) return Status::failed("no data");
  std::optional<std::string> packed = pack ? pack(bytes.value()) : std::nullopt;
  const std::string& file = packed ? *packed : bytes.value();
  std::ofstream out(fsPath(partial), std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  return out ? Status::done() : Status::failed("not written");
}

// The browser's page, opened in a browser context of its own on the first output and kept
// for the next ones: each output loads a new kit page into it. Callers hold `use`.
template <typename Draw>
Status inTab(const std::shared_ptr<DevTools>& browser, Clock::time_point until, const Draw& draw) {
  Warm& w = warm();
  if (!w.tab || w.tab->browser != browser) {
    auto tab = newTab(browser, left(until));
    if (!tab.ok()) return Status::failed(tab.error());
    w.tab = tab.value();
  }
  return draw(*w.tab);
}

}  // namespace

Status warmShot(const std::string& url, const std::string& partial, int width, int height,
                milliseconds limit) {
  return withWarm(limit, [&](const std::shared_ptr<DevTools>& browser, Clock::time_point until) {
    return inTab(browser, until, [&](const Tab& tab) {
      // The window of the one-shot command: width by height at one device pixel a pixel.
      auto sized = browser->call(tab.session, "Emulation.setDeviceMetricsOverride",
                                 json::object({{"width", std::to_string(width)},
                                               {"height", std::to_string(height)},
                                               {"deviceScaleFactor", "1"},
                                               {"mobile", "false"}}),
                                 left(until));
      if (!sized.ok()) return Status::failed(sized.error());
      Status loaded = loadTab(tab, url, kitSettled(url), left(until));
      if (!loaded.ok()) return loaded;
      // The browser's fast encoding, packed again: the one-shot command's pixels in a file
      // of about its size, in a third of the time its encoding takes. A picture that cannot
      // be packed is kept as the browser gave it.
      auto shot = browser->call(tab.session, "Page.captureScreenshot",
                                "{\"format\":\"png\",\"fromSurface\":true,\"optimizeForSpeed\":true}",
                                left(until));
      if (!shot.ok()) return Status::failed(shot.error());
      return writeData(shot.value(), partial, repackPNG);
    });
  });
}

Status warmPrint(const std::string& url, const std::string& partial, milliseconds limit) {
  return withWarm(limit, [&](const std::shared_ptr<DevTools>& browser, Clock::time_point until) {
    return inTab(browser, until, [&](const Tab& tab) {
      // The page at the window's own size, as the one-shot command prints it.
      auto unsized =
          browser->call(tab.session, "Emulation.clearDeviceMetricsOverride", "{}", left(until));
      if (!unsized.ok()) return Status::failed(unsized.error());
      Status loaded = loadTab(tab, url, kitSettled(url), left(until));
      if (!loaded.ok()) return loaded;
      // The one-shot command's print: backgrounds, the page's own size and margins, no
      // header or footer.
      auto printed = browser->call(tab.session, "Page.printToPDF",
                                   "{\"printBackground\":true,\"preferCSSPageSize\":true,"
                                   "\"displayHeaderFooter\":false}",
                                   left(until));
      if (!printed.ok()) return Status::failed(printed.error());
      return writeData(printed.value(), partial);
    });
  });
}

void endWarmBrowser() {
  Warm& w = warm();
  std::shared_ptr<DevTools> ending;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    ending = w.browser;
  }
  if (ending) ending->stop();
}

bool warmBrowserLive() {
  Warm& w = warm();
  std::lock_guard<std::mutex> hold(w.lock);
  return w.browser && w.browser->alive();
}

void setWarmIdleForTests(milliseconds idle) {
  Warm& w = warm();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.idle = idle;
  }
  w.wake.notify_all();
}

}  // namespace app
