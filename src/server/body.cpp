#include "server/body.h"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include <cstring>

#include "lib/json.h"

namespace app {
namespace {

constexpr unsigned kFirstValue = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag;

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
  rapidjson::Document doc;
  doc.Parse(quoted.c_str());
  return doc.IsString() ? std::string(doc.GetString(), doc.GetStringLength()) : std::string();
}

// Fills one field from one member's exact bytes; false on a value of the wrong kind.
bool fill(const Field& field, std::string_view raw) {
  if (auto* out = std::get_if<std::optional<std::string>*>(&field.out)) {
    **out = std::string(raw);
    return true;
  }
  rapidjson::Document doc;
  doc.Parse<kFirstValue>(raw.data(), raw.size());
  if (doc.HasParseError()) return false;
  if (doc.IsNull()) return true;
  if (auto* out = std::get_if<std::string*>(&field.out)) {
    if (!doc.IsString()) return false;
    (*out)->assign(doc.GetString(), doc.GetStringLength());
    return true;
  }
  if (auto* out = std::get_if<bool*>(&field.out)) {
    if (!doc.IsBool()) return false;
    **out = doc.GetBool();
    return true;
  }
  auto* out = std::get<std::optional<std::vector<std::string>>*>(field.out);
  if (!doc.IsArray()) return false;
  std::vector<std::string> list;
  for (const auto& v : doc.GetArray()) {
    if (v.IsNull()) {
      list.emplace_back();
    } else if (v.IsString()) {
      list.emplace_back(v.GetString(), v.GetStringLength());
    } else {
      return false;
    }
  }
  *out = std::move(list);
  return true;
}

}  // namespace

std::optional<std::string> firstValue(const std::string& text) {
  // A std::string's text ends in a NUL, which the fast string stream takes as the end;
  // a NUL inside the text is no valid JSON anyway.
  rapidjson::StringStream ms(text.c_str());
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> ignore;
  if (reader.Parse<kFirstValue>(ms, ignore).IsError()) return std::nullopt;
  std::size_t start = 0, end = ms.Tell();
  while (start < end && isSpace(text[start])) ++start;
  while (end > start && isSpace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::optional<std::string> decodeValue(const Request& req) {
  if (req.bodyTooLarge) return std::nullopt;
  return firstValue(req.body);
}

bool decodeRecord(const std::string& json, const std::vector<Field>& fields) {
  rapidjson::StringStream ms(json.c_str());
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> ignore;
  if (reader.Parse<kFirstValue>(ms, ignore).IsError()) return false;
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
