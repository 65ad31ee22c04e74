#include "services/analytics_manager.h"

#include "engine/core/parse_number.h"
#include "engine/core/unicode.h"
#include "engine/scene/scene.h"
#include "platform/ads/ad_mediation.h"
#include "platform/analytics/attribution.h"
#include "platform/analytics/event_log.h"

namespace zembrel::services {
namespace {

constexpr double kImpressionsPerECPM = 1000;

ADType TypeOfAd(platform::AdFormat format) {
  switch (format) {
    case platform::AdFormat::Interstitial: return ADType::Inter;
    case platform::AdFormat::Rewarded: return ADType::Reward;
    default: return ADType::Banner;
  }
}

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
  f.Add(FIELD(attAuthorizationWaitingInterval));
  f.Add(FIELD(debugMode));
}

void AnalyticsManager::OnFirstFrame() {
  if (autoInit) InitSDK();
  platform::AdMediation().revenuePaid.Subscribe(this, [this](const platform::AdRevenue& revenue) {
    ReportMediationAd(TypeOfAd(revenue.format), revenue.unitId, revenue.dollars * kImpressionsPerECPM);
  });
}

void AnalyticsManager::InitSDK() {
  if (debugMode) LogInfo("Analytics debug mode is on");
  LogDebug("Starting analytics");
  Shared<platform::EventLog>().Track("analytics_start",
                                     {{"debug", fmt::to_string(debugMode)},
                                      {"remoteConfig", fmt::to_string(useRcConfig)},
                                      {"authorizationWait", fmt::to_string(attAuthorizationWaitingInterval)}});
}

void AnalyticsManager::ReportMediationAd(ADType type, const std::string& unitId, double eCPM) {
  const std::string network = platform::AdMediation().Name();
  Shared<platform::EventLog>().Track("ad_impression", {{"adNetwork", network},
                                                       {"mediation", network},
                                                       {"adId", unitId},
                                                       {"adType", fmt::to_string(static_cast<int>(type))},
                                                       {"eCPM", fmt::to_string(eCPM)},
                                                       {"currency", "USD"},
                                                       {"rendered", "true"}});
  LogInfo("Ad impression: {} {} eCPM {}", NameOf(type), unitId, eCPM);
}

void AnalyticsManager::OnNativeAdRevenueCallback(const std::string& message) {
  const auto parts = Split(message, '@');
  const auto eCPM = ParseNumber<double>(parts.front());
  if (!eCPM) return;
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
  if (!paused) Init();
}

Task<> AttributionManager::AttributionConnect() {
  platform::Attribution& attribution = platform::Attribution::Instance(GetAppKey());
  attribution.OptIn();
  co_await NextFrame(DestroyToken());
  attribution.SetStore(platform::AppStore::Platform);
  LogDebug("Attribution connecting");
  attribution.Connect();
  LogDebug("Attribution connected");
}

}  // namespace zembrel::services
