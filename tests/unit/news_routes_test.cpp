// "/api/news" without the dismissed announcements, and "/api/adseen": which ids are
// stored, the save that always happens, bad bodies and a failed write.
#include "routes/news.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "news/news.h"
#include "server/body.h"
#include "server/routes.h"
#include "storage/preferences.h"
#include "route_fixture.h"

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

namespace {

class NewsRoutes : public testing_support::Routes {
 protected:
  void SetUp() override {
    Routes::SetUp();
    news::setNewsFetch([this](const std::string& url, std::chrono::milliseconds,
                              std::size_t) -> Result<std::string> {
      ++reads;
      if (url.ends_with("/version.json")) return std::string(R"({"version":"1.0.0"})");
      return std::string(R"({"ads":[{"id":"a1","text":"1"},{"id":"a2","text":"2"},)"
                         R"({"title":"t","text":"3"}]})");
    });
  }
  void TearDown() override {
    news::setNewsFetch(nullptr);
    Routes::TearDown();
  }
  // The ids of the announcements "/api/news" gives.
  std::string newsIds() {
    app::ApiResult r = call("/api/news", "");
    EXPECT_FALSE(r.error);
    std::string ids, text = r.value.value_or("");
    for (std::size_t at = text.find("{\"id\":\""); at != std::string::npos;
         at = text.find("{\"id\":\"", at + 1)) {
      std::size_t start = at + 7;
      ids += (ids.empty() ? "" : " ") + text.substr(start, text.find('"', start) - start);
    }
    return ids;
  }
  std::string seen(const std::string& id) {
    return call("/api/adseen", R"({"ID":")" + id + "\"}").error.value_or("ok");
  }

  int reads = 0;
};

TEST_F(NewsRoutes, DismissedAnnouncementsAreLeftOutAndTheCacheKeepsThem) {
  EXPECT_EQ(newsIds(), "a1 a2 t|3");
  put(config / "prefs.json", R"({"accepted":true,"seen":{"a2":true,"t|3":false}})");
  EXPECT_EQ(newsIds(), "a1 t|3") << "an id marked false is not dismissed";
  EXPECT_EQ(seen("t|3"), "ok");
  EXPECT_EQ(newsIds(), "a1");
  fs::remove(config / "prefs.json");
  EXPECT_EQ(newsIds(), "a1 a2 t|3") << "the filter never changed the cached answer";
  EXPECT_EQ(reads, 2);
}

TEST_F(NewsRoutes, AdSeenStoresIdsOfOneTo79Bytes) {
  std::string letters;  // 39 letters of two bytes each
  for (int i = 0; i < 39; ++i) letters += "א";
  struct Case {
    std::string id;
    bool stored;
  } cases[] = {
      {"x", true},
      {std::string(79, 'a'), true},
      {std::string(80, 'b'), false},
      {letters + "c", true},   // 79 bytes
      {letters + "א", false},  // 40 letters, 80 bytes
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seen(c.id), "ok") << c.id;
    EXPECT_EQ(app::loadPrefs().Seen.count(c.id), c.stored ? 1u : 0u) << c.id.size() << " bytes";
  }
  EXPECT_EQ(app::loadPrefs().Seen.size(), 3u);
}

TEST_F(NewsRoutes, AdSeenSavesAlsoWhenNothingIsMarkedAndKeepsTheAcceptance) {
  EXPECT_EQ(seen(""), "ok");
  EXPECT_EQ(slurp(config / "prefs.json"), app::prefsText(app::Prefs{}));
  put(config / "prefs.json", R"({"accepted":true,"seen":{"old":true}})");
  EXPECT_EQ(call("/api/adseen", "null").error.value_or("ok"), "ok");
  EXPECT_EQ(seen(std::string(80, 'x')), "ok");
  EXPECT_EQ(slurp(config / "prefs.json"), app::prefsText(app::Prefs{true, {{"old", true}}}))
      << "rewritten in the file's own form, nothing lost";
  EXPECT_EQ(seen("new"), "ok");
  EXPECT_EQ(slurp(config / "prefs.json"),
            app::prefsText(app::Prefs{true, {{"new", true}, {"old", true}}}));
}

TEST_F(NewsRoutes, AdSeenRefusesBadBodiesAndChangesNothing) {
  for (const char* body : {"", "nope", R"({"id":5})", R"({"id":["a"]})", "[\"a\"]", "{\"id\":"}) {
    EXPECT_EQ(call("/api/adseen", body).error.value_or("ok"), app::kBadInput) << body;
  }
  EXPECT_FALSE(fs::exists(config / "prefs.json"));
}

TEST_F(NewsRoutes, AdSeenGivesTheWriteError) {
  fs::create_directories(config);
  if (!lockFolder(config)) GTEST_SKIP() << "no way to lock a folder here";
  std::string error = seen("a1");
  EXPECT_NE(error, "ok");
  EXPECT_NE(error, "");
  EXPECT_FALSE(fs::exists(config / "prefs.json"));
}

}  // namespace
