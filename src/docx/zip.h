// A ZIP archive written in memory: every entry compressed with Deflate (zlib does the
// Deflate and the CRC-32), stored in the order added, with its date and time fields zero.
// No ZIP64: an archive stays under 4 GiB and 65,535 entries.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace docx {

// One entry's bytes compressed as they come, so that a large part is never held whole.
struct Deflated {
  std::string data;  // raw Deflate
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // the bytes before compression
};

class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Compresses the next bytes of the entry.
  Status feed(std::string_view bytes);
  // The whole entry; the deflater is done afterwards.
  Result<Deflated> finish();

 private:
  Status run(std::string_view bytes, int flush);
  struct Stream;
  std::unique_ptr<Stream> z_;
  Deflated out_;
  bool failed_ = false;
};

class ZipWriter {
 public:
  // Compresses bytes into a new entry named name (a non-empty path with "/" between its
  // folders, used by no earlier entry). Fails when the name is not usable or the archive
  // would grow past what ZIP without ZIP64 can hold; the archive is unchanged then.
  Status add(std::string_view name, std::string_view bytes);

  // The same for an entry compressed beforehand (Deflater).
  Status addDeflated(std::string_view name, const Deflated& entry);

  // The whole archive: the entries, their central directory and its end record. The
  // writer is empty again afterwards.
  std::string finish();

 private:
  std::string data_;     // local headers and compressed data
  std::string central_;  // central directory records
  std::set<std::string, std::less<>> names_;
};

}  // namespace docx
