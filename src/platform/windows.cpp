// The platform layer on Windows: Edge (else Chrome, Brave, Chromium) below the Program Files
// and per-user folders, files, folders and links opened by the shell (ShellExecuteExW), a
// file shown selected in its folder (SHOpenFolderAndSelectItems), the shell's Documents
// folder, MessageBoxW, processes through CreateProcessW and Job objects, the owner of a
// loopback connection, the desktop's user, the maker's site through WinHTTP.
// Every text crosses the system boundary as UTF-16 and comes back as UTF-8.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "platform/platform.h"
#include "platform/peer_rule.h"

#include "output/browser_commands.h"
#include "program/constants.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

// windows.h first: the other system headers need its types.
#include <windows.h>

#include <bcrypt.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winhttp.h>

namespace platform {

namespace {

// MB_OK | MB_ICONINFORMATION | MB_RIGHT | MB_RTLREADING, no owner window.
constexpr UINT kMessageBoxStyle = 0x00180040;

// FOLDERID_Documents, {FDD39AD0-238F-46AF-ADB4-6C85480369C7}. Kept here rather than taken
// from knownfolders.h, whose constant needs the uuid import library.
constexpr GUID kFolderDocuments = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* s, std::size_t len) {
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), out.data(), n, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& s) { return narrow(s.data(), s.size()); }

// The system's description of an error code, in the user's language, without the line
// break that FormatMessage ends it with. module: a library whose message table holds codes
// of its own (WinHTTP's), searched before the system's.
std::string errorText(DWORD code, HMODULE module = nullptr) {
  wchar_t* buf = nullptr;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n > 0 && buf) text = narrow(buf, n);
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

// A procedure of a system library, looked up by name; null when missing.
template <typename Fn>
Fn systemProc(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) module = LoadLibraryW(library);  // systems without the System32-only search
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The shell and COM procedures, bound once on first use, for the life of the process.
struct ShellProcs {
  decltype(&SHGetKnownFolderPath) getKnownFolderPath = nullptr;
  decltype(&CoTaskMemFree) taskMemFree = nullptr;
  decltype(&ShellExecuteExW) shellExecuteEx = nullptr;
  decltype(&SHParseDisplayName) parseDisplayName = nullptr;
  decltype(&SHOpenFolderAndSelectItems) openFolderAndSelect = nullptr;
  decltype(&CoInitializeEx) comInitialize = nullptr;
  decltype(&CoUninitialize) comUninitialize = nullptr;
};

const ShellProcs& shellProcs() {
  static ShellProcs procs;
  static std::once_flag once;
  std::call_once(once, [] {
    procs.getKnownFolderPath =
        systemProc<decltype(&SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
    procs.taskMemFree = systemProc<decltype(&CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
    procs.shellExecuteEx = systemProc<decltype(&ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    procs.parseDisplayName =
        systemProc<decltype(&SHParseDisplayName)>(L"shell32.dll", "SHParseDisplayName");
    procs.openFolderAndSelect = systemProc<decltype(&SHOpenFolderAndSelectItems)>(
        L"shell32.dll", "SHOpenFolderAndSelectItems");
    procs.comInitialize = systemProc<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    procs.comUninitialize = systemProc<decltype(&CoUninitialize)>(L"ole32.dll", "CoUninitialize");
  });
  return procs;
}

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

decltype(&BCryptGenRandom) genRandomProc() {
  static decltype(&BCryptGenRandom) proc = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    proc = systemProc<decltype(&BCryptGenRandom)>(L"bcrypt.dll", "BCryptGenRandom");
  });
  return proc;
}

bool exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it is
// empty or holds a blank or a quote; inside quotes, backslashes are doubled where they
// come before a quote (or the closing quote) and a quote is preceded by a backslash.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  // The program name is read up to the next blank or between quotes, without escapes; a
  // Windows path holds no quote, so plain quotes are enough.
  std::wstring exe = widen(program);
  if (exe.empty() || exe.find_first_of(L" \t") != std::wstring::npos)
    line += L'"' + exe + L'"';
  else
    line += exe;
  for (const std::string& a : args) {
    line += L' ';
    appendQuoted(line, widen(a));
  }
  return line;
}

