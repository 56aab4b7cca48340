// The host guard and the API wrapper, in their fixed order: host, token, method.
#include <gtest/gtest.h>

#include "instance/activity.h"
#include "lib/hmac.h"
#include "server/guard.h"

namespace {

const std::string kAddress = "127.0.0.1:47924";
// The refusal cases also send these 48 letters plus one more, so a token that merely begins with
// the right text must fail.
const std::string kToken(48, 'a');

// Builds a new guard for the caller. The default empty proof key serves the tests that do not look
// at proofs.
std::unique_ptr<app::Routes> routes(std::string proofKey = "") {
  app::RouteTable t;
  t.fallback = [](const app::Request&) { return app::plainText(404, "404 page not found"); };
  t.pages["/alive"] = [](const app::Request&) {
    app::Reply r;
    r.status = 204;
    return r;
  };
  t.api["/api/ping"] = [](const app::Request&) { return app::ApiResult::done(); };
  t.api["/api/fail"] = [](const app::Request&) { return app::ApiResult::fail(app::Message("לא <נמצא>")); };
  t.api["/api/value"] = [](const app::Request&) { return app::ApiResult::json("[1]"); };
  // Reads the handler stored under "/alive", so it has to come after that assignment. The two
  // pages then differ only in the ownPagesOnly rule.
  t.pages["/gosite"] = t.pages["/alive"];
  t.ignoreBody = {"/api/ping"};
  t.ownPagesOnly = {"/gosite"};
  return app::guard(std::move(t), kAddress, kToken, std::move(proofKey));
}

// An empty token still adds an X-Token header with an empty value. The count of Host headers is
// kept apart from the host text, so a case can change one without the other.
app::Request req(std::string method, std::string path, std::string host, std::string token) {
  app::Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.host = std::move(host);
  r.headers.emplace_back("X-Token", std::move(token));
  r.hostHeaders = 1;
  return r;
}

// Leaves the host text correct, so a 400 can only come from the count.
app::Request twoHosts(app::Request r) {
  r.hostHeaders = 2;
  return r;
}

// Neighbouring cases fix the order. DELETE with a wrong token gives 403 but with the right one
// 405, so the token is checked before the method. Two Host headers give 400 on a page as well as
// on an API route. PUT on "/alive" and DELETE on the unregistered "/api/unknown" pass without a
// token, so the token and method checks apply to registered API routes, not to whatever starts
// with "/api/".
TEST(Guard, RefusesInTheFixedOrder) {
  auto g = routes();
  struct Case {
    app::Request r;
    int status;  // 0: passes the screen
    const char* body;
  } cases[] = {
      {twoHosts(req("GET", "/api/ping", kAddress, kToken)), 400, "bad request\n"},
      {twoHosts(req("GET", "/alive", kAddress, "")), 400, "bad request\n"},
      {req("GET", "/api/ping", "localhost:47924", kToken), 403, "forbidden\n"},
      {req("GET", "/alive", "127.0.0.1:47925", ""), 403, "forbidden\n"},
      {req("GET", "/api/ping", "127.0.0.1:47924 ", kToken), 403, "forbidden\n"},
      {req("GET", "/api/ping", kAddress, ""), 403, "forbidden\n"},
      {req("DELETE", "/api/ping", kAddress, "wrong"), 403, "forbidden\n"},
      {req("DELETE", "/api/ping", kAddress, kToken), 405, "method\n"},
      {req("HEAD", "/api/ping", kAddress, kToken), 405, "method\n"},
      {req("POST", "/api/ping", kAddress, kToken + "a"), 403, "forbidden\n"},
      {req("POST", "/api/ping", kAddress, kToken), 0, ""},
      {req("PUT", "/alive", kAddress, ""), 0, ""},
      {req("DELETE", "/api/unknown", kAddress, ""), 0, ""},
  };
  for (const auto& c : cases) {
    auto refusal = g->screen(c.r);
    if (c.status == 0) {
      EXPECT_FALSE(refusal) << c.r.method << " " << c.r.path;
      // There is no refusal to look into here; the checks below dereference it.
      continue;
    }
    ASSERT_TRUE(refusal) << c.r.method << " " << c.r.path << " " << c.r.host;
    EXPECT_EQ(refusal->status, c.status);
    EXPECT_EQ(refusal->body, c.body);
    // Compares the whole list, so an added header or a changed order fails too.
    EXPECT_EQ(refusal->headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Content-Type", "text/plain; charset=utf-8"},
                                    {"X-Content-Type-Options", "nosniff"}}));
  }
}

