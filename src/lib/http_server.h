// The loopback HTTP/1.1 server. Idle keep-alive connections cost no thread; every
// request's route runs on a task of its own, so a route that blocks for minutes never
// holds up another connection.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "lib/http.h"

namespace app {

// What the server calls for each request.
class Routes {
 public:
  virtual ~Routes() = default;
  // Asked for every new connection before anything is read from it, with its two ports:
  // false closes it at once.
  virtual bool admit(int ourPort, int peerPort) = 0;
  // Sees the request's header before its body is read (body empty). A reply refuses the
  // request: it is sent and the connection closed, the body never read.
  virtual std::optional<Reply> screen(const Request& header) = 0;
  // False when the route never reads the body: its bytes are then read and dropped, not kept.
  virtual bool readsBody(const Request& header) = 0;
  // Serves a request with its body read (up to the body limit). May block.
  virtual Reply serve(const Request& req) = 0;
};

inline constexpr int kBodySeconds = 60;
inline constexpr std::size_t kBodyBytesPerSecond = 256 * 1024;

class HttpServer {
 public:
  // Listens on 127.0.0.1:port (0 lets the system choose), holding the port alone.
  // Returns null when the port cannot be had.
  static std::unique_ptr<HttpServer> listen(int port);
  virtual ~HttpServer() = default;

  // The port actually listened on.
  virtual int port() const = 0;

  // Serves until the process ends. headerSeconds bounds the reading of each request's
  // header (and the wait for the next one on a kept-alive connection); bodyLimit is the
  // largest body read. A body must arrive within kBodySeconds (headerSeconds for a body that
  // is dropped), plus a second for every kBodyBytesPerSecond bytes that did arrive, so a
  // large body that keeps coming is never cut. A connection whose request fails in any way,
  // an exception included, is closed; the others go on.
  virtual void serve(Routes& routes, int headerSeconds, std::size_t bodyLimit) = 0;
};

}  // namespace app
