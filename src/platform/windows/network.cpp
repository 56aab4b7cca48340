// The other end of a loopback connection on Windows: the owning processes in the TCP
// tables, weighed by the same-user rule (peer_rule.h).
#include "platform/platform.h"
#include "platform/windows/internal.h"
#include "platform/peer_rule.h"

// clang-format off: iphlpapi.h needs the socket headers first
#include <iphlpapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

namespace platform {

using win::narrow;
using win::widen;

using win::OwnedHandle;
using win::systemProc;
using win::tokenUser;

namespace {

// A port as the TCP tables hold it: network byte order in the low 16 bits.
int tablePort(DWORD value) {
  return static_cast<int>(((value & 0xFF) << 8) | ((value >> 8) & 0xFF));
}

// The rows, of one address family, of every connection whose own port is peerPort and whose
// far port is ourPort: the owning process and whether it is closing. False when the table
// cannot be read.
template <typename Table>
bool connectionOwners(ULONG family, int ourPort, int peerPort, std::vector<PeerRow>& rows) {
  using GetTable = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
  static const auto getTable = systemProc<GetTable>(L"iphlpapi.dll", "GetExtendedTcpTable");
  if (!getTable) return false;
  std::vector<unsigned char> buffer;
  DWORD size = 0;
  DWORD rc = ERROR_INSUFFICIENT_BUFFER;
  // The table may grow between the two calls; try again a few times.
  for (int tries = 0; tries < 4 && rc == ERROR_INSUFFICIENT_BUFFER; ++tries) {
    buffer.resize(size + 4096);
    size = static_cast<DWORD>(buffer.size());
    rc = getTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
  }
  if (rc != NO_ERROR) return false;
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const auto& row = table->table[i];
    if (tablePort(row.dwLocalPort) == peerPort && tablePort(row.dwRemotePort) == ourPort) {
      DWORD state = row.dwState;
      bool closing = state != MIB_TCP_STATE_ESTAB && state != MIB_TCP_STATE_SYN_SENT &&
                     state != MIB_TCP_STATE_SYN_RCVD && state != MIB_TCP_STATE_LISTEN;
      rows.push_back({row.dwOwningPid, closing});
    }
  }
  return true;
}

// True under Wine, whose TCP tables name no owner for processes outside it.
bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// The owner of the peer's port comes from the TCP tables; the rule (peer_rule.h) weighs
// each owner by its token's user and, where the token cannot be read (an elevated copy, a
// sandboxed browser process, security software), by its session, which needs no handle.
bool peerIsSameUser(int ourPort, int peerPort) {
  static const std::vector<unsigned char> me = tokenUser(GetCurrentProcess());
  static const bool wine = underWine();
  DWORD mySession = 0;
  bool sessionKnown = ProcessIdToSessionId(GetCurrentProcessId(), &mySession) != 0;
  std::vector<PeerRow> rows;
  if (!connectionOwners<MIB_TCPTABLE_OWNER_PID>(AF_INET, ourPort, peerPort, rows) ||
      !connectionOwners<MIB_TCP6TABLE_OWNER_PID>(AF_INET6, ourPort, peerPort, rows))
    return false;
  PeerLookups lookups;
  lookups.user = [](std::uint32_t pid) {
    OwnedHandle process;
    process.h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    std::vector<unsigned char> user = process.h ? tokenUser(process.h) : std::vector<unsigned char>{};
    if (user.empty() || me.empty()) return Match::Unknown;
    return user == me ? Match::Same : Match::Other;
  };
  lookups.session = [&](std::uint32_t pid) {
    DWORD session = 0;
    if (!sessionKnown || !ProcessIdToSessionId(pid, &session)) return Match::Unknown;
    return session == mySession ? Match::Same : Match::Other;
  };
  return peerRowsAreOurUser(rows, lookups, wine);
}

}  // namespace platform
