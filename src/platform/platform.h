// Every contact with the operating system: desktop hand-offs, folders, environment,
// processes, random bytes, durable file writes and the one HTTPS read of the maker's site.
// Each section below has one source per system, posix/<section>.cpp and
// windows/<section>.cpp, chosen by the build. All texts are UTF-8.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace platform {

// --- folders: environment and folders (folders.cpp) ----------------------------

// The value of an environment variable, or empty text when it is unset.
std::string getEnv(const std::string& name);

// The user's roaming application-data folder (Windows: %AppData%; Linux: $AppData,
// else $XDG_DATA_HOME, else ~/.local/share), or the temporary folder when none is known.
std::string roamingDir();

// The system's temporary folder (Windows: GetTempPath; Linux: $TMPDIR, else /tmp).
std::string tempDir();

// The user's Documents folder, asked of the shell; the home folder + "Documents" when
// the shell cannot tell. Whether it exists is not tested.
std::string documentsDir();

// The program's cache folder: local application data + "ParvexVelitrum". Created by no one
// here; the browser fills its profile folders below it.
std::string localDir();

// Joins two path pieces with the platform's separator.
std::string joinPath(const std::string& a, const std::string& b);

// --- desktop: the browser, the desktop and its user (desktop.cpp) -----------------

// The part of the main screen that windows may use (without the taskbar or panels), in
// the units the browser's window switches take; nothing when it cannot be told.
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<ScreenArea> workArea();

// The Chromium-family browser to drive, or nothing when none is found (Linux: Edge, Chromium
// or Chrome on PATH; Windows: Edge, else Chrome, Brave or Chromium, each below the Program
// Files and per-user folders).
std::optional<std::string> browserPath();

// Starts an app window (a browser window without tabs) on url, at most width by height
// pixels and fitted to the work area (app::fitWindow), with the shared "window" profile. Returns true when the browser was started; when it
// was not and fallback is set, opens url in the default browser instead.
bool openApp(const std::string& url, int width, int height, bool fallback);

// The argument list openApp hands to the browser, in order (exposed for tests).
std::vector<std::string> appArguments(const std::string& url, int width, int height);

// Opens a web address in the user's default browser. Reports nothing.
void openBrowser(const std::string& url);

// Opens a file with its associated program, or a folder in the file manager. Reports nothing.
void openFile(const std::string& path);

// Shows the file's folder in the file manager with the file selected. Reports nothing.
void selectInFolder(const std::string& path);

// Shows a modal information box with the product title as caption; returns when closed.
void messageBox(const std::string& text);

// This process beside the desktop's shell (Explorer), which runs as the user at the screen.
enum class DesktopUser {
  Same,        // the same user, with no more rights than the shell
  MoreRights,  // the same user, but this process is elevated and the shell is not
  Other,       // another user: an administrator's password typed for this user's account
  Unknown,     // no shell to compare with (Linux; Wine without a display)
};
DesktopUser desktopUser();

// Starts program with args, detached, as the shell's user and with the shell's rights
// where this process has more (MoreRights), so an elevated installer never starts the
// program elevated; a plain start otherwise. False when it was not started.
bool startAsDesktopUser(const std::string& program, const std::vector<std::string>& args);

// --- process: this process and the children it starts (process.cpp) -------------

// Makes the memory allocator hand every large block (a request body, a card's data) back
// to the system as soon as it is freed, so that what a job or a request held does not stay
// with the process after it. Called once, at start.
void returnLargeBlocks();

// Hands the memory freed since back to the system where the allocator keeps it (many
// small blocks of a large model, freed at once).
void returnFreeMemory();

// True when the process runs with administrator rights that stop Chromium's sandbox
// from starting (root on Linux; never on Windows).
bool runsAsRoot();

// The arguments the program was started with, after its own name, as UTF-8 (Windows:
// read from the wide command line, so a Hebrew path comes through whatever the code page).
std::vector<std::string> programArguments(int argc, char** argv);

// Starts program with args (argument vector, never a shell), detached: not waited for,
// outliving this process. hidden asks for no window where the OS has that notion.
// Returns false when the program could not be started.
bool spawnDetached(const std::string& program, const std::vector<std::string>& args, bool hidden);

// How a run with a time limit ended.
enum class RunEnd {
  NotStarted,  // the program could not be started
  Exited,      // it ended by itself with exit status 0
  Failed,      // it ended by itself with another status, or died of a signal
  TimedOut,    // the limit passed first and it was killed
};

