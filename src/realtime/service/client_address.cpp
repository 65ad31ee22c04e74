#include "realtime/service/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zembrel::realtime {
namespace {

constexpr size_t kNetworkBytes = 8;
constexpr std::string_view kNetworkSuffix = "/64";

// The IPv6 prefixes that carry an IPv4 client's address in their last four bytes: mapped, as a dual-stack listener
// sees one; translated, with a zero word before it; the well-known prefix of a translator from IPv4 to IPv6; and the
// old compatible form, all zeros.
using Prefix = std::array<unsigned char, 12>;
constexpr Prefix kIpv4Prefixes[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
    {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0},
    {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0},
    {},
};

// Whether the address is the unspecified "::" or the loopback "::1", which the compatible form does not hold.
bool IsLocal(const in6_addr& address) {
  return std::all_of(address.s6_addr, address.s6_addr + 15, [](unsigned char byte) { return byte == 0; }) &&
         address.s6_addr[15] <= 1;
}

std::string Shown(const in6_addr& address) {
  char shown[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &address, shown, sizeof shown);
  return shown;
}

}  // namespace

std::string AddressOfClient(std::string_view seen) {
  // A link-local address names the interface that it came in by after a "%".
  const std::string text(seen.substr(0, seen.find('%')));
  in6_addr address{};
  if (inet_pton(AF_INET6, text.c_str(), &address) != 1) return std::string(seen);
  if (IsLocal(address)) return Shown(address);
  for (const Prefix& prefix : kIpv4Prefixes) {
    if (!std::equal(prefix.begin(), prefix.end(), address.s6_addr)) continue;
    char shown[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, address.s6_addr + prefix.size(), shown, sizeof shown);
    return shown;
  }
  std::memset(address.s6_addr + kNetworkBytes, 0, sizeof address.s6_addr - kNetworkBytes);
  return Shown(address) + std::string(kNetworkSuffix);
}

}  // namespace zembrel::realtime
