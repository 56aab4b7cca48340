#include "lib/json.h"

#include <cstdint>
#include <cstring>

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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t skipSpace(std::string_view t, std::size_t i) {
  while (i < t.size() && isSpace(t[i])) ++i;
  return i;
}

// One past the closing quote of the string whose opening quote is at i, or npos.
std::size_t stringEnd(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    // Eight plain bytes at a time: none a quote, a backslash or a control character (a
    // word with one of them, or now and then another, goes on byte by byte).
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (i + 8 <= t.size()) {
      std::uint64_t w;
      std::memcpy(&w, t.data() + i, 8);
      auto zeroIn = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
      if (zeroIn(w ^ (ones * '"')) | zeroIn(w ^ (ones * '\\')) | ((w - ones * 0x20) & ~w & highs)) break;
      i += 8;
    }
    if (i >= t.size()) break;
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '"') return i + 1;
    if (c < 0x20) return std::string_view::npos;  // control characters must be escaped
    if (c != '\\') continue;
    if (++i >= t.size()) return std::string_view::npos;
    switch (t[i]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        if (t.size() - i <= 4) return std::string_view::npos;
        for (std::size_t k = 1; k <= 4; ++k) {
          if (hexDigit(t[i + k]) < 0) return std::string_view::npos;
        }
        i += 4;
        break;
      default:
        return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// One past the number that starts at i, or npos. Any number of digits is allowed.
std::size_t numberEnd(std::string_view t, std::size_t i) {
  auto digits = [&] {
    std::size_t from = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    return i > from;
  };
  if (t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return std::string_view::npos;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return std::string_view::npos;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return std::string_view::npos;
  }
  return i;
}

std::size_t literalEnd(std::string_view t, std::size_t i) {
  for (std::string_view word : {"true", "false", "null"}) {
    if (t.substr(i, word.size()) == word) return i + word.size();
  }
  return std::string_view::npos;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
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
  std::optional<std::size_t> end = valueEnd(text);
  return end && skipSpace(text, *end) == text.size();
}

std::optional<std::size_t> valueEnd(std::string_view t, std::size_t i) {
  constexpr std::size_t bad = std::string_view::npos;
  // After an opening brace or a comma inside an object: a key, then its colon.
  auto key = [&](std::size_t at) {
    at = skipSpace(t, at);
    if (at >= t.size() || t[at] != '"') return bad;
    at = skipSpace(t, stringEnd(t, at));
    if (at >= t.size() || t[at] != ':') return bad;
    return at + 1;
  };
  std::vector<char> open;  // the containers around the value being read, innermost last
  for (;;) {
    i = skipSpace(t, i);
    if (i >= t.size()) return std::nullopt;
    char c = t[i];
    if (c == '{' || c == '[') {
      std::size_t inside = skipSpace(t, i + 1);
      if (inside < t.size() && t[inside] == (c == '{' ? '}' : ']')) {
        i = inside + 1;  // an empty container is a whole value
      } else {
        open.push_back(c);
        i = c == '{' ? key(i + 1) : i + 1;
        if (i == bad) return std::nullopt;
        continue;
      }
    } else if (c == '"') {
      i = stringEnd(t, i);
    } else if (c == '-' || isDigit(c)) {
      i = numberEnd(t, i);
    } else {
      i = literalEnd(t, i);
    }
    if (i == bad) return std::nullopt;
    // A value is complete: close the containers it completes, or go on to the next member.
    for (;;) {
      if (open.empty()) return i;
      i = skipSpace(t, i);
      if (i >= t.size()) return std::nullopt;
      if (t[i] == (open.back() == '{' ? '}' : ']')) {
        open.pop_back();
        ++i;
        continue;
      }
      if (t[i] != ',') return std::nullopt;
      i = open.back() == '{' ? key(i + 1) : i + 1;
      if (i == bad) return std::nullopt;
      break;
    }
  }
}

std::string text(std::string_view literal) {
  std::string out;
  if (literal.size() < 2) return out;
  std::string_view s = literal.substr(1, literal.size() - 2);
  out.reserve(s.size());
  auto hex4 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
      v = v * 16 + static_cast<std::uint32_t>(hexDigit(s[at + k]));
    return v;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        if (i + 4 >= s.size()) break;  // never so in a literal valueEnd accepted
        std::uint32_t cp = hex4(i + 1);
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 6 < s.size() && s[i + 1] == '\\' &&
            s[i + 2] == 'u') {
          std::uint32_t low = hex4(i + 3);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        appendUtf8(out, cp);
        break;
      }
      default:
        out += e;  // \" \\ and \/
    }
  }
  return out;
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

