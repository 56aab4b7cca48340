#include "output/browser_commands.h"

#include <algorithm>

#include "platform/platform.h"

namespace app {
namespace {

std::string windowSize(int width, int height) {
  return "--window-size=" + std::to_string(width) + "," + std::to_string(height);
}

std::vector<std::string> withSandboxFlag(std::vector<std::string> args, bool sandboxOff) {
  // Chromium refuses to start as root unless its sandbox is turned off.
  if (sandboxOff) args.insert(args.begin(), "--no-sandbox");
  return args;
}

}  // namespace

WindowPlace fitWindow(const std::optional<platform::ScreenArea>& area, int width, int height) {
  if (!area || area->width <= 0 || area->height <= 0) return {0, 0, width, height, false};
  WindowPlace w;
  w.placed = true;
  w.width = std::max(std::min(width, area->width), std::min(width, kWindowMinWidth));
  w.height = std::max(std::min(height, area->height), std::min(height, kWindowMinHeight));
  w.x = area->x + area->width - w.width - std::max(0, (area->width - w.width) / 2);
  w.y = area->y + std::max(0, (area->height - w.height) / 2);
  return w;
}

std::vector<std::string> appWindowArguments(const std::string& url, const std::string& profile,
                                            int width, int height, bool sandboxOff,
                                            const std::optional<platform::ScreenArea>& area) {
  WindowPlace place = fitWindow(area, width, height);
  std::vector<std::string> args = withSandboxFlag(
      {"--app=" + url, "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
       "--disable-features=Translate", "--autoplay-policy=no-user-gesture-required",
       // A minimised or covered window keeps full-rate timers, so its
       // keep-alive keeps time.
       "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
       "--disable-backgrounding-occluded-windows", windowSize(place.width, place.height)},
      sandboxOff);
  if (place.placed)
    args.insert(args.end() - 1, "--window-position=" + std::to_string(place.x) + "," +
                                    std::to_string(place.y));
  return args;
}

std::vector<std::string> withWindowLanguage(std::vector<std::string> args) {
  args.insert(args.empty() ? args.end() : args.end() - 1, std::string("--lang=") + kWindowLanguage);
  return args;
}

std::vector<std::string> pdfArguments(const std::string& profile, const std::string& partial,
                                      const std::string& url) {
  return withSandboxFlag(
      {"--headless=new", "--disable-gpu", "--no-first-run", "--no-pdf-header-footer",
       "--user-data-dir=" + profile, "--run-all-compositor-stages-before-draw",
       "--virtual-time-budget=8000", "--print-to-pdf=" + partial, url},
      platform::runsAsRoot());
}

std::vector<std::string> pngArguments(const std::string& profile, const std::string& partial,
                                      const std::string& url, int width, int height) {
  return withSandboxFlag({"--headless=new", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                          "--user-data-dir=" + profile, "--force-device-scale-factor=1",
                          "--run-all-compositor-stages-before-draw", "--virtual-time-budget=6000",
                          windowSize(width, height), "--screenshot=" + partial, url},
                         platform::runsAsRoot());
}

std::vector<std::string> pipeArguments(const std::string& profile) {
  return withSandboxFlag({"--headless=new", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                          "--user-data-dir=" + profile, "--force-device-scale-factor=1",
                          "--remote-debugging-pipe", "about:blank"},
                         platform::runsAsRoot());
}

}  // namespace app
