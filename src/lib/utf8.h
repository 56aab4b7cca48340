// UTF-8 text and code points.
#pragma once
#include <string>
#include <string_view>

namespace utf8 {

// The length of the well-formed sequence that starts at byte i of text (1 to 4), with its
// code point in c; 0 when the byte begins none (a stray continuation byte, a cut-off
// sequence, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t next(std::string_view text, std::size_t i, char32_t& c);

// The code points of text; every byte that does not begin a well-formed sequence (overlong
// forms, surrogates and values past U+10FFFF included) becomes one U+FFFD, so that what
// comes out encodes as valid UTF-8 again.
std::u32string decode(const std::string& text);

// Code points as UTF-8.
std::string encode(const std::u32string& codePoints);

// True for a code point of Unicode's White_Space property (the no-break space included).
bool isSpace(char32_t c);

// text without the Unicode white space at its start and end; the bytes between are kept
// exactly, ill-formed ones included.
std::string trimSpace(std::string_view text);

}  // namespace utf8
