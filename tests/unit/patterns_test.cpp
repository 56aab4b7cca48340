// The picture data URL, matched without the regular-expression engine: the same answers
// and groups as the pattern on small texts, and no trouble with a picture of megabytes.
#include "program/patterns.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Each text goes through both the std::regex pattern and the hand-written matcher. The pattern's
// verdict and its two groups, kind and payload, are the expected answers, so no row states its own
// result.
TEST(MatchDataURL, AgreesWithThePattern) {
  // The row with the NUL byte passes its length, 22 for the prefix plus 3, because a plain literal
  // would end at the NUL and test just "a".
  const std::string cases[] = {
      "data:image/png;base64,iVBORw0KGgo=",
      "data:image/jpeg;base64,/9j/4AAQ",
      "data:image/png;base64,x",
      "data:image/png;base64,not base64 at all!",
      "data:image/png;base64,a;base64,b",
      std::string("data:image/png;base64,a\0b", 25),
      "data:image/png;base64,",
      "data:image/png;base64,abc\n",
      "data:image/png;base64,ab\ncd",
      "data:image/png;base64,ab\rcd",
      "data:image/jpg;base64,abcd",
      "data:image/gif;base64,R0lGOD",
      "data:image/PNG;base64,abcd",
      "data:image/svg+xml;base64,abcd",
      "data:image/png;charset=utf-8;base64,abcd",
      "data:image/png,abcd",
      "data:image/pngx;base64,abcd",
      "data:image/jpe;base64,abcd",
      " data:image/png;base64,abcd",
      "DATA:image/png;base64,abcd",
      "data:image/",
      "data:image/png",
      "",
  };
  for (const auto& text : cases) {
    std::smatch m;
    bool want = std::regex_match(text, m, app::patterns::dataURL());
    auto got = app::patterns::matchDataURL(text);
    // A fatal check, since the lines below dereference got and need it filled whenever want is
    // true.
    ASSERT_EQ(got.has_value(), want) << text;
    if (want) {
      EXPECT_EQ(got->kind, m.str(1)) << text;
      EXPECT_EQ(got->payload, m.str(2)) << text;
    }
  }
}

TEST(MatchDataURL, TakesAPictureOfMegabytes) {
  std::string text = "data:image/jpeg;base64," + std::string(30 << 20, 'A');
  auto got = app::patterns::matchDataURL(text);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind, "jpeg");
  EXPECT_EQ(got->payload.size(), std::size_t{30} << 20);
  // The newline sits behind 31,457,280 good characters, so refusing it shows that the payload is
  // examined to its last byte.
  text += '\n';
  EXPECT_FALSE(app::patterns::matchDataURL(text));
}

}  // namespace
