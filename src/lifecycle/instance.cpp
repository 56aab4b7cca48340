#include "lifecycle/instance.h"

#include "lib/ids.h"

namespace app {
namespace {
std::string address;
}  // namespace

const std::string& apiToken() {
  static const std::string token = newToken();
  return token;
}

const std::string& listenAddress() { return address; }

void setListenAddress(const std::string& a) { address = a; }

}  // namespace app
