// Files as the output checks read them, for stand-in browsers to write.
#pragma once
#include <cstdint>
#include <string>

namespace testing_support {

inline std::string bigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A PNG: signature, an IHDR of width by height, filler data, and the IEND chunk.
inline std::string pngBytes(int width, int height, std::size_t filler = 4000) {
  std::string ihdr = bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + "IHDR" + ihdr + "CRC!" +
         bigEndian(static_cast<std::uint32_t>(filler)) + "IDAT" + std::string(filler, 'x') +
         "CRC!" + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}

// A PDF: "%PDF-" first and "%%EOF" with a line break last.
inline std::string pdfBytes(std::size_t filler = 4000) {
  return "%PDF-1.4\n" + std::string(filler, 'p') + "\ntrailer\n%%EOF\n";
}

}  // namespace testing_support
