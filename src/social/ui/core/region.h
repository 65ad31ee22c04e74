#pragma once

#include <string>

#include "services/geolocation.h"

namespace zembrel::social {

// "US_CA_default": the country code, the region code and the city, each cut to its length and fit to be part of a key.
std::string FormatRegion(const services::IGeolocation& geolocation, std::string_view defaultStr);

// The region text of this installation. It is looked up once and stored for good; if that lookup fails in any way, it
// is "default_default_default".
Task<std::string> TryLoadRegionAsync(Ref<services::BaseIpGeolocation> service, CancellationToken token = {});

}  // namespace zembrel::social
