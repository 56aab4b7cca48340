#include "lib/json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace app::json {
namespace {

// Appends the escape for one byte that needs it, or returns false.
bool escapeByte(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    case '\b':
      out += "\\b";
      return true;
    case '\f':
      out += "\\f";
      return true;
    case '<':
      out += "\\u003c";
      return true;
    case '>':
      out += "\\u003e";
      return true;
    case '&':
      out += "\\u0026";
      return true;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
        return true;
      }
      return false;
  }
}

}  // namespace

std::size_t escapeLineSeparator(std::string& out, std::string_view text, std::size_t i) {
  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2 ||
      static_cast<unsigned char>(text[i + 1]) != 0x80) {
    return 0;
  }
  unsigned char last = static_cast<unsigned char>(text[i + 2]);
  if (last != 0xA8 && last != 0xA9) return 0;
  out += last == 0xA8 ? "\\u2028" : "\\u2029";
  return 3;
}

bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::size_t took = escapeLineSeparator(out, text, i)) {
      i += took - 1;
    } else if (!escapeByte(out, static_cast<unsigned char>(text[i]))) {
      out += text[i];
    }
  }
  out += '"';
  return out;
}

std::string object(const std::map<std::string, std::string>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += quote(key);
    out += ':';
    out += value;
  }
  out += '}';
  return out;
}

std::string array(const std::vector<std::string>& elements) {
  std::string out = "[";
  for (const auto& e : elements) {
    if (out.size() > 1) out += ',';
    out += e;
  }
  out += ']';
  return out;
}

std::string strings(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const auto& t : texts) quoted.push_back(quote(t));
  return array(quoted);
}

bool valid(std::string_view text) {
  rapidjson::MemoryStream ms(text.data(), text.size());
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> ignore;
  // Without kParseStopWhenDoneFlag the reader insists on nothing but white space after the value.
  return !reader.Parse<rapidjson::kParseIterativeFlag>(ms, ignore).IsError();
}

std::string compact(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!inString) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      if (c == '"') inString = true;
      out += static_cast<char>(c);
      continue;
    }
    if (c == '\\') {  // an escape sequence stays as written
      out += s[i];
      if (i + 1 < s.size()) out += s[++i];
    } else if (c == '"') {
      inString = false;
      out += '"';
    } else if (c == '<' || c == '>' || c == '&') {
      escapeByte(out, c);
    } else if (std::size_t took = escapeLineSeparator(out, s, i)) {
      i += took - 1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace app::json
