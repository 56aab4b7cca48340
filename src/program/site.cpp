// The version and the two addresses of the maker's site. The build compiles this file once
// per executable, each time with its own VELITRUM_VERSION, VELITRUM_SITE_URL and
// VELITRUM_APPS_URL, so that changing them rebuilds nothing else.
#include "program/constants.h"

namespace app {

const char* const kVersion = VELITRUM_VERSION;
const char* const kSiteUrl = VELITRUM_SITE_URL;
const char* const kAppsUrl = VELITRUM_APPS_URL;

}  // namespace app
