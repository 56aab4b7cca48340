// The site channel on any two files from the maker's site: the version file and the
// announcements file (the input cut at its first NUL byte). Whatever they hold, the
// answer is valid JSON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/json.h"
#include "news/news.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\0');
  std::string version = input.substr(0, cut);
  std::string ads = cut == std::string::npos ? "" : input.substr(cut + 1);
  news::setNewsFetch([&](const std::string& url, std::chrono::milliseconds, std::size_t) {
    bool isAds = url.find("ads.json") != std::string::npos;
    return Result<std::string>(isAds ? ads : version);
  });
  std::string reply = news::toJSON(news::fetchNews());
  if (!app::json::valid(reply)) std::abort();
  return 0;
}
