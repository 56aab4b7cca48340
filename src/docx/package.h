// The DOCX package: the body from the model's blocks, a fixed style sheet, a footer with
// the credit line, the document properties, the pictures, and the content types and
// relationships that tie them together, all in one ZIP archive built in memory.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "docx/model.h"
#include "lib/result.h"

namespace docx {

// Page sizes in twips: A4 portrait, and its landscape turn when wide.
inline constexpr int kPageShort = 11906;
inline constexpr int kPageLong = 16838;

// The bytes of a DOCX file for the model, or the archive writer's error. Builds one
// document at a time in the whole process (the build lock is held throughout); the date
// of the properties is the clock's time now, in UTC.
Result<std::string> makeDocx(const std::string& title, const std::string& credit,
                             const std::vector<DocBlock>& blocks, bool wide);

// The image relationship lines of the pictures that the build in progress has met, one
// per picture ("img" + n to "media/pic" + n + "." + ext), each ending in a line feed.
// Called only while a Build lives.
std::string picRels();

// The document properties' date form: the time in UTC, to the second, as
// 2024-03-05T07:08:09Z.
std::string w3cdtf(std::chrono::system_clock::time_point time);

// Replaces the clock makeDocx reads (tests); an empty function restores the real one.
void setDocxClock(std::function<std::chrono::system_clock::time_point()> now);

}  // namespace docx
