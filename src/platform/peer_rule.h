// Whether the far end of a loopback connection belongs to this process's user, told from
// the TCP table's rows for that end and what can be learnt of each row's owning process.
// The lookups are handed in, so every branch is tested without the system (windows/network.cpp
// feeds it the real table, tokens and sessions).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// One row of the TCP table for the far end of the connection.
struct PeerRow {
  std::uint32_t pid = 0;  // the owning process; 0 when the table names none
  bool closing = false;   // the connection is on its way out (FIN_WAIT, CLOSE_WAIT, TIME_WAIT...)
};

// What a lookup learnt about an owner, compared with this process.
enum class Match { Same, Other, Unknown };

struct PeerLookups {
  // The user in the owner's process token: Unknown when the process or its token cannot be
  // opened (an elevated copy, a sandboxed process, a process of the system).
  std::function<Match(std::uint32_t pid)> user;
  // The owner's logon session, asked without a handle: Unknown when it cannot be told.
  std::function<Match(std::uint32_t pid)> session;
};

// The rule: a row of another user, or of another session where its user cannot be read,
// refuses the connection; a row whose owner is not named is passed over only while its
// connection is closing; of the rest, at least one must be known to be ours (same user,
// or same session where the user cannot be read). No rows at all: refused.
// ownerlessRowsAreOurs: the tables name no owner for any process outside Wine, the test
// clients among them (the Wine suites): rows without an owner are then passed over
// whatever their state, and a connection that has only such rows is let in.
bool peerRowsAreOurUser(const std::vector<PeerRow>& rows, const PeerLookups& lookups,
                        bool ownerlessRowsAreOurs);

}  // namespace platform