// Starts program (looked up by CreateProcess's own search when it is a bare name) with no
// inherited handles: the server's sockets stay with the server.
bool startProcess(const std::string& program, const std::vector<std::string>& args, bool hidden,
                  DWORD flags, PROCESS_INFORMATION& pi) {
  if (program.empty()) return false;
  std::wstring line = commandLine(program, args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (hidden) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  pi = PROCESS_INFORMATION{};
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                        &pi) != 0;
}

std::string trimSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         !(path.size() == 3 && path[1] == ':'))
    path.pop_back();
  return path;
}

// A new Job object whose processes all end when its last handle is closed; null when the
// system gives none.
HANDLE killOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
  }
  return job;
}

}  // namespace

// --- environment and folders -------------------------------------------------

std::string getEnv(const std::string& name) {
  std::wstring wname = widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    DWORD n =
        GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};  // unset, or set to empty text
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);  // n is the size needed, terminator included
  }
}

std::string tempDir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
  return trimSeparators(narrow(buf, n));
}

std::string roamingDir() {
  std::string d = getEnv("AppData");
  return d.empty() ? tempDir() : d;
}

std::string documentsDir() {
  const ShellProcs& shell = shellProcs();
  if (shell.getKnownFolderPath) {
    PWSTR path = nullptr;
    HRESULT hr = shell.getKnownFolderPath(kFolderDocuments, 0, nullptr, &path);
    std::string result;
    if (hr == S_OK && path) result = narrow(path, wcslen(path));
    // The shell's buffer is the caller's to free, whether the call succeeded or not.
    if (path && shell.taskMemFree) shell.taskMemFree(path);
    if (!result.empty()) return result;
  }
  return joinPath(getEnv("USERPROFILE"), "Documents");
}

std::string localDir() {
  std::string base = getEnv("LocalAppData");
  if (base.empty()) base = tempDir();
  return joinPath(base, app::kAppId);
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '\\' || a.back() == '/') return a + b;
  return a + "\\" + b;
}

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

std::string edgePath() {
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
  std::string edge = edgePath();
  if (!edge.empty() && spawnDetached(edge, appArguments(url, width, height), false)) return true;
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

// The Windows heap gives every block past half a megabyte its own pages, freed with it.
void returnLargeBlocks() {}

void returnFreeMemory() {}

bool runsAsRoot() { return false; }

std::vector<std::string> programArguments(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv) return args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(argv[i], wcslen(argv[i])));
  LocalFree(argv);
  return args;
}

// --- processes ----------------------------------------------------------------

bool spawnDetached(const std::string& program, const std::vector<std::string>& args, bool hidden) {
  PROCESS_INFORMATION pi;
  if (!startProcess(program, args, hidden, 0, pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// --- randomness and files -----------------------------------------------------

bool randomBytes(std::uint8_t* out, std::size_t count) {
  auto gen = genRandomProc();
  if (!gen) return false;
  while (count > 0) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 30));
    if (gen(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return false;
    out += chunk;
    count -= chunk;
  }
  return true;
}

namespace {

// Writes all bytes to file; 0, or the error code.
DWORD writeAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      DWORD err = GetLastError();
      return err ? err : ERROR_WRITE_FAULT;
    }
    done += written;
  }
  return 0;
}

}  // namespace

Result<std::string> readRegularFile(const std::string& path) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Result<std::string>::failed(errorText(GetLastError()));
  // A folder does not open here at all; a pipe or a device opens, and is not read.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return Result<std::string>::failed("not a regular file");
  }
  std::string bytes;
  char buf[65536];
  DWORD err = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf, sizeof buf, &got, nullptr)) {
      err = GetLastError();
      break;
    }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  CloseHandle(file);
  if (err != 0) return Result<std::string>::failed(errorText(err));
  return bytes;
}

Status writeFileDurable(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Status::failed(errorText(GetLastError()));
  DWORD err = writeAll(file, bytes);
  if (err == 0 && !FlushFileBuffers(file)) err = GetLastError();
  if (!CloseHandle(file) && err == 0) err = GetLastError();
  return err ? Status::failed(errorText(err)) : Status::done();
}

