// Local storage: safe names, free paths, the preferences file, backup trimming and the
// safe write; and the work-data save with its daily backup, with the day set by the test.
#include "storage/backups.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/new_file.h"
#include "storage/preferences.h"
#include "storage/stored_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/day_stamp.h"
#include "program/patterns.h"
#include "server/guard.h"
#include "support.h"

namespace fs = std::filesystem;
using testing_support::names;
using testing_support::put;
using testing_support::slurp;

using testing_support::outcome;

namespace {

// n counts copies of s, not bytes: the Hebrew letters passed below take two bytes each in UTF-8,
// so repeat(alef, 70) is 70 characters in 140 bytes. An n of 0 or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using Profile = testing_support::Profile;

// --- folders ------------------------------------------------------------------------

TEST_F(Profile, FoldersFollowTheProfile) {
  EXPECT_EQ(app::configDir(), config.string());
  EXPECT_EQ(app::dataPath(), (config / "data.json").string());
  EXPECT_EQ(app::backupDir(), (config / "backups").string());
  // This stands after the three calls above and before outputDir, so it shows that none of the
  // three made the folder.
  EXPECT_FALSE(fs::exists(config)) << "naming the settings folder creates nothing";

  fs::path out = root / "home" / "Documents" / "Velitrum";
  EXPECT_EQ(app::outputDir(), out.string());
  EXPECT_TRUE(fs::is_directory(out));
  // The second call is made for its side effect alone. An outputDir that remembered having made
  // the folder once would fail here.
  fs::remove_all(out);
  app::outputDir();
  EXPECT_TRUE(fs::is_directory(out)) << "made again on every call";
}

TEST_F(Profile, OutputFolderThatCannotBeMadeIsNoFailure) {
  // With a file in place of Documents, nothing can be made below it. outputDir still returns the
  // path it would have used and reports no error, so the failure is left for whatever writes
  // there.
  put(root / "home" / "Documents", "a file where the folder should be");
  EXPECT_EQ(app::outputDir(), (root / "home" / "Documents" / "Velitrum").string());
}

// --- safeName -------------------------------------------------------------------------

TEST(SafeName, Cases) {
  // Two-byte letters show that the limit of 60 counts characters and not bytes. The cut comes
  // after trimming and the joining of spaces: 59 alefs, a space and 10 bets are 70 characters, and
  // cutting to 60 leaves the space at the end. 30 x, two no-break spaces and 40 y first shrink to
  // 71 characters with one space, then to 30 + 1 + 29.
  const std::string alef = "\u05D0", bet = "\u05D1";
  struct Case {
    // std::string rather than const char*, so that a name can hold a NUL byte: std::string("x\0y",
    // 3) gives its length, where a plain literal would end at the x. The literal holding \x1f is
    // split because the d after it is a hex digit and would be read as part of the escape.
    std::string name, want;
  } cases[] = {
      {"  Dan: & Ruth??  ", "Dan & Ruth"},
      {"....", "Velitrum"},
      {"///", "Velitrum"},
      {"\\\\", "Velitrum"},
      {". . .", "Velitrum"},
      {"", "Velitrum"},
      {"\u00A0\u2003\u3000", "Velitrum"},
      {"..", "Velitrum"},
      {"../../etc/passwd", ".. .. etc passwd"},
      {"C:\\Windows\\x", "C Windows x"},
      {"a<>b", "a b"},
      {"a < b", "a b"},
      {"a|b*c\"d", "a b c d"},
      {std::string("x\0y", 3), "x y"},
      {"a\tb\nc\x1f"
       "d",
       "a b c d"},
      {"a\u00A0\u2003b", "a b"},     // no-break space, em space
      {"\u00A0name\u3000", "name"},  // ideographic space at the end
      {"a\u2028b\u2029c\u0085d\u1680e\u202Ff\u205Fg", "a b c d e f g"},
      // invisible formatting is dropped: no name shows another extension than its own
      {"abc\u202Efdp.exe", "abcfdp.exe"},
      {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"},
      {"\u2066a\u2067b\u2068c\u2069d", "abcd"},
      {"\u200Ea\u200Fb\u061Cc", "abc"},
      {"a\u200Bb\u2060c\uFEFFd\u00ADe", "abcde"},
      {"a \u202E b", "a b"},
      {"\u202E\u2066\u200F", "Velitrum"},
      {"name.\u202E", "name"},
      {"\U000E0001a\U000E0041", "a"},  // tag characters
      {"\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469"},  // joiners shape emoji
      {"name.", "name"},
      {"name. . ", "name"},
      {"a.\u00A0", "a"},
      {".hidden", ".hidden"},
      {"\xff"
       "x",
       "\uFFFDx"},                   // a stray byte becomes U+FFFD
      {"\xe2\x82", "\uFFFD\uFFFD"},  // a cut-off sequence, byte by byte
      {"con", "Velitrum"},           // Windows device names
      {"Con.txt", "Velitrum"},
      {"NUL ", "Velitrum"},
      {"CON .", "Velitrum"},
      {"lpt9.a.b", "Velitrum"},
      {"COM1", "Velitrum"},
      {"COM0", "COM0"},
      {"console", "console"},
      {"con x", "con x"},
      {"AUXX", "AUXX"},
      {repeat(alef, 70), repeat(alef, 60)},
      {repeat(alef, 59) + " " + repeat(bet, 10), repeat(alef, 59) + " "},  // cut is last
      {repeat(alef, 59) + "." + repeat(bet, 10), repeat(alef, 59) + "."},
      {repeat(alef, 60) + "   ", repeat(alef, 60)},
      {repeat("x", 30) + "\u00A0\u00A0" + repeat("y", 40), repeat("x", 30) + " " + repeat("y", 29)},
  };
  // The second argument is what comes back when nothing usable is left, and also when the part
  // before the first dot is a Windows device name, in any mix of case. The whole name is then
  // given up: "lpt9.a.b" keeps neither its a nor its b.
  for (const auto& c : cases) EXPECT_EQ(app::safeName(c.name, "Velitrum"), c.want) << c.name;
}

TEST(SafeName, ForbiddenCharactersAreThoseOfTheSharedPattern) {
  for (int c = 0; c < 0x80; ++c) {
    std::string one(1, static_cast<char>(c));
    bool bad = std::regex_search(one, app::patterns::badFileChars());
    // A forbidden character between two letters becomes one space. A space gives the same "a b"
    // though it need not be in the pattern, hence the second condition; any other character must
    // come through unchanged. A change to the pattern or to safeName alone shows up here, for all
    // 128 ASCII codes, NUL included.
    std::string want = bad || c == ' ' ? "a b" : "a" + one + "b";
    EXPECT_EQ(app::safeName("a" + one + "b", "F"), want) << "character " << c;
  }
}

TEST(SafeName, NeverNamesAnotherFolder) {
  // "\x01.." is the sly one: the control character turns into a space, the space is trimmed, and
  // ".." appears only then, so the test for dots has to come after the trimming. Dots inside a
  // longer name may stay ("../../etc/passwd" gives ".. .. etc passwd"), which is why just the
  // separators and the whole names "." and ".." are refused.
  for (const char* name : {"..", ".", "../", "..\\..", "/..", " .. ", "\x01..", "a/../b"}) {
    std::string got = app::safeName(name, "Velitrum");
    EXPECT_EQ(got.find('/'), std::string::npos) << name;
    EXPECT_EQ(got.find('\\'), std::string::npos) << name;
    EXPECT_NE(got, "..") << name;
    EXPECT_NE(got, ".") << name;
  }
}

// --- freePath ------------------------------------------------------------------------------

TEST_F(Profile, FreePathCases) {
  // The plain name is tried first and numbering starts at 2, so a lone "card (2).pdf" does not
  // stop "card.pdf" from being given. A folder takes a name as a file does, while "card.PNG" and
  // "card" are other names and take nothing.
  struct Case {
    std::vector<std::string> present;  // files made first; a trailing "/" makes a folder
    std::string want;
  } cases[] = {
      {{}, "card.pdf"},
      {{"card.pdf", "card (2).pdf"}, "card (3).pdf"},
      {{"card (2).pdf"}, "card.pdf"},
      {{"card.pdf/"}, "card (2).pdf"},
      {{"card.PNG", "card"}, "card.pdf"},
  };
  int i = 0;
  for (const auto& c : cases) {
    // Each case has a folder of its own (case0, case1 and so on), since files left from one case
    // would count as taken names in the next.
    fs::path dir = root / ("case" + std::to_string(i++));
    fs::create_directories(dir);
    for (const auto& p : c.present) {
      if (p.back() == '/')
        fs::create_directories(dir / p);
      else
        put(dir / p, "x");
    }
    Result<std::string> got = app::freePath(dir.string(), "card", ".pdf");
    ASSERT_TRUE(got.ok()) << c.want;
    EXPECT_EQ(got.value(), (dir / c.want).string());
  }
}

TEST_F(Profile, FreePathCountsALinkToNothingAsTaken) {
  // A check that follows links would find nothing behind this one and call the name free. The
  // link's own entry is what takes the name.
  fs::create_symlink(root / "missing", root / "card.pdf");
  Result<std::string> got = app::freePath(root.string(), "card", ".pdf");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (root / "card (2).pdf").string());
}

TEST_F(Profile, FreePathEndsWhenNoCheckCanSucceed) {
  put(root / "file", "not a folder");
  // Neither a path below a regular file nor a 300-byte name can ever be made, and adding " (2)" or
  // " (3)" changes nothing about that. A search that read each failed check as a taken name would
  // count on without end, so freePath has to give an error instead.
  std::string longName(300, 'n');  // longer than any file name the system allows
  struct Case {
    std::string folder, base;
  } cases[] = {{(root / "file").string(), "card"}, {root.string(), longName}};
  for (const auto& c : cases) EXPECT_FALSE(app::freePath(c.folder, c.base, ".pdf").ok()) << c.folder;
}

TEST_F(Profile, WriteNewFileNeverReplacesAndLeavesNoPartialFile) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  put(out / "a.csv", "old");
  auto path = app::writeNewFile(out.string(), "a", ".csv", "new");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path.value(), (out / "a (2).csv").string());
  EXPECT_EQ(slurp(out / "a.csv"), "old");
  EXPECT_EQ(slurp(path.value()), "new");
  // The listing is in byte order: the space in "a (2).csv" sorts before the dot in "a.csv". A
  // partial file left behind would be a third entry.
  EXPECT_EQ(names(out), (std::vector<std::string>{"a (2).csv", "a.csv"}));
  // writeNewFile does not make a missing folder, unlike replaceFileDurably further down; it fails
  // with a message.
  auto nowhere = app::writeNewFile((out / "no" / "such").string(), "a", ".csv", "x");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error(), "");
}

