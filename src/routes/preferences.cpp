#include "routes/preferences.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <regex>
#include <string>

#include "server/body.h"
#include "storage/preferences.h"

namespace app {

ApiResult abroadRoute(const Request& req) {
  // Taken as its exact bytes, so that a missing member is told apart from false.
  std::optional<std::string> abroad;
  if (!decodeBody(req, {{"abroad", &abroad}}) || !abroad ||
      (*abroad != "true" && *abroad != "false"))
    return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Abroad = *abroad == "true";
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(kPrefsFailed);
}

namespace {

// A city id (lower-case letters), or a latitude and a longitude in decimal degrees within
// their ranges, joined by a comma, and after another comma a time zone's name (IANA's
// form: "America/Argentina/Buenos_Aires", "Etc/GMT+3"), whose meaning the page knows.
bool isPlace(const std::string& text) {
  static const std::regex city("[a-z]{2,16}");
  static const std::regex coords(
      R"((-?\d{1,2}(?:\.\d{1,6})?),(-?\d{1,3}(?:\.\d{1,6})?)(?:,[A-Za-z][\w+-]{0,29}(?:/[\w+-]{1,30}){0,2})?)");
  std::smatch m;
  if (std::regex_match(text, city)) return true;
  if (!std::regex_match(text, m, coords)) return false;
  return std::abs(std::stod(m[1].str())) <= 90 && std::abs(std::stod(m[2].str())) <= 180;
}

}  // namespace

ApiResult placeRoute(const Request& req) {
  // Filled only by a text member: what is left of these is refused below.
  std::string place = "?", shabbatEnd = "?";
  if (!decodeBody(req, {{"place", &place}, {"shabbatEnd", &shabbatEnd}}) || !isPlace(place) ||
      (shabbatEnd != "" && shabbatEnd != "72"))
    return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  prefs.Place = place;
  prefs.ShabbatEnd = shabbatEnd;
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(kPrefsFailed);
}

}  // namespace app
