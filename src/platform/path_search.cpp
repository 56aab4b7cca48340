/*
 * Lists where a named program might be by splitting text alone; the disk is not consulted, so a
 * candidate may not exist.
 */
#include "platform/path_search.h"

namespace platform {

std::vector<std::string> pathCandidates(const std::string& name, const std::string& pathValue) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return {name};
  const std::string path = pathValue.empty() ? "/usr/local/bin:/usr/bin:/bin" : pathValue;
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      std::string dir = path.substr(start, end - start);
      out.push_back(dir.back() == '/' ? dir + name : dir + "/" + name);
    }
    // After the last entry end is path.size(), so this passes it and ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace platform
