/*
 * Turns bytes into Base64 text and back, three bytes to four letters, through one alphabet string.
 * The decoding table is built from that string at compile time, so both directions agree on it.
 * Encoding accepts any bytes, while decoding stops at the first group with a foreign letter and
 * returns an error instead of the bytes decoded so far.
 */
#include "lib/base64.h"

#include <array>

namespace base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each letter of the alphabet; -1 for every other byte.
constexpr std::array<signed char, 256> kValues = [] {
  std::array<signed char, 256> v{};
  v.fill(-1);
  for (int i = 0; i < 64; ++i)
    v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return v;
}();

}  // namespace

std::string encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 letters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes remain; the missing ones count as zero bits and "=" fills their places. The
  // single byte 77 gives the values 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::string> decode(std::string_view text) {
  if (text.size() % 4 != 0) return Result<std::string>::failed("Base64 length not a multiple of 4");
  std::size_t pad = 0;
  // Nonempty text has at least four characters by now, so looking two from the end stays in range.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out(text.size() / 4 * 3 - pad, '\0');
  char* to = out.data();
  const std::size_t whole = text.size() - (pad ? 4 : 0);  // the quads without padding
  auto value = [&](std::size_t i) { return kValues[static_cast<unsigned char>(text[i])]; };
  for (std::size_t i = 0; i < whole; i += 4) {
    int a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
    // A single -1 makes the OR negative, so one test covers four letters. "=" also maps to -1,
    // which rejects padding before the last quad.
    if ((a | b | c | d) < 0) {
      return Result<std::string>::failed("not a Base64 letter near byte " + std::to_string(i));
    }
    unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                 static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
    *to++ = static_cast<char>(v >> 16);
    *to++ = static_cast<char>(v >> 8 & 0xFF);
    *to++ = static_cast<char>(v & 0xFF);
  }
  if (pad) {
    // The last quad: two or three letters, then the padding's "=".
    std::size_t i = whole;
    int a = value(i), b = value(i + 1), c = pad == 1 ? value(i + 2) : 0;
    if ((a | b | c) < 0) {
      return Result<std::string>::failed("not a Base64 letter near byte " + std::to_string(i));
    }
    unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
                 static_cast<unsigned>(c) << 6;
    *to++ = static_cast<char>(v >> 16);
    if (pad == 1) *to++ = static_cast<char>(v >> 8 & 0xFF);
  }
  return out;
}

}  // namespace base64
