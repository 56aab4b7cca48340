// Processes on Linux: posix_spawn, process groups killed whole, the DevTools pipe on
// descriptors 3 and 4, and what this process asks of glibc's allocator.
#include "platform/platform.h"
#include "platform/path_search.h"
#include "platform/posix/internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace posix {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findOnPath(const std::string& name) {
  for (const std::string& candidate : pathCandidates(name, getEnv("PATH")))
    if (isExecutableFile(candidate)) return candidate;
  return {};
}

namespace {

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // flags: POSIX_SPAWN_SETSID or POSIX_SPAWN_SETPGROUP. The child starts with no blocked
  // and no ignored signals (this process ignores SIGPIPE), stdin and stdout on /dev/null
  // (stdout on outFd instead when one is given), stderr on /dev/null when quiet, and no
  // descriptor above 2: the server's listening socket and connections stay with the server.
  bool prepare(short flags, bool quiet, int outFd = -1) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (posix_spawnattr_setflags(&attr_, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK |
                                                            POSIX_SPAWN_SETSIGDEF)) != 0 ||
        posix_spawnattr_setsigmask(&attr_, &none) != 0 ||
        posix_spawnattr_setsigdefault(&attr_, &all) != 0)
      return false;
    if ((flags & POSIX_SPAWN_SETPGROUP) && posix_spawnattr_setpgroup(&attr_, 0) != 0) return false;
    if (posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) != 0) return false;
    if (outFd >= 0 ? posix_spawn_file_actions_adddup2(&actions_, outFd, 1) != 0
                   : posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) != 0)
      return false;
    if (quiet && posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) != 0)
      return false;
    return posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }

  // Starts the program with the environment env (this process's own by default); returns
  // its id, or -1.
  pid_t spawn(const std::string& program, const std::vector<std::string>& args,
              char* const* env = environ) {
    std::string path = findOnPath(program);
    if (path.empty()) return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions_, &attr_, argv.data(), env) != 0) return -1;
    return pid;
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

void reap(pid_t pid, int* status) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = st;
}

namespace {

// Waits until the child has ended without reaping it (the zombie keeps its id, and so the
// process group's id, from being reused). Returns false when the limit passed first; a
// negative limit waits without end.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  const bool endless = limit.count() < 0;
#ifdef SYS_pidfd_open
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    for (;;) {
      int timeout = -1;
      if (!endless) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        timeout =
            left.count() > 0 ? static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)) : 0;
      }
      pollfd p{pidfd, POLLIN, 0};
      int r = poll(&p, 1, timeout);
      if (r > 0) break;
      if (r == 0 && !endless && Clock::now() >= deadline) {
        close(pidfd);
        return false;
      }
      if (r < 0 && errno != EINTR) break;  // fall through to the checks below
    }
    close(pidfd);
  }
#endif
  // Polling stands in where pidfds are missing; after a pidfd wake-up it returns at once.
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || info.si_pid == pid) return true;  // ended, or not ours to wait for
    if (!endless && Clock::now() >= deadline) return false;
    auto sleepFor = pause;
    if (!endless) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left < sleepFor) sleepFor = std::max(left, std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(sleepFor);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

int runGroup(const std::string& program, const std::vector<std::string>& args,
             std::chrono::milliseconds limit, bool quiet, bool* timedOut) {
  SpawnSetup setup;
  if (!setup.prepare(POSIX_SPAWN_SETPGROUP, quiet)) return -1;
  pid_t pid = setup.spawn(program, args);
  if (pid < 0) return -1;
  bool ended = waitForExit(pid, limit);
  if (timedOut) *timedOut = !ended;
  kill(-pid, SIGKILL);  // the leader is alive or a zombie: the group id is still its own
  int status = 0;
  reap(pid, &status);
  return status;
}

bool exitedCleanly(int status) {
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string outputOf(const std::string& program, const std::vector<std::string>& args,
                     std::chrono::milliseconds limit) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  SpawnSetup setup;
  pid_t pid = setup.prepare(POSIX_SPAWN_SETPGROUP, true, fds[1]) ? setup.spawn(program, args) : -1;
  close(fds[1]);
  std::string out;
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  bool ended = false;  // the pipe reached its end before the limit
  char buf[1024];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    if (out.size() < 4096)
      out.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), 4096 - out.size()));
  }
  close(fds[0]);
  bool exited =
      ended && waitForExit(pid, std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             deadline - Clock::now()),
                                         std::chrono::milliseconds(0)));
  kill(-pid, SIGKILL);
  int status = 0;
  reap(pid, &status);
  return exited && exitedCleanly(status) ? out : std::string();
}

Environment Environment::current() {
  Environment e;
  for (char** v = environ; v && *v; ++v) e.entries_.emplace_back(*v);
  return e;
}