Status writeFileNew(const std::string& path, const std::string& bytes) {
  std::wstring wpath = widen(path);
  // CREATE_NEW fails when anything, a link included, already has the name.
  HANDLE file = CreateFileW(wpath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Status::failed(errorText(GetLastError()));
  DWORD err = writeAll(file, bytes);
  if (!CloseHandle(file) && err == 0) err = GetLastError();
  if (err) {
    DeleteFileW(wpath.c_str());  // the file is ours: it did not exist before
    return Status::failed(errorText(err));
  }
  return Status::done();
}

std::optional<FileStamp> fileStamp(const std::string& path) {
  // No access asked for: only the file's information is read, and no one is kept out.
  HANDLE file = CreateFileW(widen(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL got = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!got) return std::nullopt;
  auto wide = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | static_cast<std::uint64_t>(low);
  };
  return FileStamp{info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
                   wide(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(
                       wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime))};
}

void syncFolder(const std::string& path) {
  // Windows offers no flush of a folder's entries to ordinary programs; renameReplace asks
  // for a write-through move instead.
  (void)path;
}

Status renameReplace(const std::string& from, const std::string& to) {
  if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Status::failed(errorText(GetLastError()));
  return Status::done();
}

// --- the maker's site ----------------------------------------------------------

namespace {

// A WinHTTP handle, closed when it goes.
class WebHandle {
 public:
  explicit WebHandle(HINTERNET handle) : handle_(handle) {}
  ~WebHandle() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  WebHandle(const WebHandle&) = delete;
  WebHandle& operator=(const WebHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// A new WinHTTP session. No agent name: the request carries nothing about the program or
// the user. The system's proxy settings apply: automatic ones where Windows has them
// (8.1 and later), else the configured one.
HINTERNET openSession() {
  HINTERNET session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session) return session;
  return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, 0);
}

// The last WinHTTP error as a failed result.
Result<std::string> webFailure() {
  DWORD code = GetLastError();
  return Result<std::string>::failed(errorText(code, GetModuleHandleW(L"winhttp.dll")));
}

}  // namespace

Result<std::string> httpsGet(const std::string& url, std::chrono::milliseconds limit,
                             std::size_t maxBody) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  // WinHTTP limits each step, not the exchange: every step gets the time that is left, so
  // the whole ends by the deadline. 0 means no limit to WinHTTP, so none is ever passed.
  auto left = [&]() -> int {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return ms.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(ms.count(), INT_MAX));
  };
  auto timedOut = [] { return Result<std::string>::failed("the site did not answer in time"); };

  std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (url.rfind("https://", 0) != 0 || !WinHttpCrackUrl(wide.c_str(), 0, 0, &parts) ||
      parts.nScheme != INTERNET_SCHEME_HTTPS)
    return Result<std::string>::failed("not an https address");
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  WebHandle session(openSession());
  if (!session) return webFailure();
  int ms = left();
  if (ms == 0) return timedOut();
  if (!WinHttpSetTimeouts(session.get(), ms, ms, ms, ms)) return webFailure();
  WebHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return webFailure();
  WebHandle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       WINHTTP_FLAG_SECURE));
  if (!request) return webFailure();
  // The certificate is checked by WinHTTP against the system's store; no security flag
  // that loosens the check is ever set. Redirects are not followed, no cookie is kept.
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features))
    return webFailure();

  auto setLimit = [&](DWORD option) {
    DWORD value = static_cast<DWORD>(left());
    return value > 0 && WinHttpSetOption(request.get(), option, &value, sizeof value);
  };
  for (DWORD option : {WINHTTP_OPTION_CONNECT_TIMEOUT, WINHTTP_OPTION_SEND_TIMEOUT,
                       WINHTTP_OPTION_RECEIVE_TIMEOUT}) {
    if (!setLimit(option)) return left() == 0 ? timedOut() : webFailure();
  }
  if (!WinHttpSendRequest(request.get(), L"Cache-Control: no-cache", static_cast<DWORD>(-1),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return webFailure();
  for (DWORD option : {WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, WINHTTP_OPTION_RECEIVE_TIMEOUT}) {
    if (!setLimit(option)) return left() == 0 ? timedOut() : webFailure();
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return webFailure();

  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return webFailure();
  if (status != 200) return Result<std::string>::failed("status " + std::to_string(status));

  std::string body;
  while (body.size() < maxBody) {
    if (!setLimit(WINHTTP_OPTION_RECEIVE_TIMEOUT)) return left() == 0 ? timedOut() : webFailure();
    std::size_t had = body.size();
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(maxBody - had, 64 * 1024));
    body.resize(had + want);
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), body.data() + had, want, &got)) return webFailure();
    body.resize(had + got);
    if (got == 0) break;  // the end of the body
  }
  return body;
}

