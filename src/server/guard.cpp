#include "server/guard.h"

#include <map>

#include "lib/hmac.h"
#include "lib/json.h"
#include "instance/activity.h"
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

// A nonce the page may send: 16 to 64 hexadecimal characters.
bool isNonce(const std::string& nonce) {
  return nonce.size() >= 16 && nonce.size() <= 64 &&
         nonce.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class GuardedRoutes : public Routes {
 public:
  GuardedRoutes(RouteTable table, std::string address, std::string token, std::string proofKey)
      : table_(std::move(table)),
        address_(std::move(address)),
        token_(std::move(token)),
        proofKey_(std::move(proofKey)) {}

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
      if (!sameSecret(req.header(kTokenHeader), token_)) return proved(plainText(403, "forbidden"), req);
      if (req.method != "POST" && req.method != "GET") return proved(plainText(405, "method"), req);
    }
    return std::nullopt;
  }

  bool readsBody(const Request& req) override {
    return table_.api.count(req.path) && !table_.ignoreBody.count(req.path);
  }

  Reply serve(const Request& req) override {
    if (auto api = table_.api.find(req.path); api != table_.api.end()) {
      return proved(envelope(api->second(req)), req);
    }
    // Any other reply to a page's call is this program's as well (a 404 for an unknown path).
    if (auto page = table_.pages.find(req.path); page != table_.pages.end()) {
      return proved(page->second(req), req);
    }
    return proved(table_.fallback(req), req);
  }

  // Every reply to a call that sent a nonce proves that it comes from this program (on an
  // API path its refusals too):
  // X-Proof is the HMAC-SHA256 of the request's X-Nonce under the proof key, which the
  // pages hold and never send. Another listener on the port cannot make it.
  Reply proved(Reply reply, const Request& req) const {
    const std::string nonce = req.header(kNonceHeader);
    if (!proofKey_.empty() && isNonce(nonce)) {
      reply.headers.emplace_back("X-Proof", hexOf(hmacSha256(proofKey_, nonce)));
    }
    return reply;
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
  std::string proofKey_;
};

}  // namespace

Reply envelope(const ApiResult& result) {
  Reply r;
  r.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}};
  if (result.error) {
    r.status = 400;
    std::map<std::string, std::string> members{{"error", json::quote(*result.error)}};
    if (!result.code.empty()) members["code"] = json::quote(result.code);
    r.body = json::object(members);
  } else if (result.value) {
    r.body = *result.value;
  } else {
    r.body = R"({"ok":true})";
  }
  r.body += '\n';
  return r;
}

std::unique_ptr<Routes> guard(RouteTable table, std::string address, std::string token,
                              std::string proofKey) {
  return std::make_unique<GuardedRoutes>(std::move(table), std::move(address), std::move(token),
                                         std::move(proofKey));
}

}  // namespace app
