// Pages of a headless browser on its DevTools pipe: a page in a browser context of its
// own (so on a renderer of its own), loaded and waited for, its scripts run, and the
// members of a reply read. Shared by the guest batches and the warm output browser.
#pragma once
#include <chrono>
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

// Runs expression in the tab (a promise is awaited) and gives the reply; fails with
// kPageFailed when the script threw.
inline constexpr const char* kPageFailed = "the page failed";
Result<DevTools::Reply> evaluate(const Tab& tab, const std::string& expression,
                                 std::chrono::milliseconds limit);

}  // namespace app
