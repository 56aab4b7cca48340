// The desktop on Windows: where Edge is looked for and in what order, the app window's
// command line, the hand-offs to the shell (whose open command and Explorer are the
// recording stand-in in this prefix; copies named rundll32 and explorer beside this test
// program record as traps), and the Documents folder.
#include <gtest/gtest.h>

#include "output/browser_commands.h"
#include "platform/platform.h"
#include "windows_fixture.h"

#include <algorithm>

using namespace wintest;

namespace {

const char* const kRoots[] = {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"};

std::string edgeBelow(const std::string& root) {
  return root + "\\Microsoft\\Edge\\Application\\msedge.exe";
}

// Each test sets the three Edge roots itself and gets the system's back afterwards.
class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kRoots) saved.push_back(platform::getEnv(name));
    calls = freshCalls();
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved.size(); ++i) setEnv(kRoots[i], saved[i]);
  }
  std::vector<std::string> saved;
  std::string calls;
};

struct SearchCase {
  const char* name;
  // For each root in search order: 'e' a folder holding Edge, 'f' a folder without it,
  // '-' the variable unset, '0' the variable set to empty text.
  const char* roots;
  int found;  // the index of the root whose Edge is found, -1 for none
};

}  // namespace

TEST_F(Desktop, EdgeIsLookedForBelowTheThreeRootsInOrder) {
  const SearchCase cases[] = {
      {"only the per-user copy", "ffe", 2},
      {"both Program Files folders: the 32-bit one first", "eee", 0},
      {"only the 64-bit Program Files", "fef", 1},
      {"an empty variable is skipped like an unset one", "0-e", 2},
      {"Edge nowhere", "fff", -1},
      {"no roots at all", "---", -1},
  };
  for (const SearchCase& c : cases) {
    std::vector<std::string> dirs;
    for (int i = 0; i < 3; ++i) {
      std::string dir = freshDir(std::string("שורש ") + std::to_string(i));
      dirs.push_back(dir);
      switch (c.roots[i]) {
        case 'e':
          placeStandIn(edgeBelow(dir));
          [[fallthrough]];
        case 'f':
          setEnv(kRoots[i], dir);
          break;
        case '0':
          placeStandIn(edgeBelow(dir));
          setEnv(kRoots[i], "");
          break;
        default:
          unsetEnv(kRoots[i]);
      }
    }
    std::optional<std::string> want;
    if (c.found >= 0) want = edgeBelow(dirs[c.found]);
    EXPECT_EQ(platform::browserPath(), want) << c.name;
  }
}

TEST_F(Desktop, WithoutEdgeChromeBraveOrChromiumIsFoundInTheirUsualFolders) {
  const char* const edge = "Microsoft\\Edge\\Application\\msedge.exe";
  const char* const chrome = "Google\\Chrome\\Application\\chrome.exe";
  const char* const brave = "BraveSoftware\\Brave-Browser\\Application\\brave.exe";
  const char* const chromium = "Chromium\\Application\\chrome.exe";
  struct Placed {
    int root;  // index in kRoots
    const char* path;
  };
  const struct {
    const char* name;
    std::vector<Placed> placed;
    int found;  // index in placed, -1 for none
  } cases[] = {
      {"Chrome for all users", {{1, chrome}}, 0},
      {"Edge for the user comes before Chrome for all", {{1, chrome}, {2, edge}}, 1},
      {"Chrome before Brave", {{2, brave}, {0, chrome}}, 1},
      {"Brave before Chromium", {{2, chromium}, {2, brave}}, 1},
      {"Chromium for the user alone", {{2, chromium}}, 0},
      {"a browser outside its usual folder is not found", {{1, "Google\\Chrome\\chrome.exe"}}, -1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> dirs;
    for (int i = 0; i < 3; ++i) {
      dirs.push_back(freshDir("דפדפנים"));
      setEnv(kRoots[i], dirs.back());
    }
    for (const Placed& at : c.placed) placeStandIn(dirs[at.root] + "\\" + at.path);
    std::optional<std::string> want;
    if (c.found >= 0) want = dirs[c.placed[c.found].root] + "\\" + c.placed[c.found].path;
    EXPECT_EQ(platform::browserPath(), want) << c.name;
  }
}

TEST_F(Desktop, TheAppWindowStartsEdgeFittedToTheSmallScreenInTheSharedProfile) {
  // Wine without a display gives a screen of 1024x768, smaller than the window.
  auto area = platform::workArea();
  ASSERT_TRUE(area.has_value());
  ASSERT_EQ(std::vector<int>({area->x, area->y, area->width, area->height}),
            std::vector<int>({0, 0, 1024, 768}));
  std::string local = freshDir("local");
  setEnv("ProgramFiles(x86)", freshDir("x86"));
  setEnv("ProgramFiles", freshDir("x64"));
  setEnv("LocalAppData", local);
  placeStandIn(edgeBelow(local));

  EXPECT_TRUE(platform::openApp("http://127.0.0.1:47924/", 1400, 900, true));
  EXPECT_TRUE(platform::openApp("http://127.0.0.1:47924/kit?auto=1&job=ab", 1000, 800, true));
  auto runs = awaitRecorded(calls, "msedge", 2);
  ASSERT_EQ(runs.size(), 2u);
  std::string profile = local + "\\ParvexVelitrum\\window";
  // The two may start in either order.
  if (runs[0][0] != "--app=http://127.0.0.1:47924/") std::swap(runs[0], runs[1]);
  std::vector<std::string> main = app::appWindowArguments("http://127.0.0.1:47924/", profile, 1400,
                                                          900, false);
  main.insert(main.end() - 1, "--window-position=0,0");
  main.back() = "--window-size=1024,768";
  EXPECT_EQ(runs[0], main);
  EXPECT_EQ(std::vector<std::string>(runs[1].end() - 2, runs[1].end()),
            (std::vector<std::string>{"--window-position=12,0", "--window-size=1000,768"}));
  EXPECT_EQ(runs[1][0], "--app=http://127.0.0.1:47924/kit?auto=1&job=ab");
  EXPECT_TRUE(recorded(calls, "opened").empty()) << "no fallback when Edge started";
}

TEST_F(Desktop, WithoutEdgeTheAppWindowFallsBackToTheDefaultBrowserOnlyWhenAsked) {
  for (const char* name : kRoots) setEnv(name, freshDir("empty"));
  EXPECT_FALSE(platform::openApp("http://127.0.0.1:47924/", 1400, 900, false));
  EXPECT_FALSE(platform::openApp("http://127.0.0.1:47924/?fallback", 1400, 900, true));
  auto runs = awaitRecorded(calls, "opened");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"http://127.0.0.1:47924/?fallback"}));
}

