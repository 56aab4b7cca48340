// The platform layer on Linux and other POSIX systems. The Windows desktop has stand-ins
// here: XDG folders for the profile folders, a Chromium-family browser found on PATH for
// Edge (started in Hebrew), xdg-open for the shell's file handler, a file manager on D-Bus
// for Explorer's folders and selection, zenity or kdialog for the message box.
#include "platform/platform.h"

#include "output/browser_commands.h"
#include "program/constants.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::string errorText(int err) { return std::generic_category().message(err); }

// An environment value usable as a folder: set, not empty and absolute (XDG treats a
// relative value as unset).
std::string absoluteEnv(const std::string& name) {
  std::string v = getEnv(name);
  return !v.empty() && v[0] == '/' ? v : std::string();
}

// The user's home folder: $HOME, else the password database, else empty.
std::string homeDir() {
  std::string home = getEnv("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first executable file called name in the folders of PATH, or empty text. A name with
// a slash is taken as a path. Empty PATH entries (the current folder) are skipped.
std::string findOnPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
  std::string path = getEnv("PATH");
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = joinPath(dir, name);
      if (isExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Owns the attribute and file-action objects of one posix_spawn call.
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

void reap(pid_t pid, int* status) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = st;
}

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

// Runs a program in a group of its own and waits for it (a negative limit: without end).
// After the limit, or after it ended, the whole group is killed, so no helper it left
// behind outlives the run. Returns the wait status, or -1 when it could not start.
int runGroup(const std::string& program, const std::vector<std::string>& args,
             std::chrono::milliseconds limit, bool quiet, bool* timedOut = nullptr) {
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

// What a program writes to standard output (at most 4 KiB), read while it runs, at most
// limit; then its whole group is killed. Empty when it could not start, did not end
// cleanly within the limit, or wrote nothing.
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

// A copy of an environment to hand to a child, with variables set in it.
class Environment {
 public:
  static Environment current() {
    Environment e;
    for (char** v = environ; v && *v; ++v) e.entries_.emplace_back(*v);
    return e;
  }
  void set(const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                   entries_.end());
    entries_.push_back(prefix + value);
  }
  // The entries as posix_spawn takes them, valid while this object lives unchanged.
  char* const* pointers() {
    ptrs_.clear();
    for (std::string& e : entries_) ptrs_.push_back(e.data());
    ptrs_.push_back(nullptr);
    return ptrs_.data();
  }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> ptrs_;
};

// Starts program detached (see spawnDetached) with the environment env.
bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   char* const* env);

std::string folderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file:// address for an absolute path, every byte but the unreserved ones and '/'
// percent-encoded (dbus-send splits arrays at commas, so they must not appear bare).
std::string fileUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes
// with backslash escapes. The last valid line wins, as when the shell reads the file.
std::string xdgDocumentsDir(const std::string& home) {
  std::string config = absoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) {
    if (home.empty()) return {};
    config = joinPath(home, ".config");
  }
  std::ifstream in(joinPath(config, "user-dirs.dirs"));
  if (!in) return {};
  std::string found, line;
  const std::string key = "XDG_DOCUMENTS_DIR";
  while (std::getline(in, line)) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
    i = line.find_first_not_of(" \t", i + key.size());
    if (i == std::string::npos || line[i] != '=') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos) continue;
    std::string value;
    if (line[i] == '"') {
      bool closed = false;
      for (++i; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          value += line[++i];
        } else if (line[i] == '"') {
          closed = true;
          break;
        } else {
          value += line[i];
        }
      }
      if (!closed) continue;
    } else {
      std::size_t end = line.find_first_of(" \t#", i);
      value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    std::string dir;
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      dir = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      dir = value;
    } else {
      continue;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    found = dir;
  }
  return found;
}

}  // namespace

// --- environment and folders -------------------------------------------------

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

std::string tempDir() {
  std::string t = getEnv("TMPDIR");
  return t.empty() ? std::string("/tmp") : t;
}

std::string roamingDir() {
  std::string d = getEnv("AppData");
  if (!d.empty()) return d;
  d = absoluteEnv("XDG_DATA_HOME");
  if (!d.empty()) return d;
  std::string home = homeDir();
  if (!home.empty()) return joinPath(joinPath(home, ".local"), "share");
  return tempDir();
}

std::string documentsDir() {
  std::string home = homeDir();
  std::string xdg = xdgDocumentsDir(home);
  if (!xdg.empty()) return xdg;
  return joinPath(home.empty() ? tempDir() : home, "Documents");
}

