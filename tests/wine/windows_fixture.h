// What the Windows platform tests share: UTF-8 and UTF-16, fresh folders, the recording
// stand-in (stand_in.exe beside the test program, also copied there as rundll32.exe and
// explorer.exe by the suite's runner) and the calls it recorded.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

namespace wintest {

inline std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

inline std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// The folder of the running test program.
inline std::string programDir() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  std::wstring path(buf, n);
  return utf8(path.substr(0, path.find_last_of(L'\\')));
}

inline void setEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
}

inline void unsetEnv(const std::string& name) {
  SetEnvironmentVariableW(wide(name).c_str(), nullptr);
}

// A new, empty folder below the system's temporary folder; its name holds Hebrew and a
// space, as a user's folders may.
inline std::string freshDir(const std::string& label) {
  static int counter = 0;
  wchar_t tmp[MAX_PATH + 2];
  GetTempPathW(MAX_PATH + 2, tmp);
  std::string dir = utf8(tmp) + "בדיקה " + label + "-" + std::to_string(GetCurrentProcessId()) +
                    "-" + std::to_string(++counter);
  CreateDirectoryW(wide(dir).c_str(), nullptr);
  return dir;
}

inline void makeDirs(const std::string& path) {
  std::size_t at = 3;  // past "C:\"
  while ((at = path.find('\\', at + 1)) != std::string::npos)
    CreateDirectoryW(wide(path.substr(0, at)).c_str(), nullptr);
  CreateDirectoryW(wide(path).c_str(), nullptr);
}

inline bool exists(const std::string& path) {
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string readAll(const std::string& path) {
  HANDLE f = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(f);
  return out;
}

inline void writeAll(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

// The stand-in program beside the test program.
inline std::string standIn() { return programDir() + "\\stand_in.exe"; }

// Copies the stand-in to path (its folders made first).
inline void placeStandIn(const std::string& path) {
  makeDirs(path.substr(0, path.find_last_of('\\')));
  CopyFileW(wide(standIn()).c_str(), wide(path).c_str(), FALSE);
}

// A fresh folder for the stand-ins' records, handed to them through VELITRUM_CALLS.
inline std::string freshCalls() {
  std::string dir = freshDir("calls");
  setEnv("VELITRUM_CALLS", dir);
  return dir;
}

// The argument lists a stand-in named name recorded in calls, one per run.
inline std::vector<std::vector<std::string>> recorded(const std::string& calls,
                                                      const std::string& name) {
  std::vector<std::vector<std::string>> runs;
  std::string text = readAll(calls + "\\" + name);
  std::size_t from = 0, end;
  while ((end = text.find('\n', from)) != std::string::npos) {
    rapidjson::Document doc;
    doc.Parse(text.data() + from, end - from);
    std::vector<std::string> args;
    if (doc.IsArray())
      for (const auto& a : doc.GetArray()) args.emplace_back(a.GetString(), a.GetStringLength());
    runs.push_back(args);
    from = end + 1;
  }
  return runs;
}

// Waits up to limit for a stand-in run that was not waited for to record itself.
inline std::vector<std::vector<std::string>> awaitRecorded(
    const std::string& calls, const std::string& name, std::size_t count = 1,
    std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto runs = recorded(calls, name);
    if (runs.size() >= count || std::chrono::steady_clock::now() > until) return runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace wintest
