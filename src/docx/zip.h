// A ZIP archive written in memory: every entry compressed with Deflate (zlib does the
// Deflate and the CRC-32), stored in the order added, with its date and time fields zero.
// No ZIP64: an archive stays under 4 GiB and 65,535 entries.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace docx {

class ZipWriter {
 public:
  // Compresses bytes into a new entry named name (a non-empty path with "/" between its
  // folders, used by no earlier entry). Fails when the name is not usable or the archive
  // would grow past what ZIP without ZIP64 can hold; the archive is unchanged then.
  Status add(std::string_view name, std::string_view bytes);

  // The whole archive: the entries, their central directory and its end record. The
  // writer is empty again afterwards.
  std::string finish();

 private:
  std::string data_;     // local headers and compressed data
  std::string central_;  // central directory records
  std::set<std::string, std::less<>> names_;
};

}  // namespace docx
