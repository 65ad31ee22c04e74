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

// A tab shows the short name that a player knows, as it is written in the language, on at most two lines.
TEST_F(CountryNames, AreTheShortNamesThatATabShows) {
  StartRoot();
  struct Rule {
    const char* language;  // or every one
    const char* text;
    const char* why;
  };
  const Rule rules[] = {{nullptr, "(", "a formal name"},
                        {nullptr, ",", "an inverted name"},
                        // "and" is joined to the next word; apart, it would end the first line of two.
                        {"AR", " و ", "a lone \"and\""},
                        {"JA", "及び", "the formal \"and\""}};
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    const auto dictionary = services::Localization::Instance().Dictionary();
    for (const std::string& key : dictionary->Keys()) {
      if (!key.starts_with(CountryNameKey(""))) continue;
      const std::string name = (*dictionary)[key];
      for (const Rule& rule : rules) {
        if (rule.language && rule.language != std::string_view(language)) continue;
        EXPECT_EQ(name.find(rule.text), std::string::npos)
            << fmt::format("{} {}: \"{}\" has {}", language, key, name, rule.why);
      }
    }
  }
  services::Localization::Instance().SetLanguage("EN");
}

}  // namespace
}  // namespace zembrel::social
