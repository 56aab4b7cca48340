// A small HTTP client for calls to another instance on the loopback interface.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct LoopbackReply {
  int status = 0;
  std::string body;  // at most the bodyLimit given
};

// Sends one request to host:port and reads the reply, all within limit. Reads at most
// bodyLimit bytes of the body. Nothing when the exchange fails or times out.
std::optional<LoopbackReply> loopbackRequest(
    const std::string& address, const std::string& method, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
    std::chrono::milliseconds limit, std::size_t bodyLimit);

}  // namespace app
