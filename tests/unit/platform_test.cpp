// The POSIX platform layer: folder look-ups, the browser search, argument lists, started
// programs (arguments, inherited descriptors, zombies, process-group kills), random bytes
// and durable file writes. Programs are replaced by recording shell scripts on PATH.
#include "output/browser_commands.h"
#include "platform/platform.h"
#include "browser_arguments.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::processGone;
using testing_support::ScopedEnv;
using testing_support::slurp;
using namespace std::chrono_literals;

using testing_support::outcome;

namespace {

// Creates the parent folders, writes the bytes as they are and sets the mode last. The default
// mode is read and write for the owner, so a script must be given kExec to be startable.
void writeFile(const fs::path& p, const std::string& text,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary that is closed at the end of this statement. The bytes are thus on
  // file before the mode changes, and a script is no longer open for writing when it is started,
  // which Linux would refuse with "text file busy".
  std::ofstream(p, std::ios::binary) << text;
  fs::permissions(p, perms);
}

// Splits at line breaks and keeps empty lines, so "a\n\nb\n" gives a, an empty string and b. An
// empty argument written by a recorder is therefore still counted, while an argument that itself
// holds a line break would come back as two.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

// Waits up to 5 s for a file to appear (the stand-ins write it by renaming, so a file
// that exists is complete).
bool waitForFile(const fs::path& p) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Mode 0755: the owner may do everything, everyone else may read and run.
const fs::perms kExec = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;

// Gives each test its own temporary folder with an empty bin folder inside. A test that sets PATH
// to bin_ makes the programs it put there the only ones a PATH search can find, so the outcome
// does not depend on what the machine has installed.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
  }

  // A program that writes each argument on a line of its own to out (then exits with code).
  void recorder(const fs::path& program, const fs::path& out, int code = 0) {
    writeFile(program,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                  out.string() +
                  ".tmp'\n"
                  "/bin/mv '" +
                  out.string() + ".tmp' '" + out.string() +
                  "'\n"
                  "exit " +
                  std::to_string(code) + "\n",
              kExec);
  }

  testing_support::TempDir tmp_;
  fs::path root_, bin_;
  // Tests of this fixture change variables through this object and not with setenv directly.
  ScopedEnv env_;
};

// --- folders -------------------------------------------------------------------

