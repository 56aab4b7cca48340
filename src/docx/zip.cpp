/*
 * Compresses entry bytes to raw Deflate and lays the results out as a ZIP archive in two growing
 * strings. Bytes go through Deflater::feed, which keeps the running CRC-32 and length and passes
 * them to run; Deflater::finish closes the stream and moves the result out. ZipWriter::addDeflated
 * puts the local header and data in one string and the directory record in the other, and
 * ZipWriter::finish joins the two and appends the end record. A Deflater serves a single entry:
 * its feed calls come first, then one finish.
 */
#include "docx/zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace docx {
namespace {

// Sizes and offsets are 32-bit fields in the records and the entry count is a 16-bit one; these
// are the largest values they hold.
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kMaxEntries = std::numeric_limits<std::uint16_t>::max();

// Low byte first, as ZIP requires, whatever the machine's byte order: 0x04034b50 comes out of
// put32 as 50 4b 03 04.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool usableName(std::string_view name) {
  if (name.empty() || name.size() > 0xFFFF || name.front() == '/') return false;
  for (char c : name) {
    if (c == '\\' || c == '\0') return false;
  }
  return true;
}

}  // namespace

struct Deflater::Stream {
  z_stream z{};
  // deflateEnd may run only on a stream that deflateInit2 set up, so the destructor asks this
  // first.
  bool started = false;
};

Deflater::Deflater() : z_(std::make_unique<Stream>()) {
  // Raw Deflate (no zlib header), zlib's default level.
  z_->started = deflateInit2(&z_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8,
                             Z_DEFAULT_STRATEGY) == Z_OK;
  failed_ = !z_->started;
}

Deflater::~Deflater() {
  if (z_->started) deflateEnd(&z_->z);
}

// Compresses bytes through a buffer of 64 KiB, so that the output grows only by what
// Deflate makes of them.
Status Deflater::run(std::string_view bytes, int flush) {
  // A failure is final: after a failed set-up or a deflate error, later calls end here and leave
  // the stream alone.
  if (failed_) return Status::failed("zlib could not compress an entry");
  unsigned char buf[65536];
  z_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z_->z.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    z_->z.next_out = buf;
    z_->z.avail_out = sizeof buf;
    int rc = deflate(&z_->z, flush);
    out_.data.append(reinterpret_cast<const char*>(buf), sizeof buf - z_->z.avail_out);
    if (rc == Z_STREAM_END) return Status::done();
    // Z_BUF_ERROR only says that no progress was possible, as when the round before used up the
    // input and filled buf exactly; the next test then ends the loop.
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    // Room left in buf shows that deflate has no more output waiting; a full buf may mean there is
    // more, so the loop goes round again. Under Z_FINISH, success is Z_STREAM_END alone.
    if (flush == Z_NO_FLUSH && z_->z.avail_in == 0 && z_->z.avail_out != 0) return Status::done();
  }
  failed_ = true;
  return Status::failed("zlib could not compress an entry");
}

Status Deflater::feed(std::string_view bytes) {
  // In pieces that zlib's 32-bit counts can hold.
  constexpr std::size_t kPiece = 1u << 30;
  do {
    std::string_view piece = bytes.substr(0, kPiece);
    bytes.remove_prefix(piece.size());
    // crc32 carries on from the value it is given, so the sum covers the pieces in order: 2.5 GiB
    // go through as 1, 1 and 0.5 GiB.
    out_.crc = static_cast<std::uint32_t>(crc32(
        out_.crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())));
    out_.size += piece.size();
    if (Status s = run(piece, Z_NO_FLUSH); !s.ok()) return s;
  } while (!bytes.empty());
  return Status::done();
}

Result<Deflated> Deflater::finish() {
  // Writes out what deflate still holds and the closing block, so even an entry of no bytes gets
  // some Deflate data.
  if (Status s = run({}, Z_FINISH); !s.ok()) return Result<Deflated>::failed(s);
  return std::move(out_);
}

Status ZipWriter::add(std::string_view name, std::string_view bytes) {
  Deflater d;
  if (Status s = d.feed(bytes); !s.ok()) return s;
  Result<Deflated> entry = d.finish();
  if (!entry.ok()) return Status::failed(entry.error());
  return addDeflated(name, entry.value());
}

Status ZipWriter::addDeflated(std::string_view name, const Deflated& entry) {
  // Every check comes before the first write; that is what leaves the archive unchanged on
  // failure.
  if (!usableName(name)) return Status::failed("unusable ZIP entry name");
  if (names_.count(name)) return Status::failed("a second ZIP entry named " + std::string(name));
  if (names_.size() >= kMaxEntries) return Status::failed("too many ZIP entries");
  const std::uint64_t compressed = entry.data.size();
  // 30 and 46 are the lengths of a local header and a directory record without the name. Testing
  // the sums here keeps the offsets and the directory size within the 32-bit casts below and in
  // finish.
  if (entry.size > kMax32 || compressed > kMax32 ||
      data_.size() + 30 + name.size() + compressed > kMax32 ||
      central_.size() + 46 + name.size() > kMax32) {
    return Status::failed("too large for a ZIP archive");
  }
  const std::uint32_t crc = entry.crc;
  // Taken before the header is appended, because the directory record must point at the start of
  // this entry's local header.
  const std::size_t offset = data_.size();
  // Bit 11: the name is UTF-8; set only when it is not plain ASCII.
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::uint32_t flags = ascii ? 0 : 1u << 11;

  std::string header;
  put32(header, 0x04034b50);
  put16(header, 20);  // version needed: Deflate
  put16(header, flags);
  put16(header, 8);  // Deflate
  put16(header, 0);  // time
  put16(header, 0);  // date
  put32(header, crc);
  put32(header, static_cast<std::uint32_t>(compressed));
  put32(header, static_cast<std::uint32_t>(entry.size));
  put16(header, static_cast<std::uint32_t>(name.size()));
  put16(header, 0);  // no extra field
  header.append(name);
  data_ += header;
  data_ += entry.data;

  // Repeats the local header's values and adds the offset; readers find the entry through this
  // record, so the two must agree.
  put32(central_, 0x02014b50);
  put16(central_, 20);  // made by: version 2.0, MS-DOS attributes
  put16(central_, 20);  // version needed
  put16(central_, flags);
  put16(central_, 8);
  put16(central_, 0);
  put16(central_, 0);
  put32(central_, crc);
  put32(central_, static_cast<std::uint32_t>(compressed));
  put32(central_, static_cast<std::uint32_t>(entry.size));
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
  // The recorded offsets count from the start of data_, so the entries must come first in the
  // archive.
  std::string out = std::move(data_);
  const std::size_t centralAt = out.size();
  // Copied, not moved, as its size is still needed for the end record.
  out += central_;
  put32(out, 0x06054b50);
  put16(out, 0);  // this disk
  put16(out, 0);  // the disk of the central directory
  put16(out, static_cast<std::uint32_t>(names_.size()));
  put16(out, static_cast<std::uint32_t>(names_.size()));
  put32(out, static_cast<std::uint32_t>(central_.size()));
  put32(out, static_cast<std::uint32_t>(centralAt));
  put16(out, 0);  // no comment
  // A moved-from string has unspecified contents, so it is cleared before the writer is used
  // again.
  data_.clear();
  central_.clear();
  names_.clear();
  return out;
}

}  // namespace docx
