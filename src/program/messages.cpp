/*
 * Recovers a Message, code included, from an error carried as plain text, by comparing it with
 * each known message in turn.
 */
#include "program/messages.h"

namespace app {

Message userMessage(std::string_view text, Message fallback) {
  // A message left out of this list comes back as the fallback.
  static constexpr Message kAll[] = {
      kBadInput,   kBadLink,     kSaveFailed,    kSavedElsewhere, kPrefsFailed,  kNotFound,
      kPDFFailed,  kPNGFailed,   kPDFNoBrowser,  kPNGNoBrowser,   kWordFailed,   kNoGuests,
      kTooMany,    kNoBatch,     kNoFolder,      kPDFNotMade,     kCardFailed,   kNoName,
      kBatchNoBrowser, kKitGone, kCannotStart, kNoBrowserAtStart,
  };
  for (const Message& m : kAll) {
    if (text == m.text()) return m;
  }
  return fallback;
}

}  // namespace app
