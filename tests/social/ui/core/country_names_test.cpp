#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <memory>
#include <set>

#include "realtime/service/region.h"
#include "services/geolocation.h"
#include "social/ui/core/region.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

// The country codes that the built-in lookup gives for some time zone or locale.
std::set<std::string> CodesOfTheLookUp() {
  std::set<std::string> codes;
  const auto add = [&](const std::string& zone, const std::string& locale) {
    const services::GeolocationInfo place(realtime::LookUpRegion(zone, locale).ToJson());
    if (!place.CountryCode().empty()) codes.insert(place.CountryCode());
  };
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> zones(icu::TimeZone::createEnumeration(status));
  while (const char* zone = zones->next(nullptr, status)) add(zone, "");
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t index = 0; index < count; ++index) add("", locales[index].getName());
  return codes;
}

class CountryNames : public test::SocialTest {};

TEST_F(CountryNames, EveryCountryThatTheLookUpFindsHasAName) {
  StartRoot();
  const auto dictionary = services::Localization::Instance().Dictionary();
  const std::set<std::string> codes = CodesOfTheLookUp();
  EXPECT_GT(codes.size(), 200u);
  for (const std::string& code : codes) EXPECT_TRUE(dictionary->ContainsKey(CountryNameKey(code))) << code;
  for (const char* none : {"", "XX", "default"}) EXPECT_FALSE(dictionary->ContainsKey(CountryNameKey(none))) << none;
}

}  // namespace
}  // namespace zembrel::social
