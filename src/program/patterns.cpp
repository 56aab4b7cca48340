#include "program/patterns.h"

namespace app::patterns {

// ECMAScript grammar: \d means ASCII digits only, as a day stamp wants.
const std::regex& dayStamp() {
  static const std::regex re(R"re(^\d{4}-\d{2}-\d{2}$)re");
  return re;
}
const std::regex& badFileChars() {
  static const std::regex re(R"re([<>:"/\\|?*\x00-\x1f]+)re");
  return re;
}
const std::regex& tokenLine() {
  static const std::regex re(R"re(var TOKEN = "([0-9a-f]+)")re");
  return re;
}
const std::regex& versionAttr() {
  static const std::regex re(R"re(data-version="([0-9.]+)")re");
  return re;
}
const std::regex& appAttr() {
  static const std::regex re(R"re(data-app="([A-Za-z]+)")re");
  return re;
}
const std::regex& hexColour() {
  static const std::regex re(R"re(^[0-9A-Fa-f]{6}$)re");
  return re;
}
const std::regex& dataURL() {
  static const std::regex re(R"re(^data:image/(png|jpeg);base64,(.+)$)re");
  return re;
}

}  // namespace app::patterns