// A disk that fills up mid-write (a file size limit stands in for it): the write fails
// and neither a half file under the final name nor a partial file stays.
TEST_F(Profile, WriteNewFileOnAFullDiskLeavesNothing) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  // The limit is set in a child process because it holds for a whole process: set here, it would
  // also cap what the later tests write.
  pid_t pid = fork();
  if (pid == 0) {
    // Writing past the limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored the write call fails with EFBIG instead, and writeNewFile gets the chance to clean
    // up. The limit of 4096 bytes lies below the 10000 to be written, so the failure comes with
    // part of the content possibly on disk already.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
    auto r = app::writeNewFile(out.string(), "big", ".docx", std::string(10000, 'd'));
    // _exit leaves without running the exit handlers and buffers copied from the test process. The
    // status carries the finding to the parent: 0 for a failure whose text is exactly the system's
    // for EFBIG, 1 for a reported success, 3 for another error, and 2 above when the limit could
    // not be set.
    _exit(r.ok() ? 1 : r.error() == std::strerror(EFBIG) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child ended by a signal has no exit status to read, so this has to hold before WEXITSTATUS
  // means anything.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported done; 3: another error";
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(Profile, PartialFilesAreNewAndOfTheRunsOwn) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  // Two calls with the same folder and extension stand for two runs under way at once. Both files
  // already exist, empty, when the calls return: a name is taken by creating its file, so a later
  // run cannot be given the same one.
  auto a = app::makePartialFile(out.string(), ".png");
  auto b = app::makePartialFile(out.string(), ".png");
  ASSERT_TRUE(a.ok() && b.ok()) << a.error() << b.error();
  EXPECT_NE(a.value(), b.value());
  for (const auto& p : {a.value(), b.value()}) {
    EXPECT_EQ(fs::path(p).parent_path(), out);
    EXPECT_TRUE(std::regex_match(fs::path(p).filename().string(),
                                 std::regex(R"(\.velitrum-[0-9a-f]{20}\.part\.png)")))
        << p;
    EXPECT_EQ(fs::file_size(p), 0u);
  }
  EXPECT_FALSE(app::makePartialFile((out / "none").string(), ".png").ok());
}

// Only partial files that this program made go, once unwritten for an hour: never a file
// of the user's, whatever it is named, nor a link put where a partial file was.
TEST_F(Profile, StalePartialFilesAloneAreRemoved) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  auto age = [](const fs::path& f) {
    // Two hours is past the limit of one hour without any waiting. last_write_time follows links,
    // so ageing a link would change the file it points to.
    fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(2));
  };
  auto partial = [&](const std::string& ext) {
    auto made = app::makePartialFile(out.string(), ext);
    EXPECT_TRUE(made.ok()) << made.error();
    return fs::path(made.value());
  };
  // All three are made before any is aged, because makePartialFile is itself what sweeps the
  // folder: an aged file would be gone as soon as the next one was made.
  fs::path stale = partial(".png"), staleDocx = partial(".docx"), fresh = partial(".pdf");
  age(stale);
  age(staleDocx);
  // A partial file of ours replaced by a link to a user's file, both old.
  fs::path linked = partial(".png");
  fs::remove(linked);
  put(out / "mine.txt", "user");
  fs::create_symlink(out / "mine.txt", linked);
  // The link stands under a name that makePartialFile gave out, and its target is now old. A sweep
  // that looked through the link would see an old regular file under a noted name and remove it,
  // so the entry itself has to be examined.
  age(out / "mine.txt");
  // Files of the user's of the very pattern, old; a folder of it.
  const std::string id = "0123456789abcdef0123";
  // These names fit the pattern but makePartialFile never gave them out. The sweep must therefore
  // go by the names it has noted, since the pattern alone does not show who made a file.
  const fs::path users[] = {out / (".velitrum-" + id + ".part.png"),
                            out / (".velitrum-" + id + ".part.docx")};
  for (const fs::path& f : users) {
    put(f, "x");
    age(f);
  }
  // Dropping two digits and adding "ab" keeps the id at 20 hex digits (18 + 2), so the folder's
  // name fits the pattern too without clashing with the two files above.
  fs::create_directories(out / (".velitrum-" + id.substr(2) + "ab.part.png"));

  fs::path next = partial(".png");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(staleDocx));
  EXPECT_TRUE(fs::exists(fresh)) << "a run's own, still being written";
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_EQ(slurp(out / "mine.txt"), "user");
  for (const fs::path& f : users) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::is_directory(out / (".velitrum-" + id.substr(2) + "ab.part.png")));

  // A partial file that was placed is no longer noted: its final name is the user's file.
  auto placed = app::placeNewFile(next.string(), out.string(), "card", ".png");
  ASSERT_TRUE(placed.ok()) << placed.error();
  put(next, "a user's file under the old partial name");
  age(next);
  age(placed.value());
  // fresh was too young for the earlier sweep. Ageing it now gives the coming sweep something to
  // remove, which proves that it ran: next and the placed file are then still there because they
  // are no longer noted, and not because nothing was swept.
  age(fresh);
  ASSERT_TRUE(app::writeNewFile(out.string(), "a", ".csv", "new").ok());
  EXPECT_FALSE(fs::exists(fresh)) << "writeNewFile sweeps too";
  EXPECT_TRUE(fs::exists(next));
  EXPECT_TRUE(fs::exists(placed.value()));
  EXPECT_TRUE(fs::is_symlink(linked));
}