TEST(JoinPath, JoinsWithOneSlash) {
  struct Case {
    // An empty first part gives just "y"; adding a slash there would turn a relative name into one
    // at the root.
    const char *a, *b, *want;
  } cases[] = {{"/x", "y", "/x/y"}, {"/x/", "y", "/x/y"}, {"", "y", "y"}, {"/", "y", "/y"}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::joinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST_F(PlatformTest, GetEnvReadsSetAndUnsetVariables) {
  env_.set("VELITRUM_TEST_VAR", "שלום");
  EXPECT_EQ(platform::getEnv("VELITRUM_TEST_VAR"), "שלום");
  // An unset variable reads as an empty string, so a caller of getEnv cannot tell unset from
  // empty.
  env_.set("VELITRUM_TEST_VAR", std::nullopt);
  EXPECT_EQ(platform::getEnv("VELITRUM_TEST_VAR"), "");
}

TEST_F(PlatformTest, FolderFallbacks) {
  using V = std::optional<std::string>;
  struct Case {
    const char* what;
    // No value unsets the variable and "" sets it to nothing. Both must lead to the next fallback,
    // which is why the table has cases for each.
    V appData, xdgData, localAppData, xdgCache, tmpdir;
    std::string roaming, local, temp;  // "~" stands for HOME
  } cases[] = {
      {"own variables win", "/r", "/xd", "/l", "/xc", "/t", "/r", "/l/ParvexVelitrum", "/t"},
      {"XDG when own unset", {}, "/xd", {}, "/xc", {}, "/xd", "/xc/ParvexVelitrum", "/tmp"},
      {"empty own variables are skipped", "", "/xd", "", "/xc", "", "/xd", "/xc/ParvexVelitrum",
       "/tmp"},
      {"home defaults", {}, {}, {}, {}, {}, "~/.local/share", "~/.cache/ParvexVelitrum", "/tmp"},
      {"empty or relative XDG values are skipped",
       {},
       "",
       {},
       "rel/cache",
       {},
       "~/.local/share",
       "~/.cache/ParvexVelitrum",
       "/tmp"},
  };
  // This folder is deliberately not created, so the check after the loop can tell whether a
  // look-up made it.
  const std::string home = (root_ / "home").string();
  env_.set("HOME", home);
  auto expand = [&](const std::string& s) { return s[0] == '~' ? home + s.substr(1) : s; };
  for (const auto& c : cases) {
    // All five variables are set or unset in every round, so neither the previous case nor the
    // environment the tests run in can leak into the result.
    env_.set("AppData", c.appData);
    env_.set("XDG_DATA_HOME", c.xdgData);
    env_.set("LocalAppData", c.localAppData);
    env_.set("XDG_CACHE_HOME", c.xdgCache);
    env_.set("TMPDIR", c.tmpdir);
    // The order is the program's own variable, then the XDG one if it is absolute, then the
    // default under HOME. "rel/cache" fails the absolute test, so localDir gives
    // ~/.cache/ParvexVelitrum. The product folder is added by localDir but not by roamingDir: "/l"
    // becomes "/l/ParvexVelitrum" while "/r" stays "/r".
    EXPECT_EQ(platform::roamingDir(), expand(c.roaming)) << c.what;
    EXPECT_EQ(platform::localDir(), expand(c.local)) << c.what;
    EXPECT_EQ(platform::tempDir(), c.temp) << c.what;
  }
  // Asking for a folder's name must have no effect on the disk; creating it is left to whoever
  // writes there.
  EXPECT_FALSE(fs::exists(home)) << "localDir and roamingDir create nothing";
}

TEST_F(PlatformTest, DocumentsFromUserDirs) {
  const std::string home = (root_ / "home").string();
  struct Case {
    const char* what;
    std::optional<std::string> file;  // user-dirs.dirs content; none: no file
    std::string want;                 // "~" stands for HOME
  } cases[] = {
      {"no file", std::nullopt, "~/Documents"},
      {"$HOME form",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/מסמכים\"\n",
       "~/מסמכים"},
      {"absolute path, trailing slash", "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "/data/docs"},
      {"spaces around, escaped quote", "  XDG_DOCUMENTS_DIR = \"$HOME/my \\\"docs\\\"\"\n",
       "~/my \"docs\""},
      {"last valid line wins", "XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"\n",
       "/second"},
      {"relative value ignored", "XDG_DOCUMENTS_DIR=\"docs\"\n", "~/Documents"},
      {"other keys only", "XDG_DOCUMENTS_DIRS=\"/no\"\nXDG_MUSIC_DIR=\"/no\"\n", "~/Documents"},
      {"unclosed quote ignored", "XDG_DOCUMENTS_DIR=\"/half\n", "~/Documents"},
  };
  env_.set("HOME", home);
  // Runs the table twice: with the file in the default ~/.config and XDG_CONFIG_HOME unset, then
  // with the file in the folder that variable names.
  for (bool ownConfig : {false, true}) {
    fs::path config = ownConfig ? root_ / "conf" : fs::path(home) / ".config";
    env_.set("XDG_CONFIG_HOME",
             ownConfig ? std::optional<std::string>(config.string()) : std::nullopt);
    for (const auto& c : cases) {
      // Both places are emptied before each case, since a file left by the case before would
      // answer for "no file". It also means that in the second round nothing lies under ~/.config,
      // so a right answer must have come through XDG_CONFIG_HOME.
      fs::remove_all(root_ / "conf");
      fs::remove_all(home);
      if (c.file) writeFile(config / "user-dirs.dirs", *c.file);
      std::string want = c.want[0] == '~' ? home + c.want.substr(1) : c.want;
      // A file that yields no valid folder must end in ~/Documents, the same as no file at all;
      // documentsDir returns a path in each case here.
      EXPECT_EQ(platform::documentsDir(), want)
          << c.what << (ownConfig ? " (XDG_CONFIG_HOME)" : "");
    }
  }
}

// --- the browser search and its arguments ----------------------------------------

TEST_F(PlatformTest, EdgePathOrderAndPathSearch) {
  struct Exe {
    const char* dir;
    const char* name;
    bool executable;
  };
  struct Case {
    const char* what;
    std::vector<Exe> files;
    // Names are tried in the outer loop and PATH folders in the inner one. With chromium in a and
    // microsoft-edge in b, the result is b/microsoft-edge although a comes first on PATH.
    std::string want;  // relative to the fixture, empty when none
  } cases[] = {
      {"nothing found", {}, ""},
      {"name order beats PATH order",
       {{"a", "chromium", true}, {"b", "microsoft-edge", true}},
       "b/microsoft-edge"},
      {"earlier PATH folder wins for one name",
       {{"a", "chromium", true}, {"b", "chromium", true}},
       "a/chromium"},
      {"last name, last folder", {{"b", "google-chrome", true}}, "b/google-chrome"},
      {"full list order",
       {{"a", "google-chrome-stable", true},
        {"a", "chromium-browser", true},
        {"b", "msedge", true},
        {"b", "chromium", true}},
       "b/msedge"},
      {"non-executable file skipped",
       {{"a", "microsoft-edge-stable", false}, {"b", "chromium", true}},
       "b/chromium"},
  };
  // The doubled colon puts an empty entry between the two folders, which the search has to step
  // over to reach b.
  env_.set("PATH", (root_ / "a").string() + "::" + (root_ / "b").string());
  for (const auto& c : cases) {
    fs::remove_all(root_ / "a");
    fs::remove_all(root_ / "b");
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
    // A file without an execute bit is written readable only. Root too is refused execution when
    // no such bit is set, so this case holds whoever runs the tests.
    for (const auto& f : c.files)
      writeFile(root_ / f.dir / f.name, "#!/bin/sh\n",
                f.executable ? kExec : fs::perms::owner_read);
    std::optional<std::string> want;
    if (!c.want.empty()) want = (root_ / c.want).string();
    EXPECT_EQ(platform::browserPath(), want) << c.what;
  }
  // A folder with the name is no program.
  fs::remove_all(root_ / "a");
  fs::remove_all(root_ / "b");
  // A folder normally carries execute bits, so a check of permission alone would accept it. msedge
  // also comes before chromium in name order and a before b on PATH, so only the test for a
  // regular file can make chromium win.
  fs::create_directories(root_ / "a" / "msedge");
  writeFile(root_ / "b" / "chromium", "#!/bin/sh\n", kExec);
  EXPECT_EQ(platform::browserPath(), (root_ / "b" / "chromium").string());
}

TEST_F(PlatformTest, AppArgumentsInOrder) {
  env_.set("LocalAppData", "/cache");
  env_.set("DISPLAY", std::nullopt);  // no work area: the size as asked
  // The expected list is built by a helper from named values, so this test checks that the real
  // profile folder, address and size land in the right places.
  std::vector<std::string> want = testing_support::browserArguments(
      "window", {{"url", "http://127.0.0.1:47924/"},
                 {"profile", "/cache/ParvexVelitrum/window"},
                 {"width", "1400"},
                 {"height", "900"}});
  // For root the list is the same with --no-sandbox put in front, because Chromium refuses to
  // start as root with its sandbox on.
  std::vector<std::string> asRoot = want;
  asRoot.insert(asRoot.begin(), "--no-sandbox");
  const std::string url = "http://127.0.0.1:47924/";
  if (geteuid() == 0) {
    EXPECT_TRUE(platform::runsAsRoot());
    EXPECT_EQ(platform::appArguments(url, 1400, 900), asRoot);
    // The same list for an ordinary user, without the sandbox switch.
    ASSERT_EQ(seteuid(65534), 0);
    // Only the effective user was changed and the real one is still root, so this shows that
    // runsAsRoot goes by the effective user. Both answers are stored now and compared after root
    // is back, so that the rest of the test never runs under the borrowed user.
    bool root = platform::runsAsRoot();
    auto args = platform::appArguments(url, 1400, 900);
    // Returning is possible because seteuid left the saved user id at 0; setuid would have given
    // root up for good.
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_FALSE(root);
    EXPECT_EQ(args, want);
  } else {
    EXPECT_FALSE(platform::runsAsRoot());
    EXPECT_EQ(platform::appArguments(url, 1400, 900), want);
  }
  // The size stays the last argument, also for an address with a query of its own.
  EXPECT_EQ(platform::appArguments("http://h/kit?auto=1&job=1", 1000, 800).back(),
            "--window-size=1000,800");
}

// --- the desktop hand-offs --------------------------------------------------------

TEST_F(PlatformTest, OpenAppStartsBrowserOrFallsBack) {
  env_.set("PATH", bin_.string());
  env_.set("LocalAppData", "/cache");
  env_.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const fs::path opened = root_ / "opened", browser = root_ / "browser";
  recorder(bin_ / "xdg-open", opened);
  const std::string url = "http://127.0.0.1:47924/";

  // No browser: the default browser gets the address when asked to, else nothing opens.
  EXPECT_FALSE(platform::openApp(url, 1400, 900, false));
  // Proving that the call above opened nothing needs something to wait for. The marker is sent
  // after it, and the pause that follows gives a wrongly started xdg-open time to overwrite the
  // record with the address.
  platform::openBrowser("marker");
  ASSERT_TRUE(waitForFile(opened));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(slurp(opened), "marker\n");
  fs::remove(opened);
  // The result tells whether the app window was started. Handing the address to the default
  // browser therefore still returns false.
  EXPECT_FALSE(platform::openApp(url, 1400, 900, true));
  ASSERT_TRUE(waitForFile(opened));
  EXPECT_EQ(slurp(opened), url + "\n");
  fs::remove(opened);

  // A browser on PATH gets exactly appArguments, and Hebrew as its process's language
  // whatever the session's is; the rest of the environment passes on.
  env_.set("LANGUAGE", "en_US:en");
  env_.set("VELITRUM_TEST_VAR", "kept");
  const fs::path language = root_ / "language";
  recorder(bin_ / "chromium", browser);
  std::string body = slurp(bin_ / "chromium");
  // The extra line goes right after "#!/bin/sh", ahead of the recording. Once the browser record
  // exists, the language file has been written too and can be read without another wait.
  body.insert(body.find('\n') + 1, "printf '%s|%s' \"$LANGUAGE\" \"$VELITRUM_TEST_VAR\" > '" +
                                       language.string() + "'\n");
  writeFile(bin_ / "chromium", body, kExec);
  EXPECT_TRUE(platform::openApp(url, 1000, 800, true));
  ASSERT_TRUE(waitForFile(browser));
  // The expected list comes from appArguments itself, so this checks that nothing is added, lost
  // or split on the way to the process. The contents of the list have their own test.
  EXPECT_EQ(lines(slurp(browser)), platform::appArguments(url, 1000, 800));
  EXPECT_EQ(slurp(language), "he|kept");
  // The language is changed for the child only. Setting it in this process would affect whatever
  // it starts or formats later.
  EXPECT_EQ(platform::getEnv("LANGUAGE"), "en_US:en") << "this process keeps its own";
  // The absence of a fallback can be shown only by giving it time to appear.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(opened)) << "no fallback when the browser started";
}

TEST_F(PlatformTest, HandOffsPassPathsWithSpacesAsOneArgument) {
  env_.set("PATH", bin_.string());
  const fs::path opened = root_ / "opened";
  recorder(bin_ / "xdg-open", opened);
  // A space, a comma and Hebrew letters in one name: splitting, escaping or re-encoding on the way
  // would change the recorded line. The file is not created, so openFile is also seen to pass on a
  // path that does not exist.
  const std::string file = (root_ / "my folder" / "כרטיס, חדש.png").string();
  for (auto call : {platform::openFile, platform::openBrowser}) {
    // The old record must go first, or the wait would end at once on the previous call's result.
    fs::remove(opened);
    call(file);
    ASSERT_TRUE(waitForFile(opened));
    EXPECT_EQ(lines(slurp(opened)), std::vector<std::string>{file});
  }
}

// Showing a file in its folder, and opening a folder: a file manager on the session bus
// first (dbus-send, else gdbus); failing that, xdg-open on the folder only when xdg-mime
// names a program for folders; else nothing at all.
TEST_F(PlatformTest, FolderHandOffsAskTheBusThenOpenTheFolderOnlyWithAHandler) {
  env_.set("PATH", bin_.string());
  const fs::path opened = root_ / "opened", bus = root_ / "bus", asked = root_ / "asked";
  recorder(bin_ / "xdg-open", opened);
  const std::string folder = (root_ / "my folder").string();
  const std::string file = folder + "/כרטיס, חדש.png";
  fs::create_directories(folder);
  // Only the space is written escaped here; the temporary folder's own path is taken as it is,
  // which holds as long as it contains nothing that fileUri would escape.
  const std::string folderUri = "file://" + root_.string() + "/my%20folder";
  const std::string fileUri =
      folderUri + "/%D7%9B%D7%A8%D7%98%D7%99%D7%A1%2C%20%D7%97%D7%93%D7%A9.png";
  // The two calls share one chain of fallbacks and differ in the bus method and its address.
  // Selecting a file asks for ShowItems with the file's address, opening a folder asks for
  // ShowFolders with the folder's.
  struct HandOff {
    const char* what;
    void (*call)(const std::string&);
    std::string arg, method, uri;
  } handOffs[] = {
      {"selectInFolder", platform::selectInFolder, file, "ShowItems", fileUri},
      {"openFile on a folder", platform::openFile, folder, "ShowFolders", folderUri},
  };
  const std::string nautilus = "org.gnome.Nautilus.desktop\n";
  struct Case {
    const char* what;
    bool session;                        // DBUS_SESSION_BUS_ADDRESS set
    const char* busProgram;              // "dbus-send", "gdbus" or none on PATH
    int busCode;                         // its exit code
    std::optional<std::string> handler;  // what xdg-mime prints; none: no xdg-mime
    int mimeCode;                        // xdg-mime's exit code
    bool wantBus, wantAsked, wantOpened;
  } cases[] = {
      {"file manager answers on dbus-send", true, "dbus-send", 0, nautilus, 0, true, false, false},
      {"file manager answers on gdbus", true, "gdbus", 0, nautilus, 0, true, false, false},
      {"no file manager, folders handled", true, "dbus-send", 1, nautilus, 0, true, true, true},
      {"no file manager, gdbus, folders handled", true, "gdbus", 1, nautilus, 0, true, true, true},
      {"no file manager, nothing handles folders", true, "dbus-send", 1, "", 0, true, true, false},
      {"no file manager, a blank answer", true, "dbus-send", 1, " \n", 0, true, true, false},
      {"no bus, folders handled", false, "dbus-send", 0, nautilus, 0, false, true, true},
      {"a bus but no bus program", true, nullptr, 0, nautilus, 0, false, true, true},
      {"no bus, no xdg-mime", false, nullptr, 0, std::nullopt, 0, false, false, false},
      {"xdg-mime fails", false, nullptr, 0, nautilus, 3, false, true, false},
  };
  for (const auto& h : handOffs) {
    // The same request in the notation of each tool. Both limit the wait to three seconds, but
    // dbus-send counts in milliseconds, hence 3000, and gdbus in seconds, hence 3.
    const std::vector<std::string> dbusSendArgs = {"--session",
                                                   "--print-reply",
                                                   "--reply-timeout=3000",
                                                   "--dest=org.freedesktop.FileManager1",
                                                   "/org/freedesktop/FileManager1",
                                                   "org.freedesktop.FileManager1." + h.method,
                                                   "array:string:" + h.uri,
                                                   "string:"};
    const std::vector<std::string> gdbusArgs = {"call",
                                                "--session",
                                                "--timeout=3",
                                                "--dest",
                                                "org.freedesktop.FileManager1",
                                                "--object-path",
                                                "/org/freedesktop/FileManager1",
                                                "--method",
                                                "org.freedesktop.FileManager1." + h.method,
                                                "['" + h.uri + "']",
                                                ""};
    for (const auto& c : cases) {
      const std::string what = std::string(h.what) + ", " + c.what;
      for (const fs::path& p :
           {opened, bus, asked, bin_ / "dbus-send", bin_ / "gdbus", bin_ / "xdg-mime"})
        fs::remove(p);
      env_.set("DBUS_SESSION_BUS_ADDRESS",
               c.session ? std::optional<std::string>("unix:path=/x") : std::nullopt);
      if (c.busProgram) recorder(bin_ / c.busProgram, bus, c.busCode);
      if (c.handler) {
        recorder(bin_ / "xdg-mime", asked, c.mimeCode);
        std::string body = slurp(bin_ / "xdg-mime"), escaped;
        // Turns a line break into the two characters \n, which the script's printf turns back. The
        // text becomes printf's format inside single quotes, so a handler in this table must hold
        // neither a percent sign nor a quote.
        for (char ch : *c.handler) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        body.insert(body.find('\n') + 1, "printf '" + escaped + "'\n");
        writeFile(bin_ / "xdg-mime", body, kExec);
      }
      h.call(h.arg);
      if (c.wantOpened) {
        ASSERT_TRUE(waitForFile(opened)) << what;
        // What is opened is the folder in both hand-offs. For selectInFolder this is the file's
        // parent, since passing the file itself would open it in some program instead of showing
        // where it lies.
        EXPECT_EQ(lines(slurp(opened)), std::vector<std::string>{folder}) << what;
      } else {
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(fs::exists(opened)) << what << ": no program is started on the folder";
      }
      EXPECT_EQ(fs::exists(bus), c.wantBus) << what;
      if (c.wantBus) {
        EXPECT_EQ(lines(slurp(bus)),
                  std::string(c.busProgram) == "gdbus" ? gdbusArgs : dbusSendArgs)
            << what;
      }
      EXPECT_EQ(fs::exists(asked), c.wantAsked) << what << ": xdg-mime is asked only after the bus";
      // The answer may be empty, blank or come with a failing exit code, and in those cases the
      // question was asked but nothing is opened. Starting xdg-open without a handler for folders
      // could hand the folder to an unfitting program.
      if (c.wantAsked) {
        EXPECT_EQ(lines(slurp(asked)),
                  (std::vector<std::string>{"query", "default", "inode/directory"}))
            << what;
      }
    }
  }
}

TEST_F(PlatformTest, MessageBoxUsesDialogOrStandardError) {
  env_.set("PATH", bin_.string());
  const fs::path shown = root_ / "shown";
  // The tags must appear as typed. Zenity would read them as formatting, which is why its expected
  // arguments include --no-markup.
  const std::string text = "אין <b>פורט</b> פנוי";
  const std::vector<std::string> zenityArgs = {"--info", "--no-markup", "--title=Velitrum",
                                               "--text=" + text};
  struct Case {
    const char* what;
    const char* program;                // dialog stand-in, or none
    std::vector<std::string> wantArgs;  // empty: no dialog run
    int code;
    bool display, wantStderr;
  } cases[] = {
      {"zenity", "zenity", zenityArgs, 0, true, false},
      {"kdialog", "kdialog", {"--title", "Velitrum", "--msgbox", text}, 0, true, false},
      {"dialog failed", "zenity", zenityArgs, 1, true, true},
      {"no display", "zenity", {}, 0, false, true},
      {"no dialog program", nullptr, {}, 0, true, true},
  };
  for (const auto& c : cases) {
    fs::remove(shown);
    fs::remove(bin_ / "zenity");
    fs::remove(bin_ / "kdialog");
    env_.set("DISPLAY", c.display ? std::optional<std::string>(":99") : std::nullopt);
    // A Wayland session in the environment would count as a display too, so it is removed to let
    // DISPLAY alone decide.
    env_.set("WAYLAND_DISPLAY", std::nullopt);
    if (c.program) recorder(bin_ / c.program, shown, c.code);
    testing::internal::CaptureStderr();
    platform::messageBox(text);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.wantArgs.empty()) {
      EXPECT_FALSE(fs::exists(shown)) << c.what;
    } else {
      // No waiting here, unlike the hand-offs: messageBox must not return before the dialog has
      // closed, so the record has to be there already.
      ASSERT_TRUE(fs::exists(shown)) << c.what << ": returns after the dialog ended";
      EXPECT_EQ(lines(slurp(shown)), c.wantArgs) << c.what;
    }
    // The message has to reach the user one way or the other. A dialog that exits with 1 is
    // treated as not shown, so the text then goes to standard error as well, ended by a line
    // break.
    EXPECT_EQ(err, c.wantStderr ? text + "\n" : "") << c.what;
  }
}

// --- processes ----------------------------------------------------------------------

TEST_F(PlatformTest, StartedProgramsGetArgumentsWhole) {
  // The program's own path has a space in it, which would break a command line put together for a
  // shell.
  const fs::path out = root_ / "args", program = root_ / "with space" / "prog";
  recorder(program, out);
  // Each value would be changed by a shell: the spaces would split, the empty one vanish, the
  // quote open a string and $HOME be replaced.
  const std::vector<std::string> args = {"/a path/with spaces.pdf", "", "quote\" and \\ and $HOME",
                                         "שלום"};
  platform::runWithLimit(program.string(), args, 10s);
  ASSERT_TRUE(fs::exists(out)) << "runWithLimit waits for the program";
  EXPECT_EQ(lines(slurp(out)), args);
  // Without this the wait after spawnDetached would be satisfied by the file runWithLimit left.
  fs::remove(out);
  ASSERT_TRUE(platform::spawnDetached(program.string(), args, true));
  ASSERT_TRUE(waitForFile(out));
  EXPECT_EQ(lines(slurp(out)), args);
}

TEST_F(PlatformTest, MissingProgramsReportFailure) {
  env_.set("PATH", bin_.string());
  writeFile(bin_ / "notexec", "#!/bin/sh\n", fs::perms::owner_read);
  // A name not on PATH, one found but not executable, a full path to nothing, and no name. Failure
  // to start must reach the caller from both functions, although in spawnDetached it happens in a
  // process the caller does not wait for.
  for (const std::string& p :
       std::vector<std::string>{"no-such-program", "notexec", (root_ / "nothing").string(), ""}) {
    EXPECT_FALSE(platform::spawnDetached(p, {}, false)) << p;
    EXPECT_FALSE(platform::runWithLimit(p, {}, 1s)) << p;
  }
}

TEST_F(PlatformTest, ChildrenDoNotInheritDescriptors) {
  // A listening socket without close-on-exec, as a careless server might hold.
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(sock, 1), 0);
  const fs::path out = root_ / "fds", program = root_ / "fds.sh";
  // Lists where the shell's own descriptors point, through /proc. An inherited socket would show
  // up as "socket:[number]", while files and pipes have other forms.
  writeFile(program,
            "#!/bin/sh\nfor f in /proc/$$/fd/*; do /bin/readlink \"$f\"; done > '" + out.string() +
                ".tmp'\n/bin/mv '" + out.string() + ".tmp' '" + out.string() + "'\n",
            kExec);
  // The two functions are checked separately, since each must close the descriptors for its own
  // child. The socket stays open during both rounds.
  for (bool detached : {false, true}) {
    fs::remove(out);
    if (detached)
      ASSERT_TRUE(platform::spawnDetached(program.string(), {}, true));
    else
      ASSERT_TRUE(platform::runWithLimit(program.string(), {}, 10s));
    ASSERT_TRUE(waitForFile(out));
    std::string fds = slurp(out);
    // The list is printed on failure, so the descriptor that slipped through can be seen.
    EXPECT_EQ(fds.find("socket:"), std::string::npos)
        << (detached ? "detached: " : "limited: ") << fds;
  }
  close(sock);
}

TEST_F(PlatformTest, DetachedProgramLeavesNoZombie) {
  const fs::path out = root_ / "pid", program = root_ / "pid.sh";
  // The shell reports its own process id, as spawnDetached returns only whether the start worked.
  writeFile(program,
            "#!/bin/sh\necho $$ > '" + out.string() + ".tmp'\n/bin/mv '" + out.string() +
                ".tmp' '" + out.string() + "'\n",
            kExec);
  ASSERT_TRUE(platform::spawnDetached(program.string(), {}, false));
  ASSERT_TRUE(waitForFile(out));
  pid_t pid = std::stoi(slurp(out));
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    // An ended process keeps its /proc entry until its parent collects it. The entry's
    // disappearance therefore proves more than the exit: somebody has reaped it. The loop allows
    // 300 rounds of 10 ms, about 3 seconds.
    gone = !fs::exists("/proc/" + std::to_string(pid));
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "process " << pid << " was not reaped";
}

TEST_F(PlatformTest, RunWithLimitKillsTheWholeGroup) {
  const fs::path pidFile = root_ / "helper";
  struct Case {
    const char* what;
    std::string script;
    std::chrono::milliseconds limit;
    // The bounds tell the two ways of ending apart. The hanging script must last at least its 500
    // ms limit. The script that exits by itself must return within 5 s, far below its 20 s limit,
    // even though its helper would sleep for 100.
    std::chrono::milliseconds atLeast, atMost;
  } cases[] = {
      {"hanging child and grandchild",
       "/bin/sleep 100 & echo $! > '" + pidFile.string() + "'; /bin/sleep 100", 500ms, 500ms, 5s},
      {"helper left behind after a normal exit",
       "/bin/sleep 100 & echo $! > '" + pidFile.string() + "'", 20s, 0ms, 5s},
  };
  for (const auto& c : cases) {
    fs::remove(pidFile);
    auto start = std::chrono::steady_clock::now();
    // True means the program could be started, even where the limit then cut it off.
    EXPECT_TRUE(platform::runWithLimit("/bin/sh", {"-c", c.script}, c.limit)) << c.what;
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, c.atLeast) << c.what;
    EXPECT_LE(took, c.atMost) << c.what;
    ASSERT_TRUE(fs::exists(pidFile)) << c.what;
    // The script stored $!, the id of its background sleep. Killing the shell alone would leave
    // that process running, so its end shows that the signal went to the whole group, both at the
    // limit and after a normal exit.
    pid_t helper = std::stoi(slurp(pidFile));
    EXPECT_TRUE(processGone(helper)) << c.what << ": helper " << helper << " still runs";
  }
}

