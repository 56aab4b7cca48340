// Page assembly: filling templates with the assets and values, and writing pages.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api.h"

namespace app {

// Fills a page template: the assets, then the signature, then the values (token,
// images, title, version, application id, the maker's site address, and the job's data
// and parts, "null" when absent). Values put in by the last pass are never scanned again.
std::string fillPage(std::string_view tmpl, const std::optional<std::string>& data,
                     const std::optional<std::vector<std::string>>& parts);

// JSON text made safe to stand inside a script element: "<", U+2028 and U+2029 escaped.
std::string scriptSafe(std::string_view json);

// A finished page with the page headers.
Reply pageReply(std::string page);

// "data:image/png;base64," and the bytes in standard Base64.
std::string pngDataURL(std::string_view png);

// The page routes "/" (the editor page, filled once here), "/alive" and "/gosite".
PageRoute editorRoute();
PageRoute aliveRoute();
PageRoute gositeRoute();

}  // namespace app
