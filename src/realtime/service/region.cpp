/*
 * Guesses a place from a time zone id and a locale with ICU's data, keeping no state between
 * calls. The zone is asked for its country first; if it has one, its id also gives the continent
 * and city. Otherwise the country comes from the locale, and no city is told. Either country then
 * yields the English name and currency.
 */
#include "realtime/service/region.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucurr.h>

#include <algorithm>
#include <cstdlib>

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxInputBytes = 64;

struct Continent {
  std::string_view area;
  std::string_view code;
};
// Zones of areas not listed, such as Atlantic/Reykjavik, still get a city but no continent.
constexpr Continent kContinents[] = {{"Africa", "AF"}, {"America", "AM"},   {"Antarctica", "AN"}, {"Asia", "AS"},
                                     {"Europe", "EU"}, {"Australia", "OC"}, {"Pacific", "OC"}};

std::string Utf8(const icu::UnicodeString& text) {
  std::string bytes;
  return text.toUTF8String(bytes);
}

// ICU also knows numeric regions, such as "001" for the world.
bool IsCountryCode(std::string_view code) { return code.size() == 2; }

std::string CountryOfZone(const std::string& timeZone) {
  char code[8] = {};
  UErrorCode status = U_ZERO_ERROR;
  // The capacity is one short of the zeroed buffer, so the code stays terminated even if ICU fills
  // it.
  icu::TimeZone::getRegion(icu::UnicodeString::fromUTF8(timeZone), code, sizeof code - 1, status);
  return U_SUCCESS(status) && IsCountryCode(code) ? code : "";
}

void AddPlaceOfZone(Value::Map& region, const std::string& timeZone) {
  // America/Argentina/Buenos_Aires gives America, before the first slash, and Buenos Aires, after
  // the last.
  const auto* continent = std::ranges::find(kContinents, timeZone.substr(0, timeZone.find('/')), &Continent::area);
  if (continent != std::end(kContinents)) {
    region["continent"] = continent->area;
    region["continentCode"] = continent->code;
  }
  // The game joins country, region and city with underscores.
  std::string city = timeZone.substr(timeZone.rfind('/') + 1);
  std::ranges::replace(city, '_', ' ');
  region["city"] = city;
}

void AddCountry(Value::Map& region, const std::string& code) {
  const icu::Locale locale("en", code.c_str());
  icu::UnicodeString name;
  region["countryCode"] = code;
  region["country"] = Utf8(locale.getDisplayCountry(icu::Locale::getEnglish(), name));
  char16_t currency[4] = {};
  UErrorCode status = U_ZERO_ERROR;
  ucurr_forLocale(locale.getName(), currency, std::size(currency), &status);
  // Without a known currency the member is left out, and the country stays.
  if (U_SUCCESS(status)) region["currency"] = Utf8(currency);
}

}  // namespace

Value LookUpRegion(const std::string& timeZone, const std::string& locale) {
  // The one member that is always there keeps the answer an object.
  Value::Map region{{"region", ""}};
  if (timeZone.size() > kMaxInputBytes || locale.size() > kMaxInputBytes) return region;
  std::string country = CountryOfZone(timeZone);
  if (country.empty()) {
    // Cuts encoding and modifier: de_DE.UTF-8 becomes de_DE, hence DE.
    country = icu::Locale(locale.substr(0, locale.find_first_of(".@")).c_str()).getCountry();
  } else {
    AddPlaceOfZone(region, timeZone);
  }
  if (IsCountryCode(country) && std::ranges::all_of(country, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    AddCountry(region, country);
  }
  return region;
}

std::string MachineTimeZone() {
  // The caller owns the detected zone, so the pointer frees it.
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  return Utf8(zone->getID(id));
}

std::string MachineLocale() {
  // The first value with an underscore wins; C or C.UTF-8 names no country and is passed over.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && std::string_view(value).find('_') != std::string_view::npos) return value;
  }
  return "en_US";
}

}  // namespace zembrel::realtime
