// The page assets compiled into the program from web/, keyed by file name.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace app {

// Every embedded asset by its file name ("editor.html", "core.js", "logo.png", ...).
const std::map<std::string, std::string_view>& assets();

// One asset's bytes; empty when the build has no such file.
inline std::string_view asset(const std::string& name) {
  auto it = assets().find(name);
  return it == assets().end() ? std::string_view() : it->second;
}

}  // namespace app
