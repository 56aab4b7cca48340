// The program's fixed values: they reach pages and other instances, so they are not settings.
#pragma once

namespace app {

inline constexpr const char* kProductTitle = "Velitrum";
inline constexpr const char* kAppId = "ParvexVelitrum";
inline constexpr int kFixedPort = 47924;
inline constexpr int kWindowWidth = 1400;
inline constexpr int kWindowHeight = 900;

// The version ("1.0.0") and the maker's site, fixed when the program is built: defined in
// program/site.cpp, which each executable compiles with its own values (the Windows tests
// build a later version of the program to update to).
extern const char* const kVersion;
extern const char* const kSiteUrl;  // the home page, an https address ending in "/"
extern const char* const kAppsUrl;  // the apps page, an https address without a trailing "/"

// The path segment of this program's channel files below the apps page.
inline constexpr const char* kProductFolder = "velitrum";

}  // namespace app
