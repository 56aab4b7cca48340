/*
 * Reads JSON request bodies into variables the caller owns. decodeBody cuts the first complete
 * value out of the body, then decodeRecord walks its members and hands those with a matching key
 * to fill, which converts by the target's type. An absent member leaves its target untouched, so
 * the caller's initial values act as defaults.
 */
#include "server/body.h"

#include "lib/json.h"

namespace app {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Fills one field from one member's exact bytes; false on a value of the wrong kind.
bool fill(const Field& field, std::string_view raw) {
  // Tested before null is skipped, so this target receives even null, as its four bytes, and can
  // tell it from an absent member.
  if (auto* out = std::get_if<std::optional<std::string>*>(&field.out)) {
    **out = std::string(raw);
    return true;
  }
  if (raw == "null") return true;
  if (auto* out = std::get_if<std::string*>(&field.out)) {
    if (raw.empty() || raw[0] != '"') return false;
    **out = json::text(raw);
    return true;
  }
  if (auto* out = std::get_if<bool*>(&field.out)) {
    if (raw != "true" && raw != "false") return false;
    **out = raw == "true";
    return true;
  }
  auto* out = std::get<std::optional<std::vector<std::string>>*>(field.out);
  std::optional<std::vector<std::string>> elements = decodeArray(std::string(raw));
  if (!elements) return false;
  std::vector<std::string> list;
  for (const auto& e : *elements) {
    // A null element becomes an empty string, so later elements keep their positions.
    if (e == "null") {
      list.emplace_back();
    } else if (e[0] == '"') {
      list.push_back(json::text(e));
    } else {
      return false;
    }
  }
  *out = std::move(list);
  return true;
}

}  // namespace

std::optional<std::string> firstValue(const std::string& text) {
  std::optional<std::size_t> end = json::valueEnd(text);
  if (!end) return std::nullopt;
  std::size_t start = 0;
  while (start < *end && isSpace(text[start])) ++start;
  // The end offset counts leading whitespace: " 12 x" has start 1 and end 3, giving "12" and
  // dropping the rest.
  return text.substr(start, *end - start);
}

std::optional<std::string> decodeValue(const Request& req) {
  if (req.bodyTooLarge) return std::nullopt;
  return firstValue(req.body);
}

bool decodeRecord(const std::string& json, const std::vector<Field>& fields) {
  if (!json::valueEnd(json)) return false;
  std::size_t i = 0;
  while (i < json.size() && isSpace(json[i])) ++i;
  if (json.compare(i, 4, "null") == 0) return true;
  if (json[i] != '{') return false;
  for (const auto& m : json::members(std::string_view(json).substr(i))) {
    for (const auto& f : fields) {
      // Targets filled before a failure keep their new values, so callers must discard them on
      // false.
      if (json::sameKey(m.key, f.key) && !fill(f, m.value)) return false;
    }
  }
  return true;
}

std::optional<std::vector<std::string>> decodeArray(const std::string& json) {
  std::optional<std::string> value = firstValue(json);
  if (!value || value->empty() || (*value)[0] != '[') return std::nullopt;
  std::vector<std::string> out;
  for (std::string_view e : json::elements(*value)) out.emplace_back(e);
  return out;
}

bool decodeBody(const Request& req, const std::vector<Field>& fields) {
  auto value = decodeValue(req);
  return value && decodeRecord(*value, fields);
}

}  // namespace app
