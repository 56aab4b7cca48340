// Page assembly: the three passes of fillPage and the script-safe escaping.
#include <gtest/gtest.h>

#include <regex>

#include "instance/instance.h"
#include "program/constants.h"
#include "server/pages.h"

namespace {

TEST(ScriptSafe, EscapesOnlyWhatCanBreakAScript) {
  EXPECT_EQ(app::scriptSafe(R"({"t":"</script> & >"})"), R"({"t":"\u003c/script> & >"})");
  EXPECT_EQ(app::scriptSafe("[\"\xE2\x80\xA8\xE2\x80\xA9\"]"), R"(["\u2028\u2029"])");
}

TEST(FillPage, FillsValuesAndNeverRescansThem) {
  std::string page = app::fillPage(
      "<title>__TITLE__</title>|__DATA__|__PARTS__|__APPID__|__VERSION__",
      std::string(R"({"t":"__TITLE__ </script>"})"), std::vector<std::string>{"a", "__TOKEN__"});
  EXPECT_EQ(
      page.substr(0, page.find("</head>")),
      R"(<title>Velitrum</title>|{"t":"__TITLE__ \u003c/script>"}|["a","__TOKEN__"]|ParvexVelitrum|1.0.0)");
}

TEST(FillPage, AbsentAndEmptyParts) {
  EXPECT_EQ(app::fillPage("__DATA__ __PARTS__", std::nullopt, std::nullopt), "null null");
  EXPECT_EQ(app::fillPage("__PARTS__", std::nullopt, std::vector<std::string>{}), "[]");
}

TEST(FillPage, AssetsBringPlaceholdersThatTheLastPassFills) {
  // The client base script carries __TOKEN__ and __SITE__, and the fragment carries __SIG__,
  // which carries __EMBLEM__ and __SITE__: all must end up filled.
  std::string page = app::fillPage("__BASEJS__ __BASEHTML__", std::nullopt, std::nullopt);
  for (const char* word : {"__TOKEN__", "__SIG__", "__EMBLEM__", "__TITLE__", "__VERSION__",
                           "__SITE__", "__BASEHTML__", "__BASEJS__"}) {
    EXPECT_EQ(page.find(word), std::string::npos) << word;
  }
  EXPECT_NE(page.find("var TOKEN = \"" + app::apiToken() + "\";"), std::string::npos);
  // The one site address of the build reaches the about dialog's button and the signature.
  EXPECT_NE(page.find("var SITE = \"" + std::string(app::kSiteUrl) + "\";"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"" + std::string(app::kSiteUrl) + "\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(app::apiToken(), std::regex("^[0-9a-f]{48}$")));
}

TEST(PngDataURL, StandardBase64WithPadding) {
  EXPECT_EQ(app::pngDataURL(""), "data:image/png;base64,");
  EXPECT_EQ(app::pngDataURL("M"), "data:image/png;base64,TQ==");
  EXPECT_EQ(app::pngDataURL("Ma"), "data:image/png;base64,TWE=");
  EXPECT_EQ(app::pngDataURL("Man"), "data:image/png;base64,TWFu");
  EXPECT_EQ(app::pngDataURL("\xff\xfe\xfd"), "data:image/png;base64,//79");
}

}  // namespace
