// JSON as the program writes it: escaping that keeps replies out of markup and scripts.
#include <gtest/gtest.h>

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
  for (const char* ok : {"null", " {\"a\":[1,2]} \n", "\"x\"", "-0.5e3"}) {
    EXPECT_TRUE(app::json::valid(ok)) << ok;
  }
  for (const char* bad : {"", "{} {}", "{\"a\":}", "nul", "{'a':1}", "[1,]"}) {
    EXPECT_FALSE(app::json::valid(bad)) << bad;
  }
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

}  // namespace
