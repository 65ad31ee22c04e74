#pragma once

#include <string>
#include <string_view>

namespace zembrel::realtime {

// The address that the limits of one address count a client by: an IPv4 address as it is, and one that comes over
// IPv6 with it in its last four bytes (mapped, translated, through a translator's well-known prefix 64:ff9b::/96, or in
// the old compatible form), likewise; the loopback "::1" as it is; any other IPv6 address by its /64 network
// ("2001:db8:1:2::/64"), since a single host is given a whole /64 and may take a fresh address from it for every
// connection. Any other text comes back as it is.
std::string AddressOfClient(std::string_view seen);

}  // namespace zembrel::realtime
