// The desktop on Linux, standing in for Windows' shell: a Chromium-family browser found on
// PATH (started in Hebrew), xdg-open for the shell's file handler, a file manager on D-Bus
// for Explorer's folders and selection, zenity or kdialog for the message box.
#include "platform/platform.h"
#include "platform/file_uri.h"
#include "platform/posix/internal.h"

#include "output/browser_commands.h"
#include "program/constants.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace platform {

using posix::exitedCleanly;
using posix::findOnPath;
using posix::outputOf;
using posix::runGroup;

namespace {

std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::optional<std::string> browserPath() {
  static const char* const names[] = {
      "microsoft-edge-stable", "microsoft-edge",       "msedge",       "chromium",
      "chromium-browser",      "google-chrome-stable", "google-chrome"};
  for (const char* name : names) {
    std::string p = findOnPath(name);
    if (!p.empty()) return p;
  }
  return {};
}

std::optional<ScreenArea> workArea() {
  // The desktop's own word on it: the window manager's _NET_WORKAREA of the root window,
  // "x, y, width, height" for the first desktop. Only asked where there is a display.
  if (getEnv("DISPLAY").empty()) return std::nullopt;
  std::string text = outputOf("xprop", {"-root", "-notype", "_NET_WORKAREA"},
                              std::chrono::milliseconds(2000));
  std::size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  int v[4];
  if (std::sscanf(text.c_str() + eq + 1, " %d , %d , %d , %d", &v[0], &v[1], &v[2], &v[3]) != 4 ||
      v[2] <= 0 || v[3] <= 0)
    return std::nullopt;
  return ScreenArea{v[0], v[1], v[2], v[3]};
}

std::vector<std::string> appArguments(const std::string& url, int width, int height) {
  return app::withWindowLanguage(app::appWindowArguments(
      url, joinPath(localDir(), "window"), width, height, runsAsRoot(), workArea()));
}

bool openApp(const std::string& url, int width, int height, bool fallback) {
  if (std::optional<std::string> browser = browserPath()) {
    // The window speaks the program's language whatever the session's locale is.
    posix::Environment env = posix::Environment::current();
    env.set("LANGUAGE", app::kWindowLanguage);
    if (posix::startDetached(*browser, appArguments(url, width, height), env.pointers())) return true;
  }
  if (fallback) openBrowser(url);
  return false;
}

void openBrowser(const std::string& url) { spawnDetached("xdg-open", {url}, true); }

namespace {

// Asks a file manager on the session bus (dbus-send, else GLib's gdbus) to show a file
// selected (method "ShowItems") or a folder opened ("ShowFolders"). True when one answered.
bool askFileManager(const std::string& method, const std::string& path) {
  if (getEnv("DBUS_SESSION_BUS_ADDRESS").empty()) return false;
  const std::string uri = fileUri(path), member = "org.freedesktop.FileManager1." + method;
  const std::chrono::milliseconds limit(4000);
  if (!findOnPath("dbus-send").empty()) {
    return exitedCleanly(
        runGroup("dbus-send",
                 {"--session", "--print-reply", "--reply-timeout=3000",
                  "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", member,
                  "array:string:" + uri, "string:"},
                 limit, true));
  }
  if (!findOnPath("gdbus").empty()) {
    // The address is percent-encoded, so it holds no quote that would end the array's text.
    return exitedCleanly(
        runGroup("gdbus",
                 {"call", "--session", "--timeout=3", "--dest", "org.freedesktop.FileManager1",
                  "--object-path", "/org/freedesktop/FileManager1", "--method", member,
                  "['" + uri + "']", ""},
                 limit, true));
  }
  return false;
}

// Opens a folder with xdg-open, but only when some program is set to handle folders:
// without one, xdg-open hands a folder to whatever handles text, a terminal editor even.
void openFolderIfHandled(const std::string& folder) {
  std::string handler = outputOf("xdg-mime", {"query", "default", "inode/directory"},
                                 std::chrono::milliseconds(3000));
  if (handler.find_first_not_of(" \t\r\n") == std::string::npos) return;
  spawnDetached("xdg-open", {folder}, true);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void openFile(const std::string& path) {
  // A folder goes to the file manager as Explorer would show it, never to some other program.
  if (isFolder(path)) {
    if (!askFileManager("ShowFolders", path)) openFolderIfHandled(path);
    return;
  }
  spawnDetached("xdg-open", {path}, true);
}

void selectInFolder(const std::string& path) {
  if (!askFileManager("ShowItems", path)) openFolderIfHandled(folderOf(path));
}

void messageBox(const std::string& text) {
  // A dialog needs a display; without one, or when no dialog program starts, the text goes
  // to standard error so that it is not lost.
  bool display = !getEnv("DISPLAY").empty() || !getEnv("WAYLAND_DISPLAY").empty();
  const std::chrono::milliseconds endless(-1);
  if (display && !findOnPath("zenity").empty()) {
    int status = runGroup(
        "zenity",
        {"--info", "--no-markup", std::string("--title=") + app::kProductTitle, "--text=" + text},
        endless, true);
    // Only 0 (closed with OK) is sure to mean the box was seen; zenity also ends with 1
    // when it cannot reach the display, so any other end repeats the text below.
    if (exitedCleanly(status)) return;
  } else if (display && !findOnPath("kdialog").empty()) {
    int status =
        runGroup("kdialog", {"--title", app::kProductTitle, "--msgbox", text}, endless, true);
    if (exitedCleanly(status)) return;
  }
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
DesktopUser desktopUser() { return DesktopUser::Unknown; }

bool startAsDesktopUser(const std::string& program, const std::vector<std::string>& args) {
  return spawnDetached(program, args, false);
}

}  // namespace platform
