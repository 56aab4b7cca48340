// The work-document save: the first save of each day is that day's backup, backups are
// trimmed to the number kept, a failed backup check or write leaves the save good, a
// failed save keeps the old document and its revision, and bad bodies change nothing.
// Broken stored files are set aside before anything can replace them, and a save based on
// an older revision is refused, a document changed on disk after the last save included;
// the revision file's text reads back as written.
#include "routes/work_data.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/day_stamp.h"
#include "storage/backups.h"
#include "storage/latest_copy.h"
#include "storage/work_document.h"
#include "server/body.h"
#include "route_fixture.h"

namespace fs = std::filesystem;
using testing_support::day;
using testing_support::names;
using testing_support::put;
using testing_support::slurp;

namespace {

class DataSave : public testing_support::Routes {
 protected:
  void SetUp() override {
    Routes::SetUp();
    app::setDayStamp([this] { return today; });
  }
  void TearDown() override {
    app::setDayStamp(nullptr);
    Routes::TearDown();
  }
  app::ApiResult save(const std::string& body, const std::string& revision = "") {
    return call("/api/data", body, revision);
  }
  // The start-up state as parsed JSON.
  rapidjson::Document state() {
    rapidjson::Document d;
    app::ApiResult r = call("/api/state", "");
    d.Parse(r.value.value_or("").c_str());
    return d;
  }
  // The revision a reply or the state names; -1 when it names none.
  static long long revisionIn(const std::string& json) {
    rapidjson::Document d;
    d.Parse(json.c_str());
    return !d.HasParseError() && d.IsObject() && d.HasMember("revision") && d["revision"].IsUint64()
               ? static_cast<long long>(d["revision"].GetUint64())
               : -1;
  }
  long long stateRevision() { return revisionIn(call("/api/state", "").value.value_or("")); }
  fs::path backup(const std::string& d) { return app::backupPath(d); }

