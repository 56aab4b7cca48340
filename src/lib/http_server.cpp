#include "lib/http_server.h"

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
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
// The first room made for a body of declared length (or the length, when smaller); the
// room then grows fourfold each time the body fills it, so a client that declares a large
// body and sends little of it gets little room.
constexpr std::size_t kFirstRoom = 64 * 1024;
// The most room a kept-alive connection keeps for its next request's body.
constexpr std::size_t kKeptRoom = 4 * 1024 * 1024;
// A thread left without a request this long ends.
constexpr auto kIdleWorker = std::chrono::seconds(60);

// The threads the routes run on. A request goes to a thread that waits for one, or to a new
// thread when none waits, so a route that blocks never holds up another request. A thread
// that has waited kIdleWorker for a request ends.
class Workers : public std::enable_shared_from_this<Workers> {
 public:
  // Throws std::system_error when a thread was needed and none could be had.
  void run(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(lock_);
    tasks_.push_back(std::move(task));
    if (waiting_ >= tasks_.size()) {
      wake_.notify_one();
      return;
    }
    try {
      std::thread([self = shared_from_this()] { self->work(); }).detach();
    } catch (...) {
      tasks_.pop_back();
      throw;
    }
  }

 private:
  void work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ++waiting_;
      bool given = wake_.wait_for(hold, kIdleWorker, [this] { return !tasks_.empty(); });
      --waiting_;
      if (!given) return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      hold.unlock();
      task();
      task = nullptr;  // what the task holds (its connection) goes before the next wait
      hold.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::size_t waiting_ = 0;
};

// A request body that grows with the bytes that actually arrive: nothing is reserved for
// the length a client declares. When keep is false the bytes are dropped as they come.
struct ArrivingBody {
  struct value_type {
    std::string text;
    bool keep = true;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }

    template <class Buffers>
    std::size_t put(const Buffers& buffers, beast::error_code& ec) {
      ec = {};
      std::size_t n = asio::buffer_size(buffers);
      if (!body_.keep) return n;
      try {
        for (auto b : beast::buffers_range_ref(buffers)) {
          body_.text.append(static_cast<const char*>(b.data()), b.size());
        }
      } catch (const std::bad_alloc&) {
        ec = make_error_code(beast::errc::not_enough_memory);
        return 0;
      }
      return n;
    }

