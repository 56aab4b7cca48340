// fillPage with any job data and parts: the kit page is filled with the data as sent
// (script-safe), and nothing the job holds can end the page's script element or open a
// comment. Placeholder words inside the job's texts stay as typed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/json.h"
#include "server/assets.h"
#include "server/pages.h"

namespace {

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The data is a JSON value as the output routes store it; the parts are the input's lines.
  std::size_t cut = input.find('\n');
  std::string raw = input.substr(0, cut);
  if (!app::json::valid(raw)) raw = app::json::quote(raw);
  std::vector<std::string> parts;
  if (cut != std::string::npos) {
    std::string rest = input.substr(cut + 1);
    for (std::size_t at = 0; at <= rest.size();) {
      std::size_t end = rest.find('\n', at);
      if (end == std::string::npos) end = rest.size();
      parts.push_back(rest.substr(at, end - at));
      at = end + 1;
    }
  }
  static const std::string empty = app::fillPage(app::asset("kit.html"), std::nullopt, std::nullopt);
  std::string page = app::fillPage(app::asset("kit.html"), raw, parts);
  std::string lower = page, emptyLower = empty;
  for (auto* t : {&lower, &emptyLower}) {
    for (char& c : *t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (const char* word : {"</script", "<!--"}) {
    if (count(lower, word) != count(emptyLower, word)) std::abort();
  }
  if (page.find(app::scriptSafe(raw)) == std::string::npos) std::abort();
  return 0;
}
