// The program's fixed values: they reach pages and other instances, so they are not settings.
#pragma once

namespace app {

inline constexpr const char* kProductTitle = "Velitrum";
inline constexpr const char* kAppId = "ParvexVelitrum";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr int kFixedPort = 47924;
inline constexpr int kWindowWidth = 1400;
inline constexpr int kWindowHeight = 900;

// The maker's site, fixed when the program is built: defined in program/site.cpp, which
// each executable compiles with its own two addresses.
extern const char* const kSiteUrl;  // the home page, an https address ending in "/"
extern const char* const kAppsUrl;  // the apps page, an https address without a trailing "/"

// The path segment of this program's channel files below the apps page.
inline constexpr const char* kProductFolder = "velitrum";

}  // namespace app