void Environment::set(const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                 entries_.end());
  entries_.push_back(prefix + value);
}

char* const* Environment::pointers() {
  ptrs_.clear();
  for (std::string& e : entries_) ptrs_.push_back(e.data());
  ptrs_.push_back(nullptr);
  return ptrs_.data();
}

bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   char* const* env) {
  SpawnSetup setup;
  // A session of its own: signals to the server's terminal or group do not reach it.
  if (!setup.prepare(POSIX_SPAWN_SETSID, true)) return false;
  pid_t pid = setup.spawn(program, args, env);
  if (pid < 0) return false;
  // The child is not waited for by the caller; a thread of its own reaps it when it ends,
  // so it leaves no zombie behind.
  try {
    std::thread([pid] { reap(pid, nullptr); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child still runs; it stays a zombie until this process ends.
  }
  return true;
}

}  // namespace posix

using posix::reap;

// --- this process -------------------------------------------------------------

void returnLargeBlocks() {
  // glibc raises its threshold for mapping a block on its own after each large free, up to
  // 32 MiB, and keeps up to twice that in every thread's arena: a fixed threshold of 128 KiB
  // maps every larger block (a body, a PNG, a PDF's pieces) alone and unmaps it on free, so
  // a large batch leaves no fragmented heap behind.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
}

void returnFreeMemory() { malloc_trim(0); }  // every arena, the threads' own included

bool runsAsRoot() { return geteuid() == 0; }

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// --- children -------------------------------------------------------------------

bool spawnDetached(const std::string& program, const std::vector<std::string>& args, bool hidden) {
  (void)hidden;  // no windows to hide here
  return posix::startDetached(program, args, environ);
}

RunEnd runBounded(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit) {
  if (limit.count() < 0) limit = std::chrono::milliseconds(0);
  bool timedOut = false;
  int status = posix::runGroup(program, args, limit, false, &timedOut);
  if (status < 0) return RunEnd::NotStarted;
  if (timedOut) return RunEnd::TimedOut;
  return posix::exitedCleanly(status) ? RunEnd::Exited : RunEnd::Failed;
}

// --- a child on two pipes ------------------------------------------------------

namespace {

// A descriptor moved to 10 or above (close-on-exec), so that placing the child's ends on 3
// and 4 can never overwrite one with the other.
int highDescriptor(int fd) {
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

class PosixPipedChild : public PipedChild {
 public:
  PosixPipedChild(pid_t pid, int to, int from) : pid_(pid), to_(to), from_(from) {}
  ~PosixPipedChild() override {
    stop();
    close(to_);
    close(from_);
    reap(pid_, nullptr);
  }

  bool send(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = write(to_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // EPIPE: the child is gone (SIGPIPE is ignored: startPiped)
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::size_t receive(char* buf, std::size_t size) override {
    for (;;) {
      ssize_t n = read(from_, buf, size);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }

  void stop() override {
    std::lock_guard<std::mutex> hold(lock_);
    // The leader is not reaped before the destructor, so the group id is still its own.
    if (!stopped_) kill(-pid_, SIGKILL);
    stopped_ = true;
  }

 private:
  pid_t pid_;
  int to_, from_;
  std::mutex lock_;
  bool stopped_ = false;
};

}  // namespace

std::unique_ptr<PipedChild> startPiped(const std::string& program,
                                       const std::vector<std::string>& args) {
  // A write to a child gone from its pipe must fail with EPIPE (send), not end the process
  // with the signal; the sockets ask for the same with MSG_NOSIGNAL.
  static const bool pipesQuiet = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipesQuiet;
  std::string path = posix::findOnPath(program);
  if (path.empty()) return nullptr;
  int down[2], up[2];  // down: program to child; up: child to program
  if (pipe2(down, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return nullptr;
  }
  int childIn = highDescriptor(down[0]), toChild = highDescriptor(down[1]);
  int fromChild = highDescriptor(up[0]), childOut = highDescriptor(up[1]);
  auto closeAll = [&] {
    for (int fd : {childIn, toChild, fromChild, childOut})
      if (fd >= 0) close(fd);
  };
  if (childIn < 0 || toChild < 0 || fromChild < 0 || childOut < 0) {
    closeAll();
    return nullptr;
  }

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  bool ready = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETSIGDEF) == 0 &&
               posix_spawnattr_setpgroup(&attr, 0) == 0 &&
               posix_spawnattr_setsigmask(&attr, &none) == 0 &&
               posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, childIn, 3) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, childOut, 4) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, 5) == 0;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (ready && posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends now live in the child alone: its exit closes them, and receive sees it.
  close(childIn);
  close(childOut);
  if (pid < 0) {
    close(toChild);
    close(fromChild);
    return nullptr;
  }
  return std::make_unique<PosixPipedChild>(pid, toChild, fromChild);
}

}  // namespace platform
