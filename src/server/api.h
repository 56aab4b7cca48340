// What an API route returns: a value, nothing, or an error message. Only the API
// wrapper turns it into a reply.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "lib/http.h"
#include "program/messages.h"

namespace app {

struct ApiResult {
  std::optional<std::string> value;  // raw JSON; none means {"ok":true}
  std::optional<std::string> error;  // the message the user sees, always one of the table's
  std::string code{};                // the message's code (Message::code), sent when not empty

  static ApiResult done() { return {}; }
  static ApiResult json(std::string raw) { return {std::move(raw), std::nullopt}; }
  static ApiResult fail(Message message) {
    return {std::nullopt, std::string(message.text()), message.code()};
  }
};

// The program's own request headers.
inline constexpr const char* kTokenHeader = "X-Token";        // this instance's token
inline constexpr const char* kNonceHeader = "X-Nonce";        // what the reply's proof signs
inline constexpr const char* kRevisionHeader = "X-Revision";  // the revision a save builds on

using ApiRoute = std::function<ApiResult(const Request&)>;
using PageRoute = std::function<Reply(const Request&)>;

}  // namespace app
