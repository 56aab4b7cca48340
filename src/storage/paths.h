// Paths as UTF-8 text, and the one look that tells a free name from a taken one.
#pragma once
#include <filesystem>
#include <string>

namespace app {

// A UTF-8 path text as a std::filesystem path, and back (so that Windows does not read
// the text in its ANSI code page).
std::filesystem::path fsPath(const std::string& utf8);
std::string pathText(const std::filesystem::path& path);

// True when the file system says clearly that nothing is at path; false when something
// is there or the check fails for another reason.
bool pathAbsent(const std::string& path);

}  // namespace app
