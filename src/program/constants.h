// The program's fixed values: they reach pages and other instances, so they are not settings.
#pragma once

namespace app {

inline constexpr const char* kProductTitle = "Velitrum";
inline constexpr const char* kAppId = "ParvexVelitrum";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr int kFixedPort = 47924;
inline constexpr int kWindowWidth = 1400;
inline constexpr int kWindowHeight = 900;

// The maker's site, fixed when the program is built.
inline constexpr const char* kSiteUrl = VELITRUM_SITE_URL;
inline constexpr const char* kAppsUrl = VELITRUM_APPS_URL;

}  // namespace app
