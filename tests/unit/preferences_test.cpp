// "/api/abroad" and "/api/place": the stored settings, what "/api/state" hands back, bodies
// that are refused, and the other preferences kept; and their members of "prefs.json".
#include "routes/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "server/body.h"
#include "server/routes.h"
#include "storage/preferences.h"
#include "route_fixture.h"

namespace fs = std::filesystem;
using testing_support::put;
using testing_support::slurp;

namespace {

// Drives the settings routes through call() and judges the result three ways: the reply, the file
// under config, and what app::loadPrefs() reads back from it.
class AbroadRoute : public testing_support::Routes {
 protected:
  // Turns a reply without an error into "ok", so one comparison covers success and refusal, and a
  // failing test prints the error text itself.
  std::string set(const std::string& body) {
    return call("/api/abroad", body).error.value_or("ok");
  }
  std::string setAbroad(bool on) { return set(on ? R"({"abroad":true})" : R"({"abroad":false})"); }
  // The "prefs" member of the state reply.
  std::string statePrefs() {
    std::string v = call("/api/state", "").value.value_or("");
    // A failed call leaves v empty, so the search finds nothing and the result is "" rather than
    // an exception from substr.
    std::size_t at = v.find("\"prefs\":");
    // The searched text is 8 characters long, so at + 8 is the opening brace, and the length runs
    // through the closing one: with at = 10 and the brace closing at 35, substr(18, 18) takes 18
    // to 35. It stops at the first closing brace, so a nested object inside "prefs" would be cut
    // short.
    return at == std::string::npos ? "" : v.substr(at + 8, v.find('}', at) - at - 7);
  }
};

TEST_F(AbroadRoute, StoresTheSettingAndTheStateHandsItBack) {
  EXPECT_EQ(statePrefs(), R"({"accepted":false})");
  EXPECT_EQ(set(R"({"abroad":true})"), "ok");
  EXPECT_TRUE(app::loadPrefs().Abroad);
  // The whole text is compared, so member order and indentation count. The file puts "accepted"
  // first, while the state reply puts "abroad" first.
  EXPECT_EQ(slurp(config / "prefs.json"), "{\n \"accepted\": false,\n \"abroad\": true\n}");
  EXPECT_EQ(statePrefs(), R"({"abroad":true,"accepted":false})");
  // Member names in a body match whatever their case.
  EXPECT_EQ(set(R"({"ABROAD":false})"), "ok");
  EXPECT_FALSE(app::loadPrefs().Abroad);
  // A false setting is left out of the file, not written as false; "accepted" is written even when
  // false.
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
  // Accepting rewrites the same file, so it has to carry over the members it does not set itself.
  EXPECT_EQ(call("/api/accept", "{}").error.value_or("ok"), "ok");
  EXPECT_TRUE(app::loadPrefs().Abroad) << "accepting the terms keeps the setting";
}

TEST_F(AbroadRoute, RefusesBodiesWithoutATrueOrFalse) {
  // Starts from true, so a refused body that still stored a default false would show at the end.
  put(config / "prefs.json", R"({"accepted":true,"abroad":true})");
  // Covers an empty body, a missing member, values of other types, broken JSON and a top level
  // that is no object.
  for (const char* body : {"", "{}", "null", R"({"abroad":null})", R"({"abroad":"true"})",
                           R"({"abroad":1})", R"({"abroad":tru})", "[true]"}) {
    EXPECT_EQ(set(body), app::kBadInput) << body;
  }
  EXPECT_TRUE(app::loadPrefs().Abroad) << "a refused body changes nothing";
}

TEST_F(AbroadRoute, ReadsOnlyATrueOrFalseFromTheFile) {
  // Unlike a request body, a value of the wrong type in the file is no error: it reads as false.
  // Names match in either case, and a repeated member whose later value is false reads as false.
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

// "/api/place": where the hours of the date help are and how Shabbat ends there.
class PlaceRoute : public AbroadRoute {
 protected:
  // The inherited statePrefs() and setAbroad() let these tests check both routes against the same
  // stored file.
  std::string setPlace(const std::string& body) {
    return call("/api/place", body).error.value_or("ok");
  }
};

TEST_F(PlaceRoute, StoresThePlaceAndTheCustomAndTheStateHandsThemBack) {
  put(config / "prefs.json", R"({"accepted":true,"abroad":true})");
  EXPECT_EQ(setPlace(R"({"place":"haifa","shabbatEnd":"72"})"), "ok");
  EXPECT_EQ(slurp(config / "prefs.json"),
            "{\n \"accepted\": true,\n \"abroad\": true,\n \"place\": \"haifa\",\n"
            " \"shabbatEnd\": \"72\"\n}");
  EXPECT_EQ(statePrefs(), R"({"abroad":true,"accepted":true,"place":"haifa","shabbatEnd":"72"})");
  // A place is either a lower-case name or latitude, longitude and an optional time zone. The
  // empty "shabbatEnd" is valid and clears the stored "72", which is why the state reply below no
  // longer has that member.
  EXPECT_EQ(setPlace(R"({"place":"34.05,-118.24,America/Los_Angeles","shabbatEnd":""})"), "ok");
  EXPECT_EQ(app::loadPrefs().Place, "34.05,-118.24,America/Los_Angeles");
  // Negative coordinates and a zone name of three parts are accepted; four parts are refused in
  // RefusesWhatIsNoPlaceOrNoCustom.
  EXPECT_EQ(setPlace(R"({"place":"-34.6,-58.38,America/Argentina/Buenos_Aires","shabbatEnd":""})"),
            "ok");
  EXPECT_EQ(setPlace(R"({"PLACE":"-37.814,144.963","shabbatend":""})"), "ok");
  EXPECT_EQ(statePrefs(), R"({"abroad":true,"accepted":true,"place":"-37.814,144.963"})");
  EXPECT_EQ(setAbroad(false), "ok");
  EXPECT_EQ(app::loadPrefs().Place, "-37.814,144.963") << "the abroad setting keeps the place";
}

TEST_F(PlaceRoute, KeepsTheOtherPreferences) {
  put(config / "prefs.json", R"({"accepted":true,"abroad":true,"seen":{"a1":true}})");
  EXPECT_EQ(setPlace(R"({"place":"london","shabbatEnd":""})"), "ok");
  app::Prefs p = app::loadPrefs();
  EXPECT_TRUE(p.Accepted && p.Abroad && p.Seen.count("a1"));
  EXPECT_EQ(call("/api/accept", "{}").error.value_or("ok"), "ok");
  EXPECT_EQ(app::loadPrefs().Place, "london") << "accepting the terms keeps the place";
}

TEST_F(PlaceRoute, RefusesWhatIsNoPlaceOrNoCustom) {
  put(config / "prefs.json", R"({"accepted":true,"place":"london"})");
  // Both members must be present and be texts, and an empty place is refused although an empty
  // custom is not. Latitude ends at 90 and longitude at 180, so 91 and 180.5 fail; a space after
  // the comma, a trailing comma and ".." in a zone fail too.
  for (const char* body :
       {"", "{}", R"({"place":"haifa"})", R"({"shabbatEnd":""})",
        R"({"place":"haifa","shabbatEnd":"50"})", R"({"place":"haifa","shabbatEnd":72})",
        R"({"place":"Haifa","shabbatEnd":""})", R"({"place":"h","shabbatEnd":""})",
        R"({"place":"../x","shabbatEnd":""})", R"({"place":"91,0","shabbatEnd":""})",
        R"({"place":"0,180.5","shabbatEnd":""})", R"({"place":"31.5, 35","shabbatEnd":""})",
        R"({"place":"31.5,35,1","shabbatEnd":""})", R"({"place":"31.5,35,","shabbatEnd":""})",
        R"({"place":"31.5,35,Asia/../x","shabbatEnd":""})",
        R"({"place":"31.5,35,Asia/Jerusalem/x/y","shabbatEnd":""})",
        R"({"place":"","shabbatEnd":""})", R"({"place":null,"shabbatEnd":""})",
        R"({"place":["haifa"],"shabbatEnd":""})"}) {
    EXPECT_EQ(setPlace(body), app::kBadInput) << body;
  }
  EXPECT_EQ(app::loadPrefs().Place, "london") << "a refused body changes nothing";
}

TEST_F(PlaceRoute, ReadsOnlyTextsFromTheFile) {
  // Values of the wrong type read as empty texts, and prefsText leaves empty texts out, so only
  // "accepted" remains when the settings are written again.
  put(config / "prefs.json", R"({"place":7,"shabbatEnd":true})");
  app::Prefs p = app::loadPrefs();
  EXPECT_EQ(p.Place, "");
  EXPECT_EQ(p.ShabbatEnd, "");
  EXPECT_EQ(app::prefsText(p), "{\n \"accepted\": false\n}");
}
