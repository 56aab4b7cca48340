// Files and random bytes on Linux: reads and writes that refuse what is not a regular
// file, flushes to stable storage, renames that never replace.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace posix {

std::string errorText(int err) { return std::generic_category().message(err); }

}  // namespace posix

using posix::errorText;

bool randomBytes(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = getrandom(out + done, count - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOSYS) break;
    return false;
  }
  if (done == count) return true;
  // Kernels without getrandom(2).
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (done < count) {
    ssize_t n = read(fd, out + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

namespace {

// Writes all bytes to fd; 0, or the error number.
int writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return n < 0 ? errno : EIO;
  }
  return 0;
}

// path opened with flags and O_NONBLOCK, so that a pipe or a device cannot hold the open
// (a pipe opened for writing without a reader fails with ENXIO), and kept only when it is a
// regular file. Returns the descriptor or -1 with errno set (EINVAL: not a regular file).
int openRegular(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

std::string openErrorText(int err) { return err == EINVAL ? "not a regular file" : errorText(err); }

}  // namespace

Result<std::string> readRegularFile(const std::string& path) {
  int fd = openRegular(path, O_RDONLY);
  if (fd < 0) return Result<std::string>::failed(openErrorText(errno));
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      return Result<std::string>::failed(errorText(err));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

Status writeFileDurable(const std::string& path, const std::string& bytes) {
  // Not emptied before it is known to be a regular file.
  int fd = openRegular(path, O_WRONLY | O_CREAT);
  if (fd < 0) return Status::failed(openErrorText(errno));
  if (ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    return Status::failed(errorText(err));
  }
  int err = writeAll(fd, bytes);
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err ? Status::failed(errorText(err)) : Status::done();
}

Status writeFileNew(const std::string& path, const std::string& bytes) {
  // O_EXCL with O_CREAT also fails on a symbolic link, dangling or not.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Status::failed(errorText(errno));
  int err = writeAll(fd, bytes);
  if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err) {
    unlink(path.c_str());  // the file is ours: it did not exist before
    return Status::failed(errorText(err));
  }
  return Status::done();
}

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void syncFolder(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

Status renameReplace(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return Status::failed(errorText(errno));
  return Status::done();
}

Status renameNoReplace(const std::string& from, const std::string& to, bool& taken) {
  taken = false;
  int err = 0;
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* NOREPLACE */) == 0)
    return Status::done();
  err = errno;
#else
  err = EINVAL;
#endif
  // A file system (or kernel) without the flag: a hard link also refuses a name in use, and
  // the old name goes once the new one holds the file.
  if (err == EINVAL || err == ENOSYS) {
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return Status::done();
    }
    err = errno;
  }
  taken = err == EEXIST;
  return Status::failed(errorText(err));
}

}  // namespace platform
