// The site channel: version order, announcement ids, the shapes of the two channel files,
// the rules that keep or drop an announcement, and the 30-minute cache with one check at a
// time. The site and the clock are stand-ins.
#include "news/news.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/day_stamp.h"
#include "program/constants.h"

namespace {

using namespace std::chrono_literals;

TEST(Versions, NewerThanTheRunningVersion) {
  struct Case {
    const char* site;
    bool newer;
  } cases[] = {
      {"1.0.1", true},   {"1.1", true},     {"2", true},        {"10.0.0", true},
      {"1.0.0", false},  {"1.0", false},    {"1.0.0.9", false}, {"1.0.0-beta", false},
      {"V2.0.0", false}, {"0.9.9", false},  {"", false},        {"1.0.1rc", true},
      {"1..1", true},    {" 2.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(news::newerThan(c.site, "1.0.0"), c.newer) << c.site;
  // Numbers, not texts, are compared; the first difference decides.
  EXPECT_FALSE(news::newerThan("1.2", "1.10"));
  EXPECT_TRUE(news::newerThan("1.10", "1.9.9"));
  // Missing parts count 0.
  EXPECT_TRUE(news::newerThan("0.0.1", ""));
  EXPECT_FALSE(news::newerThan("0.0", "0.0.0.1"));
}

TEST(Versions, VersionPartReadsLeadingDigitsAndSaturates) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  using Parts = std::vector<std::string>;
  struct Case {
    Parts parts;
    std::size_t at;
    std::uint64_t value;
  } cases[] = {
      {{"12abc"}, 0, 12},
      {{"007"}, 0, 7},
      {{"abc"}, 0, 0},
      {{"-3"}, 0, 0},
      {{""}, 0, 0},
      {{"1", "2"}, 1, 2},
      {{"1", "2"}, 2, 0},
      {{"18446744073709551615"}, 0, kMax},
      {{"18446744073709551616"}, 0, kMax},
      {{"99999999999999999999999999x"}, 0, kMax},
      {{"1844674407370955161"}, 0, 1844674407370955161u},
  };
  for (const auto& c : cases) EXPECT_EQ(news::versionPart(c.parts, c.at), c.value) << c.parts[0];
  // A saturated number still compares: it is no smaller than any real one.
  EXPECT_TRUE(news::newerThan("99999999999999999999999.0", "18446744073709551614.9"));
  EXPECT_FALSE(news::newerThan("99999999999999999999999", "18446744073709551615"));
}

TEST(Ad, IdAsText) {
  struct Case {
    std::optional<std::string> raw;
    std::string id;
  } cases[] = {
      {std::nullopt, ""},
      {"null", ""},
      {R"(" a1 ")", "a1"},
      {"\"\xC2\xA0x\\t\"", "x"},
      {R"("")", ""},
      {"7", "7"},
      {"7.0", "7"},
      {"2.5", "2.5"},
      {"-0.5", "-0.5"},
      {"1e2", "100"},
      {"123456", "123456"},
      {"999999", "999999"},
      {"1000000", "1e+06"},
      {"1234567", "1.234567e+06"},
      {"0.0001", "0.0001"},
      {"0.00001", "1e-05"},
      {"0.1", "0.1"},
      {"1.5e300", "1.5e+300"},
      // zeros of every form are zero; numbers are read exactly, whatever their digits
      {"0e90", "0"},
      {"-0.000E+300", "0"},
      {"0.00000000000000000000000", "0"},
      {"-0", "0"},
      {"1e-400", "0"},
      {"0.1000000000000000055511151231257827", "0.1"},
      {"1e99999", "1e99999"},
      {R"([1e99999])", "[1e99999]"},
      {R"("\ud800x")", "\xEF\xBF\xBDx"},
      {R"({"a":[0e5,"0e5"],"b":10e1})", R"({"a":[0,"0e5"],"b":100})"},
      {"12345678901234567890", "1.2345678901234567e+19"},
      {"true", "true"},
      {"false", "false"},
      {R"([1, "x", 2.50])", R"([1,"x",2.5])"},
      // equal values, one id: keys sorted, numbers and escapes in one form
      {R"({"b":1,"a":[2.0, "\u0041"]})", R"({"a":[2,"A"],"b":1})"},
      {R"({ "a" : [2, "A"], "b" : 1e0 })", R"({"a":[2,"A"],"b":1})"},
  };
  for (const auto& c : cases) {
    news::CentralAd file;
    file.Id = c.raw;
    EXPECT_EQ(news::ad(file).Id, c.id) << c.raw.value_or("(none)");
  }
}

TEST(Ad, DeeplyNestedIdDoesNotExhaustTheStack) {
  news::CentralAd file;
  file.Id = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(news::ad(file).Id.size(), 400000u);
}

TEST(Ad, BodyWinsOverTextAndLinkTextOverLabel) {
  news::CentralAd both{std::nullopt, "t", "body", "text", "https://x", "go", "label", "2024-01-01"};
  news::NewsAd a = news::ad(both);
  EXPECT_EQ(a.Text, "body");
  EXPECT_EQ(a.Label, "go");
  EXPECT_EQ(a.Title, "t");
  EXPECT_EQ(a.Link, "https://x");
  EXPECT_EQ(a.Until, "2024-01-01");
  news::CentralAd fallbacks{std::nullopt, "", "", "text", "", "", "label", ""};
  a = news::ad(fallbacks);
  EXPECT_EQ(a.Text, "text");
  EXPECT_EQ(a.Label, "label");
}

// A site of channel files, by file name, each a body or (when absent) a failed read.
class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    now = std::chrono::steady_clock::now();
    news::setNewsClock([this] { return now; });
    app::setDayStamp([] { return std::string("2024-03-09"); });
    fresh();
  }
  void TearDown() override {
    news::setNewsFetch(nullptr);
    news::setNewsClock(nullptr);
    app::setDayStamp(nullptr);
  }
  // Puts the stand-in site in place, which also empties the cache.
  void fresh() {
    news::setNewsFetch([this](const std::string& url, std::chrono::milliseconds,
                              std::size_t) -> Result<std::string> {
      std::lock_guard<std::mutex> hold(lock);
      std::string name = url.substr(url.rfind('/') + 1);
      EXPECT_EQ(url, std::string(app::kAppsUrl) + "/velitrum/" + name);
      ++reads[name];
      std::this_thread::sleep_for(delay);
      auto file = files.find(name);
      if (file == files.end()) return Result<std::string>::failed("no such file");
      return file->second;
    });
  }
  void version(const std::string& body) { files["version.json"] = body; }
  void ads(const std::string& body) { files["ads.json"] = body; }
  // Id, text and link of each announcement of a fresh check.
  std::vector<std::string> shown() {
    fresh();
    std::vector<std::string> out;
    for (const auto& a : news::fetchNews().Ads)
      out.push_back(a.Id + " / " + a.Text + " / " + a.Link);
    return out;
  }

