#include "services/ads/mediation_ad_sdk.h"

#include "services/ads/mediation_ads.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(MediationAdSdk);

void MediationAdSdk::Describe(Fields<MediationAdSdk>& f) {
  f.Add("key", &MediationAdSdk::key);
  f.Add("interstitialAdUnitId", &MediationAdSdk::interstitialAdUnitId);
  f.Add("interstitialAdInterval", &MediationAdSdk::interstitialAdInterval);
  f.Add("rewardedAdUnitId", &MediationAdSdk::rewardedAdUnitId);
  f.Add("bannerAdUnitId", &MediationAdSdk::bannerAdUnitId);
  f.Add("bannerPosition", &MediationAdSdk::bannerPosition);
  f.Add("hasUserConsent", &MediationAdSdk::hasUserConsent);
  f.Add("doNotSell", &MediationAdSdk::doNotSell);
  f.Add("verboseLogging", &MediationAdSdk::verboseLogging);
  f.Add("showMediationDebugger", &MediationAdSdk::showMediationDebugger);
}

Task<> MediationAdSdk::InitAsync() {
  platform::IAdMediation& mediation = platform::AdMediation();
  co_await mediation.Initialize({key, hasUserConsent, doNotSell});
  mediation.SetVerboseLogging(verboseLogging);
  if (showMediationDebugger) mediation.ShowMediationDebugger();
}

std::shared_ptr<IInterstitialAd> MediationAdSdk::CreateInterstitialAd() {
  return std::make_shared<MediationInterstitialAd>(interstitialAdUnitId, interstitialAdInterval);
}

std::shared_ptr<IRewardAd> MediationAdSdk::CreateRewardAd() {
  return std::make_shared<MediationRewardAd>(rewardedAdUnitId);
}

std::shared_ptr<IBannerAd> MediationAdSdk::CreateBannerAd() {
  return std::make_shared<MediationBannerAd>(bannerAdUnitId, bannerPosition);
}

}  // namespace zembrel::services
