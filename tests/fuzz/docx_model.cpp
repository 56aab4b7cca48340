// The DOCX model decoder on any bytes, and the package build of every model it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "docx/model.h"
#include "docx/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string json(reinterpret_cast<const char*>(data), size);
  Result<docx::Doc> doc = docx::decodeDoc(json);
  if (!doc.ok()) return 0;
  const docx::Doc& d = doc.value();
  Result<std::string> bytes = docx::makeDocx(d.title, d.credit, d.blocks, d.wide);
  // A package is a ZIP archive: it starts with a local file header.
  if (bytes.ok() && bytes.value().compare(0, 4, "PK\x03\x04") != 0) std::abort();
  return 0;
}