TEST_F(Profile, PlaceNewFileTakesTheFirstFreeNameWithoutReplacing) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  put(out / "card.png", "user");
  fs::create_directories(out / "card (2).png");  // a folder of the name is taken too
  put(out / "part", "output");
  // "card.png" is a file and "card (2).png" a folder, so the third name is the first free one. The
  // partial file is moved and not copied, hence the check below that "part" is gone.
  auto placed = app::placeNewFile((out / "part").string(), out.string(), "card", ".png");
  ASSERT_TRUE(placed.ok()) << placed.error();
  EXPECT_EQ(placed.value(), (out / "card (3).png").string());
  EXPECT_EQ(slurp(out / "card (3).png"), "output");
  EXPECT_EQ(slurp(out / "card.png"), "user");
  EXPECT_FALSE(fs::exists(out / "part"));

  // A failure other than a taken name is the rename's error, and nothing moves.
  auto gone = app::placeNewFile((out / "part").string(), out.string(), "card", ".png");
  ASSERT_FALSE(gone.ok());
  // The names up to "card (3).png" are taken by now, so the move is tried with (4) and fails
  // because its source is gone. Just a taken name leads on to the next number; any other failure
  // ends the search, with both paths and the system's reason in the message.
  EXPECT_EQ(gone.error(), "rename " + (out / "part").string() + " " +
                              (out / "card (4).png").string() + ": " + std::strerror(ENOENT));
  EXPECT_FALSE(fs::exists(out / "card (4).png"));
}

