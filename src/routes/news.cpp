#include "routes/news.h"

#include <mutex>
#include <string>

#include "news/news.h"
#include "server/body.h"
#include "storage/preferences.h"

namespace app {

ApiResult newsRoute(const Request&) {
  // The news lock is taken and released inside fetchNews, before the prefs lock: the two
  // are never held together.
  news::News answer = news::fetchNews();
  Prefs prefs;
  {
    std::lock_guard<std::mutex> hold(prefsLock());
    prefs = loadPrefs();
  }
  // answer is a copy: filtering it leaves the cache whole.
  std::erase_if(answer.Ads, [&](const news::NewsAd& a) {
    auto seen = prefs.Seen.find(a.Id);
    return seen != prefs.Seen.end() && seen->second;
  });
  return ApiResult::json(news::toJSON(answer));
}

ApiResult adSeenRoute(const Request& req) {
  std::string id;
  if (!decodeBody(req, {{"id", &id}})) return ApiResult::fail(kBadInput);
  std::lock_guard<std::mutex> hold(prefsLock());
  Prefs prefs = loadPrefs();
  if (!id.empty() && id.size() <= kMaxSeenId) prefs.Seen[id] = true;
  // Saved whether or not anything was marked.
  Status saved = savePrefs(prefs);
  return saved.ok() ? ApiResult::done() : ApiResult::fail(kPrefsFailed);
}

}  // namespace app
