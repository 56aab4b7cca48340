#include "lib/loopback_client.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <limits>

namespace app {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::optional<LoopbackReply> loopbackRequest(
    const std::string& address, const std::string& method, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body,
    std::chrono::milliseconds limit, std::size_t bodyLimit) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  beast::error_code ec;
  auto ip = asio::ip::make_address(address.substr(0, colon), ec);
  if (ec) return std::nullopt;
  unsigned long port = std::strtoul(address.c_str() + colon + 1, nullptr, 10);
  tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));

  asio::io_context io;
  beast::tcp_stream stream(io);
  // One deadline for the whole exchange: every step below shares it.
  auto deadline = std::chrono::steady_clock::now() + limit;

  http::request<http::string_body> req{http::string_to_verb(method), path, 11};
  req.set(http::field::host, address);
  for (const auto& [name, value] : headers) req.set(name, value);
  req.body() = body;
  req.prepare_payload();

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());  // bounded by bodyLimit below
  parser.header_limit(64 * 1024);
  bool ok = false;

  std::function<void()> readSome = [&] {
    stream.expires_at(deadline);
    http::async_read_some(stream, buffer, parser, [&](beast::error_code e, std::size_t) {
      if (e) return;
      if (parser.is_done() || parser.get().body().size() >= bodyLimit) {
        ok = true;
        return;
      }
      readSome();
    });
  };

  stream.expires_at(deadline);
  stream.async_connect(endpoint, [&](beast::error_code e) {
    if (e) return;
    stream.expires_at(deadline);
    http::async_write(stream, req, [&](beast::error_code e2, std::size_t) {
      if (e2) return;
      readSome();
    });
  });
  io.run();

  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  if (!ok || !parser.is_header_done()) return std::nullopt;
  LoopbackReply reply;
  reply.status = static_cast<int>(parser.get().result_int());
  reply.body = std::move(parser.get().body());
  if (reply.body.size() > bodyLimit) reply.body.resize(bodyLimit);
  return reply;
}

}  // namespace app