  std::string today = "2024-03-09";
};

TEST_F(DataSave, FirstSaveOfEachDayIsItsBackup) {
  ASSERT_FALSE(save("{\"n\": 1}").error);
  ASSERT_FALSE(save("{\"n\": 2}").error);
  EXPECT_EQ(slurp(config / "data.json"), "{\"n\": 2}");
  EXPECT_EQ(slurp(backup("2024-03-09")), "{\"n\": 1}");

  today = "2024-03-10";  // past midnight
  ASSERT_FALSE(save("{\"n\": 3}").error);
  EXPECT_EQ(slurp(backup("2024-03-10")), "{\"n\": 3}");
  EXPECT_EQ(slurp(backup("2024-03-09")), "{\"n\": 1}");
  EXPECT_EQ(names(config / "backups"),
            (std::vector<std::string>{"data-2024-03-09.json", "data-2024-03-10.json", "latest"}));
}

TEST_F(DataSave, ANewDaysBackupTrimsToTheNumberKept) {
  const std::size_t kept = app::kBackupsKept;
  for (std::size_t i = 0; i < kept; ++i) put(backup(day(static_cast<int>(i))), "{}");
  today = "2025-01-01";
  ASSERT_FALSE(save("[1]").error);
  auto left = names(config / "backups");
  EXPECT_EQ(left.size(), kept + 1);  // and the folder of the latest copies
  EXPECT_EQ(left.front(), app::backupFileName(day(1)));
  EXPECT_EQ(left[kept - 1], app::backupFileName("2025-01-01"));
}

// The day's latest copy follows the saves at most kLatestCopyEvery behind, on a clock the
// test moves; the daily backup keeps the first save; the copies keep the backups' days.
TEST_F(DataSave, TheDaysLatestCopyFollowsTheSavesMinutesBehind) {
  auto clock = std::filesystem::file_time_type::clock::now();
  app::setCopyClock([&clock] { return clock; });
  auto latest = [](const std::string& d) { return fs::path(app::latestCopyPath(d)); };
  struct Step {
    int secondsLater;  // since the step before
    std::string saved, copy;
  } steps[] = {
      {0, "{\"n\":1}", "{\"n\":1}"},      // the day's first save is copied at once
      {60, "{\"n\":2}", "{\"n\":1}"},     // a minute later: the copy is not due
      {239, "{\"n\":3}", "{\"n\":1}"},    // one second short of the interval
      {1, "{\"n\":4}", "{\"n\":4}"},      // the interval is up
      {3600, "{\"n\":5}", "{\"n\":5}"},   // after a long pause
      {-7200, "{\"n\":6}", "{\"n\":6}"},  // the clock set back: the copy is dated ahead
      {10, "{\"n\":7}", "{\"n\":6}"},
  };
  for (const Step& st : steps) {
    clock += std::chrono::seconds(st.secondsLater);
    ASSERT_FALSE(save(st.saved).error);
    EXPECT_EQ(slurp(latest("2024-03-09")), st.copy) << st.saved;
  }
  EXPECT_EQ(slurp(backup("2024-03-09")), "{\"n\":1}");

  // A new day starts its own copy; when trimming drops a day's backup, its copy goes too.
  for (int i = 0; i + 1 < static_cast<int>(app::kBackupsKept); ++i) put(backup(day(i)), "{}");
  put(latest(day(0)), "{}");
  put(latest(day(1)), "{}");
  today = "2025-01-01";
  ASSERT_FALSE(save("{\"n\":8}").error);
  EXPECT_EQ(slurp(latest("2025-01-01")), "{\"n\":8}");
  EXPECT_EQ(names(config / "backups" / "latest"),
            (std::vector<std::string>{app::backupFileName(day(1)), "data-2024-03-09.json",
                                      "data-2025-01-01.json"}));
  app::setCopyClock(nullptr);
}

TEST_F(DataSave, SavesWithoutABackupWhenTheCheckFails) {
  put(config / "backups", "a file where the backups folder should be");
  EXPECT_FALSE(save("{}").error);
  EXPECT_EQ(slurp(config / "data.json"), "{}");
  EXPECT_EQ(slurp(config / "backups"), "a file where the backups folder should be");
}

TEST_F(DataSave, FailedSaveKeepsTheOldDocument) {
  put(config / "data.json", "{\"old\":1}");
  put(config / "data.json.tmp", "");
  if (!lockFolder(config)) GTEST_SKIP() << "no way to lock a folder here";
  auto r = save("{\"new\":1}");
  EXPECT_EQ(r.error.value_or(""), app::kSaveFailed.text());
  EXPECT_EQ(slurp(config / "data.json"), "{\"old\":1}");
  EXPECT_FALSE(fs::exists(config / "backups"));
}

// The counter is written beside the document from the first save on, into a settings
// folder that the save itself makes, and names the revision the reply gave.
TEST_F(DataSave, EverySaveLeavesItsCounterBesideTheDocument) {
  fs::remove_all(config);
  for (const std::string doc : {"{\"n\": 1}", "{\"n\": 2}"}) {
    auto r = save(doc);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(slurp(config / "data.rev"),
              std::to_string(revisionIn(r.value.value_or(""))) + " " + app::documentSum(doc));
  }
  EXPECT_FALSE(fs::exists(config / "data.rev.tmp"));
}

// A save whose document could not be written counts nothing: the page's next try, based
// on the same revision, is taken once the obstacle is gone.
TEST_F(DataSave, AFailedSaveLeavesTheRevisionAsItWas) {
  ASSERT_FALSE(save("{\"n\": 1}", "0").error);
  fs::create_directories(config / "data.json.tmp" / "x");  // a folder in the way of the .tmp
  EXPECT_EQ(save("{\"n\": 2}", "1").error.value_or(""), app::kSaveFailed.text());
  EXPECT_EQ(slurp(config / "data.json"), "{\"n\": 1}");
  EXPECT_EQ(stateRevision(), 1);
  EXPECT_FALSE(fs::exists(config / "data.rev.tmp"));
  fs::remove_all(config / "data.json.tmp");
  auto r = save("{\"n\": 2}", "1");
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(revisionIn(r.value.value_or("")), 2);
}

TEST_F(DataSave, BadBodiesChangeNothing) {
  for (const char* body : {"", "nul", "{\"a\":", "   "}) {
    auto r = save(body);
    EXPECT_EQ(r.error.value_or(""), app::kBadInput) << body;
  }
  // Nothing but the pages' secret, which the editor page's keys come from at start.
  if (fs::exists(config)) {
    EXPECT_EQ(names(config), (std::vector<std::string>{"page-secret"}));
  }
}

constexpr const char* kSavedElsewhere = app::kSavedElsewhere.text();

// The state sets broken files aside under names that say so, tells which, and offers the
// newest backup; a following save writes a new file and leaves the kept one alone.
TEST_F(DataSave, StateSetsBrokenFilesAsideAndSaysSo) {
  const std::string cut = "{\"items\": [{\"n\": 1}, {\"n\": 2}, {\"n";
  put(config / "data.json", cut);
  put(config / "draft.json", "");
  put(config / "data.json.broken-2024-03-09", "an earlier one");
  put(backup("2024-03-01"), "{}");
  put(backup("2024-03-07"), "{}");

  rapidjson::Document s = state();
  ASSERT_TRUE(s.IsObject());
  EXPECT_TRUE(s["data"].IsNull());
  EXPECT_TRUE(s["draft"].IsNull());
  ASSERT_TRUE(s.HasMember("broken") && s["broken"].IsArray());
  std::map<std::string, std::string> kept;
  for (const auto& b : s["broken"].GetArray())
    kept[b["file"].GetString()] = b["keptAs"].GetString();
  EXPECT_EQ(kept,
            (std::map<std::string, std::string>{{"data.json", "data.json.broken-2024-03-09 (2)"},
                                                {"draft.json", "draft.json.broken-2024-03-09"}}));
  EXPECT_STREQ(s["newestBackup"].GetString(), "2024-03-07");
  // The whole items of the cut document, handed out to be put back.
  ASSERT_TRUE(s.HasMember("salvaged") && s["salvaged"].IsArray());
  ASSERT_EQ(s["salvaged"].Size(), 2u);
  EXPECT_EQ(s["salvaged"][1]["n"].GetInt(), 2);
  EXPECT_EQ(slurp(config / "data.json.broken-2024-03-09 (2)"), cut);
  EXPECT_EQ(slurp(config / "data.json.broken-2024-03-09"), "an earlier one");
  EXPECT_FALSE(fs::exists(config / "data.json"));

  // The page starts empty and saves on the revision the state handed out.
  ASSERT_TRUE(s["revision"].IsUint64());
  auto r = save("{\"n\": 3}", std::to_string(s["revision"].GetUint64()));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(slurp(config / "data.json"), "{\"n\": 3}");
  EXPECT_EQ(slurp(config / "data.json.broken-2024-03-09 (2)"), cut);
  rapidjson::Document again = state();
  EXPECT_FALSE(again.HasMember("broken")) << "nothing broken now";
  EXPECT_FALSE(again.HasMember("newestBackup"));
  EXPECT_FALSE(again.HasMember("salvaged"));
}

// What cannot be read at all is neither moved nor replaced; a valid file is never moved.
TEST_F(DataSave, FilesThatCannotBeReadStayAndAreNotReplaced) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool saves;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(config / "data.json" / "inner"); }, false},
      {"a link to nothing",
       [&] {
         fs::create_directories(config);
         fs::create_symlink(config / "gone", config / "data.json");
       },
       false},
      {"valid", [&] { put(config / "data.json", "[1]"); }, true},
      {"null", [&] { put(config / "data.json", "null"); }, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(config);
    c.make();
    rapidjson::Document s = state();
    EXPECT_FALSE(s.HasMember("broken")) << c.what;
    std::vector<std::string> before = names(config);
    EXPECT_EQ(before, std::vector<std::string>{"data.json"}) << c.what;
    auto r = save("{\"new\": 1}");
    EXPECT_EQ(!r.error, c.saves) << c.what;
    if (!c.saves) {
      EXPECT_EQ(r.error.value_or(""), app::kSaveFailed.text()) << c.what;
      EXPECT_FALSE(fs::is_regular_file(config / "data.json")) << c.what;
      EXPECT_FALSE(fs::exists(backup(today))) << c.what;
    }
  }
}

