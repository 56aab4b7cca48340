// Pages of a headless browser on its DevTools pipe: a page in a browser context of its
// own (so on a renderer of its own), loaded and waited for, its scripts run, and the
// members of a reply read. Shared by the guest batches and the warm output browser.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "lib/result.h"
#include "output/devtools_pipe.h"

namespace app {

// The member at a path of names inside a reply's "result", or nothing.
const rapidjson::Value* replyMember(const DevTools::Reply& reply,
                                    std::initializer_list<const char*> path);
// The text there; empty when missing or not text.
std::string replyText(const DevTools::Reply& reply, std::initializer_list<const char*> path);

struct Tab {
  std::shared_ptr<DevTools> browser;
  std::string session;
  std::string context;
};

// A blank page in a new browser context, attached to a session of its own.
Result<Tab> newTab(const std::shared_ptr<DevTools>& browser, std::chrono::milliseconds limit);

// Navigates the tab to url and waits, at most limit, until ready (an expression) gives true.
Status loadTab(const Tab& tab, const std::string& url, const std::string& ready,
               std::chrono::milliseconds limit);

// newTab, then loadTab.
Result<Tab> openTab(const std::shared_ptr<DevTools>& browser, const std::string& url,
                    const std::string& ready, std::chrono::milliseconds limit);

// Closes a tab's browser context, and so its page and renderer, while the browser lives.
void closeTab(std::optional<Tab>& tab, std::chrono::milliseconds limit);

// How a script run in a tab ended.
enum class ScriptEnd {
  Answered,  // the reply holds the script's value
  Threw,     // the page's script threw: the page failed, while its browser answers
  NoAnswer,  // no reply within the limit, or the browser is gone
};
struct ScriptReply {
  ScriptEnd end = ScriptEnd::NoAnswer;
  DevTools::Reply reply;  // the whole reply, when answered
  std::string error;      // what went wrong, when not
  bool answered() const { return end == ScriptEnd::Answered; }
  // The script's value ("result.value"), when answered and there is one.
  const rapidjson::Value* value() const;
};

// Runs expression in the tab (a promise is awaited) and tells how it ended.
ScriptReply evaluate(const Tab& tab, const std::string& expression,
                     std::chrono::milliseconds limit);

// What copyStream copied: the count of bytes, the last 64 of them, and whether the stream
// was read to its end and every byte written.
struct StreamCopy {
  std::uintmax_t size = 0;
  std::string tail;
  bool whole = false;
};

// Copies a DevTools stream (the handle of a reply with "transferMode":"ReturnAsStream") to
// the file at path, emptied first, a MiB at a time with each call given limit, and closes
// the stream. Stops early, not whole, when stop() says so between pieces.
StreamCopy copyStream(const Tab& tab, const std::string& handle, const std::string& path,
                      const std::function<bool()>& stop, std::chrono::milliseconds limit);

}  // namespace app
