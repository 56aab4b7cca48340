// The work document, "data.json" in the settings folder, and its revision: the rules of
// a save (durable, counted, the day's backup and latest copy kept) and the locks around
// the document and the draft.
//
// "data.rev" beside "data.json" holds the revision file's text, "N SUM": the revision of
// the last save and the sum of the bytes it wrote (documentSum). It is written after
// "data.json", so when the two disagree (a stop between the writes, a document put back
// by hand, a file set aside) the document changed after revision N was counted: its
// revision is N + 1. A missing or unreadable counter counts as 0 with no document.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "lib/result.h"
#include "storage/stored_file.h"

namespace app {

// The data lock: held around every look at and write of "data.json", "data.rev", the
// daily backups and the latest copies. The functions below take no lock of their own.
std::mutex& dataLock();

// The draft lock: held around every look at and write of "draft.json", so that two writes
// at once never share "draft.json.tmp" and a draft saved meanwhile is never the one set
// aside.
std::mutex& draftLock();

// configDir + "data.rev"; configDir + "draft.json".
std::string revisionPath();
std::string draftPath();

// The sum of a document's bytes as the revision file holds it: 16 lowercase hexadecimal
// digits, in the machine's own byte order (the file stays on this machine).
std::string documentSum(const std::string& bytes);

// The revision file's content: a count and the sum of the document it counted ("-" for
// no document).
struct RevisionRecord {
  std::uint64_t count = 0;
  std::string sum;
};
std::string revisionText(const RevisionRecord& record);
// Nothing when text is not count, one space and a sum (a line break after it is allowed).
std::optional<RevisionRecord> parseRevisionText(const std::string& text);

// Digits only, at most 18 of them: nothing when text is anything else.
std::optional<std::uint64_t> parseRevision(const std::string& text);

// The revision of the document whose look found data, against the revision file.
std::uint64_t revisionOf(const StoredFile& data);

// The revision of "data.json" as it is on disk, before a save replaces it: a broken
// document is set aside first (makeWay). Fails when the document cannot be read or moved,
// so that it is never replaced. While "data.json" and "data.rev" are as the last save
// left them (the same identity, size and write time), neither is read.
Result<std::uint64_t> revisionBeforeSave();

// Saves bytes, a valid JSON document, over "data.json" as revision + 1 (revision from
// revisionBeforeSave): the durable replacing write, the revision file renamed after it
// within the same flush of the folder, then the day's backup and the latest copy. Returns the new revision; fails with the system's error
// when "data.json" was not written, and then the old document stays whole. A revision
// file, backup or latest copy that cannot be written leaves the save good.
Result<std::uint64_t> saveWorkDocument(const std::string& bytes, std::uint64_t revision);

}  // namespace app
