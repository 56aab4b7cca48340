// "/api/abroad": the stored setting, what "/api/state" hands back, bodies that are refused,
// and the other preferences kept; and the "abroad" member of "prefs.json".
#include "routes/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "server/body.h"
#include "server/routes.h"
#include "storage/storage.h"
#include "support.h"

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

namespace {

// Calls the handlers straight from the route table, with no server or socket between. The settings
// folder comes from Profile.
class AbroadRoute : public testing_support::Profile {
 protected:
  app::ApiResult call(const std::string& path, const std::string& body) {
    app::Request r;
    r.method = "POST";
    r.path = path;
    r.body = body;
    // An unknown path makes at() throw, so a route that is gone fails the test instead of calling
    // an empty handler.
    return table.api.at(path)(r);
  }
  std::string set(const std::string& body) {
    return call("/api/abroad", body).error.value_or("ok");
  }
  // The "prefs" member of the state reply.
  std::string statePrefs() {
    std::string v = call("/api/state", "").value.value_or("");
    std::size_t at = v.find("\"prefs\":");
    // The key and its colon take 8 characters, so the object starts at at + 8. With at = 0 and
    // {"accepted":false} the brace is at 25, and 25 - 7 gives the 18 characters up to and
    // including it. A nested object would end the cut at its own brace.
    return at == std::string::npos ? "" : v.substr(at + 8, v.find('}', at) - at - 7);
  }
  app::RouteTable table = app::routeTable([] {});
};

TEST_F(AbroadRoute, StoresTheSettingAndTheStateHandsItBack) {
  EXPECT_EQ(statePrefs(), R"({"accepted":false})");
  EXPECT_EQ(set(R"({"abroad":true})"), "ok");
  EXPECT_TRUE(app::loadPrefs().Abroad);
  EXPECT_EQ(slurp(config / "prefs.json"), "{\n \"accepted\": false,\n \"abroad\": true\n}");
  EXPECT_EQ(statePrefs(), R"({"abroad":true,"accepted":false})");
  // The key matches in any letter case, and false is stored by leaving the member out of the file.
  EXPECT_EQ(set(R"({"ABROAD":false})"), "ok");
  EXPECT_FALSE(app::loadPrefs().Abroad);
  EXPECT_EQ(slurp(config / "prefs.json"), "{\n \"accepted\": false\n}");
  EXPECT_EQ(statePrefs(), R"({"accepted":false})");
}

TEST_F(AbroadRoute, KeepsTheTermsAndTheDismissedAnnouncements) {
  put(config / "prefs.json", R"({"accepted":true,"seen":{"a1":true}})");
  EXPECT_EQ(set(R"({"abroad":true})"), "ok");
  app::Prefs p = app::loadPrefs();
  EXPECT_TRUE(p.Accepted);
  EXPECT_TRUE(p.Abroad);
  EXPECT_EQ(p.Seen.count("a1"), 1u);
  EXPECT_EQ(call("/api/accept", "{}").error.value_or("ok"), "ok");
  EXPECT_TRUE(app::loadPrefs().Abroad) << "accepting the terms keeps the setting";
}

TEST_F(AbroadRoute, RefusesBodiesWithoutATrueOrFalse) {
  // Starts from true, so a refused body that was taken as false would show at the end.
  put(config / "prefs.json", R"({"accepted":true,"abroad":true})");
  for (const char* body : {"", "{}", "null", R"({"abroad":null})", R"({"abroad":"true"})",
                           R"({"abroad":1})", R"({"abroad":tru})", "[true]"}) {
    EXPECT_EQ(set(body), app::kBadInput) << body;
  }
  EXPECT_TRUE(app::loadPrefs().Abroad) << "a refused body changes nothing";
}

TEST_F(AbroadRoute, ReadsOnlyATrueOrFalseFromTheFile) {
  // A value of another type reads as false instead of failing the load. When the key is repeated
  // the later value counts: true, then false, gives false.
  const std::pair<const char*, bool> cases[] = {
      {R"({"abroad":true})", true},
      {R"({"Abroad":true})", true},
      {R"({"abroad":"yes"})", false},
      {R"({"abroad":1})", false},
      {R"({"abroad":true,"abroad":false})", false},
  };
  for (const auto& [file, abroad] : cases) {
    put(config / "prefs.json", file);
    EXPECT_EQ(app::loadPrefs().Abroad, abroad) << file;
  }
}

}  // namespace
