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
  // Sees the request's header before its body is read (body empty). A reply refuses the
  // request: it is sent and the connection closed, the body never read.
  virtual std::optional<Reply> screen(const Request& header) = 0;
  // Serves a request with its body read (up to the body limit). May block.
  virtual Reply serve(const Request& req) = 0;
};

class HttpServer {
 public:
  // Listens on 127.0.0.1:port (0 lets the system choose), holding the port alone.
  // Returns null when the port cannot be had.
  static std::unique_ptr<HttpServer> listen(int port);
  virtual ~HttpServer() = default;

  // The port actually listened on.
  virtual int port() const = 0;

  // Serves until the process ends. headerSeconds bounds the reading of each request's
  // header; bodyLimit is the largest body read.
  virtual void serve(Routes& routes, int headerSeconds, std::size_t bodyLimit) = 0;
};

}  // namespace app
