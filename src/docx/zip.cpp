#include "docx/zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace docx {
namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxEntries = std::numeric_limits<std::uint16_t>::max();

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Raw Deflate (no zlib header) of bytes, zlib's default level, appended to out.
Status deflateInto(std::string& out, std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Status::failed("zlib could not start Deflate");
  }
  std::size_t start = out.size();
  out.resize(start + deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  z.avail_out = static_cast<uInt>(out.size() - start);
  // deflateBound leaves room for all of it, so one call finishes the stream.
  int rc = deflate(&z, Z_FINISH);
  out.resize(start + z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) {
    out.resize(start);
    return Status::failed("zlib could not compress an entry");
  }
  return Status::done();
}

bool usableName(std::string_view name) {
  if (name.empty() || name.size() > 0xFFFF || name.front() == '/') return false;
  for (char c : name) {
    if (c == '\\' || c == '\0') return false;
  }
  return true;
}

}  // namespace

Status ZipWriter::add(std::string_view name, std::string_view bytes) {
  if (!usableName(name)) return Status::failed("unusable ZIP entry name");
  if (names_.count(name)) return Status::failed("a second ZIP entry named " + std::string(name));
  if (names_.size() >= kMaxEntries) return Status::failed("too many ZIP entries");
  if (bytes.size() > kMax32 || data_.size() > kMax32 ||
      central_.size() + 46 + name.size() > kMax32) {
    return Status::failed("too large for a ZIP archive");
  }
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  const std::size_t offset = data_.size();
  // Bit 11: the name is UTF-8; set only when it is not plain ASCII.
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::uint32_t flags = ascii ? 0 : 1u << 11;

  // The local header, written with zero sizes and filled in once the data is compressed.
  std::string header;
  put32(header, 0x04034b50);
  put16(header, 20);  // version needed: Deflate
  put16(header, flags);
  put16(header, 8);  // Deflate
  put16(header, 0);  // time
  put16(header, 0);  // date
  put32(header, crc);
  const std::size_t sizesAt = header.size();
  put32(header, 0);  // compressed size
  put32(header, static_cast<std::uint32_t>(bytes.size()));
  put16(header, static_cast<std::uint32_t>(name.size()));
  put16(header, 0);  // no extra field
  header.append(name);
  data_ += header;
  const std::size_t dataAt = data_.size();
  if (Status s = deflateInto(data_, bytes); !s.ok()) {
    data_.resize(offset);
    return s;
  }
  const std::uint64_t compressed = data_.size() - dataAt;
  if (compressed > kMax32 || data_.size() > kMax32) {
    data_.resize(offset);
    return Status::failed("too large for a ZIP archive");
  }
  for (int i = 0; i < 4; ++i) {
    data_[offset + sizesAt + i] = static_cast<char>(compressed >> (8 * i) & 0xFF);
  }

  put32(central_, 0x02014b50);
  put16(central_, 20);  // made by: version 2.0, MS-DOS attributes
  put16(central_, 20);  // version needed
  put16(central_, flags);
  put16(central_, 8);
  put16(central_, 0);
  put16(central_, 0);
  put32(central_, crc);
  put32(central_, static_cast<std::uint32_t>(compressed));
  put32(central_, static_cast<std::uint32_t>(bytes.size()));
  put16(central_, static_cast<std::uint32_t>(name.size()));
  put16(central_, 0);  // extra field
  put16(central_, 0);  // comment
  put16(central_, 0);  // disk
  put16(central_, 0);  // internal attributes
  put32(central_, 0);  // external attributes
  put32(central_, static_cast<std::uint32_t>(offset));
  central_.append(name);
  names_.emplace(name);
  return Status::done();
}

std::string ZipWriter::finish() {
  std::string out = std::move(data_);
  const std::size_t centralAt = out.size();
  out += central_;
  put32(out, 0x06054b50);
  put16(out, 0);  // this disk
  put16(out, 0);  // the disk of the central directory
  put16(out, static_cast<std::uint32_t>(names_.size()));
  put16(out, static_cast<std::uint32_t>(names_.size()));
  put32(out, static_cast<std::uint32_t>(central_.size()));
  put32(out, static_cast<std::uint32_t>(centralAt));
  put16(out, 0);  // no comment
  data_.clear();
  central_.clear();
  names_.clear();
  return out;
}

}  // namespace docx