TEST(Guard, TheMakersSiteOpensOnlyForOurOwnPages) {
  auto g = routes();
  struct Case {
    const char* fetchSite;
    std::string referer;
    bool passes;
  } cases[] = {
      {"same-origin", "http://127.0.0.1:47924/", true},
      {"same-origin", "", true},  // a page that sends no Referer
      {"cross-site", "http://127.0.0.1:47924/", false},
      {"same-site", "http://127.0.0.1:8080/", false},  // another port is another origin
      {"none", "", false},
      {"", "http://127.0.0.1:47924/", true},  // a browser without Sec-Fetch headers
      {"", "http://127.0.0.1:47924/kit?job=1", true},
      {"", "http://127.0.0.1:47924.evil.example/", false},
      {"", "http://127.0.0.1:4792/", false},
      {"", "https://evil.example/?http://127.0.0.1:47924/", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    app::Request r = req("GET", "/gosite", kAddress, "");
    r.fetchSite = c.fetchSite;
    r.referer = c.referer;
    auto refusal = g->screen(r);
    EXPECT_EQ(!refusal, c.passes) << c.fetchSite << " " << c.referer;
    if (refusal) {
      EXPECT_EQ(refusal->status, 403);
    }
    // "/alive" answers everyone the host guard lets in.
    r.path = "/alive";
    // Only the path has changed since the check above, so a refusal there came from the rule for
    // "/gosite" and not from the headers themselves.
    EXPECT_FALSE(g->screen(r)) << c.fetchSite << " " << c.referer;
  }
}

// A body is kept for a registered API route that is not listed in ignoreBody. "/api/ping" is
// listed, "/alive" is a page and "/nowhere" is unknown, so all three answer false.
TEST(Guard, OnlyRoutesThatReadABodyKeepIt) {
  auto g = routes();
  EXPECT_TRUE(g->readsBody(req("POST", "/api/value", kAddress, kToken)));
  EXPECT_FALSE(g->readsBody(req("POST", "/api/ping", kAddress, kToken)));
  EXPECT_FALSE(g->readsBody(req("POST", "/alive", kAddress, "")));
  EXPECT_FALSE(g->readsBody(req("POST", "/nowhere", kAddress, "")));
}

TEST(Guard, AcceptedHostRefreshesTheClockAndRefusedHostDoesNot) {
  auto g = routes();
  auto now = std::chrono::steady_clock::now();
  // The clock reads the local variable by reference, so adding 30 seconds to it moves the time
  // without any waiting.
  app::setActivityClock([&] { return now; });
  app::seen();
  now += std::chrono::seconds(30);
  // The reply is dropped because only the effect on the activity clock matters: a refused host
  // leaves the 30 seconds standing, and the accepted one below brings them back to 0.
  g->screen(req("GET", "/alive", "localhost:47924", ""));
  EXPECT_EQ(app::sinceSeen(), std::chrono::seconds(30));
  g->screen(req("GET", "/alive", kAddress, ""));
  EXPECT_EQ(app::sinceSeen(), std::chrono::seconds(0));
  // The installed clock refers to a local variable, so it must be taken out before the test
  // returns.
  app::setActivityClock(nullptr);
}

TEST(Guard, EnvelopeAndRouting) {
  auto g = routes();
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/api/ping", 200, "{\"ok\":true}\n"},
      {"/api/fail", 400, "{\"error\":\"לא \\u003cנמצא\\u003e\"}\n"},
      {"/api/value", 200, "[1]\n"},
      {"/api/unknown", 404, "404 page not found\n"},
      {"/alive", 204, ""},
  };
  for (const auto& c : cases) {
    app::Reply r = g->serve(req("POST", c.path, kAddress, kToken));
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
  app::Reply r = g->serve(req("POST", "/api/ping", kAddress, kToken));
  EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{
                           {"Content-Type", "application/json; charset=utf-8"},
                           {"Cache-Control", "no-store"}}));
}

// setBusy takes a step, not a state: the count goes 1, 2, 1 and is still busy, then 0. A raise
// without its lowering would keep the program busy.
TEST(Busy, CountsUpAndDown) {
  app::setBusy(1);
  app::setBusy(1);
  app::setBusy(-1);
  EXPECT_TRUE(app::busy());
  app::setBusy(-1);
  EXPECT_FALSE(app::busy());
}

// Every reply proves, to a request that sent a nonce, that it comes from the holder of the
// proof key: refusals of the token or the method, failures, values, pages and 404s.
TEST(Guard, APIRepliesProveTheProofKey) {
  const std::string key(64, 'k'), nonce = "0123456789abcdef0123456789abcdef";
  auto g = routes(key);
  // Gives an empty string when the reply has no X-Proof header, which is how the table below
  // writes "no proof expected".
  auto proof = [](const app::Reply& r) {
    for (const auto& [name, value] : r.headers)
      if (name == "X-Proof") return value;
    return std::string();
  };
  // The proof depends on the key and the nonce alone, not on the reply, so one value fits every
  // case that expects a proof.
  const std::string want = app::hexOf(app::hmacSha256(key, nonce));
  struct Case {
    app::Request r;
    std::string nonce, proof;
  } cases[] = {
      {req("GET", "/api/ping", kAddress, kToken), nonce, want},
      {req("POST", "/api/fail", kAddress, kToken), nonce, want},
      {req("GET", "/api/value", kAddress, kToken), nonce, want},
      {req("GET", "/api/ping", kAddress, "wrong"), nonce, want},
      {req("DELETE", "/api/ping", kAddress, kToken), nonce, want},
      {req("GET", "/api/ping", kAddress, kToken), "", ""},
      {req("GET", "/api/ping", kAddress, kToken), "0123", ""},              // too short
      {req("GET", "/api/ping", kAddress, kToken), std::string(65, 'a'), ""},  // too long
      {req("GET", "/api/ping", kAddress, kToken), "0123456789ABCDEF", ""},    // not lower case
      {req("GET", "/alive", kAddress, ""), nonce, want},                      // a page's too
      {req("GET", "/nosuch", kAddress, ""), nonce, want},                     // and a 404
  };
  for (auto& c : cases) {
    // HTTP header names ignore case, so the nonce has to be found under a lower-case name as well.
    c.r.headers.emplace_back("x-nonce", c.nonce);
    // Screen first and serve only what passes, so refusals and served replies go through the same
    // proof check.
    std::optional<app::Reply> refused = g->screen(c.r);
    app::Reply reply = refused ? *refused : g->serve(c.r);
    EXPECT_EQ(proof(reply), c.proof) << c.r.method << " " << c.r.path << " " << c.nonce;
  }
  // Another key proves nothing.
  app::Request other = req("GET", "/api/ping", kAddress, kToken);
  other.headers.emplace_back("X-Nonce", nonce);
  EXPECT_NE(proof(routes(std::string(64, 'x'))->serve(other)), want);
}

}  // namespace