// Starts program with args in a process group of its own and waits for it, at most limit.
// When the limit passes, the whole group is killed. Tells how the run ended.
RunEnd runBounded(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit);

// runBounded, telling only whether the program could be started.
inline bool runWithLimit(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit) {
  return runBounded(program, args, limit) != RunEnd::NotStarted;
}

// A child process spoken to over two pipes of its own: the browser's DevTools pipe
// ("--remote-debugging-pipe"). What send writes, the child reads on its descriptor 3; what
// it writes on its descriptor 4, receive returns. Destroying it ends the child's whole
// process group and reaps it.
class PipedChild {
 public:
  virtual ~PipedChild() = default;
  // Writes all of bytes; false once the child's end is closed.
  virtual bool send(std::string_view bytes) = 0;
  // Blocks until bytes come, then gives at most size of them; 0 once the child's end is
  // closed (the child ended, died or was stopped).
  virtual std::size_t receive(char* buf, std::size_t size) = 0;
  // Kills the child and everything it started; a blocked receive then returns 0.
  virtual void stop() = 0;
};

// Starts program with args (the pipe's own switch among them) in a process group of its
// own, hidden, with the two pipes in place; nothing when it could not be started. On
// Windows the pipes' handles are added to the arguments ("--remote-debugging-io-pipes=").
std::unique_ptr<PipedChild> startPiped(const std::string& program,
                                       const std::vector<std::string>& args);

// --- files: random bytes and files (files.cpp) ----------------------------------

// Fills out with bytes from the system's cryptographic random source. False on failure.
bool randomBytes(std::uint8_t* out, std::size_t count);

// The whole content of path when it is a regular file (a link to one counts). A pipe, a
// device or a folder there fails at once ("not a regular file"), without blocking and
// without reading from it. Fails with the system's description of any other error.
Result<std::string> readRegularFile(const std::string& path);

// Writes bytes to path (created or emptied first), flushes them to stable storage and
// closes it; something there that is not a regular file is refused without blocking.
// Fails with the system's description of the error.
Status writeFileDurable(const std::string& path, const std::string& bytes);

// Creates path exclusively (failing when anything, a link included, is there already),
// writes bytes and closes it; a file left half-written is removed again. Fails with the
// system's description of the error. For output files, which must never replace an
// existing file.
Status writeFileNew(const std::string& path, const std::string& bytes);

// What tells one version of a file from another without reading it: the file's identity
// (device and file number), size and last write time. Nothing when path cannot be looked at.
struct FileStamp {
  std::uint64_t device = 0, file = 0, size = 0;
  std::int64_t written = 0;  // the system's own units
  bool operator==(const FileStamp& o) const {
    return device == o.device && file == o.file && size == o.size && written == o.written;
  }
};
std::optional<FileStamp> fileStamp(const std::string& path);

// Flushes a folder's entries (a rename inside it) to stable storage where the OS allows it.
void syncFolder(const std::string& path);

// Renames from to to, replacing an existing file. Fails with the system's description of
// the error.
Status renameReplace(const std::string& from, const std::string& to);

// Renames from to to only while nothing has the name to, in one step (Linux: renameat2
// with RENAME_NOREPLACE, or a hard link where the file system lacks it; Windows: MoveFileExW
// without MOVEFILE_REPLACE_EXISTING), so that no file is ever replaced. taken is set when
// the failure is that the name is in use. Fails with the system's description of the error.
Status renameNoReplace(const std::string& from, const std::string& to, bool& taken);

// --- network: the other end of a loopback connection (network.cpp) ---------------

// True when the other end of a TCP connection on the loopback interface, the socket whose
// own port is peerPort and whose far port is ourPort, belongs to this process's user
// (Linux: that socket's owner in the kernel's socket tables; Windows: the user of the process
// that owns it). False when it belongs to another user or cannot be found.
bool peerIsSameUser(int ourPort, int peerPort);

// --- site: the maker's site (site.cpp) --------------------------------------------

// GETs an https address with a client of its own: the one extra header "Cache-Control:
// no-cache", no redirect followed, the server's certificate always verified against the
// system's store (on Linux, SSL_CERT_FILE and SSL_CERT_DIR replace its file and folder),
// the whole exchange within limit. Succeeds only with status 200, giving the body's first
// maxBody bytes at most: reading stops there. Fails with a description of the failure.
Result<std::string> httpsGet(const std::string& url, std::chrono::milliseconds limit,
                             std::size_t maxBody);

}  // namespace platform
