#include "output/png_pack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace app {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::size_t kMostParts = 8;
// Below this much pixel data a part costs more in threads than it saves.
constexpr std::size_t kSmallestPart = 256 * 1024;
constexpr std::size_t kChunkData = 1 << 20;  // image data bytes per chunk written

std::uint32_t readBig(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
         std::uint32_t(b[3]);
}

void appendBig(std::string& out, std::uint32_t v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(bytes, 4);
}

void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBig(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.append(type);
  out.append(data);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start),
                    static_cast<uInt>(out.size() - start));
  appendBig(out, static_cast<std::uint32_t>(crc));
}

struct Chunk {
  std::string_view type, data;
};

// The chunks of png in order, or nothing when it is not a PNG cut into whole chunks that
// ends with IEND.
std::optional<std::vector<Chunk>> chunksOf(const std::string& png) {
  if (png.compare(0, kSignature.size(), kSignature) != 0) return std::nullopt;
  std::vector<Chunk> chunks;
  std::size_t at = kSignature.size();
  while (at + 12 <= png.size()) {
    std::size_t length = readBig(png.data() + at);
    if (length > png.size() - at - 12) return std::nullopt;
    chunks.push_back({std::string_view(png.data() + at + 4, 4),
                      std::string_view(png.data() + at + 8, length)});
    at += 12 + length;
    if (chunks.back().type == "IEND") return at == png.size() ? std::optional(chunks) : std::nullopt;
  }
  return std::nullopt;
}

// Inflates the image data into exactly expected bytes; false when it gives more or less.
bool inflateAll(const std::vector<std::string_view>& pieces, std::string& raw, std::size_t expected) {
  raw.resize(expected + 1);  // one byte more tells data beyond the rows
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_out = reinterpret_cast<Bytef*>(raw.data());
  z.avail_out = static_cast<uInt>(raw.size());
  int r = Z_OK;
  for (std::string_view piece : pieces) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    while (z.avail_in > 0 && r == Z_OK) r = inflate(&z, Z_NO_FLUSH);
    if (r != Z_OK) break;
  }
  bool whole = r == Z_STREAM_END && z.total_out == expected;
  inflateEnd(&z);
  raw.resize(expected);
  return whole;
}

// One part of the rows as raw deflate blocks: the last part ends the stream, the others
// end on a byte boundary (a sync flush) so that the parts join into one stream.
bool deflatePart(std::string_view in, bool last, PackEffort effort, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, effort == PackEffort::Quick ? 5 : 6, Z_DEFLATED, -15, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  // Level 5's lazy matching with at most four earlier places tried for each match: on the
  // rows of a card (long runs of the same colour, "Up" filtered) that is as good as
  // level 6's longer search.
  if (effort == PackEffort::Quick && deflateTune(&z, 32, 32, 32, 4) != Z_OK) {
    deflateEnd(&z);
    return false;
  }
  out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  bool done = z.avail_in == 0 && (last ? r == Z_STREAM_END : r == Z_OK && z.avail_out > 0);
  out.resize(z.total_out);
  out.shrink_to_fit();  // the bound is about the rows' own size: give the rest back now
  deflateEnd(&z);
  return done;
}

}  // namespace

std::optional<std::string> repackPNG(const std::string& png) {
  return repackPNGInParts(
      png, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostParts));
}

std::optional<std::string> repackPNGInParts(const std::string& png, std::size_t parts,
                                            PackEffort effort) {
  auto chunks = chunksOf(png);
  if (!chunks || chunks->empty() || (*chunks)[0].type != "IHDR" || (*chunks)[0].data.size() != 13)
    return std::nullopt;
  const char* ihdr = (*chunks)[0].data.data();
  std::size_t width = readBig(ihdr), height = readBig(ihdr + 4);
  int depth = ihdr[8], colour = ihdr[9];
  int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
  // 8 bits a sample, deflate, the five filters, no interlacing.
  if (depth != 8 || !channels || ihdr[10] || ihdr[11] || ihdr[12] || !width || !height)
    return std::nullopt;
  const std::size_t stride = 1 + width * static_cast<std::size_t>(channels);
  if (height > (std::size_t(1) << 31) / stride) return std::nullopt;

  // The image data chunks, which follow each other.
  std::vector<std::string_view> pieces;
  std::size_t first = 0, end = 0;
  for (std::size_t i = 0; i < chunks->size(); ++i) {
    if ((*chunks)[i].type != "IDAT") continue;
    if (pieces.empty()) first = i;
    else if (end != i) return std::nullopt;
    pieces.push_back((*chunks)[i].data);
    end = i + 1;
  }
  if (pieces.empty()) return std::nullopt;
  std::string raw;
  if (!inflateAll(pieces, raw, height * stride)) return std::nullopt;

  // The rows in parts of whole rows, each deflated on a thread of its own.
  parts = std::min({std::max<std::size_t>(parts, 1), height, std::max<std::size_t>(1, raw.size() / kSmallestPart)});
  std::vector<std::string> packed(parts);
  std::vector<char> ok(parts, 0);
  auto part = [&](std::size_t p) {
    std::size_t from = height * p / parts * stride, to = height * (p + 1) / parts * stride;
    ok[p] = deflatePart(std::string_view(raw).substr(from, to - from), p + 1 == parts, effort, packed[p]);
  };
  std::vector<std::thread> threads;
  for (std::size_t p = 1; p < parts; ++p) {
    try {
      threads.emplace_back(part, p);
    } catch (const std::system_error&) {
      part(p);  // no thread to spare: this one on the caller's
    }
  }
  part(0);
  for (auto& t : threads) t.join();
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return std::nullopt;

  // One zlib stream: its header (naming the level as zlib does), the parts, the sum of all
  // the rows.
  std::string stream{'\x78', effort == PackEffort::Quick ? '\x5e' : '\x9c'};
  for (std::string& p : packed) {
    stream += p;
    std::string().swap(p);
  }
  appendBig(stream, static_cast<std::uint32_t>(adler32(adler32(0L, Z_NULL, 0),
                                                       reinterpret_cast<const Bytef*>(raw.data()),
                                                       static_cast<uInt>(raw.size()))));
  std::string().swap(raw);
  std::string out(kSignature);
  out.reserve(stream.size() + 4096);
  for (std::size_t i = 0; i < first; ++i) appendChunk(out, (*chunks)[i].type, (*chunks)[i].data);
  for (std::size_t at = 0; at < stream.size(); at += kChunkData)
    appendChunk(out, "IDAT", std::string_view(stream).substr(at, kChunkData));
  for (std::size_t i = end; i < chunks->size(); ++i)
    appendChunk(out, (*chunks)[i].type, (*chunks)[i].data);
  return out;
}

}  // namespace app