std::vector<std::string_view> wholeElements(std::string_view t, std::string_view key) {
  std::vector<std::string_view> out;
  std::size_t i = skipSpace(t, 0);
  if (i >= t.size() || t[i] != '{') return out;
  ++i;
  for (;;) {
    i = skipSpace(t, i);
    if (i >= t.size() || t[i] != '"') return out;
    std::size_t keyEnd = stringEnd(t, i);
    if (keyEnd == std::string_view::npos) return out;
    bool wanted = text(t.substr(i, keyEnd - i)) == key;
    i = skipSpace(t, keyEnd);
    if (i >= t.size() || t[i] != ':') return out;
    i = skipSpace(t, i + 1);
    if (wanted) break;
    std::optional<std::size_t> end = valueEnd(t, i);
    if (!end) return out;
    i = skipSpace(t, *end);
    if (i >= t.size() || t[i] != ',') return out;
    ++i;
  }
  if (i >= t.size() || t[i] != '[') return out;
  ++i;
  for (;;) {
    i = skipSpace(t, i);
    std::optional<std::size_t> end = valueEnd(t, i);
    if (!end) return out;
    out.push_back(t.substr(i, *end - i));
    i = skipSpace(t, *end);
    if (i >= t.size() || t[i] != ',') return out;
    ++i;
  }
}

}  // namespace app::json

namespace app::json {
namespace {

// The end of the value that starts at i in text the scanner accepted: strings are
// skipped by their quotes, lists and objects by their brackets, any other token by the
// byte that ends it.
std::size_t skipValue(std::string_view t, std::size_t i) {
  auto skipString = [&](std::size_t j) {
    for (++j; j < t.size(); ++j) {
      if (t[j] == '\\') {
        ++j;
      } else if (t[j] == '"') {
        return j + 1;
      }
    }
    return j;
  };
  if (t[i] == '"') return skipString(i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '"') {
        i = skipString(i);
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

// Calls each(start, end) for every element of the list or object that opens at t[i]; for
// an object, the elements are its keys and values in turn.
template <class Each>
void walk(std::string_view t, std::size_t i, Each each) {
  ++i;  // the opening bracket
  for (;;) {
    i = skipSpace(t, i);
    if (i >= t.size() || t[i] == '}' || t[i] == ']') return;
    std::size_t end = skipValue(t, i);
    each(i, end);
    i = skipSpace(t, end);
    if (i < t.size() && (t[i] == ',' || t[i] == ':')) ++i;
  }
}

}  // namespace

std::vector<Member> members(std::string_view t) {
  std::vector<Member> out;
  std::size_t i = skipSpace(t, 0);
  if (i >= t.size() || t[i] != '{') return out;
  bool isKey = true;
  walk(t, i, [&](std::size_t start, std::size_t end) {
    std::string_view part = t.substr(start, end - start);
    if (isKey) {
      // Most keys have no escapes; only those need the full reading.
      std::string_view inner = part.substr(1, part.size() - 2);
      out.push_back({inner.find('\\') == std::string_view::npos ? std::string(inner) : text(part),
                     {}});
    } else {
      out.back().value = part;
    }
    isKey = !isKey;
  });
  return out;
}

std::vector<std::string_view> elements(std::string_view t) {
  std::vector<std::string_view> out;
  std::size_t i = skipSpace(t, 0);
  if (i >= t.size() || t[i] != '[') return out;
  walk(t, i, [&](std::size_t start, std::size_t end) { out.push_back(t.substr(start, end - start)); });
  return out;
}

}  // namespace app::json
