// Trimming Unicode white space off UTF-8 text.
#include <gtest/gtest.h>

#include "lib/utf8.h"

namespace {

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
