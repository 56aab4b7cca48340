#include "lib/http_server.h"

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <thread>

namespace app {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Largest request header accepted; Chromium's headers are a small fraction of it.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
// Bodies above this size are read through a buffer of this size.
constexpr std::size_t kLargeBody = 64 * 1024;
// Most of an oversized body that is read and dropped before the connection is cut.
constexpr std::size_t kDrainLimit = 256 * 1024 * 1024;

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Routes& routes, int headerSeconds, std::size_t bodyLimit)
      : stream_(std::move(socket)),
        routes_(routes),
        headerSeconds_(headerSeconds),
        bodyLimit_(bodyLimit) {}

  void start() { readHeader(); }

 private:
  void readHeader() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The body limit is set once the header is in: set here, a declared length over it
    // would fail the header read and the client would get no reply at all.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(std::chrono::seconds(headerSeconds_));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    stream_.expires_never();
    if (ec) return close();
    const auto& h = parser_->get();
    req_ = Request{};
    req_.method = std::string(h.method_string());
    std::string target(h.target());
    std::size_t q = target.find('?');
    req_.path = target.substr(0, q);
    req_.query = q == std::string::npos ? "" : target.substr(q + 1);
    req_.host = std::string(h[http::field::host]);
    req_.token = std::string(h["X-Token"]);
    req_.revision = std::string(h["X-Revision"]);
    keepAlive_ = h.keep_alive();
    if (auto refusal = routes_.screen(req_)) {
      keepAlive_ = false;  // the body stays unread, so the connection cannot be reused
      return write(std::move(*refusal));
    }
    parser_->body_limit(bodyLimit_);
    if (auto length = parser_->content_length(); length && *length > bodyLimit_) {
      return tooLarge();  // a chunked body is measured while it is read instead
    }
    // A large body is read in large pieces rather than the buffer's first 512 bytes at a time.
    if (auto length = parser_->content_length(); length && *length > kLargeBody) {
      buffer_.reserve(kLargeBody);
    }
    if (h[http::field::expect] == "100-continue") {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      return asio::async_write(stream_, asio::buffer(kContinue, sizeof kContinue - 1),
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (ec) return self->close();
                                 self->readBody();
                               });
    }
    readBody();
  }

  void readBody() {
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
  }

  void onBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return tooLarge();
    if (ec) return close();
    req_.body = std::move(parser_->get().body());
    dispatch();
  }

  // The route still answers (its decoder fails with its usual message); what the client
  // goes on sending is dropped after the reply.
  void tooLarge() {
    req_.bodyTooLarge = true;
    keepAlive_ = false;
    draining_ = true;
    dispatch();
  }

  void dispatch() {  // The route may block (an output waits for the browser): give it a thread of
                     // its own
    // and hand the reply back to the connection's executor.
    std::thread([self = shared_from_this()] {
      Reply reply = self->routes_.serve(self->req_);
      asio::post(self->stream_.get_executor(),
                 [self, reply = std::move(reply)]() mutable { self->write(std::move(reply)); });
    }).detach();
  }

  void write(Reply reply) {
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(reply.status));
    for (auto& [name, value] : reply.headers) res->set(name, value);
    res->body() = std::move(reply.body);
    res->keep_alive(keepAlive_);
    // A 204 carries no body and so no Content-Length either.
    if (reply.status != 204) res->prepare_payload();
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                        // Beast reports end_of_stream after a reply that closes the connection.
                        if (ec && ec != http::error::end_of_stream) return self->close();
                        if (self->draining_) return self->drain(0);
                        if (!self->keepAlive_) return self->close();
                        self->readHeader();
                      });
  }

  // After refusing an oversized body, reads and drops what the client still sends, so
  // that it can finish writing and read the reply, then closes. Bounded in bytes and time.
  void drain(std::size_t dropped) {
    if (dropped > kDrainLimit) return close();
    stream_.expires_after(std::chrono::seconds(headerSeconds_));
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this(), dropped](
                                                        beast::error_code ec, std::size_t n) {
      if (ec) return self->close();
      self->drain(dropped + n);
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Routes& routes_;
  int headerSeconds_;
  std::size_t bodyLimit_;
  Request req_;
  bool keepAlive_ = true;
  bool draining_ = false;
  std::array<char, 16384> scratch_{};
};

class BeastServer : public HttpServer {
 public:
  BeastServer() : acceptor_(io_) {}

  bool bind(int port) {
    beast::error_code ec;
    tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
    acceptor_.open(ep.protocol(), ec);
    if (ec) return false;
#ifdef _WIN32
    // Windows lets a second socket share a port unless this one claims it exclusively.
    using exclusive = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor_.set_option(exclusive(true), ec);
#else
    // Only lets a new listener bind over connections still in TIME_WAIT; two listeners
    // on one port stay impossible (no SO_REUSEPORT).
    acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    acceptor_.bind(ep, ec);
    if (ec) return false;
    acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
  }

  int port() const override { return acceptor_.local_endpoint().port(); }

  void serve(Routes& routes, int headerSeconds, std::size_t bodyLimit) override {
    routes_ = &routes;
    headerSeconds_ = headerSeconds;
    bodyLimit_ = bodyLimit;
    accept();
    io_.run();
  }

 private:
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (!ec) {
        std::make_shared<Session>(std::move(socket), *routes_, headerSeconds_, bodyLimit_)->start();
      }
      accept();
    });
  }

  asio::io_context io_{1};
  tcp::acceptor acceptor_;
  Routes* routes_ = nullptr;
  int headerSeconds_ = 10;
  std::size_t bodyLimit_ = 0;
};

}  // namespace

std::unique_ptr<HttpServer> HttpServer::listen(int port) {
  auto server = std::make_unique<BeastServer>();
  if (!server->bind(port)) return nullptr;
  return server;
}

}  // namespace app