  std::mutex lock;
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  std::chrono::milliseconds delay{0};
  std::chrono::steady_clock::time_point now;
};

using Shown = std::vector<std::string>;

TEST_F(Site, TheWholeAnswerOfAGoodSite) {
  version(R"({"Version":"1.2.0","URL":"https://parvex.co.il/dl","notes":"תיקונים","other":[1]})");
  ads(R"({"ads":[
    {"id":7,"title":"<b>חדש</b>","body":"מסגרות","text":"לא זה","link":"https://parvex.co.il/x",
     "linkText":"לפרטים","label":"לא זה","until":"2024-03-09"},
    {"text":"רק טקסט"}
  ]})");
  news::News n = news::fetchNews();
  EXPECT_EQ(news::toJSON(n),
            R"({"latest":"1.2.0","url":"https://parvex.co.il/dl","notes":"תיקונים","newer":true,)"
            R"("ads":[{"id":"7","title":"\u003cb\u003eחדש\u003c/b\u003e","text":"מסגרות",)"
            R"("link":"https://parvex.co.il/x","label":"לפרטים","until":"2024-03-09"},)"
            R"({"id":"|רק טקסט","text":"רק טקסט"}]})");
}

TEST_F(Site, AnUnreadableVersionFileIsAnErrorAndTheAnnouncementsStillCome) {
  ads(R"({"title":"t"})");
  for (const char* body : {R"({"version":2,"url":"https://x/"})", R"({"version":"1.2.0")", "[]",
                           "null", "\"1.2.0\"", "", "<html>"}) {
    version(body);
    fresh();
    news::News n = news::fetchNews();
    EXPECT_EQ(news::toJSON(n),
              R"({"latest":"","url":"","newer":false,"ads":[{"id":"t|","title":"t","text":""}],)"
              R"("error":true})")
        << body;
  }
  files.erase("version.json");  // no reply at all
  fresh();
  news::News n = news::fetchNews();
  EXPECT_TRUE(n.Error);
  EXPECT_EQ(n.Ads.size(), 1u);
}

