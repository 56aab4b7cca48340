// Every command line the program gives the browser: the app window, and the headless runs
// that print a PDF and take a PNG. Both operating systems use these same lists.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace app {

// The smallest window in which the editor's form and card still work side by side.
inline constexpr int kWindowMinWidth = 800;
inline constexpr int kWindowMinHeight = 600;

// Where an app window goes and how big it is; placed false: the browser chooses the place.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool placed = false;
};

// A window of at most width by height that fits the work area, centred in it, but never
// smaller than the minimum; one larger than the area keeps its right edge, where the
// right-to-left page starts, and its top inside it. Without a known area: width by height,
// not placed.
WindowPlace fitWindow(const std::optional<platform::ScreenArea>& area, int width, int height);

// The app window (a browser window without tabs) on url with the given profile folder,
// width by height pixels, fitted to area when one is given ("--window-position=" then goes
// just before the size, which stays last). sandboxOff puts "--no-sandbox" first, for a
// browser run as root.
std::vector<std::string> appWindowArguments(const std::string& url, const std::string& profile,
                                            int width, int height, bool sandboxOff,
                                            const std::optional<platform::ScreenArea>& area = {});

// The language of the app window where the system's own locale cannot be relied on (Linux):
// given to the browser as "--lang=" and as the LANGUAGE variable of its process, so date
// fields read day first and the browser's own dialogs speak Hebrew.
inline constexpr const char* kWindowLanguage = "he";

// args with "--lang=" + kWindowLanguage put just before the last argument (the window size
// stays last).
std::vector<std::string> withWindowLanguage(std::vector<std::string> args);

// The headless runs, in order, for a profile folder and a partial file.
std::vector<std::string> pdfArguments(const std::string& profile, const std::string& partial,
                                      const std::string& url);
std::vector<std::string> pngArguments(const std::string& profile, const std::string& partial,
                                      const std::string& url, int width, int height);

// The headless browser a guest batch keeps, driven over its DevTools pipe.
std::vector<std::string> pipeArguments(const std::string& profile);

}  // namespace app
