// What the Windows sources of the platform layer share: UTF-16 at the system boundary,
// error texts, system procedures bound by name, command lines, a process's user.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <mutex>
#include <string>
#include <vector>

// windows.h first: the other system headers need its types.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace platform::win {

// UTF-8 to UTF-16 and back; empty text for text that does not convert.
std::wstring widen(const std::string& s);
std::string narrow(const wchar_t* s, std::size_t len);
std::string narrow(const std::wstring& s);

// The system's description of an error code, in the user's language, without the line
// break that FormatMessage ends it with. module: a library whose message table holds codes
// of its own (WinHTTP's), searched before the system's.
std::string errorText(DWORD code, HMODULE module = nullptr);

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

const ShellProcs& shellProcs();

// The handle closed when it goes out of scope.
struct OwnedHandle {
  HANDLE h = nullptr;
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (h) CloseHandle(h);
  }
};

// The user (SID) in a process's token, as bytes; empty when it cannot be read, as for a
// process of another user that this one may not open.
std::vector<unsigned char> tokenUser(HANDLE process);

// The command line CreateProcessW takes for program and args, each argument quoted as
// CommandLineToArgvW and the C runtime read it back.
std::wstring commandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform::win