TEST_F(Site, DownloadAddressFallsBackToTheMakersSite) {
  ads("{}");
  for (const char* url :
       {R"("http://parvex.co.il/dl")", R"("")", "null", R"("HTTPS://x/")", R"("ftp://x/")"}) {
    version(std::string(R"({"version":"1.0.0","url":)") + url + "}");
    fresh();
    news::News n = news::fetchNews();
    EXPECT_FALSE(n.Error) << url;
    EXPECT_EQ(n.Url, app::kSiteUrl) << url;
    EXPECT_FALSE(n.Newer);
  }
  version(R"({"version":"1.0.0"})");
  fresh();
  EXPECT_EQ(news::fetchNews().Url, app::kSiteUrl) << "no url at all";
}

TEST_F(Site, ShapesOfTheAnnouncementFile) {
  version(R"({"version":"1.0.0"})");
  struct Case {
    const char* file;
    Shown ads;
  } cases[] = {
      {R"({"id":"one","text":"alone"})", {"one / alone / "}},
      {R"({"ads":[{"id":"a","text":"1"},{"id":"b","text":"2"}]})", {"a / 1 / ", "b / 2 / "}},
      // an empty or null list: the file is read as one announcement
      {R"({"ads":[],"text":"top"})", {"|top / top / "}},
      {R"({"ADS":null,"text":"top"})", {"|top / top / "}},
      // a list of the wrong kind is an error: the file is read as one announcement
      {R"({"ads":"x","text":"top"})", {"|top / top / "}},
      // a member of the wrong type anywhere in the list: none, not even the good ones
      {R"({"ads":[{"id":"a","text":"1"},{"title":5}]})", {}},
      {R"({"ads":[{"id":"a","text":"1"},"b"]})", {}},
      {R"([{"id":"a","text":"1"}])", {}},
      {R"({"text":5})", {}},
      {"not json", {}},
      {"null", {}},
      // a null element is an empty announcement, which is dropped
      {R"({"ads":[null,{"id":"a","text":"1"}]})", {"a / 1 / "}},
  };
  for (const auto& c : cases) {
    ads(c.file);
    EXPECT_EQ(shown(), c.ads) << c.file;
  }
  files.erase("ads.json");
  EXPECT_EQ(shown(), Shown{});
  news::News n = news::fetchNews();
  EXPECT_FALSE(n.Error) << "the version part is unaffected";
  EXPECT_EQ(n.Latest, "1.0.0");
}

TEST_F(Site, WhichAnnouncementsAreShownAndHow) {
  version(R"({"version":"1.0.0"})");
  ads(R"({"ads":[
    {"id":"today","text":"t","until":"2024-03-09"},
    {"id":"yesterday","text":"t","until":"2024-03-08"},
    {"id":"tomorrow","text":"t","until":"2024-03-10"},
    {"id":"year-ago","text":"t","until":"2023-12-31"},
    {"id":"not-a-date","text":"t","until":"soon"},
    {"id":"empty","title":"","body":"","text":"","link":"https://x/"},
    {"id":"title-only","title":"כותרת"},
    {"title":"same","text":"words"},
    {"title":"same","body":"words"},
    {"id":null,"title":"","text":"no id"},
    {"id":"  ","text":"blank id"},
    {"id":7,"text":"number"},
    {"id":"http","text":"t","link":"http://parvex.co.il/","linkText":"go"},
    {"id":"https","text":"t","link":"https://parvex.co.il/","linkText":"go"}
  ]})");
  news::News n = news::fetchNews();
  std::vector<std::string> got;
  for (const auto& a : n.Ads) got.push_back(a.Id + " / " + a.Link + " / " + a.Label);
  EXPECT_EQ(got, (Shown{"today /  / ", "tomorrow /  / ", "not-a-date /  / ", "title-only /  / ",
                        "same|words /  / ", "same|words /  / ", "|no id /  / ", "|blank id /  / ",
                        "7 /  / ", "http /  / go", "https / https://parvex.co.il/ / go"}));
}

