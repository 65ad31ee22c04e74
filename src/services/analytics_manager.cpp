/*
 * Starts the analytics SDK and turns paid ad impressions into tracked events. On the first frame
 * the manager starts the SDK if `autoInit` is set, then subscribes to the mediation layer's
 * revenue, which passes through TypeOfAd into ReportMediationAd. Native ads arrive as text in
 * OnNativeAdRevenueCallback and end in the same method. InitSDK sets the `appkey` that
 * ReportMediationAd sends, so it has to run before impressions are reported. AttributionManager
 * shares no state with this and connects whenever a pause ends.
 */
#include "services/analytics_manager.h"

#include <fmt/ranges.h>

#include <cmath>

#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "engine/scene/scene.h"
#include "platform/ads/ad_mediation.h"
#include "platform/analytics/analytics.h"
#include "platform/analytics/attribution.h"
#include "platform/analytics/event_log.h"

namespace zembrel::services {
namespace {

// Mediation reports the dollars of one impression, while the event carries the price of a
// thousand: 0.002 dollars become an eCPM of 2.
constexpr double kImpressionsPerECPM = 1000;

// A format without a case of its own counts as a banner. Native is not among the results: that
// type comes in through OnNativeAdRevenueCallback.
ADType TypeOfAd(platform::AdFormat format) {
  switch (format) {
    case platform::AdFormat::Interstitial: return ADType::Inter;
    case platform::AdFormat::Rewarded: return ADType::Reward;
    default: return ADType::Banner;
  }
}

// Serves the log line; the tracked event carries the enum's number instead.
std::string_view NameOf(ADType type) {
  switch (type) {
    case ADType::Reward: return "Reward";
    case ADType::Inter: return "Inter";
    case ADType::Banner: return "Banner";
    default: return "Native";
  }
}

}  // namespace

ZEMBREL_COMPONENT(AnalyticsManager);
ZEMBREL_COMPONENT(AttributionManager);

void AnalyticsManager::Describe(Fields<AnalyticsManager>& f) {
  f.Add(FIELD(autoInit));
  f.Add(FIELD(useRcConfig));
  f.Add(FIELD(appAndroidKey));
  f.Add(FIELD(appIOSKey));
  f.Add(FIELD(attAuthorizationWaitingInterval));
  f.Add(FIELD(debugMode));
}

void AnalyticsManager::OnFirstFrame() {
  if (autoInit) InitSDK();
  // Subscribed even when `autoInit` is off, so that impressions are reported once other code has
  // called InitSDK.
  platform::AdMediation().revenuePaid.Subscribe(this, [this](const platform::AdRevenue& revenue) {
    ReportMediationAd(TypeOfAd(revenue.format), revenue.unitId, revenue.dollars * kImpressionsPerECPM);
  });
}

void AnalyticsManager::InitSDK() {
  // Set before anything else, because PreInit, Init and later ReportMediationAd all read it.
  appkey = appAndroidKey;
  if (debugMode) LogInfo("Analytics debug mode is on");
  platform::Analytics& analytics = Shared<platform::Analytics>();
  analytics.PreInit(appkey);
  LogDebug("Starting analytics");
  platform::AnalyticsConfig config{
      .debugModel = debugMode,
      .logging = true,
      .privacy = {},
      .authorizationWaitSeconds = attAuthorizationWaitingInterval,
      .onAttribution =
          [](int error, const std::map<std::string, std::string>& attribution) {
            if (error != 0) return LogError("Attribution failed with the code {}", error);
            LogInfo("Attribution: {}", attribution);
          },
      .onInitCompleted = [&analytics](int) { LogInfo("Analytics started, distinct id {}", analytics.DistinctId()); },
  };
  // Stays empty unless `useRcConfig` is set, so Init then gets no remote configuration at all
  // rather than a disabled one.
  std::optional<platform::AnalyticsRemoteConfig> remoteConfig;
  if (useRcConfig) remoteConfig = platform::AnalyticsRemoteConfig{.enabled = true};
  analytics.Init(appkey, std::move(config), std::move(remoteConfig));
}

void AnalyticsManager::ReportMediationAd(ADType type, const std::string& unitId, double eCPM) {
  const std::string network = platform::AdMediation().Name();
  // The type goes out as its enum value, for example 1 for Reward and 8 for Native, so renumbering
  // ADType changes the reported data.
  Shared<platform::Analytics>().Track({.adNetwork = network,
                                       .mediation = network,
                                       .adAppId = appkey,
                                       .adId = unitId,
                                       .adType = static_cast<int>(type),
                                       .eCPM = eCPM,
                                       .currency = "USD",
                                       .rendered = true});
  LogInfo("Ad impression: {} {} eCPM {}", NameOf(type), unitId, eCPM);
}

void AnalyticsManager::OnNativeAdRevenueCallback(const std::string& message) {
  // "1.8@unit" splits into "1.8" and "unit". The number is an eCPM already and is not multiplied
  // by a thousand as mediation revenue is.
  const auto parts = Split(message, '@');
  // The text of a number that is not a decimal one, such as "nan" or "inf", is no revenue.
  const auto eCPM = ParseNumber<double>(parts.front());
  // Tested before the unit, so a message without a usable number is dropped silently, while "1.8"
  // alone reaches the error below.
  if (!eCPM || !std::isfinite(*eCPM)) return;
  if (parts.size() < 2) return LogError("The native ad revenue message \"{}\" names no ad unit", message);
  ReportMediationAd(ADType::Native, parts[1], *eCPM);
}

void AnalyticsManager::ReportNow() {
  Shared<platform::EventLog>().Flush([](bool written) {
    if (written) LogInfo("Analytics events written");
  });
}

void AttributionManager::Describe(Fields<AttributionManager>& f) {
  f.Add(FIELD(androidAppKey));
  f.Add(FIELD(iosAppKey));
}

void AttributionManager::OnPause(bool paused) {
  // Going into a pause does nothing; coming out of one starts a new connection, which nobody waits
  // for.
  if (!paused) Init();
}

Task<> AttributionManager::AttributionConnect() {
  platform::Attribution& attribution = platform::Attribution::Instance(GetAppKey());
  attribution.OptIn();
  // Leaves a frame between the opt-in and the rest. The wait is tied to this component's
  // destruction, and the store is set before Connect.
  co_await NextFrame(DestroyToken());
  attribution.SetStore(platform::AppStore::Platform);
  LogDebug("Attribution connecting");
  attribution.Connect();
  LogDebug("Attribution connected");
}

}  // namespace zembrel::services