// --- runs that tell how they ended, and renames that never replace ---------------

RunEnd runBounded(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit) {
  // The child and every process it starts belong to one Job object; killing the job ends
  // the whole tree, and closing its last handle does too, should this process die first.
  HANDLE job = killOnCloseJob();
  PROCESS_INFORMATION pi;
  // Suspended until it is in the job, so that no helper it starts escapes.
  if (!startProcess(program, args, true, CREATE_SUSPENDED, pi)) {
    if (job) CloseHandle(job);
    return RunEnd::NotStarted;
  }
  bool inJob = job && AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  long long ms = std::max<long long>(0, limit.count());
  DWORD wait = static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
  bool ended = WaitForSingleObject(pi.hProcess, wait) == WAIT_OBJECT_0;
  DWORD code = 1;
  if (ended && !GetExitCodeProcess(pi.hProcess, &code)) code = 1;

  // Timed out or ended: whatever is left of the tree goes.
  if (inJob) {
    TerminateJobObject(job, 1);
    // Give the killed processes a moment to let go of the profile folder.
    for (int i = 0; i < 100; ++i) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION acct{};
      if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &acct, sizeof acct,
                                     nullptr) ||
          acct.ActiveProcesses == 0)
        break;
      Sleep(20);
    }
  } else {
    TerminateProcess(pi.hProcess, 1);
  }
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  if (job) CloseHandle(job);
  if (!ended) return RunEnd::TimedOut;
  return code == 0 ? RunEnd::Exited : RunEnd::Failed;
}

Status renameNoReplace(const std::string& from, const std::string& to, bool& taken) {
  taken = false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is in use.
  if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return Status::done();
  DWORD err = GetLastError();
  taken = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
  return Status::failed(errorText(err));
}

// --- a child on two pipes ------------------------------------------------------

namespace {

class WindowsPipedChild : public PipedChild {
 public:
  WindowsPipedChild(HANDLE job, HANDLE process, HANDLE to, HANDLE from)
      : job_(job), process_(process), to_(to), from_(from) {}
  ~WindowsPipedChild() override {
    stop();
    CloseHandle(to_);
    CloseHandle(from_);
    CloseHandle(process_);
    if (job_) CloseHandle(job_);
  }

  bool send(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD n = 0, want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(to_, bytes.data(), want, &n, nullptr) || n == 0) return false;
      bytes.remove_prefix(n);
    }
    return true;
  }

  std::size_t receive(char* buf, std::size_t size) override {
    DWORD n = 0, want = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (!ReadFile(from_, buf, want, &n, nullptr)) return 0;  // broken pipe: the child is gone
    return n;
  }

  void stop() override {
    if (job_)
      TerminateJobObject(job_, 1);
    else
      TerminateProcess(process_, 1);
  }

 private:
  HANDLE job_, process_, to_, from_;
};

}  // namespace

std::unique_ptr<PipedChild> startPiped(const std::string& program,
                                       const std::vector<std::string>& args) {
  if (program.empty()) return nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &toChild, &inherit, 0)) return nullptr;
  if (!CreatePipe(&fromChild, &childOut, &inherit, 0)) {
    CloseHandle(childIn);
    CloseHandle(toChild);
    return nullptr;
  }
  // Only the child's two ends are inherited, and only by this child.
  SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
  HANDLE handles[2] = {childIn, childOut};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> listBytes(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  bool listed = InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                          sizeof handles, nullptr, nullptr);

  std::vector<std::string> all = args;
  all.push_back(
      "--remote-debugging-io-pipes=" + std::to_string(reinterpret_cast<std::uintptr_t>(childIn)) +
      "," + std::to_string(reinterpret_cast<std::uintptr_t>(childOut)));
  std::wstring line = commandLine(program, all);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.lpAttributeList = list;
  PROCESS_INFORMATION pi{};
  bool started =
      listed && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                               nullptr, nullptr, &si.StartupInfo, &pi) != 0;
  if (listed) DeleteProcThreadAttributeList(list);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!started) {
    CloseHandle(toChild);
    CloseHandle(fromChild);
    return nullptr;
  }
  // The browser and its helpers share one Job object, so stop ends the whole tree.
  HANDLE job = killOnCloseJob();
  if (job && !AssignProcessToJobObject(job, pi.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return std::make_unique<WindowsPipedChild>(job, pi.hProcess, toChild, fromChild);
}

}  // namespace platform

