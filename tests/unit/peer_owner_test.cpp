// Who is at the other end of a loopback connection: this process's user, or another.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

int portOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A listener on a free loopback port.
int listener() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(fd, 8), 0);
  return fd;
}

int connectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

TEST(PeerIsSameUser, OurOwnClientIsOursAndUnknownPortsAreNot) {
  int server = listener();
  int client = connectTo(portOf(server));
  int accepted = accept(server, nullptr, nullptr);
  int serverPort = portOf(server), clientPort = portOf(client);
  EXPECT_TRUE(platform::peerIsSameUser(serverPort, clientPort));
  // Seen from the client: the server's end of the connection is ours too.
  EXPECT_TRUE(platform::peerIsSameUser(clientPort, serverPort));
  // Ports the other way round name no socket at the far end.
  EXPECT_FALSE(platform::peerIsSameUser(serverPort, serverPort));
  close(client);
  close(accepted);
  close(server);
}

TEST(PeerIsSameUser, AClientFromAnotherLoopbackAddressIsFoundToo) {
  int server = listener();
  int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from = loopback(0);
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);  // 127.0.0.2
  ASSERT_EQ(bind(client, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  sockaddr_in to = loopback(portOf(server));
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  int accepted = accept(server, nullptr, nullptr);
  EXPECT_TRUE(platform::peerIsSameUser(portOf(server), portOf(client)));
  close(client);
  close(accepted);
  close(server);
}

TEST(PeerIsSameUser, AClientOfAnotherUserIsNot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a client as another user";
  int server = listener();
  int serverPort = portOf(server);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The client, as the user nobody: connects, reports its port, and waits to be ended.
    // One connection from 127.0.0.1, found by the exact lookup, and one from 127.0.0.2,
    // found by the walk of the tables.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int ports[2];
    ports[0] = portOf(connectTo(serverPort));
    int other = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from = loopback(0);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    sockaddr_in to = loopback(serverPort);
    if (bind(other, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(other, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
      _exit(3);
    ports[1] = portOf(other);
    if (write(ready[1], ports, sizeof ports) != sizeof ports) _exit(4);
    pause();
    _exit(0);
  }
  int ports[2] = {0, 0};
  ASSERT_EQ(read(ready[0], ports, sizeof ports), static_cast<ssize_t>(sizeof ports));
  int first = accept(server, nullptr, nullptr);
  int second = accept(server, nullptr, nullptr);
  EXPECT_FALSE(platform::peerIsSameUser(serverPort, ports[0]));
  EXPECT_FALSE(platform::peerIsSameUser(serverPort, ports[1]));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(first);
  close(second);
  close(server);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