// Many writers of one name at once, as two requests of one name: each gets a name of
// its own and every file holds its own writer's bytes.
TEST_F(Profile, WritersOfOneNameAtOnceEachGetTheirOwnFile) {
  const fs::path out = root / "out";
  fs::create_directories(out);
  constexpr int kWriters = 8;
  // Sized before the threads start, so that each thread writes an element of its own and needs no
  // lock. The vector must not grow until all of them are joined.
  std::vector<std::string> got(kWriters);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    // i is captured by value because the loop changes it while the threads run; out and got are
    // captured by reference and outlive the threads through the join below.
    writers.emplace_back([&, i] {
      auto r = app::writeNewFile(out.string(), "same", ".csv", std::to_string(i));
      got[i] = r.ok() ? r.value() : "failed: " + r.error();
    });
  }
  for (auto& t : writers) t.join();
  // Two writers that were given the same path would fall together in the set and leave fewer than
  // eight. The contents are compared as well, since a file overwritten by another writer would
  // hold that writer's number.
  std::set<std::string> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kWriters));
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(slurp(got[i]), std::to_string(i)) << got[i];
  EXPECT_EQ(names(out).size(), static_cast<std::size_t>(kWriters)) << "a partial file stayed";
}

// --- preferences ---------------------------------------------------------------------------

