#include "storage/work_document.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>

#include "platform/platform.h"
#include "storage/backups.h"
#include "storage/durable_file.h"
#include "storage/folders.h"
#include "storage/latest_copy.h"
#include "storage/paths.h"

namespace app {
namespace {

// The sum of an absent document, which no 16-digit sum equals.
constexpr const char* kNoDocument = "-";

std::string sumOf(const StoredFile& data) {
  if (data.state == Stored::Absent) return kNoDocument;
  if (data.state == Stored::Unreadable) return "?";  // unknown: counts as changed
  return documentSum(data.bytes);
}

// What the last save left on disk: the stamps of "data.json" and "data.rev" and the
// revision they stand for. While both files still have these stamps, nothing changed them
// since, and the next save needs neither read; any other stamp (a document put back, set
// aside or removed, a counter lost) counts them again from disk.
struct Saved {
  std::string path;  // of "data.json", whose folder may change (tests)
  platform::FileStamp data, counter;
  std::uint64_t revision = 0;
};
std::optional<Saved>& lastSave() {
  static std::optional<Saved> saved;
  return saved;
}

// The revision of the document on disk when the last save's stamps still hold.
std::optional<std::uint64_t> revisionAsSaved() {
  const std::optional<Saved>& saved = lastSave();
  if (!saved || saved->path != dataPath()) return std::nullopt;
  std::optional<platform::FileStamp> data = platform::fileStamp(dataPath());
  std::optional<platform::FileStamp> counter = platform::fileStamp(revisionPath());
  if (!data || !counter || !(*data == saved->data) || !(*counter == saved->counter))
    return std::nullopt;
  return saved->revision;
}

std::string revisionTmpPath() { return revisionPath() + ".tmp"; }

// Writes the revision file's next text into its temporary file, flushing nothing: a
// counter lost in a power cut only makes the document read as one revision newer.
bool writeRevisionTmp(const std::string& text) {
  std::ofstream out(fsPath(revisionTmpPath()), std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

std::mutex& dataLock() {
  static std::mutex lock;
  return lock;
}

std::mutex& draftLock() {
  static std::mutex lock;
  return lock;
}

std::string revisionPath() { return platform::joinPath(configDir(), "data.rev"); }

std::string draftPath() { return platform::joinPath(configDir(), "draft.json"); }

// Eight bytes at a time, so that summing a large document costs little beside writing it:
// each word is mixed in with a multiply and a shift, the last bytes and the length after
// them.
std::string documentSum(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint64_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);  // the machine's byte order
    mix(w);
  }
  std::uint64_t tail = 0;
  for (std::size_t b = n; b > i; --b) tail = (tail << 8) | p[b - 1];
  mix(tail);
  mix(n);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string revisionText(const RevisionRecord& record) {
  return std::to_string(record.count) + " " + record.sum;
}

std::optional<RevisionRecord> parseRevisionText(const std::string& text) {
  std::size_t space = text.find(' ');
  if (space == std::string::npos) return std::nullopt;
  std::optional<std::uint64_t> count = parseRevision(text.substr(0, space));
  if (!count) return std::nullopt;
  std::string sum = text.substr(space + 1);
  while (!sum.empty() && (sum.back() == '\n' || sum.back() == '\r')) sum.pop_back();
  return RevisionRecord{*count, std::move(sum)};
}

std::optional<std::uint64_t> parseRevision(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

std::uint64_t revisionOf(const StoredFile& data) {
  RevisionRecord counted{0, kNoDocument};
  if (std::optional<std::string> text = readFile(revisionPath())) {
    if (std::optional<RevisionRecord> record = parseRevisionText(*text)) counted = *record;
  }
  return sumOf(data) == counted.sum ? counted.count : counted.count + 1;
}

Result<std::uint64_t> revisionBeforeSave() {
  if (std::optional<std::uint64_t> known = revisionAsSaved()) return *known;
  StoredFile current = readStored(dataPath());
  if (Status way = makeWay(current, dataPath()); !way.ok())
    return Result<std::uint64_t>::failed(way);
  if (current.state == Stored::Broken) current = readStored(dataPath());
  return revisionOf(current);
}

Result<std::uint64_t> saveWorkDocument(const std::string& bytes, std::uint64_t revision) {
  lastSave().reset();
  const std::uint64_t next = revision + 1;
  // The next counter is summed and written to its temporary file while the document's
  // write waits for the disk (here, when no thread can be had). It replaces "data.rev"
  // only once "data.json" is in place, and the one flush of the folder takes both renames.
  auto prepare = [&bytes, next] {
    return writeRevisionTmp(revisionText({next, documentSum(bytes)}));
  };
  std::future<bool> prepared;
  try {
    prepared = std::async(std::launch::async, prepare);
  } catch (const std::system_error&) {
  }
  bool counted = false;
  Status written = replaceFileDurably(dataPath(), bytes, [&] {
    // Written again here when it failed: the first save may have made the folder only now.
    bool ready = (prepared.valid() && prepared.get()) || prepare();
    // A counter that fails to be written still disagrees with the new document's sum, so
    // the document reads as revision + 1 all the same.
    counted = ready && platform::renameReplace(revisionTmpPath(), revisionPath()).ok();
  });
  if (prepared.valid()) prepared.wait();
  if (!written.ok()) {
    std::error_code ec;
    std::filesystem::remove(fsPath(revisionTmpPath()), ec);  // never the counter of this save
    return Result<std::uint64_t>::failed(written);
  }
  if (counted) {
    std::optional<platform::FileStamp> data = platform::fileStamp(dataPath());
    std::optional<platform::FileStamp> counter = platform::fileStamp(revisionPath());
    if (data && counter) lastSave() = Saved{dataPath(), *data, *counter, next};
  }
  keepDayBackup(bytes);
  keepLatestCopy(bytes);
  return next;
}

}  // namespace app
