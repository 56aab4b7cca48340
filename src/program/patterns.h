// The text patterns of the program, compiled once.
#pragma once
#include <regex>

namespace app::patterns {

const std::regex& dayStamp();      // 2024-01-05 and nothing else
const std::regex& badFileChars();  // a run of characters a Windows file name may not hold
const std::regex& tokenLine();     // var TOKEN = "…" of a running instance's page; group 1
const std::regex& versionAttr();   // data-version="…"; group 1
const std::regex& appAttr();       // data-app="…"; group 1
const std::regex& hexColour();     // six hexadecimal digits
const std::regex& dataURL();       // data:image/(png|jpeg);base64,(…)

}  // namespace app::patterns