TEST_F(Profile, PrefsLoadCases) {
  // Text that is not JSON as a whole gives the defaults for both fields. In valid JSON each field
  // stands alone: "accepted": "yes" counts as false while the seen beside it is kept, and a seen
  // that is no object is empty. Within seen only a literal true counts, so 1 and "true" are
  // dropped. Keys match without regard to case, and unknown ones are passed over.
  struct Case {
    std::optional<std::string> file;  // none: no file at all
    bool accepted;
    std::map<std::string, bool> seen;
  } cases[] = {
      {std::nullopt, false, {}},
      {"{\"accepted\":true}", true, {}},
      {"{\"accepted\":true,\"seen\":{\"b\":true,\"a\":true}}", true, {{"a", true}, {"b", true}}},
      {"{", false, {}},
      {"", false, {}},
      {"{\"accepted\":true} x", false, {}},  // not valid JSON as a whole
      {"[true]", false, {}},
      {"null", false, {}},
      {"{\"accepted\":\"yes\",\"seen\":{\"a\":true}}", false, {{"a", true}}},
      {"{\"accepted\":true,\"seen\":[\"a\"]}", true, {}},
      {"{\"accepted\":true,\"seen\":null}", true, {}},
      {"{\"seen\":{\"a\":true,\"b\":1,\"c\":\"true\"}}", false, {{"a", true}}},
      {"{\"Accepted\":true,\"other\":5}", true, {}},
  };
  for (const auto& c : cases) {
    // Besides the last case's file this clears the copy that loadPrefs sets aside when the text is
    // broken.
    fs::remove_all(config);
    if (c.file) put(config / "prefs.json", *c.file);
    app::Prefs p = app::loadPrefs();
    EXPECT_EQ(p.Accepted, c.accepted) << c.file.value_or("(none)");
    EXPECT_EQ(p.Seen, c.seen) << c.file.value_or("(none)");
  }
}

app::Prefs prefs(bool accepted, std::map<std::string, bool> seen) {
  app::Prefs p;
  p.Accepted = accepted;
  p.Seen = std::move(seen);
  return p;
}

TEST_F(Profile, PrefsFileThatIsAFolderReadsAsDefaults) {
  fs::create_directories(config / "prefs.json" / "x");
  app::Prefs p = app::loadPrefs();
  EXPECT_FALSE(p.Accepted);
  EXPECT_TRUE(p.Seen.empty());
  // readFile gives no value for a folder and for a missing file alike. A caller that has to tell
  // the two apart needs readStored.
  EXPECT_FALSE(app::readFile((config / "prefs.json").string()));
  EXPECT_FALSE(app::readFile((config / "missing").string()));
}

TEST_F(Profile, PrefsFileFormat) {
  const std::pair<app::Prefs, std::string> cases[] = {
      {prefs(false, {}), "{\n \"accepted\": false\n}"},
      {prefs(true, {}), "{\n \"accepted\": true\n}"},
      {prefs(true, {{"z9", true}, {"a1", true}, {"M", true}}),
       "{\n \"accepted\": true,\n \"seen\": {\n  \"M\": true,\n  \"a1\": true,\n  \"z9\": true\n "
       "}\n}"},
      {prefs(false, {{"<x>\"", true}}),
       "{\n \"accepted\": false,\n \"seen\": {\n  \"\\u003cx\\u003e\\\"\": true\n }\n}"},
  };
  for (const auto& [p, want] : cases) {
    ASSERT_EQ(outcome(app::savePrefs(p)), "ok");
    EXPECT_EQ(slurp(config / "prefs.json"), want);
    app::Prefs back = app::loadPrefs();
    EXPECT_EQ(back.Accepted, p.Accepted);
    EXPECT_EQ(back.Seen, p.Seen);
  }
  EXPECT_FALSE(fs::exists(config / "prefs.json.tmp"));
}

TEST_F(Profile, AcceptedOnlyFileIsSavedBackWithoutSeen) {
  put(config / "prefs.json", "{\"accepted\":true}");
  ASSERT_EQ(outcome(app::savePrefs(app::loadPrefs())), "ok");
  EXPECT_EQ(slurp(config / "prefs.json"), "{\n \"accepted\": true\n}");
}

// --- trimBackups --------------------------------------------------------------------------

// --- stored files that cannot be used ---------------------------------------------------