TEST_F(PlatformTest, RunWithLimitReturnsWhenProgramEnds) {
  auto start = std::chrono::steady_clock::now();
  // An exit code of 3 still gives true: the caller learns that the program ran, not how it fared.
  // The generous 60 s limit makes a return under 5 s proof that the call waits for the exit and
  // not for the clock.
  EXPECT_TRUE(platform::runWithLimit("/bin/sh", {"-c", "exit 3"}, 60s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// --- randomness and files -----------------------------------------------------------

TEST(RandomBytes, DifferAcrossCalls) {
  std::vector<std::uint8_t> a(32), b(32);
  ASSERT_TRUE(platform::randomBytes(a.data(), a.size()));
  ASSERT_TRUE(platform::randomBytes(b.data(), b.size()));
  // Two honest draws of 32 bytes match with a chance of 1 in 2^256, so a match means the buffer
  // was not filled with fresh bytes.
  EXPECT_NE(a, b);
  EXPECT_NE(std::count(a.begin(), a.end(), a[0]), 32) << "all 32 bytes equal";
  // Asking for nothing succeeds, even with a null pointer, so a caller need not treat an empty
  // buffer apart.
  EXPECT_TRUE(platform::randomBytes(nullptr, 0));
}

TEST_F(PlatformTest, WriteFileDurable) {
  const fs::path file = root_ / "data.json";
  // Longer than what is written next, so that a missing truncation would leave a tail of x.
  writeFile(file, std::string(1000, 'x'));
  // The length is given because of the zero byte in the middle: 7 characters, the zero and "tail"
  // make 12. A write that treated the text as a C string would stop after 7.
  std::string bytes("{\"a\":1}\0tail", 12);
  EXPECT_EQ(outcome(platform::writeFileDurable(file.string(), bytes)), "ok");
  EXPECT_EQ(slurp(file), bytes) << "an existing longer file is emptied first";
  EXPECT_EQ(outcome(platform::writeFileDurable(file.string(), "")), "ok");
  EXPECT_EQ(fs::file_size(file), 0u);

  // The parent folder is not created on the way; the caller gets the system's own message for the
  // error.
  EXPECT_EQ(outcome(platform::writeFileDurable((root_ / "missing" / "f").string(), "x")),
            std::strerror(ENOENT));
  EXPECT_EQ(outcome(platform::writeFileDurable(root_.string(), "x")), std::strerror(EISDIR));
}

TEST_F(PlatformTest, WriteFileNewNeverReplaces) {
  const fs::path file = root_ / "card.png", link = root_ / "link.png", target = root_ / "target";
  EXPECT_EQ(outcome(platform::writeFileNew(file.string(), "first")), "ok");
  EXPECT_EQ(slurp(file), "first");
  // A taken name is an error and the old contents stay. The check and the creation have to be one
  // step, or another program could take the name in between.
  EXPECT_EQ(outcome(platform::writeFileNew(file.string(), "second")), std::strerror(EEXIST));
  EXPECT_EQ(slurp(file), "first");
  // The link exists but its target does not. Exclusive creation does not follow links and reports
  // the name as taken; an ordinary open would have created the target in a place the caller never
  // named.
  fs::create_symlink(target, link);  // dangling
  EXPECT_EQ(outcome(platform::writeFileNew(link.string(), "x")), std::strerror(EEXIST));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(outcome(platform::writeFileNew((root_ / "missing" / "f").string(), "x")),
            std::strerror(ENOENT));
}

TEST_F(PlatformTest, FailedWritesReportTheWriteError) {
  // A file-size limit makes write(2) fail part way with EFBIG.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
  // write(2) return EFBIG instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Copied so that the hard limit stays as it was. Lowering that too would keep an ordinary user
  // from raising the soft limit again.
  rlimit small = old;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // With room for 10 of the 100 bytes, a first write can succeed in part and the next one fail.
  // Code that took the short write for success would answer "ok" here.
  const std::string bytes(100, 'x');
  std::string durable = outcome(platform::writeFileDurable((root_ / "durable").string(), bytes));
  std::string fresh = outcome(platform::writeFileNew((root_ / "new").string(), bytes));
  // Limit and signal handling are put back before the first check, because they apply to the whole
  // process, including a report the test run writes to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(durable, std::strerror(EFBIG));
  EXPECT_EQ(fresh, std::strerror(EFBIG));
  // The name must be free again, or a second try with writeFileNew would fail with EEXIST on its
  // own leftovers.
  EXPECT_FALSE(fs::exists(root_ / "new")) << "a half-written new file is removed";
}

TEST_F(PlatformTest, RenameReplace) {
  const fs::path from = root_ / "new.tmp", to = root_ / "data.json";
  writeFile(from, "new");
  writeFile(to, "old contents");
  EXPECT_EQ(outcome(platform::renameReplace(from.string(), to.string())), "ok");
  EXPECT_EQ(slurp(to), "new");
  // The source name is gone after a rename, which the ENOENT check further down relies on.
  EXPECT_FALSE(fs::exists(from));
  platform::syncFolder(root_.string());

  EXPECT_EQ(outcome(platform::renameReplace(from.string(), to.string())), std::strerror(ENOENT));
  fs::create_directories(root_ / "dir");
  // A file cannot take the place of a folder, even an empty one. The rename fails as a whole and
  // leaves both as they were.
  EXPECT_EQ(outcome(platform::renameReplace(to.string(), (root_ / "dir").string())),
            std::strerror(EISDIR));
  EXPECT_EQ(slurp(to), "new") << "a failed rename leaves the source";
}

// --- the maker's site ------------------------------------------------------------

// A listening loopback socket that never answers: a connection to it waits unread.
class SilentListener {
 public:
  SilentListener() {
    // Close-on-exec keeps the listener out of programs started while it is open.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The order matters: the port is left at 0 for the system to choose, so it can be read back
    // with getsockname only after bind.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no loopback listener");
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }
  // True when a client has connected (waiting up to a moment for it).
  bool connected() const {
    // A listening socket becomes readable when a connection is waiting to be accepted. The kernel
    // completes the connection itself, so a client shows up here although nothing ever calls
    // accept.
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 100) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(HttpsGet, AsksOnlyHttpsAddressesAndKeepsToItsTimeLimit) {
  SilentListener site;
  std::string at = "127.0.0.1:" + std::to_string(site.port()) + "/v.json";
  for (const std::string& url : {"http://" + at, "ftp://" + at, "HTTP://" + at, at}) {
    Result<std::string> r = platform::httpsGet(url, 1s, 100);
    // An error alone is not enough, since a request could have gone out first. The listener is
    // asked as well, to see that no connection was made.
    EXPECT_FALSE(r.ok()) << url;
    EXPECT_FALSE(site.connected()) << url << ": nothing may be sent but over https";
  }
  // The https request comes last for a reason: its connection is never accepted, so connected()
  // would keep answering true and spoil the checks of the other schemes.
  auto start = std::chrono::steady_clock::now();
  Result<std::string> r = platform::httpsGet("https://" + at, 300ms, 100);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error(), "");
  // Shows that the failure came from waiting for a reply to the TLS greeting, not from refusing
  // the address as in the loop above.
  EXPECT_TRUE(site.connected());
  // Slightly below the 300 ms limit, to allow for timer rounding, yet long enough to rule out an
  // immediate failure. The upper bound is loose for slow machines.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3s);
}

}  // namespace

// --- the app window fitted to the screen ------------------------------------------

TEST(WindowFit, TheWindowFitsTheWorkAreaCentredButNeverBelowTheEditorsMinimum) {
  struct Case {
    const char* name;
    std::optional<platform::ScreenArea> area;
    int width, height;
    // The size is the asked one cut to the work area, then raised to at least 800 by 600; the rest
    // is split evenly. For 1400x900 on 1920x1040 that gives x = (1920-1400)/2 = 260 and y =
    // (1040-900)/2 = 70. At 700x500 the minimum is wider than the screen, so x = 700-800 = -100
    // keeps the right edge visible, and y stays at 0 so the top can be reached.
    app::WindowPlace want;
  };
  const Case cases[] = {
      {"a large screen: the full size, centred", platform::ScreenArea{0, 0, 1920, 1040}, 1400, 900,
       {260, 70, 1400, 900, true}},
      {"a 1366x768 laptop: the whole work area", platform::ScreenArea{0, 0, 1366, 728}, 1400, 900,
       {0, 0, 1366, 728, true}},
      {"a 1280x720 laptop, taskbar on the left", platform::ScreenArea{62, 0, 1218, 720}, 1400, 900,
       {62, 0, 1218, 720, true}},
      {"a tiny screen: the minimum, its right edge and top on the screen",
       platform::ScreenArea{0, 0, 700, 500}, 1400, 900, {-100, 0, 800, 600, true}},
      {"the print window is only ever made smaller", platform::ScreenArea{0, 0, 1280, 680}, 1000,
       800, {140, 0, 1000, 680, true}},
      {"a second screen's offset is kept", platform::ScreenArea{-1600, 100, 1600, 860}, 1400, 900,
       {-1500, 100, 1400, 860, true}},
      {"no known area: the asked size, where the browser likes", std::nullopt, 1400, 900,
       {0, 0, 1400, 900, false}},
  };
  for (const Case& c : cases) {
    app::WindowPlace got = app::fitWindow(c.area, c.width, c.height);
    // The places are compared as lists of numbers, with placed as 0 or 1, so that a failure prints
    // the values. With no known area, x and y are 0 but placed is false, which means no position
    // is to be asked for.
    EXPECT_EQ(std::vector<int>({got.x, got.y, got.width, got.height, got.placed}),
              std::vector<int>({c.want.x, c.want.y, c.want.width, c.want.height, c.want.placed}))
        << c.name;
  }
  // The place goes just before the size, which stays last.
  auto args = app::appWindowArguments("http://h/", "/p", 1400, 900, false,
                                      platform::ScreenArea{0, 0, 1366, 728});
  // Taking the last two arguments below needs a list of at least two, so a shorter one has to end
  // the test here.
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()),
            (std::vector<std::string>{"--window-position=0,0", "--window-size=1366,728"}));
}