// A save over a broken file that the state never saw still keeps the old bytes aside.
TEST_F(DataSave, SaveSetsABrokenDocumentAsideFirst) {
  put(config / "data.json", "{\"items\": [");
  put(config / "draft.json", "\x01\x02");
  ASSERT_FALSE(save("{}").error);
  ASSERT_FALSE(call("/api/draft", "[]").error);
  EXPECT_EQ(slurp(config / "data.json.broken-2024-03-09"), "{\"items\": [");
  EXPECT_EQ(slurp(config / "draft.json.broken-2024-03-09"), "\x01\x02");
  EXPECT_EQ(slurp(config / "data.json"), "{}");
  EXPECT_EQ(slurp(config / "draft.json"), "[]");
}

// Each step: the revision named (empty for none), and whether the save goes through; the
// revision every reply and the state then name follow one counter.
TEST_F(DataSave, RevisionsRefuseSavesBasedOnOlderWork) {
  EXPECT_EQ(stateRevision(), 0) << "nothing saved yet";
  struct Step {
    const char* revision;
    bool saved;
  } steps[] = {
      {"0", true},   // the first save, based on the empty start
      {"1", true},   // based on the last save
      {"1", false},  // another window still on revision 1
      {"0", false},  // older still
      {"7", false},  // a revision never handed out
      {"", true},    // a save naming none saves as before
      {"3", true},
  };
  long long expected = 0;
  std::string last;
  for (const auto& st : steps) {
    std::string body = "{\"step\": \"" + std::string(st.revision) +
                       "\", \"at\": " + std::to_string(expected) + "}";
    auto r = save(body, st.revision);
    if (st.saved) {
      ASSERT_FALSE(r.error) << st.revision << ": " << *r.error;
      ++expected;
      last = body;
      EXPECT_EQ(revisionIn(r.value.value_or("")), expected) << st.revision;
    } else {
      EXPECT_EQ(r.error.value_or(""), kSavedElsewhere) << st.revision;
      EXPECT_EQ(r.code, "saved-elsewhere") << st.revision;  // what the page reads
    }
    EXPECT_EQ(stateRevision(), expected) << st.revision;
    EXPECT_EQ(slurp(config / "data.json"), last) << st.revision;
  }
  for (const char* bad : {"x", "-1", "1.0", " 4", "99999999999999999999"}) {
    EXPECT_EQ(save("{}", bad).error.value_or(""), app::kBadInput) << bad;
  }
  EXPECT_EQ(slurp(config / "data.json"), last);
}

