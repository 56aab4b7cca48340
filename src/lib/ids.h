// Random identifiers from the system's cryptographic source, in lower-case hexadecimal.
#pragma once
#include <string>

namespace app {

// The API token: 24 random bytes as 48 hexadecimal characters.
std::string newToken();

// A job id: 10 random bytes as 20 hexadecimal characters.
std::string newID();

}  // namespace app
