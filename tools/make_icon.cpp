// Build tool: writes a Windows icon file (.ico) whose images are the given PNG files,
// each kept whole, as Windows Vista and later read them. The sizes come from each PNG's
// header; a 256-pixel side is written as 0, as the format wants.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t bigEndian32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]);
}

void put16(Bytes& out, unsigned v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

struct Image {
  std::string path;
  Bytes png;
  std::uint32_t width = 0, height = 0;
};

// Reads a PNG file and its size from the IHDR chunk, which the format puts first.
bool readPng(Image& image) {
  std::ifstream in(image.path, std::ios::binary);
  if (!in) return false;
  image.png.assign(std::istreambuf_iterator<char>(in), {});
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const Bytes& b = image.png;
  if (b.size() < 33 || !std::equal(kSignature, kSignature + 8, b.begin()) ||
      std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
    return false;
  image.width = bigEndian32(b, 16);
  image.height = bigEndian32(b, 20);
  return image.width >= 1 && image.width <= 256 && image.height >= 1 && image.height <= 256;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icon OUT.ico IMAGE.png...\n");
    return 2;
  }
  std::vector<Image> images;
  for (int i = 2; i < argc; ++i) {
    Image image;
    image.path = argv[i];
    if (!readPng(image)) {
      std::fprintf(stderr, "make_icon: %s is not a PNG image of at most 256 by 256\n", argv[i]);
      return 1;
    }
    images.push_back(std::move(image));
  }

  // ICONDIR, then one ICONDIRENTRY per image, then the images in the same order.
  Bytes out;
  put16(out, 0);  // reserved
  put16(out, 1);  // type: icon
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const Image& image : images) {
    out.push_back(image.width == 256 ? 0 : image.width);
    out.push_back(image.height == 256 ? 0 : image.height);
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    put16(out, 1);     // colour planes
    put16(out, 32);    // bits per pixel
    put32(out, static_cast<std::uint32_t>(image.png.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  for (const Image& image : images) out.insert(out.end(), image.png.begin(), image.png.end());

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