    void finish(beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Routes& routes, Workers& workers, int headerSeconds,
          std::size_t bodyLimit)
      : stream_(std::move(socket)),
        routes_(routes),
        workers_(workers),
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
    std::string room = std::move(req_.body);  // the room kept from the last request
    req_ = Request{};
    req_.body = std::move(room);
    req_.method = std::string(h.method_string());
    std::string target(h.target());
    std::size_t q = target.find('?');
    req_.path = target.substr(0, q);
    req_.query = q == std::string::npos ? "" : target.substr(q + 1);
    req_.host = std::string(h[http::field::host]);
    auto hosts = h.equal_range(http::field::host);
    req_.hostHeaders = static_cast<int>(std::distance(hosts.first, hosts.second));
    for (const auto& field : h)
      req_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    req_.fetchSite = std::string(h["Sec-Fetch-Site"]);
    req_.referer = std::string(h[http::field::referer]);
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
    keepBody_ = routes_.readsBody(req_);
    parser_->get().body().keep = keepBody_;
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
    bodyStart_ = std::chrono::steady_clock::now();
    bodyArrived_ = 0;
    if (auto length = parser_->content_length(); length && keepBody_) {
      return readKnownBody(static_cast<std::size_t>(*length));
    }
    readBodyPart();
  }

  // The time a body has earned so far: its first seconds, and one more for every
  // kBodyBytesPerSecond bytes that did arrive.
  std::chrono::steady_clock::time_point bodyDeadline() const {
    auto allowed = std::chrono::seconds(keepBody_ ? kBodySeconds : headerSeconds_) +
                   std::chrono::seconds(bodyArrived_ / kBodyBytesPerSecond);
    return bodyStart_ + allowed;
  }

  // A kept body of declared length is read straight into the request, in reads as large as
  // its room: the bytes that came with the header first, what follows it stays in buffer_
  // for the next request.
  void readKnownBody(std::size_t length) {
    bodyLength_ = length;
    auto buffered = buffer_.data();
    std::size_t n = std::min(length, buffered.size());
    try {
      req_.body.assign(static_cast<const char*>(buffered.data()), n);
    } catch (const std::bad_alloc&) {
      return close();
    }
    buffer_.consume(n);
    bodyFilled_ = n;
    readKnownPart();
  }

  void readKnownPart() {
    std::string& body = req_.body;
    if (bodyFilled_ == bodyLength_) {
      body.resize(bodyFilled_);
      return dispatch();
    }
    if (bodyFilled_ == body.size()) {
      std::size_t room = bodyFilled_ < kFirstRoom / 4 ? kFirstRoom : bodyFilled_ * 4;
      room = std::max(room, body.capacity());  // room kept from the last body costs nothing
      try {
        body.resize(std::min(bodyLength_, room));
      } catch (const std::bad_alloc&) {
        return close();
      }
    }
    stream_.expires_at(bodyDeadline());
    stream_.async_read_some(asio::buffer(body.data() + bodyFilled_, body.size() - bodyFilled_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->stream_.expires_never();
                              if (ec) return self->close();
                              self->bodyFilled_ += n;
                              self->bodyArrived_ += n;
                              self->readKnownPart();
                            });
  }

  // Reads what has come of the body, within the time the body has earned so far.
  void readBodyPart() {
    if (parser_->is_done()) return onBody();
    stream_.expires_at(bodyDeadline());
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->stream_.expires_never();
                            if (ec == http::error::body_limit) return self->tooLarge();
                            if (ec) return self->close();
                            self->bodyArrived_ += n;
                            self->readBodyPart();
                          });
  }

  void onBody() {
    req_.body = std::move(parser_->get().body().text);
    dispatch();
  }

  // The route still answers (its decoder fails with its usual message); what the client
  // goes on sending is dropped after the reply.
  void tooLarge() {
    req_.body.clear();
    req_.bodyTooLarge = true;
    keepAlive_ = false;
    draining_ = true;
    dispatch();
  }

  // The route may block (an output waits for the browser): it runs on a worker thread and
  // hands the reply back to the connection's executor. A route that throws, or a thread
  // that cannot be had, closes this connection alone.
  void dispatch() {
    try {
      workers_.run([self = shared_from_this()] {
        std::optional<Reply> reply;
        try {
          reply = self->routes_.serve(self->req_);
        } catch (...) {
        }
        asio::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
          if (!reply) return self->close();
          self->write(std::move(*reply));
        });
      });
    } catch (...) {
      close();
    }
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
    // A HEAD request is answered with the headers of the GET reply alone.
    if (req_.method == "HEAD") res->body().clear();
    // The request's body is done with. A kept-alive connection keeps its room for the next
    // body when it is small (the work document, saved again and again, then lands in pages
    // already mapped), never a large body's (up to 40 MiB) until its next request.
    if (req_.body.capacity() <= kKeptRoom) {
      req_.body.clear();
    } else {
      std::string().swap(req_.body);
    }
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
  std::optional<http::request_parser<ArrivingBody>> parser_;
  Routes& routes_;
  Workers& workers_;
  int headerSeconds_;
  std::size_t bodyLimit_;
  Request req_;
  bool keepAlive_ = true;
  bool keepBody_ = true;
  bool draining_ = false;
  std::chrono::steady_clock::time_point bodyStart_;
  std::size_t bodyArrived_ = 0;
  std::size_t bodyLength_ = 0;  // of a body read by readKnownBody
  std::size_t bodyFilled_ = 0;  // how much of it is in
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
    // A handler that throws (memory ran out while a request was read) unwinds out of run();
    // the connection it served is gone with it, and the loop goes on with the others.
    for (;;) {
      try {
        io_.run();
        return;
      } catch (...) {
      }
    }
  }

 private:
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) {
        // Out of descriptors or memory: wait a moment rather than spin on the failure.
        retry_.expires_after(std::chrono::milliseconds(50));
        retry_.async_wait([this](beast::error_code) { accept(); });
        return;
      }
      if (admitted(socket)) {
        // Each reply goes out as one write: nothing is gained by holding back its last bytes.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(std::move(socket), *routes_, *workers_, headerSeconds_,
                                  bodyLimit_)
            ->start();
      }
      accept();
    });
  }

  // Asks the routes about the new connection before anything is read from it.
  bool admitted(tcp::socket& socket) {
    beast::error_code ec;
    auto ours = socket.local_endpoint(ec);
    if (ec) return false;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return false;
    if (routes_->admit(ours.port(), peer.port())) return true;
    socket.close(ec);
    return false;
  }

  asio::io_context io_{1};
  tcp::acceptor acceptor_;
  asio::steady_timer retry_{io_};
  Routes* routes_ = nullptr;
  // Shared with its threads, which may outlive the server at the process's end.
  std::shared_ptr<Workers> workers_ = std::make_shared<Workers>();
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
