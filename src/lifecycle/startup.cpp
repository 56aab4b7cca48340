#include "lifecycle/startup.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>
#include <thread>

#include "instance/activity.h"
#include "instance/instance.h"
#include "lib/http_server.h"
#include "lib/loopback_client.h"
#include "lifecycle/watchdog.h"
#include "platform/platform.h"
#include "program/constants.h"
#include "program/messages.h"
#include "program/patterns.h"
#include "server/guard.h"
#include "server/routes.h"

namespace app {
namespace {

constexpr auto kCallLimit = std::chrono::seconds(3);
constexpr std::size_t kProbeBodyLimit = 8 * 1024 * 1024;

std::string addressFor(int port) {
  char text[32];
  std::snprintf(text, sizeof text, "127.0.0.1:%d", port);
  return text;
}

std::string firstGroup(const std::string& text, const std::regex& re) {
  std::smatch m;
  return std::regex_search(text, m, re) ? m[1].str() : std::string();
}

// A connection to the loopback port, made within the call limit; nothing when no one
// accepts it there.
std::optional<unsigned short> connectedFrom(boost::asio::io_context& io,
                                            boost::asio::ip::tcp::socket& socket, int port) {
  namespace asio = boost::asio;
  bool connected = false;
  socket.async_connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)},
                       [&](const boost::system::error_code& ec) { connected = !ec; });
  io.run_for(kCallLimit);
  if (!connected) return std::nullopt;
  boost::system::error_code ec;
  auto local = socket.local_endpoint(ec);
  if (ec) return std::nullopt;
  return local.port();
}

// True when the listener on the loopback port belongs to this process's user: a connection
// is made to it and the system is asked who owns its far end. A listener of another account
// on the same computer is a stranger, however much it looks like this program.
bool listenerOfOurUser(int port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  std::optional<unsigned short> local = connectedFrom(io, socket, port);
  return local && platform::peerIsSameUser(*local, port);
}

// True while something accepts connections on the loopback port.
bool listenerAnswers(int port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  return connectedFrom(io, socket, port).has_value();
}

void openWindow(const std::string& address) {
  platform::openApp("http://" + address + "/", kWindowWidth, kWindowHeight, true);
}

}  // namespace

Probe running(const std::string& address) {
  auto reply = loopbackRequest(address, "GET", "/", {}, "", kCallLimit, kProbeBodyLimit);
  Probe p;
  if (!reply) return p;
  if (firstGroup(reply->body, patterns::appAttr()) != kAppId) return p;
  p.ours = true;
  p.version = firstGroup(reply->body, patterns::versionAttr());
  p.token = firstGroup(reply->body, patterns::tokenLine());
  return p;
}

void askToQuit(const std::string& address, const std::string& token) {
  loopbackRequest(address, "POST", "/api/quit", {{"X-Token", token}}, "{}", kCallLimit, 0);
}

QuitOutcome quitRunning() {
  std::string address = addressFor(kFixedPort);
  if (!listenerOfOurUser(kFixedPort)) return QuitOutcome::NoneRunning;
  Probe probe = running(address);
  if (!probe.ours) return QuitOutcome::NoneRunning;
  if (probe.token.empty()) return QuitOutcome::StillRunning;
  askToQuit(address, probe.token);
  // The instance answers at once and ends 300 ms later; the port is free once it has gone.
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (!listenerAnswers(kFixedPort)) return QuitOutcome::Ended;
  }
  return QuitOutcome::StillRunning;
}

void run(StartWindow window) {
  platform::returnLargeBlocks();
  std::string address = addressFor(kFixedPort);
  auto server = HttpServer::listen(kFixedPort);
  if (!server) {
    Probe probe = listenerOfOurUser(kFixedPort) ? running(address) : Probe{};
    if (probe.ours && probe.version == kVersion) {
      if (window == StartWindow::Open) openWindow(address);
      return;
    }
    if (probe.ours && !probe.token.empty()) {
      askToQuit(address, probe.token);
      for (int i = 0; i < 40 && !server; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        server = HttpServer::listen(kFixedPort);
      }
    }
    if (!server) {
      server = HttpServer::listen(0);
      if (!server) {
        platform::messageBox(kCannotStart.text());
        return;
      }
      address = addressFor(server->port());
    }
  }
  setListenAddress(address);

  if (window == StartWindow::Open) {
    // The socket listens already: the window's first request waits in its queue until
    // serve() takes it, so the browser starts at once.
    std::thread([address] {
      openWindow(address);
      // Without a Chromium-family browser the window opens in the default browser, but no
      // card can be saved as an image or a PDF: the user is told once what to install.
      if (!platform::browserPath()) platform::messageBox(kNoBrowserAtStart.text());
    }).detach();
  }

  auto routes = handler([] { quitNow(); });
  std::thread(runIdleWatchdog).detach();
  server->serve(*routes, 10, kBodyLimit);
}

}  // namespace app
