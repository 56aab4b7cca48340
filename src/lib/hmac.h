// SHA-256 and HMAC-SHA256 (FIPS 180-4, RFC 2104): the proof that a reply comes from this
// program, which the page checks with the same functions of its own.
#pragma once
#include <string>
#include <string_view>

namespace app {

// The 32-byte digest of bytes.
std::string sha256(std::string_view bytes);

// The 32-byte HMAC-SHA256 of message under key.
std::string hmacSha256(std::string_view key, std::string_view message);

// Bytes as lower-case hexadecimal.
std::string hexOf(std::string_view bytes);

}  // namespace app
