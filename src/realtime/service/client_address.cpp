#include "realtime/service/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zembrel::realtime {
namespace {

constexpr size_t kNetworkBytes = 8;
constexpr std::array<unsigned char, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

}  // namespace

std::string AddressOfClient(std::string_view seen) {
  // A link-local address names the interface that it came in by after a "%".
  const std::string text(seen.substr(0, seen.find('%')));
  in6_addr address{};
  if (inet_pton(AF_INET6, text.c_str(), &address) != 1) return std::string(seen);
  char shown[INET6_ADDRSTRLEN] = {};
  if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), address.s6_addr)) {
    inet_ntop(AF_INET, address.s6_addr + kMappedPrefix.size(), shown, sizeof shown);
    return shown;
  }
  std::memset(address.s6_addr + kNetworkBytes, 0, sizeof address.s6_addr - kNetworkBytes);
  inet_ntop(AF_INET6, &address, shown, sizeof shown);
  return std::string(shown) + "/64";
}

}  // namespace zembrel::realtime