// Explorer's runs other than Wine's own desktop ("/desktop").
static std::vector<std::vector<std::string>> explorerRuns(const std::string& calls, std::size_t count) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    std::vector<std::vector<std::string>> runs;
    for (auto& run : recorded(calls, "explorer"))
      if (run != std::vector<std::string>{"/desktop"}) runs.push_back(run);
    if (runs.size() >= count || std::chrono::steady_clock::now() > until) return runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST_F(Desktop, FilesFoldersAndLinksReachTheShellWholeUnderACodePageWithoutHebrew) {
  // An English system: Hebrew and Cyrillic survive only as UTF-16.
  ASSERT_EQ(GetACP(), 1252u);
  std::string folder = freshDir("Velitrum");
  std::string file = folder + "\\הזמנה לחתונה (2).pdf";
  writeAll(file, "%PDF-1.4");
  std::string guests = freshDir("Гости Ольги");
  const std::string link = "https://parvex.co.il/apps?x=1&y=2";
  platform::openFile(file);
  platform::openFile(guests);
  platform::openBrowser(link);
  auto opened = awaitRecorded(calls, "opened", 3);
  std::sort(opened.begin(), opened.end());
  std::vector<std::vector<std::string>> expected = {{file}, {guests}, {link}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);

  // Wine's shell either opens the file's folder itself or, failing, leaves it to Explorer
  // of the Windows folder, which selects it; either way the path arrives whole.
  platform::selectInFolder(file);
  auto shown = explorerRuns(calls, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0] == std::vector<std::string>{folder} ||
              shown[0] == (std::vector<std::string>{"/select,", file}))
      << shown[0][0];

  // A file the shell cannot name any more: Explorer of the Windows folder is asked.
  std::string gone = folder + "\\נמחק.png";
  platform::selectInFolder(gone);
  shown = explorerRuns(calls, 2);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], (std::vector<std::string>{"/select,", gone}));

  auto trapped = recorded(calls, "trap-explorer");
  EXPECT_TRUE(trapped.empty()) << "Explorer started by bare name: " << (trapped.empty() ? "" : trapped[0][0]);
  EXPECT_TRUE(recorded(calls, "trap-rundll32").empty()) << "rundll32 started by bare name";
}

TEST(Folders, DocumentsIsTheShellsAnswerEvenWhenMovedElsewhere) {
  // Eight tasks ask at once, the first use of the shell's procedures among them.
  std::vector<std::string> answers(8);
  std::vector<std::thread> tasks;
  for (auto& a : answers) tasks.emplace_back([&a] { a = platform::documentsDir(); });
  for (auto& t : tasks) t.join();
  for (const auto& a : answers) EXPECT_EQ(a, answers[0]);
  EXPECT_EQ(answers[0], platform::getEnv("USERPROFILE") + "\\Documents");

  // The user moves Documents to another folder: the shell knows, so the program does.
  std::string moved = freshDir("מסמכים שהועברו");
  HKEY key;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                    0, KEY_SET_VALUE, &key),
      ERROR_SUCCESS);
  std::wstring value = wide(moved);
  RegSetValueExW(key, L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  std::string after = platform::documentsDir();
  RegDeleteValueW(key, L"Personal");
  RegCloseKey(key);
  EXPECT_EQ(after, moved);
}

TEST(Folders, TheCacheFolderIsBelowLocalAppDataElseTheTemporaryFolder) {
  std::string saved = platform::getEnv("LocalAppData");
  setEnv("LocalAppData", "C:\\Users\\דנה\\AppData\\Local");
  EXPECT_EQ(platform::localDir(), "C:\\Users\\דנה\\AppData\\Local\\ParvexVelitrum");
  unsetEnv("LocalAppData");
  std::string temp = platform::tempDir();
  EXPECT_FALSE(temp.empty());
  EXPECT_NE(temp.back(), '\\') << temp;
  EXPECT_EQ(platform::localDir(), temp + "\\ParvexVelitrum");
  setEnv("LocalAppData", saved);
}
