#pragma once

#include <string>
#include <string_view>

namespace zembrel::realtime {

// The address that the limits of one address count a client by: an IPv4 address as it is, and one that comes over
// IPv6 mapped, likewise; an IPv6 address by its /64 network ("2001:db8:1:2::/64"), since a single host is given a
// whole /64 and may take a fresh address from it for every connection. Any other text comes back as it is.
std::string AddressOfClient(std::string_view seen);

}  // namespace zembrel::realtime