// The counter is on disk beside the document, so it outlives the process; a document
// changed behind its back (put back by hand, set aside, a stop between the two writes)
// counts as a newer revision, so no page based on what was there before can replace it.
TEST_F(DataSave, RevisionFollowsTheDocumentOnDisk) {
  put(config / "data.json", "{\"older\": true}");
  EXPECT_EQ(stateRevision(), 1) << "a document from before revisions were kept";
  ASSERT_FALSE(save("{\"a\": 1}", "1").error);
  ASSERT_FALSE(save("{\"a\": 2}", "2").error);
  EXPECT_EQ(stateRevision(), 3);

  put(config / "data.json", "{\"put back\": 1}");
  EXPECT_EQ(stateRevision(), 4);
  EXPECT_EQ(save("{}", "3").error.value_or(""), kSavedElsewhere);
  EXPECT_EQ(slurp(config / "data.json"), "{\"put back\": 1}");

  fs::remove(config / "data.json");
  EXPECT_EQ(stateRevision(), 4) << "a missing document after a save is a change too";
  ASSERT_FALSE(save("{}", "4").error);
  EXPECT_EQ(stateRevision(), 5);

  fs::remove(config / "data.rev");
  EXPECT_EQ(stateRevision(), 1) << "a lost counter starts again, refusing the old numbers";
  EXPECT_EQ(save("[]", "5").error.value_or(""), kSavedElsewhere);
}

