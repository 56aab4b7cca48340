// The work-document save: the first save of each day is that day's backup, backups are
// trimmed to forty, a failed backup check or write leaves the save good, a failed save
// keeps the old document, and bad bodies change nothing.
#include "routes/work_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/day_stamp.h"
#include "server/body.h"
#include "server/routes.h"
#include "support.h"

namespace fs = std::filesystem;
using testing_support::day;
using testing_support::names;
using testing_support::put;
using testing_support::slurp;

namespace {

class DataSave : public testing_support::Profile {
 protected:
  void SetUp() override {
    Profile::SetUp();
    table = app::routeTable([] {});
    app::setDayStamp([this] { return today; });
  }
  void TearDown() override {
    app::setDayStamp(nullptr);
    Profile::TearDown();
  }
  app::ApiResult save(const std::string& body) {
    app::Request r;
    r.method = "POST";
    r.path = "/api/data";
    r.body = body;
    return table.api.at("/api/data")(r);
  }
  fs::path backup(const std::string& d) { return config / "backups" / ("data-" + d + ".json"); }

  app::RouteTable table;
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
            (std::vector<std::string>{"data-2024-03-09.json", "data-2024-03-10.json"}));
}

TEST_F(DataSave, ANewDaysBackupTrimsToForty) {
  for (int i = 0; i < 40; ++i) put(backup(day(i)), "{}");
  today = "2025-01-01";
  ASSERT_FALSE(save("[1]").error);
  auto left = names(config / "backups");
  EXPECT_EQ(left.size(), 40u);
  EXPECT_EQ(left.front(), "data-" + day(1) + ".json");
  EXPECT_EQ(left.back(), "data-2025-01-01.json");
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
  EXPECT_EQ(r.error.value_or(""), "השמירה לא הצליחה");
  EXPECT_EQ(slurp(config / "data.json"), "{\"old\":1}");
  EXPECT_FALSE(fs::exists(config / "backups"));
}

TEST_F(DataSave, BadBodiesChangeNothing) {
  for (const char* body : {"", "nul", "{\"a\":", "   "}) {
    auto r = save(body);
    EXPECT_EQ(r.error.value_or(""), app::kBadInput) << body;
  }
  EXPECT_FALSE(fs::exists(config));
}

}  // namespace
