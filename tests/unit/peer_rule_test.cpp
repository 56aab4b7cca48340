// The same-user rule of Windows' loopback connections, fed rows and lookups of its own: who
// is let in, who is refused, and that nothing the system cannot tell locks the user out.
#include <gtest/gtest.h>

#include <map>

#include "platform/peer_rule.h"

using platform::Match;
using platform::PeerRow;

namespace {

// What the lookups answer for each owner: its user, then its session.
struct Owner {
  Match user;
  Match session;
};

struct RuleCase {
  const char* name;
  // Each row pairs an owner's process id, 0 for a row without owner, with whether the connection
  // is closing.
  std::vector<PeerRow> rows;
  // The lookups read this map with at(), which throws for an id it lacks. An empty map therefore
  // also checks that the rule asks about nobody: the closing {0, true} row and Wine's {0, false}
  // row must be settled without a lookup.
  std::map<std::uint32_t, Owner> owners;
  // Decides what {0, false} means. Under Wine such a row alone lets the client in. Elsewhere
  // process 0 is looked up like another owner, here in another session, and that refuses.
  bool wine;
  bool ours;
};

}  // namespace

TEST(PeerRule, OnlyWhatIsSurelyAnotherUsersIsRefused) {
  const Owner same{Match::Same, Match::Same};
  const Owner other{Match::Other, Match::Other};
  const Owner elevatedCopy{Match::Unknown, Match::Same};  // token closed to us, our session
  const Owner otherSession{Match::Unknown, Match::Other};
  const Owner unknowable{Match::Unknown, Match::Unknown};
  const RuleCase cases[] = {
      {"our user's browser", {{7, false}}, {{7, same}}, false, true},
      {"another user's process", {{7, false}}, {{7, other}}, false, false},
      {"our elevated copy: token unreadable, same session", {{7, false}}, {{7, elevatedCopy}}, false, true},
      {"token unreadable in another session", {{7, false}}, {{7, otherSession}}, false, false},
      {"nothing can be told of the only owner", {{7, false}}, {{7, unknowable}}, false, false},
      {"an unknowable owner beside one of ours", {{7, false}, {8, false}}, {{7, unknowable}, {8, same}}, false, true},
      {"one owner of ours and one of another user", {{7, false}, {8, false}}, {{7, same}, {8, other}}, false, false},
      {"a closing row without owner beside one of ours", {{0, true}, {7, false}}, {{7, same}}, false, true},
      {"only closing rows without owner", {{0, true}}, {}, false, false},
      {"a live row without owner, judged by session 0", {{0, false}}, {{0, otherSession}}, false, false},
      {"a live row without owner beside one of ours", {{0, false}, {7, false}}, {{0, otherSession}, {7, same}}, false, false},
      {"no rows: the connection is not in the table", {}, {}, false, false},
      {"Wine: only rows without owner", {{0, false}}, {}, true, true},
      {"Wine: a named owner of another user still refuses", {{0, false}, {7, false}}, {{7, other}}, true, false},
      {"Wine: no rows", {}, {}, true, false},
  };
  for (const RuleCase& c : cases) {
    platform::PeerLookups lookups;
    lookups.user = [&](std::uint32_t pid) { return c.owners.at(pid).user; };
    lookups.session = [&](std::uint32_t pid) { return c.owners.at(pid).session; };
    // For rows 7 and 8 with 7 unknowable and 8 ours, the doubt is outweighed and the answer is
    // true. With 7 ours and 8 another user's, one certain stranger makes it false.
    EXPECT_EQ(platform::peerRowsAreOurUser(c.rows, lookups, c.wine), c.ours) << c.name;
  }
}

TEST(PeerRule, TheSessionIsAskedOnlyWhereTheUserCannotBeRead) {
  int sessions = 0;
  platform::PeerLookups lookups;
  lookups.user = [](std::uint32_t pid) { return pid == 1 ? Match::Same : Match::Unknown; };
  lookups.session = [&](std::uint32_t) {
    ++sessions;
    return Match::Same;
  };
  // Process 1 reads as the same user, which settles the row, so the session counter must stay at
  // 0.
  EXPECT_TRUE(platform::peerRowsAreOurUser({{1, false}}, lookups, false));
  EXPECT_EQ(sessions, 0);
  // Process 2's user is unknown, so its session is asked once and, being ours, lets it in.
  EXPECT_TRUE(platform::peerRowsAreOurUser({{2, false}}, lookups, false));
  EXPECT_EQ(sessions, 1);
}
