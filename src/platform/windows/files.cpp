// Files and random bytes on Windows: reads that refuse what is not a disk file, writes
// flushed to stable storage, renames that never replace.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include <algorithm>

#include <bcrypt.h>

namespace platform {

using win::narrow;
using win::widen;

using win::errorText;

namespace {

decltype(&BCryptGenRandom) genRandomProc() {
  static decltype(&BCryptGenRandom) proc = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    proc = win::systemProc<decltype(&BCryptGenRandom)>(L"bcrypt.dll", "BCryptGenRandom");
  });
  return proc;
}

}  // namespace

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

Status renameNoReplace(const std::string& from, const std::string& to, bool& taken) {
  taken = false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is in use.
  if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return Status::done();
  DWORD err = GetLastError();
  taken = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
  return Status::failed(errorText(err));
}

}  // namespace platform
