#pragma once

#include <string>

#include "services/geolocation.h"

namespace zembrel::social {

// "US_CA_default": the country code, the region code and the city, each cut to its length and fit to be part of a key.
std::string FormatRegion(const services::IGeolocation& geolocation, std::string_view defaultStr);

// The key of the text that names the country of a two-letter code ("DE": "countryDE"). A code that no text names, such
// as "XX" or "default", has no such key in the dictionary.
std::string CountryNameKey(std::string_view countryCode);

// The region text of this installation. It is looked up once and stored for good; if that lookup fails in any way, it
// is "default_default_default".
Task<std::string> TryLoadRegionAsync(Ref<services::BaseIpGeolocation> service, CancellationToken token = {});

}  // namespace zembrel::social
