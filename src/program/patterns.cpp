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

std::optional<DataURL> matchDataURL(std::string_view text) {
  constexpr std::string_view kHead = "data:image/", kTail = ";base64,";
  if (text.substr(0, kHead.size()) != kHead) return std::nullopt;
  text.remove_prefix(kHead.size());
  std::string_view kind = text.substr(0, 3) == "png"    ? "png"
                          : text.substr(0, 4) == "jpeg" ? "jpeg"
                                                        : "";
  if (kind.empty() || text.substr(kind.size(), kTail.size()) != kTail) return std::nullopt;
  std::string_view payload = text.substr(kind.size() + kTail.size());
  // ECMAScript's "." takes every character but a line terminator, of which a byte text
  // holds only these two.
  if (payload.empty() || payload.find('\n') != std::string_view::npos ||
      payload.find('\r') != std::string_view::npos) {
    return std::nullopt;
  }
  return DataURL{kind, payload};
}

}  // namespace app::patterns
