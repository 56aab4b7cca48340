// The browser's command lines the program gives, from tests/lib/browser-arguments.json,
// which the suites that record the browser's calls read too.
#pragma once
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "support.h"

namespace testing_support {

// The list of kind ("pdf", "png", "window") with each {name} replaced by values[name];
// throws for a name values lack.
inline std::vector<std::string> browserArguments(const std::string& kind,
                                                 const std::map<std::string, std::string>& values) {
  static const std::string text =
      slurp(std::filesystem::path(__FILE__).parent_path() / ".." / "lib" / "browser-arguments.json");
  rapidjson::Document d;
  d.Parse(text.c_str());
  if (d.HasParseError() || !d.IsObject() || !d.HasMember(kind.c_str()))
    throw std::runtime_error("browser-arguments.json: no list " + kind);
  std::vector<std::string> out;
  for (const auto& v : d[kind.c_str()].GetArray()) {
    std::string a = v.GetString(), filled;
    for (std::size_t at = 0; at < a.size();) {
      std::size_t open = a.find('{', at), close = open == std::string::npos ? open : a.find('}', open);
      if (close == std::string::npos) {
        filled += a.substr(at);
        break;
      }
      auto value = values.find(a.substr(open + 1, close - open - 1));
      if (value == values.end()) throw std::runtime_error("no value for " + a);
      filled += a.substr(at, open - at) + value->second;
      at = close + 1;
    }
    out.push_back(filled);
  }
  return out;
}

}  // namespace testing_support