TEST_F(PlatformTest, TheWorkAreaIsTheDesktopsOwnAndUnknownWithoutADisplay) {
  env_.set("PATH", bin_.string());
  const struct {
    const char* name;
    const char* display;
    const char* answer;  // what xprop prints; nullptr: no xprop
    // The answer holds four numbers for each virtual desktop: x, y, width and height. From the
    // eight in the first case the first four are taken, 0, 27, 1366 and 741, where 27 is the
    // height of the panel.
    std::optional<std::vector<int>> area;
  } cases[] = {
      {"a panel at the top", ":5", "_NET_WORKAREA = 0, 27, 1366, 741, 0, 27, 1366, 741",
       std::vector<int>{0, 27, 1366, 741}},
      {"no window manager's answer", ":5", "_NET_WORKAREA:  not found.", std::nullopt},
      {"no xprop", ":5", nullptr, std::nullopt},
      {"no display", nullptr, "_NET_WORKAREA = 0, 0, 800, 600", std::nullopt},
  };
  for (const auto& c : cases) {
    fs::remove(bin_ / "xprop");
    // PATH holds nothing but bin_, so without this script there is no xprop, even on a machine
    // that has one installed.
    if (c.answer) writeFile(bin_ / "xprop", std::string("#!/bin/sh\necho '") + c.answer + "'\n", kExec);
    // In the last case xprop is present and would answer 800 by 600. Getting no area there shows
    // that the missing display alone settles it.
    env_.set("DISPLAY", c.display ? std::optional<std::string>(c.display) : std::nullopt);
    auto area = platform::workArea();
    std::optional<std::vector<int>> got;
    // Copied into a list, because a list can be compared and printed by the check below; no area
    // stays no value rather than four zeros.
    if (area) got = std::vector<int>{area->x, area->y, area->width, area->height};
    EXPECT_EQ(got, c.area) << c.name;
  }
}
