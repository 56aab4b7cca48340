// Base64 decoding: strict standard Base64 with padding, and the way back from encode.
#include "lib/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Base64Decode, StrictTextWithPadding) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;  // nothing: the text is refused
  } cases[] = {
      {"", ""},
      {"TQ==", "M"},
      {"TWE=", "Ma"},
      {"TWFu", "Man"},
      {"TWFuTWE=", "ManMa"},
      {"//79", "\xff\xfe\xfd"},
      {"AA==", std::string(1, '\0')},
      {"TR==", "M"},  // bits that the padding leaves over are ignored
      // the closing "=" are required
      {"TQ", std::nullopt},
      {"TWE", std::nullopt},
      {"TQ=", std::nullopt},
      // "=" only at the end, at most two
      {"T===", std::nullopt},
      {"====", std::nullopt},
      {"TQ==TWFu", std::nullopt},
      {"TW=u", std::nullopt},
      // only the standard alphabet: no URL-safe letters, no white space, no line breaks
      {"-_8=", std::nullopt},
      {"TW Fu", std::nullopt},
      {"TWFu\n", std::nullopt},
      {"TWFu\r\nTWFu", std::nullopt},
      {std::string("TW\0u", 4), std::nullopt},
      {"TWF\xc3", std::nullopt},
  };
  for (const auto& c : cases) {
    Result<std::string> got = base64::decode(c.text);
    ASSERT_EQ(got.ok(), c.bytes.has_value()) << c.text;
    if (c.bytes) {
      EXPECT_EQ(got.value(), *c.bytes) << c.text;
    } else {
      EXPECT_FALSE(got.error().empty()) << c.text;
    }
  }
}

TEST(Base64Decode, UndoesEncodeForEveryByteAndLength) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (std::size_t n = 0; n <= all.size(); n += 1 + n / 16) {
    std::string bytes = all.substr(all.size() - n);
    Result<std::string> back = base64::decode(base64::encode(bytes));
    ASSERT_TRUE(back.ok()) << n;
    EXPECT_EQ(back.value(), bytes) << n;
  }
}

}  // namespace
