// A PNG packed again keeps its rows, their filters and its other chunks, as one valid zlib
// stream in chunks with right sums; anything it cannot read whole it refuses.
#include "output/png_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using app::repackPNG;

std::string big(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
  std::string body = type + data;
  return big(static_cast<std::uint32_t>(data.size())) + body +
         big(static_cast<std::uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string deflated(const std::string& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                      level),
            Z_OK);
  out.resize(size);
  return out;
}

struct Image {
  int width, height;
  int colour = 2;  // RGB
  int depth = 8;
  int interlace = 0;
  std::string raw;  // the rows, each its filter byte first
};

// Rows of a picture with gradients and noise, each with one of the five filters in turn.
Image picture(int width, int height, int colour = 2) {
  Image im{width, height, colour, 8, 0, ""};
  int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
  std::uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    im.raw.push_back(static_cast<char>(y % 5));
    for (int x = 0; x < width * channels; ++x) {
      seed = seed * 1103515245 + 12345;
      im.raw.push_back(static_cast<char>((x / 7 + y / 3) % 256 + ((seed >> 16) % 4)));
    }
  }
  return im;
}

// The PNG file of im: IHDR, a text chunk, the data cut into idats chunks at level 1, IEND.
std::string file(const Image& im, int idats = 3, const std::string& data = "") {
  std::string ihdr = big(im.width) + big(im.height) +
                     std::string{char(im.depth), char(im.colour), 0, 0, char(im.interlace)};
  std::string z = data.empty() ? deflated(im.raw, 1) : data;
  std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                    chunk("tEXt", std::string("Software\0test", 13));
  for (int i = 0; i < idats; ++i) {
    std::size_t from = z.size() * i / idats, to = z.size() * (i + 1) / idats;
    out += chunk("IDAT", z.substr(from, to - from));
  }
  return out + chunk("IEND", "");
}

struct Read {
  std::vector<std::string> types;  // in order, each image data chunk once per run of them
  std::string ihdr, text, raw;
  bool sumsRight = true;
};

// Reads a PNG back: its chunks' sums and types, and its image data inflated.
Read readBack(const std::string& png) {
  Read r;
  std::string z;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t n = (std::uint8_t(png[at]) << 24) | (std::uint8_t(png[at + 1]) << 16) |
                      (std::uint8_t(png[at + 2]) << 8) | std::uint8_t(png[at + 3]);
    std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, n);
    if (chunk(type, data) != png.substr(at, 12 + n)) r.sumsRight = false;
    if (type != "IDAT" || r.types.empty() || r.types.back() != "IDAT") r.types.push_back(type);
    if (type == "IHDR") r.ihdr = data;
    if (type == "tEXt") r.text = data;
    if (type == "IDAT") z += data;
    at += 12 + n;
  }
  r.raw.resize(z.size() * 20 + 1024);
  uLongf size = static_cast<uLongf>(r.raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(r.raw.data()), &size,
                 reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())) != Z_OK)
    r.raw = "not inflated";
  else
    r.raw.resize(size);
  return r;
}

TEST(RepackPNG, KeepsRowsFiltersAndChunksInASmallerFile) {
  struct Case {
    const char* what;
    Image image;
    int idats;
  };
  const std::vector<Case> cases = {
      {"a large RGB picture, in parts side by side", picture(1200, 800), 40},
      {"an RGBA picture", picture(300, 200, 6), 3},
      {"a grey picture of one row", picture(3000, 1, 0), 1},
      {"grey with alpha", picture(64, 64, 4), 2},
  };
  // By the cores at the default effort, and on one thread quickly as the guest batches pack
  // (whose file is smaller on pictures of cards, not on this noise).
  struct Packer {
    const char* how;
    std::optional<std::string> (*pack)(const std::string&);
    bool smaller;
  };
  const std::vector<Packer> packers = {
      {"by the cores", repackPNG, true},
      {"one part, quick",
       [](const std::string& png) { return app::repackPNGInParts(png, 1, app::PackEffort::Quick); },
       false}};
  for (const Case& c : cases) {
    std::string before = file(c.image, c.idats);
    for (const auto& [how, pack, smaller] : packers) {
      const std::string what = std::string(c.what) + ", " + how;
      auto after = pack(before);
      ASSERT_TRUE(after) << what;
      Read r = readBack(*after);
      EXPECT_TRUE(r.sumsRight) << what;
      EXPECT_EQ(r.types, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"})) << what;
      EXPECT_EQ(r.ihdr, readBack(before).ihdr) << what;
      EXPECT_EQ(r.text, std::string("Software\0test", 13)) << what;
      EXPECT_TRUE(r.raw == c.image.raw) << what << ": the rows differ";
      if (smaller) {
        EXPECT_LT(after->size(), before.size()) << what;
      }
    }
  }
}

TEST(RepackPNG, RefusesWhatItCannotReadWhole) {
  Image rgb = picture(40, 30);
  std::string good = file(rgb);
  auto with = [&](auto change) {
    Image im = rgb;
    change(im);
    return file(im);
  };
  std::string twoRuns = good;  // a text chunk between two image data chunks
  std::size_t second = twoRuns.find("IDAT", twoRuns.find("IDAT") + 4) - 4;
  twoRuns.insert(second, chunk("tEXt", "x"));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"not a PNG", "GIF89a" + good.substr(6)},
      {"cut short", good.substr(0, good.size() - 6)},
      {"bytes after IEND", good + "x"},
      {"no image data", good.substr(0, good.find("IDAT") - 4) + chunk("IEND", "")},
      // Rows of the same length read at 16 bits a sample or as palette indexes.
      {"16 bits a sample", with([](Image& im) { im.depth = 16, im.width = 20; })},
      {"a palette", with([](Image& im) { im.colour = 3, im.width = 120; })},
      {"interlaced", with([](Image& im) { im.interlace = 1; })},
      {"a row short", file(rgb, 3, deflated(rgb.raw.substr(0, rgb.raw.size() - 121), 1))},
      {"data beyond the rows", file(rgb, 3, deflated(rgb.raw + "xyz", 1))},
      {"data that does not inflate", file(rgb, 1, std::string(500, 'q'))},
      {"image data chunks apart", twoRuns},
  };
  for (const auto& [what, png] : cases) EXPECT_FALSE(repackPNG(png)) << what;
  EXPECT_TRUE(repackPNG(good)) << "the unchanged picture";
}

}  // namespace
