// The request body decoder: first value only, keys without regard to case, exact raw bytes.
#include <gtest/gtest.h>

#include "server/body.h"

namespace {

app::Request withBody(std::string body) {
  app::Request r;
  r.body = std::move(body);
  return r;
}

struct Record {
  std::string name;
  bool flag = false;
  std::optional<std::string> data;
  std::optional<std::vector<std::string>> parts;
  std::vector<app::Field> fields() {
    return {{"name", &name}, {"flag", &flag}, {"data", &data}, {"parts", &parts}};
  }
};

TEST(DecodeValue, KeepsTheFirstValueExactly) {
  struct Case {
    std::string body;
    std::optional<std::string> value;
  } cases[] = {
      {R"({"a": [1, 2]})", R"({"a": [1, 2]})"},
      {"  {\"a\":1}\n  trailing garbage", R"({"a":1})"},
      {"null", "null"},
      {"\"x\" \"y\"", "\"x\""},
      {"12.50e3 ", "12.50e3"},
      // what JSON.stringify writes for a lone surrogate, and a number no double holds
      {R"({"t":"\ud800"})", R"({"t":"\ud800"})"},
      {"[1e99999, -0.000000000000000000000000000001]",
       "[1e99999, -0.000000000000000000000000000001]"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"{\"a\":", std::nullopt},
      {"nope", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::decodeValue(withBody(c.body)), c.value) << c.body;
  }
}

TEST(DecodeValue, BodyOverTheLimitFails) {
  app::Request r = withBody("{}");
  r.bodyTooLarge = true;
  EXPECT_FALSE(app::decodeValue(r));
}

TEST(DecodeArray, ElementsKeepTheirBytes) {
  using List = std::vector<std::string>;
  struct Case {
    std::string json;
    std::optional<List> elements;
  } cases[] = {
      {R"( [ 1 , "a,]" ,{"b" : [2, "]"]}, null,[] ] then more)",
       List{"1", R"("a,]")", R"({"b" : [2, "]"]})", "null", "[]"}},
      {"[]", List{}},
      {"[\"\\\"\"]", List{"\"\\\"\""}},
      {"{\"a\":[1]}", std::nullopt},
      {"\"[1]\"", std::nullopt},
      {"[1, 2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app::decodeArray(c.json), c.elements) << c.json;
}

TEST(DecodeRecord, FillsFieldsWithoutRegardToCase) {
  Record r;
  ASSERT_TRUE(app::decodeRecord(
      R"({"NAME":"דן","Flag":true,"DaTa": {"x" : [1, {"y":null}]} ,"parts":["a",null,"c"],"other":5})",
      r.fields()));
  EXPECT_EQ(r.name, "דן");
  EXPECT_TRUE(r.flag);
  EXPECT_EQ(r.data, R"({"x" : [1, {"y":null}]})");
  EXPECT_EQ(r.parts, (std::vector<std::string>{"a", "", "c"}));
}

TEST(DecodeRecord, RawScalarsAndEmptyContainersKeepTheirBytes) {
  struct Case {
    std::string json;
    std::optional<std::string> data;
  } cases[] = {
      {R"({"data":"a\"b"})", R"("a\"b")"},
      {R"({"data": 1.50 })", "1.50"},
      {R"({"data":null})", "null"},
      {R"({"data":[]})", "[]"},
      {R"({"data":{}})", "{}"},
      {R"({"data":{"a":{}}})", R"({"a":{}})"},
      {R"({"data":[[]] , "name":"x"})", "[[]]"},
      {R"({"data":true,"name":"x"})", "true"},
      {R"({"name":"x"})", std::nullopt},
  };
  for (const auto& c : cases) {
    Record r;
    ASSERT_TRUE(app::decodeRecord(c.json, r.fields())) << c.json;
    EXPECT_EQ(r.data, c.data) << c.json;
  }
}

TEST(DecodeRecord, NullFillsNothing) {
  Record r;
  EXPECT_TRUE(app::decodeRecord("null", r.fields()));
  EXPECT_TRUE(app::decodeRecord(R"({"name":null,"flag":null,"parts":null})", r.fields()));
  EXPECT_EQ(r.name, "");
  EXPECT_FALSE(r.parts);
}

TEST(DecodeRecord, WrongKindsFail) {
  for (const char* json :
       {R"({"name":5})", R"({"name":["x"]})", R"({"flag":"yes"})", R"({"parts":"a"})",
        R"({"parts":[1]})", R"([])", R"("text")", "7", R"({"name":"x")"}) {
    Record r;
    EXPECT_FALSE(app::decodeRecord(json, r.fields())) << json;
  }
}

TEST(DecodeRecord, EscapedKeysAndTrickyStrings) {
  Record r;
  ASSERT_TRUE(
      app::decodeRecord(R"({"n\u0061me":"}\"]{", "data" : "a,b}" , "flag":false})", r.fields()));
  EXPECT_EQ(r.name, "}\"]{");
  EXPECT_EQ(r.data, R"("a,b}")");
}

TEST(DecodeRecord, TextWithALoneSurrogateDecodes) {
  Record r;
  ASSERT_TRUE(
      app::decodeRecord(R"({"name":"a\udc00b","data":{"n":1e99999,"t":"\ud800"}})", r.fields()));
  EXPECT_EQ(r.name,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(r.data, R"({"n":1e99999,"t":"\ud800"})");
}

TEST(DecodeBody, LaterSpellingOfAKeyWins) {
  Record r;
  ASSERT_TRUE(app::decodeBody(withBody(R"({"url":"a","URL":"b"})"), {{"url", &r.name}}));
  EXPECT_EQ(r.name, "b");
}

}  // namespace
