// JSON as the program writes it: escaping that keeps replies out of markup and scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.h"

namespace {

TEST(JsonQuote, EscapesMarkupControlAndLineSeparators) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"<b>&</b>", R"("\u003cb\u003e\u0026\u003c/b\u003e")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nnext\ttab\x01", R"("line\nnext\ttab\u0001")"},
      {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
      {"שלום", "\"שלום\""},
  };
  for (const auto& c : cases) EXPECT_EQ(app::json::quote(c.text), c.json) << c.text;
}

TEST(JsonObject, SortsKeys) {
  EXPECT_EQ(app::json::object({{"b", "1"}, {"a", "[]"}, {"c", app::json::quote("x")}}),
            R"({"a":[],"b":1,"c":"x"})");
  EXPECT_EQ(app::json::strings({"a", "<"}), R"(["a","\u003c"])");
  EXPECT_EQ(app::json::strings({}), "[]");
}

TEST(JsonValid, WholeTextMustBeOneValue) {
  for (const char* ok :
       {"null", " {\"a\":[1,2]} \n", "\"x\"", "-0.5e3", "[[[]],{}]", "{\"a\":{\"b\":[true,false]}}",
        // texts JSON.stringify writes that a stricter reader refuses
        "\"\\ud800\"", "[\"\\udfff x\"]", "1e99999", "-1E-99999", "123456789012345678901234567890",
        "\"\xff\xfe raw bytes\""}) {
    EXPECT_TRUE(app::json::valid(ok)) << ok;
  }
  for (const char* bad :
       {"",           "{} {}",     "{\"a\":}", "nul",         "{'a':1}",   "[1,]",
        "{\"a\":1,}", "01",        "1.",       ".5",          "1e",        "-",
        "+1",         "\"a",       "\"\\x\"",  "\"\\u12g4\"", "\"\\u12\"", "\"tab\there\"",
        "[1 2]",      "{\"a\" 1}", "{1:2}",    "[",           "]",         "{\"a\":[}",
        "truex",      "NaN"}) {
    EXPECT_FALSE(app::json::valid(bad)) << bad;
  }
}

TEST(JsonValid, DeepNestingNeedsNoStack) {
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_TRUE(app::json::valid(deep));
  EXPECT_FALSE(app::json::valid(deep.substr(0, deep.size() - 1)));
}

TEST(JsonValueEnd, StopsAfterTheFirstValueAndNeverReadsPastTheText) {
  struct Case {
    std::string text;
    std::optional<std::size_t> end;
  } cases[] = {
      {"  {\"a\":1} rest", 9},   {"\"x\"\"y\"", 3},     {"12 13", 2},
      {"[1", std::nullopt},      {"tru", std::nullopt}, {"\"a\\", std::nullopt},
      {"\"\\u00", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // A copy exactly as long as the text, so that a sanitizer build sees any read beyond it.
    std::unique_ptr<char[]> exact(new char[c.text.size() + 1]);
    std::memcpy(exact.get(), c.text.data(), c.text.size());
    EXPECT_EQ(app::json::valueEnd(std::string_view(exact.get(), c.text.size())), c.end) << c.text;
  }
}

TEST(JsonText, ResolvesEscapes) {
  struct Case {
    std::string literal, text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d\n\t\r\b\f")", "a\"b\\c/d\n\t\r\b\f"},
      {R"("\u05d3\u05df")", "דן"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud800")", "\xEF\xBF\xBD"},      // a lone high surrogate
      {R"("x\udc00y")", "x\xEF\xBF\xBDy"},  // a lone low surrogate
      {R"("\ud800\u0041")",
       "\xEF\xBF\xBD"
       "A"},  // a high one not followed by a low one
      {"\"\xff raw\"", "\xff raw"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::json::text(c.literal), c.text) << c.literal;
}

TEST(JsonCompact, DropsWhiteSpaceAndKeepsTokens) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"{ \"a\" : [ 1 , 2.50 ] ,\n \"b\" : null }", R"({"a":[1,2.50],"b":null})"},
      {R"({"t":"two  spaces \" and \\ \u00e9"})", R"({"t":"two  spaces \" and \\ \u00e9"})"},
      {R"(["<script>&"])", R"(["\u003cscript\u003e\u0026"])"},
      {"[\"\xE2\x80\xA8\"]", R"(["\u2028"])"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::json::compact(c.in), c.out) << c.in;
}

TEST(JsonWholeElements, ReadsTheWholeItemsOfADamagedDocument) {
  struct Case {
    std::string text;
    std::vector<std::string> elements;
  } cases[] = {
      // cut inside the third item: the two before it are whole
      {R"({"items":[{"id":"a"},{"id":"b","n":"x,]"}, {"id":"c","n":"ל)", {R"({"id":"a"})", R"({"id":"b","n":"x,]"})"}},
      // members before the list are stepped over, a nested list inside an item is whole
      {R"({"v":{"k":[1,2]},"items":[ {"g":[{"a":1}]} ,{"id")", {R"({"g":[{"a":1}]})"}},
      // junk after an item ends the reading there
      {R"({"items":[{"id":"a"} x {"id":"b"}]})", {R"({"id":"a"})"}},
      // a whole document gives every item
      {R"({"items":[{"id":"a"},{"id":"b"}],"cur":null})", {R"({"id":"a"})", R"({"id":"b"})"}},
      // cut before the list, or in a member before it
      {R"({"cur":{"id":"a","names":"ד)", {}},
      {R"({"items":)", {}},
      {R"({"items":{"id":"a"}})", {}},
      {R"([{"id":"a"}])", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (std::string_view e : app::json::wholeElements(c.text, "items")) got.emplace_back(e);
    EXPECT_EQ(got, c.elements) << c.text;
  }
}

}  // namespace
