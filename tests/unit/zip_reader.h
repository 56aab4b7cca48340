// Reads back a ZIP archive for the tests: every entry by the central directory, checked
// against its local header, inflated, and its CRC-32 and size compared with both headers.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// One entry as readZip hands it out. The numeric fields come from the central record, and an entry
// is only returned once its local header has agreed with them.
struct ZipEntry {
  std::string name;
  std::string data;  // inflated
  std::uint16_t flags = 0, method = 0, time = 0, date = 0;
  std::uint32_t crc = 0;
};

// Reads a little-endian number by starting at the highest byte and shifting down to the lowest:
// the bytes 50 4b 05 06 give 0x06054b50. The result has 32 bits, so bytes may be at most 4. A
// field that passes the end of s throws instead of being read.
inline std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
  if (at + bytes > s.size()) throw std::runtime_error("ZIP record cut off");
  std::uint32_t v = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended and would set every bit above
  // it.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The output buffer has exactly the stated size, so a single inflate call with Z_FINISH must
// complete the stream. Data that would inflate to more cannot reach Z_STREAM_END and is refused.
inline std::string inflateRaw(const std::string& in, std::size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Negative window bits select raw Deflate, as ZIP stores it, with no zlib header or checksum
  // around it.
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&z, Z_FINISH);
  // Input left over after the end of the stream also counts as a flaw, since the compressed size
  // would then be wrong.
  bool whole = rc == Z_STREAM_END && z.total_out == size && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) throw std::runtime_error("entry does not inflate to its stated size");
  return out;
}

// The entries in central-directory order; throws std::runtime_error on the first flaw.
inline std::vector<ZipEntry> readZip(const std::string& zip) {
  if (zip.size() < 22) throw std::runtime_error("too short for a ZIP archive");
  // An archive without entries is just these 22 bytes, which puts the end record at offset 0.
  std::size_t end = zip.size() - 22;  // no archive comment is expected
  if (le(zip, end, 4) != 0x06054b50) throw std::runtime_error("no end record");
  std::size_t count = le(zip, end + 10, 2), cdSize = le(zip, end + 12, 4),
              cdAt = le(zip, end + 16, 4);
  // The directory has to stop exactly where the end record starts, with no gap or overlap.
  if (le(zip, end + 8, 2) != count || cdAt + cdSize != end) {
    throw std::runtime_error("end record does not match the central directory");
  }
  std::vector<ZipEntry> out;
  std::size_t at = cdAt;
  for (std::size_t i = 0; i < count; ++i) {
    if (le(zip, at, 4) != 0x02014b50) throw std::runtime_error("bad central record");
    ZipEntry e;
    e.flags = le(zip, at + 8, 2);
    e.method = le(zip, at + 10, 2);
    e.time = le(zip, at + 12, 2);
    e.date = le(zip, at + 14, 2);
    e.crc = le(zip, at + 16, 4);
    std::uint32_t csize = le(zip, at + 20, 4), usize = le(zip, at + 24, 4);
    std::size_t nameLen = le(zip, at + 28, 2), extra = le(zip, at + 30, 2),
                comment = le(zip, at + 32, 2), local = le(zip, at + 42, 4);
    e.name = zip.substr(at + 46, nameLen);
    // Moves to the next central record: a 5-byte name with no extra field or comment takes 46 + 5
    // = 51 bytes.
    at += 46 + nameLen + extra + comment;
    // The local header must say the same.
    if (le(zip, local, 4) != 0x04034b50 || le(zip, local + 6, 2) != e.flags ||
        le(zip, local + 8, 2) != e.method || le(zip, local + 10, 2) != e.time ||
        le(zip, local + 12, 2) != e.date || le(zip, local + 14, 4) != e.crc ||
        le(zip, local + 18, 4) != csize || le(zip, local + 22, 4) != usize ||
        zip.compare(local + 30, nameLen, e.name) != 0) {
      throw std::runtime_error("local header of " + e.name + " differs from its central record");
    }
    // The lengths are taken from the local header itself, because its extra field may differ in
    // length from the central one.
    std::size_t dataAt = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
    if (dataAt + csize > cdAt) throw std::runtime_error("data of " + e.name + " runs on");
    std::string stored = zip.substr(dataAt, csize);
    e.data = e.method == 8 ? inflateRaw(stored, usize) : stored;
    // The checksum covers the inflated bytes, so it also confirms the result of inflateRaw.
    if (crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()),
              static_cast<uInt>(e.data.size())) != e.crc) {
      throw std::runtime_error("CRC-32 of " + e.name + " is wrong");
    }
    out.push_back(std::move(e));
  }
  // After count records the walk must land on the end record, which exposes a wrong count or a
  // wrong length field.
  if (at != end) throw std::runtime_error("central directory size is wrong");
  return out;
}

}  // namespace testing_support
