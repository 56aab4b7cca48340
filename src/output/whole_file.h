// Whether a file the browser wrote is a whole output, not one cut short by a full disk or
// a crash: the size floor alone lets a truncated image or PDF through.
#pragma once
#include <string>

namespace app {

// A PNG with its signature, a first IHDR chunk of width by height pixels, and an IEND
// chunk as its last bytes.
bool wholePNG(const std::string& path, int width, int height);

// A PDF that begins with "%PDF-" and whose last bytes, trailing line breaks and spaces
// aside, are "%%EOF".
bool wholePDF(const std::string& path);

// The same for bytes held in memory (the guest batches): a PNG of at least 2,000 bytes
// with its signature first and its IEND chunk last; the last bytes of a PDF, trailing line
// breaks, spaces and tabs aside, are "%%EOF".
bool wholePNG(const std::string& bytes);
bool wholePDFTail(const std::string& tail);

}  // namespace app
