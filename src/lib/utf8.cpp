#include "lib/utf8.h"

namespace utf8 {
namespace {

// The code point whose sequence starts at byte i, and in len the bytes it takes; a byte
// that does not begin a well-formed sequence is U+FFFD of one byte.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  char32_t c = 0;
  len = next(s, i, c);
  if (len == 0) {
    len = 1;
    return U'\uFFFD';
  }
  return c;
}

}  // namespace

std::size_t next(std::string_view s, std::size_t i, char32_t& c) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
  if (len == 0 || i + len > s.size()) return 0;
  c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = c << 6 | (t & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not code points of text.
  static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return len;
}

std::u32string decode(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 0;
    out += decodeAt(s, i, len);
    i += len;
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string trimSpace(std::string_view text) {
  std::size_t start = 0, end = text.size(), len = 0;
  while (start < end && isSpace(decodeAt(text, start, len))) start += len;
  while (end > start) {
    // The sequence that ends the text: its lead byte is at most three bytes back.
    std::size_t lead = end - 1;
    while (lead > start && end - lead < 4 &&
           (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
      --lead;
    if (!isSpace(decodeAt(text, lead, len)) || lead + len != end) break;
    end = lead;
  }
  return std::string(text.substr(start, end - start));
}

}  // namespace utf8