// --- the other end of a loopback connection ------------------------------------

// clang-format off: iphlpapi.h needs the socket headers first
#include <iphlpapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

namespace platform {
namespace {

// The handle closed when it goes out of scope.
struct OwnedHandle {
  HANDLE h = nullptr;
  ~OwnedHandle() {
    if (h) CloseHandle(h);
  }
};

// The user (SID) in a process's token, as bytes; empty when it cannot be read, as for a
// process of another user that this one may not open.
std::vector<unsigned char> tokenUser(HANDLE process) {
  OwnedHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token.h)) return {};
  DWORD size = 0;
  GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> info(size);
  if (!GetTokenInformation(token.h, TokenUser, info.data(), size, &size)) return {};
  PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  if (!IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

// A port as the TCP tables hold it: network byte order in the low 16 bits.
int tablePort(DWORD value) {
  return static_cast<int>(((value & 0xFF) << 8) | ((value >> 8) & 0xFF));
}

// The rows, of one address family, of every connection whose own port is peerPort and whose
// far port is ourPort: the owning process and whether it is closing. False when the table
// cannot be read.
template <typename Table>
bool connectionOwners(ULONG family, int ourPort, int peerPort, std::vector<PeerRow>& rows) {
  using GetTable = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
  static const auto getTable = systemProc<GetTable>(L"iphlpapi.dll", "GetExtendedTcpTable");
  if (!getTable) return false;
  std::vector<unsigned char> buffer;
  DWORD size = 0;
  DWORD rc = ERROR_INSUFFICIENT_BUFFER;
  // The table may grow between the two calls; try again a few times.
  for (int tries = 0; tries < 4 && rc == ERROR_INSUFFICIENT_BUFFER; ++tries) {
    buffer.resize(size + 4096);
    size = static_cast<DWORD>(buffer.size());
    rc = getTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
  }
  if (rc != NO_ERROR) return false;
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const auto& row = table->table[i];
    if (tablePort(row.dwLocalPort) == peerPort && tablePort(row.dwRemotePort) == ourPort) {
      DWORD state = row.dwState;
      bool closing = state != MIB_TCP_STATE_ESTAB && state != MIB_TCP_STATE_SYN_SENT &&
                     state != MIB_TCP_STATE_SYN_RCVD && state != MIB_TCP_STATE_LISTEN;
      rows.push_back({row.dwOwningPid, closing});
    }
  }
  return true;
}

}  // namespace

// True under Wine, whose TCP tables name no owner for processes outside it.
bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The owner of the peer's port comes from the TCP tables; the rule (peer_rule.h) weighs
// each owner by its token's user and, where the token cannot be read (an elevated copy, a
// sandboxed browser process, security software), by its session, which needs no handle.
bool peerIsSameUser(int ourPort, int peerPort) {
  static const std::vector<unsigned char> me = tokenUser(GetCurrentProcess());
  static const bool wine = underWine();
  DWORD mySession = 0;
  bool sessionKnown = ProcessIdToSessionId(GetCurrentProcessId(), &mySession) != 0;
  std::vector<PeerRow> rows;
  if (!connectionOwners<MIB_TCPTABLE_OWNER_PID>(AF_INET, ourPort, peerPort, rows) ||
      !connectionOwners<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, ourPort, peerPort, rows))
    return false;
  PeerLookups lookups;
  lookups.user = [](std::uint32_t pid) {
    OwnedHandle process;
    process.h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    std::vector<unsigned char> user = process.h ? tokenUser(process.h) : std::vector<unsigned char>{};
    if (user.empty() || me.empty()) return Match::Unknown;
    return user == me ? Match::Same : Match::Other;
  };
  lookups.session = [&](std::uint32_t pid) {
    DWORD session = 0;
    if (!sessionKnown || !ProcessIdToSessionId(pid, &session)) return Match::Unknown;
    return session == mySession ? Match::Same : Match::Other;
  };
  return peerRowsAreOurUser(rows, lookups, wine);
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
  std::wstring line = commandLine(program, args);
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
