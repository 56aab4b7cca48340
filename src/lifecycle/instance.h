// This instance's values, made once at start and only read while serving: the API token
// and the address it serves on.
#pragma once
#include <string>

namespace app {

// The API token, made at process start (newToken).
const std::string& apiToken();

// The host:port text this instance serves on; the host guard accepts no other Host.
const std::string& listenAddress();

// Set by start-up before serving begins, never afterwards.
void setListenAddress(const std::string& address);

}  // namespace app
