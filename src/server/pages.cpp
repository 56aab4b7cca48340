/*
 * Builds HTML pages by replacing placeholders in embedded templates, and makes the routes that
 * serve the editor page and two small actions without a body. fillPage runs three replacement
 * passes, whose order decides which inserted text may itself hold placeholders, then adds the font
 * style. Card data enters in the last pass, escaped by scriptSafe, and pageReply wraps the
 * finished text with its headers.
 */
#include "server/pages.h"

#include <initializer_list>
#include <map>
#include <memory>

#include "lib/base64.h"
#include "lib/json.h"
#include "instance/instance.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "server/assets.h"

namespace app {
namespace {

// One left-to-right pass: every placeholder found is replaced by its value, and the
// inserted text is not looked at again.
std::string replaceAll(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t at = text.find("__", i);
    if (at == std::string_view::npos) break;
    bool replaced = false;
    for (const auto& [word, value] : values) {
      if (text.compare(at, word.size(), word) == 0) {
        out.append(text.substr(i, at - i));
        out += value;
        i = at + word.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // No placeholder starts here, so one underscore is copied and the search moves on by a
      // single character. In "a___SIG__" the try at index 1 fails, "a_" is copied, and the try at
      // index 2 matches; a step of two would miss it.
      out.append(text.substr(i, at + 1 - i));
      i = at + 1;
    }
  }
  out.append(text.substr(i));
  return out;
}

// Chromium on Linux does not take fontconfig's aliases, so the Windows font names the
// cards use are mapped onto the installed Hebrew faces by a style element of our own.
std::string withFontAliases(std::string page) {
#ifdef _WIN32
  return page;
#else
  std::string_view aliases = asset("fonts-linux.css");
  std::size_t head = page.find("</head>");
  // Without aliases or a closing head tag the page stays as it is. Card data cannot supply a false
  // match, since scriptSafe has already escaped its "<".
  if (aliases.empty() || head == std::string::npos) return page;
  page.insert(head, "<style>" + std::string(aliases) + "</style>");
  return page;
#endif
}

// The scripts of a page part, one after the other in the order given.
std::string joinedAssets(std::initializer_list<const char*> names) {
  std::string out;
  for (const char* name : names) out += asset(name);
  return out;
}

}  // namespace

std::string scriptSafe(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(json[i]);
    if (c == '<') {
      // In valid JSON a "<" occurs only inside strings, where this escape stands for the same
      // character, so the parsed value is unchanged.
      out += "\\u003c";
    } else if (std::size_t took = json::escapeLineSeparator(out, json, i)) {
      // One less than the bytes consumed, because the loop's own increment steps over the last
      // one.
      i += took - 1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string pngDataURL(std::string_view png) {
  return "data:image/png;base64," + base64::encode(png);
}

std::string fillPage(std::string_view tmpl, const std::optional<std::string>& data,
                     const std::optional<std::vector<std::string>>& parts) {
  // Assets go in first, so that placeholders inside them are still filled by the two passes below.
  std::string page = replaceAll(
      tmpl,
      {{"__BASEHTML__", std::string(asset("base.html"))},
       {"__BASECSS__", std::string(asset("base.css"))},
       {"__BASEJS__", std::string(asset("base.js"))},
       {"__EDITORCSS__", std::string(asset("editor.css"))},
       {"__EDITORJS__", joinedAssets({"shared.js", "changes.js", "drafts.js", "guest-list.js",
                                       "question.js", "blanks.js", "sync.js", "undo-history.js",
                                       "preview.js", "form.js", "gallery.js", "saved-list.js",
                                       "outputs.js", "guests.js", "backups.js", "keys.js",
                                       "editor.js"})},
       {"__DATEHELP__", std::string(asset("hebrew-calendar.js")) + std::string(asset("sun.js")) +
                            std::string(asset("zmanim.js")) + std::string(asset("event-hours.js")) +
                            std::string(asset("hours-help.js")) +
                            std::string(asset("date-help.js"))},
       {"__GUESTSCSS__", std::string(asset("guests.css"))},
       {"__WORKDIALOGS__", std::string(asset("work-dialogs.html"))},
       {"__KEEPALIVE__", std::string(asset("keepalive.js"))},
       {"__CORE__", std::string(asset("core.js"))},
       {"__SHEETSJS__", std::string(asset("sheets.js"))}});
  // A pass of its own, after the assets that may hold this placeholder and before the values that
  // the signature may need. Merged into the last pass, its own placeholders would reach the
  // browser unfilled.
  page = replaceAll(page, {{"__SIG__", std::string(asset("sig.html"))}});
  // json::strings also escapes ">" and "&"; that changes no value, and scriptSafe's
  // promise (no "</script>", no broken lines) holds all the same.
  page = replaceAll(page, {{"__TOKEN__", apiToken()},
                           {"__PROOFKEY__", proofKey()},
                           {"__STOREKEY__", storeKey()},
                           {"__EMBLEM__", pngDataURL(asset("emblem.png"))},
                           {"__LOGO__", pngDataURL(asset("logo.png"))},
                           {"__TITLE__", kProductTitle},
                           {"__VERSION__", kVersion},
                           {"__APPID__", kAppId},
                           {"__SITE__", kSiteUrl},
                           {"__DATA__", data ? scriptSafe(*data) : "null"},
                           {"__PARTS__", parts ? scriptSafe(json::strings(*parts)) : "null"}});
  return withFontAliases(std::move(page));
}

Reply pageReply(std::string page) {
  Reply r;
  // The page carries the token and perhaps card data, so it must not be cached; DENY keeps other
  // pages from showing it in a frame.
  r.headers = {{"Content-Type", "text/html; charset=utf-8"},
               {"Cache-Control", "no-store"},
               {"X-Frame-Options", "DENY"}};
  r.body = std::move(page);
  return r;
}

PageRoute editorRoute() {
  // Filled when the route is made, so the token and keys must be settled by then. Copies of the
  // route share this one string.
  auto page = std::make_shared<const std::string>(
      fillPage(asset("editor.html"), std::nullopt, std::nullopt));
  return [page](const Request& req) {
    // The route also serves as the table's fallback, so unknown paths arrive here and get the 404.
    if (req.path != "/") return plainText(404, "404 page not found");
    return pageReply(*page);
  };
}

PageRoute aliveRoute() {
  return [](const Request&) {
    Reply r;
    r.status = 204;
    return r;
  };
}

PageRoute gositeRoute() {
  return [](const Request&) {
    // The address is a constant; nothing from the request reaches the browser call.
    platform::openBrowser(kSiteUrl);
    Reply r;
    r.status = 204;
    return r;
  };
}

}  // namespace app
