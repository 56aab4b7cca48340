#include "app/body.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstring>

namespace app {
namespace {

constexpr unsigned kFirstValue = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The byte span of every member value at the top level of an object, found while the
// reader checks the whole value. Spans start at the value's first byte and end after its last.
struct MemberSpans : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberSpans> {
  struct Member {
    std::string key;
    std::size_t start = 0, end = 0;
  };
  const char* text = nullptr;
  std::size_t size = 0;
  rapidjson::MemoryStream* stream = nullptr;
  int depth = 0;
  bool topIsObject = false, topIsNull = false;
  std::vector<Member> members;

  std::size_t valueStart() const {  // the first byte after the key's ':'
    std::size_t i = members.back().start;
    while (i < size && (isSpace(text[i]) || text[i] == ':')) ++i;
    return i;
  }
  bool scalar() {
    if (depth == 1 && !members.empty()) {
      members.back().start = valueStart();
      members.back().end = stream->Tell();
    }
    return true;
  }
  bool Default() { return scalar(); }
  bool Null() {
    if (depth == 0) topIsNull = true;
    return scalar();
  }
  bool String(const char*, rapidjson::SizeType, bool) { return scalar(); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (depth == 1) {
      members.push_back({std::string(s, n), stream->Tell(), 0});
    }
    return true;
  }
  bool StartObject() {
    if (depth == 0) topIsObject = true;
    if (depth == 1 && !members.empty()) members.back().start = valueStart();
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return endContainer(); }
  bool StartArray() {
    if (depth == 1 && !members.empty()) members.back().start = valueStart();
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return endContainer(); }
  // The iterative reader reports a container's end before it takes the closing bracket.
  bool endContainer() {
    if (--depth == 1 && !members.empty()) members.back().end = stream->Tell() + 1;
    return true;
  }
};

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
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

std::optional<std::string> decodeValue(const Request& req) {
  if (req.bodyTooLarge) return std::nullopt;
  const std::string& b = req.body;
  rapidjson::MemoryStream ms(b.data(), b.size());
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> ignore;
  if (reader.Parse<kFirstValue>(ms, ignore).IsError()) return std::nullopt;
  std::size_t start = 0, end = ms.Tell();
  while (start < end && isSpace(b[start])) ++start;
  while (end > start && isSpace(b[end - 1])) --end;
  return b.substr(start, end - start);
}

bool decodeRecord(std::string_view json, const std::vector<Field>& fields) {
  rapidjson::MemoryStream ms(json.data(), json.size());
  MemberSpans spans;
  spans.text = json.data();
  spans.size = json.size();
  spans.stream = &ms;
  rapidjson::Reader reader;
  if (reader.Parse<kFirstValue>(ms, spans).IsError()) return false;
  if (spans.topIsNull) return true;
  if (!spans.topIsObject) return false;
  for (const auto& m : spans.members) {
    for (const auto& f : fields) {
      if (equalFold(m.key, f.key) &&
          !fill(f, json.substr(m.start, m.end - m.start))) {
        return false;
      }
    }
  }
  return true;
}

bool decodeBody(const Request& req, const std::vector<Field>& fields) {
  auto value = decodeValue(req);
  return value && decodeRecord(*value, fields);
}

}  // namespace app
