#include "server/guard.h"

#include "lib/json.h"
#include "lifecycle/activity.h"
#include "platform/platform.h"

namespace app {
namespace {

// Compares two texts in time that depends on their lengths alone.
bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

class GuardedRoutes : public Routes {
 public:
  GuardedRoutes(RouteTable table, std::string address, std::string token)
      : table_(std::move(table)), address_(std::move(address)), token_(std::move(token)) {}

  bool admit(int ourPort, int peerPort) override {
    return platform::peerIsSameUser(ourPort, peerPort);
  }

  std::optional<Reply> screen(const Request& req) override {
    // A second Host header could name another host than the one compared.
    if (req.hostHeaders > 1) return plainText(400, "bad request");
    if (req.host != address_) return plainText(403, "forbidden");
    seen();
    if (table_.ownPagesOnly.count(req.path) && !fromOwnPage(req)) {
      return plainText(403, "forbidden");
    }
    if (table_.api.count(req.path)) {
      if (!sameSecret(req.token, token_)) return plainText(403, "forbidden");
      if (req.method != "POST" && req.method != "GET") return plainText(405, "method");
    }
    return std::nullopt;
  }

  bool readsBody(const Request& req) override {
    return table_.api.count(req.path) && !table_.ignoreBody.count(req.path);
  }

  Reply serve(const Request& req) override {
    if (auto api = table_.api.find(req.path); api != table_.api.end()) {
      return envelope(api->second(req));
    }
    if (auto page = table_.pages.find(req.path); page != table_.pages.end()) {
      return page->second(req);
    }
    return table_.fallback(req);
  }

  // A request that one of this program's pages made: the browser says so in
  // Sec-Fetch-Site, or, where it sends no such header, the Referer is one of our pages.
  // Another site's page (an image or a form pointed at us) is neither.
  bool fromOwnPage(const Request& req) const {
    if (!req.fetchSite.empty()) return req.fetchSite == "same-origin";
    return req.referer.rfind("http://" + address_ + "/", 0) == 0;
  }

 private:
  RouteTable table_;
  std::string address_;
  std::string token_;
};

}  // namespace

Reply envelope(const ApiResult& result) {
  Reply r;
  r.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}};
  if (result.error) {
    r.status = 400;
    r.body = json::object({{"error", json::quote(*result.error)}});
  } else if (result.value) {
    r.body = *result.value;
  } else {
    r.body = R"({"ok":true})";
  }
  r.body += '\n';
  return r;
}

std::unique_ptr<Routes> guard(RouteTable table, std::string address, std::string token) {
  return std::make_unique<GuardedRoutes>(std::move(table), std::move(address), std::move(token));
}

}  // namespace app
