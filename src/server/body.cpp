#include "server/body.h"

#include "lib/json.h"

namespace app {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Member {
  std::string_view key;  // as written, escapes and all
  std::string_view value;
};

// The end of the JSON string that starts at i (its opening quote).
std::size_t skipString(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return i;
}

// The end of the JSON value that starts at i.
std::size_t skipValue(std::string_view t, std::size_t i) {
  if (t[i] == '"') return skipString(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        i = skipString(t, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return i;
  }
  while (i < t.size() && !isSpace(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return i;
}

// The members of the object that starts at i, in order. Only called on text the reader
// has already found to be valid JSON, so the walk needs no checks of its own.
std::vector<Member> members(std::string_view t, std::size_t i) {
  std::vector<Member> out;
  auto skipSpace = [&] {
    while (i < t.size() && isSpace(t[i])) ++i;
  };
  ++i;  // the opening brace
  for (;;) {
    skipSpace();
    if (i >= t.size() || t[i] == '}') return out;
    std::size_t keyEnd = skipString(t, i);
    std::string_view key = t.substr(i + 1, keyEnd - i - 2);
    i = keyEnd;
    skipSpace();
    ++i;  // the colon
    skipSpace();
    std::size_t valueEnd = skipValue(t, i);
    out.push_back({key, t.substr(i, valueEnd - i)});
    i = valueEnd;
    skipSpace();
    if (i < t.size() && t[i] == ',') ++i;
  }
}

// A key as its text: escapes resolved.
std::string keyText(std::string_view written) {
  if (written.find('\\') == std::string_view::npos) return std::string(written);
  std::string quoted;
  quoted.reserve(written.size() + 2);
  quoted += '"';
  quoted.append(written);
  quoted += '"';
  return json::text(quoted);
}

// Fills one field from one member's exact bytes; false on a value of the wrong kind.
bool fill(const Field& field, std::string_view raw) {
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
  for (const auto& m : members(json, i)) {
    std::string key = keyText(m.key);
    for (const auto& f : fields) {
      if (json::sameKey(key, f.key) && !fill(f, m.value)) return false;
    }
  }
  return true;
}

std::optional<std::vector<std::string>> decodeArray(const std::string& json) {
  std::optional<std::string> value = firstValue(json);
  if (!value || value->empty() || (*value)[0] != '[') return std::nullopt;
  // The same plain walk as members(): the text is valid JSON.
  std::string_view t = *value;
  std::vector<std::string> out;
  std::size_t i = 1;  // after the opening bracket
  for (;;) {
    while (i < t.size() && isSpace(t[i])) ++i;
    if (i >= t.size() || t[i] == ']') return out;
    std::size_t end = skipValue(t, i);
    out.emplace_back(t.substr(i, end - i));
    i = end;
    while (i < t.size() && isSpace(t[i])) ++i;
    if (i < t.size() && t[i] == ',') ++i;
  }
}

bool decodeBody(const Request& req, const std::vector<Field>& fields) {
  auto value = decodeValue(req);
  return value && decodeRecord(*value, fields);
}

}  // namespace app
