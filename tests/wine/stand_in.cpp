// A stand-in for the programs the Windows build starts or the shell starts for it
// (explorer.exe, msedge.exe, the program that opens a file), copied under their names. It
// appends the arguments it received, as the system splits its command line
// (CommandLineToArgvW), as one JSON array of UTF-8 texts per line to the file named after
// itself in the folder %VELITRUM_CALLS%. A copy named explorer or rundll32 outside the
// Windows and System32 folders (in a program's own folder, where a system program started
// by bare name is found first) records as "trap-" + its name. Then it acts as the test
// asks through the environment:
//   VELITRUM_STAND_IN_OUTPUT=N  writes a whole file of N bytes to the path of a
//                               --print-to-pdf= argument (a PDF) or a --screenshot=
//                               argument (a PNG of the --window-size), as the browser would
//   VELITRUM_STAND_IN_CHILD=1   starts a copy of itself that writes its process id to
//                               %VELITRUM_CALLS%\child-pid and waits forever
//   VELITRUM_STAND_IN_WAIT=MS   waits MS milliseconds before it ends (-1: forever)
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring env(const wchar_t* name) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  return n > 0 && n < 32768 ? std::wstring(buf, n) : std::wstring();
}

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void appendTo(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

std::wstring ownPath() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  return std::wstring(buf, n);
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// One PNG chunk: length, type, data and the CRC of type and data.
std::string chunk(const std::string& type, const std::string& data) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(data.size()));
  out += type + data;
  put32(out, crc32(type + data));
  return out;
}

// A file of size bytes that reads as whole: a PNG of the --window-size (its pixels are not
// there, a private chunk fills it up), or a PDF from its header to its %%EOF.
std::string wholeOutput(bool png, int argc, wchar_t** argv, std::size_t size) {
  if (!png) {
    std::string head = "%PDF-1.4\n", tail = "\n%%EOF\n";
    return head +
           std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 0,
                       'x') +
           tail;
  }
  int width = 0, height = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::swscanf(argv[i], L"--window-size=%d,%d", &width, &height) == 2) break;
  }
  std::string ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
  std::size_t fixed = out.size() + 12 + 12;  // the filler's and IEND's length, type and CRC
  out += chunk("fiLL", std::string(size > fixed ? size - fixed : 0, 'x'));
  return out + chunk("IEND", "");
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring calls = env(L"VELITRUM_CALLS");
  std::wstring self = ownPath();
  std::wstring name = self.substr(self.find_last_of(L"\\/") + 1);
  if (name.size() > 4) name.resize(name.size() - 4);  // without ".exe"
  if (_wcsicmp(name.c_str(), L"explorer") == 0 || _wcsicmp(name.c_str(), L"rundll32") == 0) {
    std::wstring folder = self.substr(0, self.find_last_of(L"\\/"));
    wchar_t windows[MAX_PATH + 1], system[MAX_PATH + 1];
    GetWindowsDirectoryW(windows, MAX_PATH + 1);
    GetSystemDirectoryW(system, MAX_PATH + 1);
    if (_wcsicmp(folder.c_str(), windows) != 0 && _wcsicmp(folder.c_str(), system) != 0)
      name = L"trap-" + name;
  }

  if (argc == 2 && std::wstring(argv[1]) == L"--stand-in-child") {
    appendTo(calls + L"\\child-pid", std::to_string(GetCurrentProcessId()));
    Sleep(INFINITE);
  }

  std::string line = "[";
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ',';
    line += jsonText(utf8(argv[i]));
  }
  line += "]\n";
  if (!calls.empty()) appendTo(calls + L"\\" + name, line);

  std::wstring output = env(L"VELITRUM_STAND_IN_OUTPUT");
  if (!output.empty()) {
    for (int i = 1; i < argc; ++i) {
      std::wstring a = argv[i];
      for (const std::wstring prefix : {L"--print-to-pdf=", L"--screenshot="}) {
        if (a.rfind(prefix, 0) != 0) continue;
        HANDLE f = CreateFileW(a.substr(prefix.size()).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        std::string bytes = wholeOutput(prefix == L"--screenshot=", argc, argv,
                                        static_cast<std::size_t>(_wtoi(output.c_str())));
        DWORD written = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
      }
    }
  }

  if (env(L"VELITRUM_STAND_IN_CHILD") == L"1") {
    std::wstring line = L"\"" + self + L"\" --stand-in-child";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  }

  std::wstring wait = env(L"VELITRUM_STAND_IN_WAIT");
  if (!wait.empty()) Sleep(wait == L"-1" ? INFINITE : static_cast<DWORD>(_wtoi(wait.c_str())));
  LocalFree(argv);
  return 0;
}