TEST_F(Site, AnAnswerHoldsForThirtyMinutesFailedOrNot) {
  version(R"({"version":"1.2.0"})");
  ads(R"({"id":"a","text":"1"})");
  EXPECT_EQ(news::fetchNews().Latest, "1.2.0");
  version(R"({"version":"9.9.9"})");
  now += 29min + 59s;
  EXPECT_EQ(news::fetchNews().Latest, "1.2.0");
  EXPECT_EQ(reads, (std::map<std::string, int>{{"ads.json", 1}, {"version.json", 1}}));
  now += 1s;
  EXPECT_EQ(news::fetchNews().Latest, "9.9.9");
  EXPECT_EQ(reads, (std::map<std::string, int>{{"ads.json", 2}, {"version.json", 2}}));

  // A failed check is cached the same way.
  files.clear();
  now += 30min;
  news::News failed = news::fetchNews();
  EXPECT_TRUE(failed.Error);
  EXPECT_TRUE(failed.Ads.empty());
  version(R"({"version":"1.2.0"})");
  now += 29min;
  EXPECT_TRUE(news::fetchNews().Error);
  EXPECT_EQ(reads, (std::map<std::string, int>{{"ads.json", 3}, {"version.json", 3}}));
  now += 1min;
  EXPECT_FALSE(news::fetchNews().Error);
}

TEST_F(Site, TheCacheIsAgedFromTheEndOfTheCheck) {
  version(R"({"version":"1.2.0"})");
  ads("{}");
  // The clock moves on while the site is read: the answer's age counts from after.
  news::setNewsFetch(
      [this](const std::string&, std::chrono::milliseconds, std::size_t) -> Result<std::string> {
        ++reads["any"];
        now += 5min;
        return std::string(R"({"version":"1.2.0"})");
      });
  static_cast<void>(news::fetchNews());
  now += 29min;
  static_cast<void>(news::fetchNews());
  EXPECT_EQ(reads["any"], 2);
}

TEST_F(Site, TwoColdRequestsAtOnceMakeOneCheck) {
  version(R"({"version":"1.2.0"})");
  ads(R"({"id":"a","text":"1"})");
  delay = 100ms;
  std::vector<std::string> answers(4);
  std::vector<std::thread> callers;
  for (auto& answer : answers)
    callers.emplace_back([&answer] { answer = news::toJSON(news::fetchNews()); });
  for (auto& t : callers) t.join();
  EXPECT_EQ(reads, (std::map<std::string, int>{{"ads.json", 1}, {"version.json", 1}}));
  for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
  EXPECT_NE(answers[0].find("\"latest\":\"1.2.0\""), std::string::npos);
}

}  // namespace
