// UTF-8 sequences: the well-formed ones are taken whole, every other byte alone; Unicode
// white space trimmed off both ends.
#include "lib/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Next, LengthAndCodePointOfTheSequenceAtAByte) {
  struct Case {
    std::string text;
    std::size_t len;  // 0: no well-formed sequence begins at byte 0
    char32_t c;
  } cases[] = {
      {"a", 1, U'a'},
      {std::string(1, '\0'), 1, 0},
      {"\xd7\xa9", 2, U'\u05E9'},         // ש
      {"\xe2\x80\xa8", 3, U'\u2028'},     // line separator
      {"\xef\xbf\xbf", 3, 0xFFFF},        // a non-character still decodes
      {"\xf0\x9f\x98\x80", 4, 0x1F600},   // outside the basic plane
      {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},  // the last code point
      {"\xf4\x90\x80\x80", 0, 0},         // past U+10FFFF
      {"\xed\xa0\x80", 0, 0},             // a surrogate
      {"\xc0\xaf", 0, 0},                 // overlong
      {"\xe0\x80\xaf", 0, 0},             // overlong
      {"\x80", 0, 0},                     // a stray continuation byte
      {"\xd7", 0, 0},                     // cut off
      {"\xe2\x80", 0, 0},                 // cut off
      {"\xe2\x28\xa1", 0, 0},             // broken in the middle
      {"\xff", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t got = 0;
    std::size_t len = utf8::next(c.text, 0, got);
    EXPECT_EQ(len, c.len) << testing::PrintToString(c.text);
    if (len) {
      EXPECT_EQ(got, c.c) << testing::PrintToString(c.text);
    }
  }
}

TEST(Utf8Decode, ReplacesEachByteThatBeginsNoSequence) {
  EXPECT_EQ(utf8::decode("a\xd7\xa9\xe2\x80z\xff"), U"a\u05E9\uFFFD\uFFFDz\uFFFD");
  EXPECT_EQ(utf8::encode(utf8::decode("\xf0\x9f\x98\x80\xed\xa0\x80")),
            "\xf0\x9f\x98\x80\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text, trimmed;
  } cases[] = {
      {" \t a  b \r\n", "a  b"},
      // no-break space, ideographic space, line separator, next line
      {"\xC2\xA0\xE3\x80\x80id\xE2\x80\xA8\xC2\x85", "id"},
      {" \xC2\xA0 ", ""},
      {"", ""},
      // ill-formed bytes are no white space and stay as they were
      {" \xFF ", "\xFF"},
      {"a \xE2\x80", "a \xE2\x80"},
      {"\x80 a", "\x80 a"},
      // a zero-width space is not white space
      {"\u200Ba", "\u200Ba"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::trimSpace(c.text), c.trimmed) << c.text;
}

}  // namespace
