#include "social/ui/core/region.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/stored_settings.h"
#include "social/backend/keys.h"

namespace zembrel::social {
namespace {

constexpr const char* kRegionSetting = "region";
constexpr int kMaxCountryLength = 2;
constexpr int kMaxRegionLength = 10;
constexpr int kMaxCityLength = 40;

std::string GetField(const std::string& value, int maxLen, std::string_view defaultStr) {
  if (value.empty()) return std::string(defaultStr);
  // An underscore would make a fourth part, and the region would lose its country.
  return RegionKey(ReplaceAll(TruncateUtf16(value, maxLen), "_", " "));
}

}  // namespace

std::string CountryNameKey(std::string_view countryCode) { return fmt::format("country{}", countryCode); }

std::string FormatRegion(const services::IGeolocation& geolocation, std::string_view defaultStr) {
  return Join({GetField(geolocation.CountryCode(), kMaxCountryLength, defaultStr),
               GetField(geolocation.Region(), kMaxRegionLength, defaultStr),
               GetField(geolocation.City(), kMaxCityLength, defaultStr)},
              "_");
}

Task<std::string> TryLoadRegionAsync(Ref<services::BaseIpGeolocation> service, CancellationToken token) {
  std::string region = Shared<StoredSettings>().GetString(kRegionSetting);
  if (!region.empty()) co_return region;
  try {
    const auto place = co_await service->GetAsync("", token);
    region = FormatRegion(*place, kDefaultRegion);
  } catch (const std::exception& error) {
    LogWarning("The region cannot be looked up: {}", error.what());
    region = fmt::format("{0}_{0}_{0}", kDefaultRegion);
  }
  // A lookup begun before another one ended, as by a sign-in attempt after one that ran out of time, gives way to the
  // text stored first, which the player's record may hold already.
  if (const std::string stored = Shared<StoredSettings>().GetString(kRegionSetting); !stored.empty()) co_return stored;
  Shared<StoredSettings>().SetString(kRegionSetting, region);
  Shared<StoredSettings>().Save();
  co_return region;
}

}  // namespace zembrel::social