std::string localDir() {
  std::string base = getEnv("LocalAppData");
  if (base.empty()) base = absoluteEnv("XDG_CACHE_HOME");
  if (base.empty()) {
    std::string home = homeDir();
    base = home.empty() ? tempDir() : joinPath(home, ".cache");
  }
  return joinPath(base, app::kAppId);
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

// --- the browser and the desktop ---------------------------------------------

std::string edgePath() {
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
  std::string edge = edgePath();
  if (!edge.empty()) {
    // The window speaks the program's language whatever the session's locale is.
    Environment env = Environment::current();
    env.set("LANGUAGE", app::kWindowLanguage);
    if (startDetached(edge, appArguments(url, width, height), env.pointers())) return true;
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

DesktopUser desktopUser() { return DesktopUser::Unknown; }

bool startAsDesktopUser(const std::string& program, const std::vector<std::string>& args) {
  return spawnDetached(program, args, false);
}

// --- processes ----------------------------------------------------------------

bool spawnDetached(const std::string& program, const std::vector<std::string>& args, bool hidden) {
  (void)hidden;  // no windows to hide here
  return startDetached(program, args, environ);
}

namespace {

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

}  // namespace

RunEnd runBounded(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit) {
  if (limit.count() < 0) limit = std::chrono::milliseconds(0);
  bool timedOut = false;
  int status = runGroup(program, args, limit, false, &timedOut);
  if (status < 0) return RunEnd::NotStarted;
  if (timedOut) return RunEnd::TimedOut;
  return exitedCleanly(status) ? RunEnd::Exited : RunEnd::Failed;
}

// --- randomness and files -----------------------------------------------------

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

}  // namespace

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

namespace {

// The owner of the TCP socket 127.0.0.1:localPort -> 127.0.0.1:remotePort, asked of the
// kernel's socket tables through sock_diag: one exact lookup. Nothing when there is no such
// socket or the kernel cannot be asked.
std::optional<unsigned> loopbackSocketOwner(int localPort, int remotePort) {
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0u;
  ask.request.id.idiag_sport = htons(static_cast<std::uint16_t>(localPort));
  ask.request.id.idiag_dport = htons(static_cast<std::uint16_t>(remotePort));
  ask.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  ask.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
  ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  std::optional<unsigned> owner;
  if (send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
    alignas(nlmsghdr) char reply[8192];
    ssize_t n = recv(fd, reply, sizeof reply, 0);
    auto* h = reinterpret_cast<nlmsghdr*>(reply);
    if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      // The kernel's lookup falls back to a listener on the port: only a connection counts.
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (m->id.idiag_dport == ask.request.id.idiag_dport &&
          m->id.idiag_sport == ask.request.id.idiag_sport) {
        owner = m->idiag_uid;
      }
    }
  }
  close(fd);
  return owner;
}

// The owners of every TCP socket, IPv4 and IPv6, whose own port is localPort and whose far
// port is remotePort, from the tables in /proc/net: a walk of the whole table, for peers
// that the exact lookup does not find (another 127.x address, a dual-stack socket).
std::vector<unsigned> socketOwners(int localPort, int remotePort) {
  std::vector<unsigned> owners;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      char local[65], remote[65];
      unsigned lport = 0, rport = 0, state = 0, uid = 0;
      if (std::sscanf(line.c_str(),
                      " %*u: %64[0-9A-Fa-f]:%x %64[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %u", local,
                      &lport, remote, &rport, &state, &uid) != 6) {
        continue;
      }
      // A socket in TIME_WAIT has no owner any more (uid 0) and no process behind it.
      constexpr unsigned kTimeWait = 0x06;
      if (lport == static_cast<unsigned>(localPort) && rport == static_cast<unsigned>(remotePort) &&
          state != kTimeWait) {
        owners.push_back(uid);
      }
    }
  }
  return owners;
}

}  // namespace

bool peerIsSameUser(int ourPort, int peerPort) {
  const unsigned me = geteuid();
  if (auto owner = loopbackSocketOwner(peerPort, ourPort)) return *owner == me;
  // Every socket found with the peer's two ports must be ours, and at least one found.
  std::vector<unsigned> owners = socketOwners(peerPort, ourPort);
  return !owners.empty() &&
         std::all_of(owners.begin(), owners.end(), [&](unsigned uid) { return uid == me; });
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
  std::string path = findOnPath(program);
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
