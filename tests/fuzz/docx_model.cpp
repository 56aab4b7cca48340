// The DOCX model decoder on any bytes, and the package build of every model it accepts:
// decoded whole, and with its tables' rows kept as text as the Word route decodes it. Both
// ways accept the same inputs and build the same package.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "docx/model.h"
#include "docx/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool fixedClock = [] {
    docx::setDocxClock([] { return std::chrono::system_clock::time_point(); });
    return true;
  }();
  (void)fixedClock;
  std::string json(reinterpret_cast<const char*>(data), size);
  Result<docx::Doc> doc = docx::decodeDoc(json);
  Result<docx::Doc> kept = docx::decodeDoc(json, true);
  if (doc.ok() != kept.ok()) std::abort();
  if (!doc.ok()) return 0;
  const docx::Doc& d = doc.value();
  Result<std::string> bytes = docx::makeDocx(d.title, d.credit, d.blocks, d.wide);
  // A package is a ZIP archive: it starts with a local file header.
  if (bytes.ok() && bytes.value().compare(0, 4, "PK\x03\x04") != 0) std::abort();
  const docx::Doc& k = kept.value();
  Result<std::string> same = docx::makeDocx(k.title, k.credit, k.blocks, k.wide);
  if (same.ok() != bytes.ok() || (bytes.ok() && same.value() != bytes.value())) std::abort();
  return 0;
}
