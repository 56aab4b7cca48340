// Folders and the environment on Windows: the shell's known folders, %AppData% and
// %LocalAppData%.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include "program/constants.h"

namespace platform {

using win::narrow;
using win::widen;

namespace {

// FOLDERID_Documents, {FDD39AD0-238F-46AF-ADB4-6C85480369C7}. Kept here rather than taken
// from knownfolders.h, whose constant needs the uuid import library.
constexpr GUID kFolderDocuments = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

std::string trimSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         !(path.size() == 3 && path[1] == ':'))
    path.pop_back();
  return path;
}

}  // namespace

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
  const win::ShellProcs& shell = win::shellProcs();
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

}  // namespace platform
