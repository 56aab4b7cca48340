// Standard Base64 (RFC 4648, with padding).
#pragma once
#include <string>
#include <string_view>

#include "lib/result.h"

namespace base64 {

std::string encode(std::string_view bytes);

// The bytes of strict standard Base64: only the 64 letters of the alphabet, a length that
// is a multiple of four, and "=" only as the closing one or two characters where the
// length needs them. No white space or line breaks. The bits that padding leaves over are
// ignored, as RFC 4648 allows. Empty text gives no bytes.
Result<std::string> decode(std::string_view text);

}  // namespace base64
