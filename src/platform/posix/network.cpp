// The other end of a loopback connection on Linux: the socket's owner, asked of the
// kernel's socket tables.
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The owner of the TCP socket 127.0.0.1:localPort -> 127.0.0.1:remotePort, asked of the
// kernel's socket tables through sock_diag: one exact lookup. Nothing when there is no such
// socket or the kernel cannot be asked.
std::optional<unsigned> loopbackSocketOwner(int localPort, int remotePort) {
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0u;
  ask.request.id.idiag_sport = htons(static_cast<std::uint16_t>(localPort));
  ask.request.id.idiag_dport = htons(static_cast<std::uint16_t>(remotePort));
  ask.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  ask.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
  ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  std::optional<unsigned> owner;
  if (send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
    alignas(nlmsghdr) char reply[8192];
    ssize_t n = recv(fd, reply, sizeof reply, 0);
    auto* h = reinterpret_cast<nlmsghdr*>(reply);
    if (n > 0 && NLMSG_OK(h, static_cast<unsigned>(n)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      // The kernel's lookup falls back to a listener on the port: only a connection counts.
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (m->id.idiag_dport == ask.request.id.idiag_dport &&
          m->id.idiag_sport == ask.request.id.idiag_sport) {
        owner = m->idiag_uid;
      }
    }
  }
  close(fd);
  return owner;
}

// The owners of every TCP socket, IPv4 and IPv6, whose own port is localPort and whose far
// port is remotePort, from the tables in /proc/net: a walk of the whole table, for peers
// that the exact lookup does not find (another 127.x address, a dual-stack socket).
std::vector<unsigned> socketOwners(int localPort, int remotePort) {
  std::vector<unsigned> owners;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      char local[65], remote[65];
      unsigned lport = 0, rport = 0, state = 0, uid = 0;
      if (std::sscanf(line.c_str(),
                      " %*u: %64[0-9A-Fa-f]:%x %64[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %u", local,
                      &lport, remote, &rport, &state, &uid) != 6) {
        continue;
      }
      // A socket in TIME_WAIT has no owner any more (uid 0) and no process behind it.
      constexpr unsigned kTimeWait = 0x06;
      if (lport == static_cast<unsigned>(localPort) && rport == static_cast<unsigned>(remotePort) &&
          state != kTimeWait) {
        owners.push_back(uid);
      }
    }
  }
  return owners;
}

}  // namespace

bool peerIsSameUser(int ourPort, int peerPort) {
  const unsigned me = geteuid();
  if (auto owner = loopbackSocketOwner(peerPort, ourPort)) return *owner == me;
  // Every socket found with the peer's two ports must be ours, and at least one found.
  std::vector<unsigned> owners = socketOwners(peerPort, ourPort);
  return !owners.empty() &&
         std::all_of(owners.begin(), owners.end(), [&](unsigned uid) { return uid == me; });
}

}  // namespace platform
