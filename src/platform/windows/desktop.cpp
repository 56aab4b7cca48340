// The desktop on Windows: Edge (else Chrome, Brave, Chromium) below the Program Files and
// per-user folders, files, folders and links opened by the shell (ShellExecuteExW), a file
// shown selected in its folder (SHOpenFolderAndSelectItems), MessageBoxW, and the desktop's
// user beside this process.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include "output/browser_commands.h"
#include "program/constants.h"

namespace platform {

using win::narrow;
using win::widen;

using win::OwnedHandle;
using win::shellProcs;
using win::ShellProcs;
using win::systemProc;
using win::tokenUser;

namespace {

// MB_OK | MB_ICONINFORMATION | MB_RIGHT | MB_RTLREADING, no owner window.
constexpr UINT kMessageBoxStyle = 0x00180040;

// COM in a single-threaded apartment for the calling thread while it lives: the shell may
// hand a target to a COM server or over DDE, which want one. Undone only when it was done
// here (a thread that already has COM keeps its own).
class ComScope {
 public:
  ComScope() {
    const ShellProcs& shell = shellProcs();
    if (shell.comInitialize)
      entered_ =
          SUCCEEDED(shell.comInitialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  ~ComScope() {
    if (entered_ && shellProcs().comUninitialize) shellProcs().comUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool entered_ = false;
};

// Explorer by its full path in the Windows folder, so that no file of the same name in the
// program's or the current folder runs in its place.
std::string explorerPath() {
  wchar_t dir[MAX_PATH + 1];
  UINT n = GetWindowsDirectoryW(dir, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return narrow(std::wstring(dir, n) + L"\\explorer.exe");
}

// Hands a file, a folder or a web address to the shell, which opens it with the program
// the user's system has for it. The text crosses as UTF-16 whatever the system's code page.
void shellOpen(const std::string& target) {
  const ShellProcs& shell = shellProcs();
  if (!shell.shellExecuteEx) return;
  ComScope com;
  std::wstring wide = widen(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC: the call may run on a request task that ends right after it.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  shell.shellExecuteEx(&info);
}

decltype(&MessageBoxW) messageBoxProc() {
  static decltype(&MessageBoxW) proc = nullptr;
  static std::once_flag once;
  std::call_once(once,
                 [] { proc = systemProc<decltype(&MessageBoxW)>(L"user32.dll", "MessageBoxW"); });
  return proc;
}

bool exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// --- the browser and the desktop ---------------------------------------------

std::optional<ScreenArea> workArea() {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) || r.right <= r.left || r.bottom <= r.top)
    return std::nullopt;
  // The program is DPI aware, so the area comes in pixels; the browser's switches take
  // pixels at 100 %, so the area is scaled down by the system's DPI (96 = 100 %).
  using GetDpi = UINT(WINAPI*)();
  static const auto getDpi = systemProc<GetDpi>(L"user32.dll", "GetDpiForSystem");
  int dpi = getDpi ? static_cast<int>(getDpi()) : 96;
  if (dpi <= 0) dpi = 96;
  auto scale = [dpi](LONG v) { return static_cast<int>(MulDiv(v, 96, dpi)); };
  return ScreenArea{scale(r.left), scale(r.top), scale(r.right - r.left), scale(r.bottom - r.top)};
}

std::optional<std::string> browserPath() {
  // Edge first, which Windows brings; where it was removed (or never came, as on LTSC
  // editions), another Chromium-family browser in its usual folders.
  static const char* const kBrowsers[][4] = {
      {"Microsoft", "Edge", "Application", "msedge.exe"},
      {"Google", "Chrome", "Application", "chrome.exe"},
      {"BraveSoftware", "Brave-Browser", "Application", "brave.exe"},
      {"Chromium", "Application", "chrome.exe", nullptr},
  };
  for (const auto& browser : kBrowsers) {
    for (const char* root : {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"}) {
      std::string path = getEnv(root);
      if (path.empty()) continue;
      for (const char* part : browser)
        if (part) path = joinPath(path, part);
      if (exists(path)) return path;
    }
  }
  return {};
}

std::vector<std::string> appArguments(const std::string& url, int width, int height) {
  return app::appWindowArguments(url, joinPath(localDir(), "window"), width, height, false,
                                 workArea());
}

bool openApp(const std::string& url, int width, int height, bool fallback) {
  std::optional<std::string> browser = browserPath();
  if (browser && spawnDetached(*browser, appArguments(url, width, height), false)) return true;
  if (fallback) openBrowser(url);
  return false;
}

void openBrowser(const std::string& url) { shellOpen(url); }

void openFile(const std::string& path) { shellOpen(path); }

void selectInFolder(const std::string& path) {
  const ShellProcs& shell = shellProcs();
  {
    ComScope com;
    PIDLIST_ABSOLUTE item = nullptr;
    if (shell.parseDisplayName && shell.openFolderAndSelect && shell.taskMemFree &&
        shell.parseDisplayName(widen(path).c_str(), nullptr, &item, 0, nullptr) == S_OK && item) {
      HRESULT hr = shell.openFolderAndSelect(item, 0, nullptr, 0);
      shell.taskMemFree(item);  // an item id list is freed like any shell allocation
      if (SUCCEEDED(hr)) return;
    }
  }
  // The shell could not name the file (it is gone, or the procedures are missing):
  // Explorer itself, from the Windows folder, is asked instead.
  spawnDetached(explorerPath(), {"/select,", path}, false);
}

void messageBox(const std::string& text) {
  if (auto show = messageBoxProc())
    show(nullptr, widen(text).c_str(), widen(app::kProductTitle).c_str(), kMessageBoxStyle);
}

// --- the desktop's user -----------------------------------------------------------

namespace {

// The process of the desktop's shell (the owner of its shell window), opened for access;
// null where there is none.
HANDLE shellProcess(DWORD access) {
  HWND shell = GetShellWindow();
  DWORD pid = 0;
  if (!shell || !GetWindowThreadProcessId(shell, &pid) || pid == 0) return nullptr;
  return OpenProcess(access, FALSE, pid);
}

bool elevated(HANDLE process) {
  OwnedHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token.h)) return false;
  TOKEN_ELEVATION e{};
  DWORD size = 0;
  return GetTokenInformation(token.h, TokenElevation, &e, sizeof e, &size) && e.TokenIsElevated;
}

}  // namespace

DesktopUser desktopUser() {
  OwnedHandle shell;
  shell.h = shellProcess(PROCESS_QUERY_LIMITED_INFORMATION);
  if (!shell.h) return DesktopUser::Unknown;
  std::vector<unsigned char> theirs = tokenUser(shell.h), mine = tokenUser(GetCurrentProcess());
  if (theirs.empty() || mine.empty()) return DesktopUser::Unknown;
  if (theirs != mine) return DesktopUser::Other;
  return elevated(GetCurrentProcess()) && !elevated(shell.h) ? DesktopUser::MoreRights
                                                              : DesktopUser::Same;
}

bool startAsDesktopUser(const std::string& program, const std::vector<std::string>& args) {
  if (desktopUser() != DesktopUser::MoreRights) return spawnDetached(program, args, false);
  // The shell's own token, copied as a primary token, starts the program with the shell's
  // rights; an elevated start is never the fallback.
  OwnedHandle shell, token, primary;
  shell.h = shellProcess(PROCESS_QUERY_INFORMATION);
  if (!shell.h || !OpenProcessToken(shell.h, TOKEN_DUPLICATE, &token.h) ||
      !DuplicateTokenEx(token.h,
                        TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                            TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                        nullptr, SecurityImpersonation, TokenPrimary, &primary.h))
    return false;
  std::wstring line = win::commandLine(program, args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessWithTokenW(primary.h, 0, nullptr, line.data(), 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}


}  // namespace platform
