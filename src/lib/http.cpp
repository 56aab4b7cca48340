/*
 * Looks up headers and query parameters and builds plain-text replies. queryParam splits the raw
 * query at "&" and "=" before it decodes either side, so an encoded separator stays part of its
 * name or value.
 */
#include "lib/http.h"

#include <algorithm>

namespace app {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      // Both digits must be there; otherwise the "%" is kept as it is: "%41" gives "A", while
      // "100%" and "%zz" stay unchanged.
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string Request::header(std::string_view name) const {
  // Folds ASCII letters only, whatever the locale.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [n, value] : headers) {
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(),
                   [&](char a, char b) { return lower(a) == lower(b); }))
      return value;
  }
  return {};
}

Reply plainText(int status, const std::string& message) {
  Reply r;
  r.status = status;
  r.headers = {{"Content-Type", "text/plain; charset=utf-8"},
               {"X-Content-Type-Options", "nosniff"}};
  r.body = message + "\n";
  return r;
}

std::string queryParam(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  // With start equal to the size, one last empty pair is read; start then passes the size and the
  // loop ends.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    std::size_t eq = pair.find('=');
    // Without "=", eq is npos and substr takes the whole pair: "flag" is a name with an empty
    // value.
    std::string key = percentDecode(pair.substr(0, eq));
    if (key == name) return eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
    start = end + 1;
  }
  return "";
}

}  // namespace app