// Only a file read whole that is not JSON counts as broken; what could not be read at all
// may be fine and is told apart.
TEST_F(Profile, ReadStoredCases) {
  using app::Stored;
  fs::path file = config / "data.json";
  struct Case {
    const char* what;
    // A function rather than a file made at once, because all the cases share one path and the
    // settings folder is wiped before each of them.
    std::function<void()> make;
    Stored state;
    // Broken still hands over the bytes it read, while Absent and Unreadable leave them empty. An
    // empty file is Broken and not Absent, and a link to nothing is Unreadable, since something
    // does stand under the name.
    std::string bytes;
  } cases[] = {
      {"nothing there", [] {}, Stored::Absent, ""},
      {"valid", [&] { put(file, " {\"a\": [1]} "); }, Stored::Valid, " {\"a\": [1]} "},
      {"null", [&] { put(file, "null"); }, Stored::Valid, "null"},
      {"empty", [&] { put(file, ""); }, Stored::Broken, ""},
      {"cut short", [&] { put(file, "{\"items\": [{\"n\": 1}, {\"n\""); }, Stored::Broken,
       "{\"items\": [{\"n\": 1}, {\"n\""},
      {"binary junk", [&] { put(file, std::string("\0\xff\x01PK\x03", 6)); }, Stored::Broken,
       std::string("\0\xff\x01PK\x03", 6)},
      {"two values", [&] { put(file, "[1] [2]"); }, Stored::Broken, "[1] [2]"},
      {"a folder", [&] { fs::create_directories(file / "x"); }, Stored::Unreadable, ""},
      {"a link to nothing",
       [&] {
         fs::create_directories(config);
         fs::create_symlink(config / "gone", file);
       },
       Stored::Unreadable, ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(config);
    c.make();
    app::StoredFile got = app::readStored(file.string());
    EXPECT_EQ(got.state, c.state) << c.what;
    EXPECT_EQ(got.bytes, c.bytes) << c.what;
  }
}

TEST_F(Profile, ReadStoredLeavesAFileItMayNotReadAsUnreadable) {
  fs::path file = config / "data.json";
  // The content is cut short on purpose: had it been read, the state would be Broken. Unreadable
  // therefore shows that the file's mode decided.
  put(file, "{\"n\":");
  fs::permissions(file, fs::perms::none);
  // Root may read a file whatever its mode, so the test tries to open it first and skips when that
  // works.
  if (std::ifstream(file)) GTEST_SKIP() << "permissions do not stop this user";
  EXPECT_EQ(app::readStored(file.string()).state, app::Stored::Unreadable);
  fs::permissions(file, fs::perms::owner_all);
}

// A pipe, a device or a folder where a stored file belongs is never read, nor waited on:
// a pipe without a writer would block the read (and the data lock) for ever, a link to
// an endless device would fill the memory. Each is unreadable at once, and a safe write
// whose temporary name is taken by a pipe fails at once instead of waiting for a reader.
TEST_F(Profile, OnlyRegularFilesAreReadOrWritten) {
  fs::create_directories(config);
  fs::path fifo = config / "data.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::path device = config / "draft.json";
  fs::create_symlink("/dev/zero", device);
  fs::path folder = config / "prefs.json";
  fs::create_directory(folder);
  for (const fs::path& p : {fifo, device, folder}) {
    EXPECT_EQ(app::readStored(p.string()).state, app::Stored::Unreadable) << p;
    EXPECT_FALSE(app::readFile(p.string())) << p;
  }
  fs::path regular = config / "kept.json";
  put(regular, "{}");
  fs::path link = config / "link.json";
  fs::create_symlink(regular, link);
  // The kind of file is judged after following the link. That is why this one is read, while the
  // link to the device above is refused.
  EXPECT_EQ(app::readStored(link.string()).bytes, "{}") << "a link to a regular file is read";

  // The temporary name is the target's own with ".tmp" added, not a random one, so something else
  // can already stand there.
  fs::path tmpFifo = config / "other.json.tmp";
  ASSERT_EQ(mkfifo(tmpFifo.c_str(), 0600), 0);
  Status written = app::replaceFileDurably((config / "other.json").string(), "{}");
  EXPECT_FALSE(written.ok());
  EXPECT_FALSE(fs::exists(config / "other.json"));
}

TEST_F(Profile, SetAsideNeverReplacesAnEarlierOne) {
  // The day becomes part of the new name, so it is fixed for the test. The function set here
  // serves the whole process, and the nullptr below takes it away again before other tests run.
  app::setDayStamp([] { return std::string("2024-03-09"); });
  fs::path file = config / "data.json";
  std::vector<std::string> got;
  // The three contents differ so that a replaced file would be noticed, and one is empty because
  // setAside does not look at what it moves. It returns the bare file name and not a path, hence
  // config / aside.value().
  for (const char* bytes : {"{\"first\"", "", "second"}) {
    put(file, bytes);
    auto aside = app::setAside(file.string());
    ASSERT_TRUE(aside.ok()) << aside.error();
    got.push_back(aside.value());
    EXPECT_EQ(slurp(config / aside.value()), bytes);
    EXPECT_FALSE(fs::exists(file));
  }
  app::setDayStamp(nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"data.json.broken-2024-03-09",
                                           "data.json.broken-2024-03-09 (2)",
                                           "data.json.broken-2024-03-09 (3)"}));
  EXPECT_EQ(slurp(config / got[0]), "{\"first\"");
  EXPECT_FALSE(app::setAside(file.string()).ok()) << "nothing left to move";
}

