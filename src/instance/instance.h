// This instance's values, made once at start and only read while serving: the API token
// and the address it serves on.
#pragma once
#include <string>

namespace app {

// The API token, made at process start (newToken).
const std::string& apiToken();

// The keys the pages hold and never send, both 64 hexadecimal characters derived from
// the settings folder's page secret (storage/page_secret.h): the proof key, under which
// every API reply proves it comes from this program (the HMAC-SHA256 of the request's
// X-Nonce, in X-Proof), and the store key, under which the pages seal what they keep in
// localStorage.
const std::string& proofKey();
const std::string& storeKey();

// The host:port text this instance serves on; the host guard accepts no other Host.
const std::string& listenAddress();

// Set by start-up before serving begins, never afterwards.
void setListenAddress(const std::string& address);

}  // namespace app
