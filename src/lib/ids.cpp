#include "lib/ids.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace app {
namespace {

std::string randomHex(std::size_t bytes) {
  std::vector<std::uint8_t> raw(bytes);
  // Without a random source no token can be trusted; there is no sound way on.
  if (!platform::randomBytes(raw.data(), raw.size())) std::abort();
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (std::uint8_t b : raw) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

std::string newToken() { return randomHex(24); }
std::string newID() { return randomHex(10); }

}  // namespace app
