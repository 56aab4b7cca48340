// The text patterns of the program, compiled once.
#pragma once
#include <optional>
#include <regex>
#include <string_view>

namespace app::patterns {

const std::regex& dayStamp();      // 2024-01-05 and nothing else
const std::regex& badFileChars();  // a run of characters a Windows file name may not hold
const std::regex& tokenLine();     // var TOKEN = "…" of a running instance's page; group 1
const std::regex& versionAttr();   // data-version="…"; group 1
const std::regex& appAttr();       // data-app="…"; group 1
const std::regex& hexColour();     // six hexadecimal digits
const std::regex& dataURL();       // data:image/(png|jpeg);base64,(…)

// The two groups of dataURL() in a whole text: the picture kind and its Base64 text.
struct DataURL {
  std::string_view kind;     // "png" or "jpeg"
  std::string_view payload;  // at least one character, no line break
};

// Matches text as dataURL() does, in one pass and without the regular-expression engine,
// whose matcher recurses once per character of (.+) and so overflows the stack on a
// picture of a hundred kilobytes or more.
std::optional<DataURL> matchDataURL(std::string_view text);

}  // namespace app::patterns