// A broken preferences file is kept aside and the defaults are used; the next save writes
// a good file without touching the one kept. Files that are fine or unreadable stay.
TEST_F(Profile, BrokenPrefsAreSetAside) {
  app::setDayStamp([] { return std::string("2024-03-09"); });
  put(config / "prefs.json", "{\"accepted\": true, \"seen\": {\"a\": tr");
  // The text breaks off after a complete "accepted": true, yet the result is false: nothing is
  // taken from a file that does not parse as a whole.
  app::Prefs p = app::loadPrefs();
  EXPECT_FALSE(p.Accepted);
  EXPECT_FALSE(fs::exists(config / "prefs.json"));
  EXPECT_EQ(slurp(config / "prefs.json.broken-2024-03-09"),
            "{\"accepted\": true, \"seen\": {\"a\": tr");
  p.Accepted = true;
  ASSERT_TRUE(app::savePrefs(p).ok());
  EXPECT_TRUE(app::loadPrefs().Accepted);
  EXPECT_EQ(names(config),
            (std::vector<std::string>{"prefs.json", "prefs.json.broken-2024-03-09"}));

  fs::remove_all(config);
  // A folder under the name is unreadable rather than broken, so the load gives the defaults and
  // leaves it where it is, with no set-aside copy.
  fs::create_directories(config / "prefs.json");
  EXPECT_FALSE(app::loadPrefs().Accepted);
  EXPECT_EQ(names(config), (std::vector<std::string>{"prefs.json"}));
  app::setDayStamp(nullptr);
}

TEST_F(Profile, NewestBackupDay) {
  EXPECT_FALSE(app::newestBackupDay()) << "no backups folder";
  fs::path dir = config / "backups";
  // Several of the names that must be refused would sort after 2024-01-05, such as 2024-02-30, the
  // month 13 and the .tmp of 2025, so taking any of them would change the newest day. The good
  // ones are made out of order, while backupDays returns them oldest first.
  for (const char* n : {"data-2024-01-05.json", "data-2023-12-31.json", "data-2024-01-04.json",
                        "data-2025-01-01.json.tmp", "other-2026-01-01.json", "data-.json",
                        "data-notes.json", "data-2024-13-99x.json", "data-2024-13-01.json",
                        "data-2024-02-30.json"}) {
    put(dir / n, "{}");
  }
  EXPECT_EQ(app::newestBackupDay().value_or("(none)"), "2024-01-05");
  EXPECT_EQ(app::backupDays(), (std::vector<std::string>{"2023-12-31", "2024-01-04", "2024-01-05"}));
}

using testing_support::day;

TEST_F(Profile, TrimBackupsCases) {
  // Every name that starts with "data-" counts, a day or not, and the first in byte order go until
  // kBackupsKept are left. In the last case kept - 1 days and three others make kept + 2 names, so
  // two go: "data-", which sorts before anything longer, and then the oldest day. Digits sort
  // before letters, so "data-notes.txt" outlives a day. "Data-x.json" lacks the prefix and is
  // neither counted nor removed.
  const int kept = static_cast<int>(app::kBackupsKept);
  const std::string oldest = app::backupFileName(day(0));
  struct Case {
    int days;
    std::vector<std::string> others;
    std::vector<std::string> gone;
  } cases[] = {
      {kept + 1, {}, {oldest}},
      {kept, {}, {}},
      {kept, {"data-notes.txt"}, {oldest}},
      {kept + 1, {"notes.txt", "backup.json", "Data-x.json"}, {oldest}},
      {kept - 1, {"data-notes.txt", "data-", "data-zz"}, {"data-", oldest}},
  };
  for (const auto& c : cases) {
    fs::remove_all(config);
    fs::path dir = config / "backups";
    std::vector<std::string> all = c.others;
    for (int i = 0; i < c.days; ++i) all.push_back(app::backupFileName(day(i)));
    for (const auto& n : all) put(dir / n, "{}");
    app::trimBackups();
    std::vector<std::string> want;
    for (const auto& n : all)
      if (std::find(c.gone.begin(), c.gone.end(), n) == c.gone.end()) want.push_back(n);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(dir), want) << c.days << " days";
  }
}

