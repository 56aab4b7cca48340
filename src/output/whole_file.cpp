#include "output/whole_file.h"

#include <cstdint>
#include <fstream>

#include "storage/paths.h"

namespace app {
namespace {

struct Ends {
  std::string head, tail;
};

// The first and the last count bytes of the file (fewer when it is shorter), or nothing
// when it cannot be read.
bool readEnds(const std::string& path, std::size_t count, Ends& out) {
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(size));
  out.head.assign(n, '\0');
  out.tail.assign(n, '\0');
  in.seekg(0);
  in.read(out.head.data(), static_cast<std::streamsize>(n));
  in.seekg(size - static_cast<std::streamoff>(n));
  in.read(out.tail.data(), static_cast<std::streamsize>(n));
  return static_cast<bool>(in);
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
// The IEND chunk: no data, its type, and the CRC of the type.
const std::string kIEND("\0\0\0\0IEND\xae\x42\x60\x82", 12);

std::uint32_t bigEndian(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
  };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

bool wholePNG(const std::string& path, int width, int height) {
  Ends ends;
  if (!readEnds(path, 33, ends) || ends.head.size() < 33) return false;
  const std::string& h = ends.head;
  if (h.compare(0, 8, kSignature) != 0 || bigEndian(h, 8) != 13 || h.compare(12, 4, "IHDR") != 0)
    return false;
  if (bigEndian(h, 16) != static_cast<std::uint32_t>(width) ||
      bigEndian(h, 20) != static_cast<std::uint32_t>(height))
    return false;
  return ends.tail.compare(ends.tail.size() - kIEND.size(), kIEND.size(), kIEND) == 0;
}

bool wholePDF(const std::string& path) {
  Ends ends;
  if (!readEnds(path, 1024, ends) || ends.head.compare(0, 5, "%PDF-") != 0) return false;
  std::string& t = ends.tail;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' ||
                        t.back() == '\t' || t.back() == '\0'))
    t.pop_back();
  return t.size() >= 5 && t.compare(t.size() - 5, 5, "%%EOF") == 0;
}

bool wholePNG(const std::string& bytes) {
  return bytes.size() >= 2000 && bytes.compare(0, 8, kSignature) == 0 &&
         bytes.compare(bytes.size() - kIEND.size(), kIEND.size(), kIEND) == 0;
}

bool wholePDFTail(const std::string& tail) {
  std::size_t end = tail.find_last_not_of(" \r\n\t");
  return end != std::string::npos && end >= 4 && tail.compare(end - 4, 5, "%%EOF") == 0;
}

}  // namespace app
