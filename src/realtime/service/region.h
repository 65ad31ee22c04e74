#pragma once

#include <string>

#include "realtime/model/value.h"

namespace zembrel::realtime {

// Where a device with this IANA time zone and this locale probably is: continent, continentCode, country, countryCode,
// city and currency, as far as they can be told. The locale counts only when the zone names no country.
Value LookUpRegion(const std::string& timeZone, const std::string& locale);

std::string MachineTimeZone();
std::string MachineLocale();

}  // namespace zembrel::realtime
