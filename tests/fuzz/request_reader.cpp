// The server's request reader on any bytes from one connection: the real server on a
// loopback port, its routes decoding every body they are given. Each input is sent on a
// connection of its own, whose writing side is then closed; the reply is read to the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "lib/http_server.h"
#include "server/body.h"

namespace {

class DecodingRoutes : public app::Routes {
 public:
  bool admit(int, int) override { return true; }
  std::optional<app::Reply> screen(const app::Request& req) override {
    if (req.path == "/refused") return app::plainText(403, "forbidden");
    return std::nullopt;
  }
  bool readsBody(const app::Request& req) override { return req.path != "/dropped"; }
  app::Reply serve(const app::Request& req) override {
    std::string name;
    std::optional<std::string> data;
    bool ok = app::decodeBody(req, {{"name", &name}, {"data", &data}});
    return app::plainText(ok ? 200 : 400, ok ? name : "bad");
  }
};

int serverPort() {
  static int port = [] {
    // Never destroyed: the server's thread goes on until the process ends.
    static app::HttpServer* server = app::HttpServer::listen(0).release();
    if (!server) std::abort();
    static DecodingRoutes& routes = *new DecodingRoutes;
    // Short header time so that a request cut short costs the run little.
    std::thread([] { server->serve(routes, 1, 1 << 20); }).detach();
    return server->port();
  }();
  return port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(serverPort()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    std::size_t sent = 0;
    while (sent < size) {
      ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char buffer[4096];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }
  close(fd);
  return 0;
}
