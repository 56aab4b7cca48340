// The platform layer's plain logic, without the system: the user-dirs file, file addresses
// and the PATH search.
#include "platform/file_uri.h"
#include "platform/path_search.h"
#include "platform/user_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::TempDir;

// The key most cases look up. The "longer key" case differs from it by one final S, so a plain
// prefix match would fail there.
constexpr const char* kKey = "XDG_DOCUMENTS_DIR";

TEST(UserDirs, TheFolderALineNames) {
  struct Case {
    const char* what;
    std::string text;
    std::string home;
    // No value means the text names no usable folder, which is kept apart from an empty string.
    std::optional<std::string> want;
  } cases[] = {
      {"empty file", "", "/h", std::nullopt},
      {"$HOME and the rest", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/h", "/h/Docs"},
      {"$HOME alone", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/h", "/h"},
      {"$HOME without a home", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "", std::nullopt},
      {"$HOME glued to a name is no $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEDocs\"\n", "/h",
       std::nullopt},
      {"Hebrew name", "XDG_DOCUMENTS_DIR=\"$HOME/מסמכים\"\n", "/h", "/h/מסמכים"},
      {"backslash escapes", "XDG_DOCUMENTS_DIR=\"/a \\\"b\\\" \\\\c\"\n", "/h", "/a \"b\" \\c"},
      {"'#' inside quotes is part of the name", "XDG_DOCUMENTS_DIR=\"/a#b\"\n", "/h", "/a#b"},
      {"bare value ends at a blank", "XDG_DOCUMENTS_DIR=/bare rest\n", "/h", "/bare"},
      {"bare value ends at a comment", "XDG_DOCUMENTS_DIR=/bare#note\n", "/h", "/bare"},
      {"commented-out line", "# XDG_DOCUMENTS_DIR=\"/no\"\n", "/h", std::nullopt},
      {"blanks around the key and '='", " \tXDG_DOCUMENTS_DIR \t= \t\"/x\"\n", "/h", "/x"},
      {"no '=' after the key", "XDG_DOCUMENTS_DIR \"/x\"\n", "/h", std::nullopt},
      {"nothing after '='", "XDG_DOCUMENTS_DIR=\n", "/h", std::nullopt},
      {"empty quotes", "XDG_DOCUMENTS_DIR=\"\"\n", "/h", std::nullopt},
      {"unclosed quote", "XDG_DOCUMENTS_DIR=\"/half\n", "/h", std::nullopt},
      {"relative value", "XDG_DOCUMENTS_DIR=\"docs\"\n", "/h", std::nullopt},
      {"a longer key is another key", "XDG_DOCUMENTS_DIRS=\"/no\"\n", "/h", std::nullopt},
      {"trailing slashes go", "XDG_DOCUMENTS_DIR=\"/data//\"\n", "/h", "/data"},
      {"the root stays", "XDG_DOCUMENTS_DIR=\"/\"\n", "/h", "/"},
      {"last valid line wins", "XDG_DOCUMENTS_DIR=\"/one\"\nXDG_DOCUMENTS_DIR=\"/two\"\n", "/h",
       "/two"},
      {"a later invalid line changes nothing",
       "XDG_DOCUMENTS_DIR=\"/one\"\nXDG_DOCUMENTS_DIR=\"rel\"\nXDG_DOCUMENTS_DIR=\"/open\n", "/h",
       "/one"},
      {"last line without a line break", "XDG_MUSIC_DIR=\"/m\"\nXDG_DOCUMENTS_DIR=\"/d\"", "/h",
       "/d"},
  };
  // A line counts only when its value is well formed and absolute after $HOME is replaced. With
  // home "/h", "$HOME/Docs" gives "/h/Docs"; with an empty home it gives nothing rather than
  // "/Docs". In the three-line case "/one" is kept, because the relative and the unclosed lines
  // after it are passed over instead of clearing it.
  for (const auto& c : cases)
    EXPECT_EQ(platform::userDirFromText(c.text, kKey, c.home), c.want) << c.what;
}

TEST(UserDirs, ReadFromTheFile) {
  TempDir dir;
  const fs::path file = dir.path() / "user-dirs.dirs";
  EXPECT_EQ(platform::readUserDir(file.string(), kKey, "/h"), std::nullopt) << "missing file";
  // Two keys in one file show that the key passed in picks the line, not its position.
  put(file, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(platform::readUserDir(file.string(), kKey, "/h"), "/h/Docs");
  EXPECT_EQ(platform::readUserDir(file.string(), "XDG_DESKTOP_DIR", "/h"), "/h/Desktop");
  // A path that exists but is a folder must give no value, just as a missing file does, and must
  // not throw.
  EXPECT_EQ(platform::readUserDir(dir.path().string(), kKey, "/h"), std::nullopt) << "a folder";
}

// Escaping works byte by byte on the UTF-8 text, with uppercase hex digits. The letter ש is the
// two bytes D7 A9 and so becomes %D7%A9. Escaping '%' itself, as in "/100%" to "/100%25", keeps a
// name that already looks escaped from being decoded into another one.
TEST(FileUri, EscapesAllButUnreservedBytesAndSlashes) {
  struct Case {
    std::string path, want;
  } cases[] = {
      {"/home/u/a-b_c.d~e/F9", "file:///home/u/a-b_c.d~e/F9"},
      {"/a b", "file:///a%20b"},
      {"/a#b", "file:///a%23b"},
      {"/100%", "file:///100%25"},
      {"/a,b", "file:///a%2Cb"},
      {"/it's", "file:///it%27s"},
      {"/a?b&c=d", "file:///a%3Fb%26c%3Dd"},
      {"/a\\b", "file:///a%5Cb"},
      {"/שלום", "file:///%D7%A9%D7%9C%D7%95%D7%9D"},
      {"/\x7f\x01", "file:///%7F%01"},
      {"", "file://"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::fileUri(c.path), c.want) << c.path;
}

// The result is a list of paths to try, built from the strings alone; none of these files needs to
// exist. ":/a::/b:" splits into five entries, three of them empty, and leaves two candidates. By
// POSIX custom an empty entry means the current folder, so skipping it keeps programs there from
// being picked up. A name containing a slash bypasses PATH altogether.
TEST(PathSearch, CandidatesInOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string name, path;
    V want;
  } cases[] = {
      {"each folder in order", "x", "/a:/b", {"/a/x", "/b/x"}},
      {"empty entries skipped", "x", ":/a::/b:", {"/a/x", "/b/x"}},
      {"only empty entries", "x", ":::", {}},
      {"a folder's trailing slash", "x", "/a/", {"/a/x"}},
      {"no PATH: the usual folders", "x", "", {"/usr/local/bin/x", "/usr/bin/x", "/bin/x"}},
      {"a name with a slash is a path", "./bin/x", "/a", {"./bin/x"}},
      {"an absolute path", "/opt/x", "/a", {"/opt/x"}},
      {"no name", "", "/a", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::pathCandidates(c.name, c.path), c.want) << c.what;
}

}  // namespace
