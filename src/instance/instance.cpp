/*
 * Makes the token and the two keys on first use and then returns the same strings. The address has
 * no lock, so it must be set before other threads read it.
 */
#include "instance/instance.h"

#include "lib/hmac.h"
#include "lib/ids.h"
#include "storage/page_secret.h"

namespace app {
namespace {
std::string address;
}  // namespace

const std::string& apiToken() {
  static const std::string token = newToken();
  return token;
}

const std::string& proofKey() {
  // The label sets this key apart from the store key, which comes from the same secret.
  static const std::string key = hexOf(hmacSha256(pageSecret(), "proof"));
  return key;
}

const std::string& storeKey() {
  static const std::string key = hexOf(hmacSha256(pageSecret(), "store"));
  return key;
}

const std::string& listenAddress() { return address; }

void setListenAddress(const std::string& a) { address = a; }

}  // namespace app
