/*
 * Drives pages of a headless browser through DevTools::call. A tab comes from three calls on the
 * browser's own session, and the session id from the last of them addresses the later calls for
 * its page. Loading is done by polling: once the navigation is answered, an expression is
 * evaluated until it gives true or the time is up. What replies hold is found by walking their
 * JSON, and the pointers this gives stay valid only while the reply document lives.
 */
#include "output/devtools_pages.h"

#include <fstream>
#include <thread>

#include "lib/base64.h"
#include "lib/json.h"
#include "storage/paths.h"

namespace app {

using Reply = DevTools::Reply;
using std::chrono::milliseconds;

const rapidjson::Value* replyMember(const Reply& reply, std::initializer_list<const char*> path) {
  auto r = reply->FindMember("result");
  if (r == reply->MemberEnd()) return nullptr;
  const rapidjson::Value* v = &r->value;
  for (const char* name : path) {
    if (!v->IsObject()) return nullptr;
    auto m = v->FindMember(name);
    if (m == v->MemberEnd()) return nullptr;
    v = &m->value;
  }
  return v;
}

std::string replyText(const Reply& reply, std::initializer_list<const char*> path) {
  const rapidjson::Value* v = replyMember(reply, path);
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

Result<Tab> newTab(const std::shared_ptr<DevTools>& browser, milliseconds limit) {
  Tab tab{browser, "", ""};
  auto context = browser->call("", "Target.createBrowserContext", "{}", limit);
  if (!context.ok()) return Result<Tab>::failed(context.error());
  tab.context = replyText(context.value(), {"browserContextId"});
  auto target = browser->call("", "Target.createTarget",
                              json::object({{"url", json::quote("about:blank")},
                                            {"browserContextId", json::quote(tab.context)}}),
                              limit);
  if (!target.ok()) return Result<Tab>::failed(target.error());
  // With flatten, messages of the page's session travel on the same pipe and are told apart by a
  // sessionId member, which DevTools::call writes for a session that is not empty.
  auto attached =
      browser->call("", "Target.attachToTarget",
                    json::object({{"targetId", json::quote(replyText(target.value(), {"targetId"}))},
                                  {"flatten", "true"}}),
                    limit);
  if (!attached.ok()) return Result<Tab>::failed(attached.error());
  tab.session = replyText(attached.value(), {"sessionId"});
  return tab;
}

Status loadTab(const Tab& tab, const std::string& url, const std::string& ready,
               milliseconds limit) {
  // Navigation and polling share one limit: of 10 s, a navigation answered after 3 s leaves 7 s
  // for the polling.
  auto until = std::chrono::steady_clock::now() + limit;
  auto went = tab.browser->call(tab.session, "Page.navigate",
                                json::object({{"url", json::quote(url)}}), limit);
  if (!went.ok()) return Status::failed(went.error());
  // The answer to the navigation comes before the page has run its script.
  while (std::chrono::steady_clock::now() < until) {
    auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
    ScriptReply r = evaluate(tab, ready, std::max(left, milliseconds(1)));
    // A script that threw or got no answer is tried again while the browser lives, since the page
    // may still be loading; a browser that is gone ends the wait at once.
    if (!r.answered() && !tab.browser->alive()) return Status::failed(r.error);
    const rapidjson::Value* v = r.value();
    // Only a boolean true counts: a 1 or a text from the expression keeps the polling going.
    if (v && v->IsBool() && v->GetBool()) return Status::done();
    std::this_thread::sleep_for(milliseconds(20));
  }
  return Status::failed("the page did not load");
}

Result<Tab> openTab(const std::shared_ptr<DevTools>& browser, const std::string& url,
                    const std::string& ready, milliseconds limit) {
  auto tab = newTab(browser, limit);
  if (!tab.ok()) return tab;
  Status loaded = loadTab(tab.value(), url, ready, limit);
  if (!loaded.ok()) return Result<Tab>::failed(loaded.error());
  return tab;
}

void closeTab(std::optional<Tab>& tab, milliseconds limit) {
  if (tab && tab->browser->alive()) {
    (void)tab->browser->call("", "Target.disposeBrowserContext",
                             json::object({{"browserContextId", json::quote(tab->context)}}),
                             limit);
  }
  tab.reset();
}

const rapidjson::Value* ScriptReply::value() const {
  // The answered() check comes first because the other ends hold a null reply, which replyMember
  // would dereference.
  return answered() ? replyMember(reply, {"result", "value"}) : nullptr;
}

ScriptReply evaluate(const Tab& tab, const std::string& expression, milliseconds limit) {
  auto r = tab.browser->call(tab.session, "Runtime.evaluate",
                             json::object({{"expression", json::quote(expression)},
                                           {"awaitPromise", "true"},
                                           {"returnByValue", "true"}}),
                             limit);
  if (!r.ok()) return {ScriptEnd::NoAnswer, nullptr, r.error()};
  // A script that throws still gets an ordinary reply, so this member is what tells a throw from
  // an answer.
  if (replyMember(r.value(), {"exceptionDetails"}))
    return {ScriptEnd::Threw, nullptr, "the page's script threw"};
  return {ScriptEnd::Answered, r.value(), ""};
}

StreamCopy copyStream(const Tab& tab, const std::string& handle, const std::string& path,
                      const std::function<bool()>& stop, milliseconds limit) {
  StreamCopy copy;
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
  bool ended = false;
  while (out) {
    auto piece = tab.browser->call(
        tab.session, "IO.read",
        json::object({{"handle", json::quote(handle)}, {"size", "1048576"}}), limit);
    // Leaving the loop rather than returning lets the IO.close below run after a failure too.
    if (!piece.ok()) break;
    const rapidjson::Value* b64 = replyMember(piece.value(), {"base64Encoded"});
    std::string data = replyText(piece.value(), {"data"});
    if (b64 && b64->IsBool() && b64->GetBool()) {
      auto bytes = base64::decode(data);
      if (!bytes.ok()) break;
      data = std::move(bytes.value());
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    copy.size += data.size();
    // Keeps the last 64 bytes across pieces: a tail of 64 and a piece of 10 make 74, so the first
    // 10 are dropped.
    std::size_t all = copy.tail.size() + data.size();
    copy.tail = (copy.tail + data).substr(all > 64 ? all - 64 : 0);
    // Looked at after the write, since the piece marked as last can carry data, and before stop(),
    // so a stream read to its end can still count as whole.
    const rapidjson::Value* eof = replyMember(piece.value(), {"eof"});
    if (eof && eof->IsBool() && eof->GetBool()) {
      ended = true;
      break;
    }
    if (stop && stop()) break;
  }
  (void)tab.browser->call(tab.session, "IO.close", json::object({{"handle", json::quote(handle)}}),
                          limit);
  out.close();
  // close() flushes and sets the fail state when that goes wrong, so the file is judged only after
  // it.
  copy.whole = ended && static_cast<bool>(out);
  return copy;
}

}  // namespace app
