// safeName and freePath's naming on any text: the name stays one plain file name inside
// the folder, whatever the page sent.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/utf8.h"
#include "storage/new_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    char dir[] = "/tmp/velitrum-fuzz-names-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir);
  }();
  std::string name(reinterpret_cast<const char*>(data), size);
  std::string base = app::safeName(name, "Velitrum");
  if (base.empty() || base == "." || base == "..") std::abort();
  for (char c : base) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  Result<std::string> free = app::freePath(folder, base, ".png");
  if (!free.ok()) std::abort();  // the fuzzer's folder is empty: its first name is free
  const std::string& path = free.value();
  if (path.rfind(folder + "/", 0) != 0) std::abort();
  if (path.find('/', folder.size() + 1) != std::string::npos) std::abort();
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) std::abort();
  return 0;
}