// A backup's file name and the day read back from one; the latest copies share the names.
TEST_F(Profile, BackupNamesByDay) {
  EXPECT_EQ(app::backupFileName("2024-03-09"), "data-2024-03-09.json");
  EXPECT_EQ(app::backupPath("2024-03-09"), (config / "backups" / "data-2024-03-09.json").string());
  struct Case {
    std::string name;
    std::optional<std::string> day;
  } cases[] = {
      {"data-2024-03-09.json", "2024-03-09"},
      {"data-notes.json", "notes"},  // a day in shape only: backupDays checks the calendar
      {"data-.json", std::nullopt},
      {"data-2024-03-09.json.tmp", std::nullopt},
      {"Data-2024-03-09.json", std::nullopt},
      {"data-2024-03-09", std::nullopt},
      {"2024-03-09.json", std::nullopt},
  };
  // The day is whatever stands between an exact "data-" and a final ".json". The match minds case,
  // and an empty middle gives no day.
  for (const auto& c : cases) EXPECT_EQ(app::backupFileDay(c.name), c.day) << c.name;
}

TEST_F(Profile, TrimBackupsWithoutAFolderDoesNothing) {
  app::trimBackups();
  // Looking for backups must not create the settings folder as a side effect.
  EXPECT_FALSE(fs::exists(config));
}

// --- replaceFileDurably ----------------------------------------------------------------

TEST_F(Profile, ReplaceFileDurablyMakesFoldersAndReplaces) {
  fs::path p = config / "deep" / "er" / "data.json";
  ASSERT_EQ(outcome(app::replaceFileDurably(p.string(), "first")), "ok");
  EXPECT_EQ(slurp(p), "first");
  // 3 << 20 is 3,145,728 bytes. Going from 5 bytes to that size and then to none shows that
  // nothing of an earlier, longer content is left behind.
  std::string big(3 << 20, 'x');
  ASSERT_EQ(outcome(app::replaceFileDurably(p.string(), big)), "ok");
  EXPECT_EQ(slurp(p), big);
  ASSERT_EQ(outcome(app::replaceFileDurably(p.string(), "")), "ok");
  EXPECT_EQ(slurp(p), "");
  EXPECT_EQ(names(p.parent_path()), std::vector<std::string>{"data.json"});
}

// What runs before the folder's flush finds the new content in place, and runs only then.
TEST_F(Profile, ReplaceFileDurablyRunsBeforeFlushOnceReplaced) {
  fs::path p = config / "data.json";
  put(p, "old");
  std::vector<std::string> seen;
  // look reads the real path at the moment it is called, so the "new" it records means that the
  // rename has already happened.
  auto look = [&] { seen.push_back(slurp(p)); };
  ASSERT_EQ(outcome(app::replaceFileDurably(p.string(), "new", look)), "ok");
  EXPECT_EQ(seen, std::vector<std::string>{"new"});
  // The write fails before the rename, so look must not be called again and seen keeps its one
  // entry. The x inside keeps the folder from being cleared away by a plain remove, which does
  // take an empty one.
  fs::create_directories(config / "data.json.tmp" / "x");  // a folder in the way of the .tmp
  EXPECT_FALSE(app::replaceFileDurably(p.string(), "newer", look).ok());
  EXPECT_EQ(seen, std::vector<std::string>{"new"});
}

TEST_F(Profile, ReplaceFileDurablyReportsAFolderItCannotMake) {
  put(config, "a file where the settings folder should be");
  Status err = app::replaceFileDurably((config / "data.json").string(), "x");
  EXPECT_FALSE(err.ok());
  EXPECT_NE(err.error(), "");
  // The file in the way is the user's and is not removed to make room for the folder.
  EXPECT_EQ(slurp(config), "a file where the settings folder should be");
}

TEST_F(Profile, FailedRenameLeavesTheOldFileWholeAndACompleteTmp) {
  fs::path p = config / "data.json";
  put(p, "{\"old\":true}");
  // Without this file the locked folder would already refuse the new .tmp, and the test would
  // never reach the rename it is about. It has to be put there before the lock.
  put(config / "data.json.tmp", "stale");  // so that the locked folder still lets it be written
  if (!lockFolder(config)) GTEST_SKIP() << "no way to lock a folder here";
  Status err = app::replaceFileDurably(p.string(), "{\"new\":true}");
  EXPECT_FALSE(err.ok());
  EXPECT_NE(err.error(), "");
  EXPECT_EQ(slurp(p), "{\"old\":true}");
  // The stale text is gone and the new content is complete: the .tmp is written in full before the
  // rename is tried, and it is not removed when the rename fails.
  EXPECT_EQ(slurp(config / "data.json.tmp"), "{\"new\":true}");
}

TEST_F(Profile, FailedTmpWriteLeavesTheRealFileUntouched) {
  fs::path p = config / "data.json";
  put(p, "{\"old\":true}");
  // Here the failure comes one step earlier than in the test above: the .tmp cannot be opened for
  // writing, so no rename is tried and the old file keeps its content.
  fs::create_directories(config / "data.json.tmp" / "x");  // a folder in the way of the .tmp
  EXPECT_FALSE(app::replaceFileDurably(p.string(), "{}").ok());
  EXPECT_EQ(slurp(p), "{\"old\":true}");
}

}  // namespace
