#include "platform/peer_rule.h"

namespace platform {

bool peerRowsAreOurUser(const std::vector<PeerRow>& rows, const PeerLookups& lookups,
                        bool ownerlessRowsAreOurs) {
  if (rows.empty()) return false;
  int ours = 0;
  bool onlyOwnerless = true;
  for (const PeerRow& row : rows) {
    if (row.pid == 0 && (row.closing || ownerlessRowsAreOurs)) continue;
    onlyOwnerless = false;
    Match user = lookups.user(row.pid);
    if (user == Match::Other) return false;
    if (user == Match::Same) {
      ++ours;
      continue;
    }
    // The user cannot be read: the session, which needs no handle, tells the other users
    // of this computer apart (each has a session of their own).
    Match session = lookups.session(row.pid);
    if (session == Match::Other) return false;
    if (session == Match::Same) ++ours;
  }
  return ours > 0 || (ownerlessRowsAreOurs && onlyOwnerless);
}

}  // namespace platform