// A save counts on what it left on disk without reading it again; a document changed behind
// its back after it, even one of the same size, is still noticed: the next save based on
// the old revision is refused and the changed document stays.
TEST_F(DataSave, AChangeOnDiskAfterASaveIsNoticedByTheNext) {
  const std::string saved = "{\"n\": 1}", other = "{\"m\": 2}";  // the same size
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const std::vector<Case> cases = {
      {"another file renamed over it",
       [&](const fs::path& f) {
         put(f.string() + ".new", other);
         fs::rename(f.string() + ".new", f);
       }},
      {"rewritten in place, later",
       [&](const fs::path& f) {
         auto was = fs::last_write_time(f);
         std::ofstream(f, std::ios::binary | std::ios::in | std::ios::out) << other;
         fs::last_write_time(f, was + std::chrono::seconds(2));
       }},
      {"grown in place at the same time",
       [&](const fs::path& f) {
         auto was = fs::last_write_time(f);
         std::ofstream(f, std::ios::binary | std::ios::app) << " ";
         fs::last_write_time(f, was);
       }},
  };
  for (const Case& c : cases) {
    fs::path f = config / "data.json";
    auto first = save(saved, "");
    ASSERT_FALSE(first.error) << c.what;
    std::string revision = std::to_string(revisionIn(first.value.value_or("")));
    c.change(f);
    std::string changed = slurp(f);
    ASSERT_NE(changed, saved) << c.what;
    EXPECT_EQ(save("{}", revision).error.value_or(""), kSavedElsewhere) << c.what;
    EXPECT_EQ(slurp(f), changed) << c.what;
    EXPECT_EQ(stateRevision(), std::stoll(revision) + 1) << c.what;
  }
}

// The revision file's text read back as it was written, and anything else refused, so
// that a damaged counter never passes for a count.
TEST(RevisionFile, TextRoundTrip) {
  const std::string sum = app::documentSum("{\"n\": 1}");
  EXPECT_EQ(sum.size(), 16u);
  EXPECT_NE(sum, app::documentSum("{\"n\": 2}"));
  EXPECT_NE(app::documentSum(std::string(9, '\0')), app::documentSum(std::string(10, '\0')));
  for (const app::RevisionRecord& r : {app::RevisionRecord{0, "-"}, app::RevisionRecord{41, sum},
                                       app::RevisionRecord{999999999999999999ull, sum}}) {
    std::optional<app::RevisionRecord> back = app::parseRevisionText(app::revisionText(r));
    ASSERT_TRUE(back) << app::revisionText(r);
    EXPECT_EQ(back->count, r.count);
    EXPECT_EQ(back->sum, r.sum);
  }
  struct Case {
    std::string text;
    std::optional<std::uint64_t> count;
    std::string sum;
  } cases[] = {
      {"7 " + sum + "\n", 7, sum},
      {"7 " + sum + "\r\n", 7, sum},
      {"7", std::nullopt, ""},
      {"", std::nullopt, ""},
      {" 7 " + sum, std::nullopt, ""},
      {"-7 " + sum, std::nullopt, ""},
      {"7x " + sum, std::nullopt, ""},
      {"1234567890123456789 " + sum, std::nullopt, ""},  // more than 18 digits
  };
  for (const auto& c : cases) {
    std::optional<app::RevisionRecord> r = app::parseRevisionText(c.text);
    ASSERT_EQ(r.has_value(), c.count.has_value()) << c.text;
    if (r) {
      EXPECT_EQ(r->count, *c.count) << c.text;
      EXPECT_EQ(r->sum, c.sum) << c.text;
    }
  }
}

// What the counter on disk says of the document found beside it.
TEST_F(DataSave, RevisionOfTheDocumentBesideTheCounter) {
  const std::string doc = "{\"n\": 1}";
  const app::StoredFile valid{app::Stored::Valid, doc}, absent{},
      unreadable{app::Stored::Unreadable, ""};
  struct Case {
    const char* what;
    std::optional<std::string> counter;  // nothing: no file
    const app::StoredFile& data;
    std::uint64_t revision;
  } cases[] = {
      {"the counted document", "5 " + app::documentSum(doc), valid, 5},
      {"another document", "5 " + app::documentSum("{}"), valid, 6},
      {"no document, counted as none", "5 -", absent, 5},
      {"a document gone", "5 " + app::documentSum(doc), absent, 6},
      {"a document that cannot be read", "5 " + app::documentSum(doc), unreadable, 6},
      {"no counter, no document", std::nullopt, absent, 0},
      {"no counter", std::nullopt, valid, 1},
      {"a damaged counter", "five " + app::documentSum(doc), valid, 1},
  };
  for (const auto& c : cases) {
    fs::remove(config / "data.rev");
    if (c.counter) put(config / "data.rev", *c.counter);
    EXPECT_EQ(app::revisionOf(c.data), c.revision) << c.what;
  }
}

}  // namespace
