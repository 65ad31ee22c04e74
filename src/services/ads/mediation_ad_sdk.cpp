#include "services/ads/mediation_ad_sdk.h"

#include "engine/host/launch_options.h"
#include "services/ads/mediation_ads.h"
#include "services/roads/start_scene.h"

namespace zembrel::services {

namespace {

// An ad may load before the mediation has been started, as the registry's interstitial does: a developer's run logs it
// from its first load.
template <class Ad>
std::shared_ptr<Ad> Made(std::shared_ptr<Ad> ad) {
  if (IsDevelopersRun()) platform::AdMediation().SetVerboseLogging(true);
  return ad;
}

}  // namespace

ZEMBREL_COMPONENT(MediationAdSdk);

void MediationAdSdk::Describe(Fields<MediationAdSdk>& f) {
  f.Add(FIELD(key));
  f.Add(FIELD(interstitialAdUnitId));
  f.Add(FIELD(interstitialAdInterval));
  f.Add(FIELD(rewardedAdUnitId));
  f.Add(FIELD(bannerAdUnitId));
  f.Add(FIELD(bannerPosition));
  f.Add(FIELD(hasUserConsent));
  f.Add(FIELD(doNotSell));
  f.Add(FIELD(verboseLogging));
  f.Add(FIELD(showMediationDebugger));
}

Task<> MediationAdSdk::InitAsync() {
  platform::IAdMediation& mediation = platform::AdMediation();
  co_await mediation.Initialize({key, hasUserConsent, doNotSell});
  // A developer's run logs every ad and opens the debugger whatever the settings say; a release keeps to them.
  const bool developer = IsDevelopersRun();
  mediation.SetVerboseLogging(verboseLogging || developer);
  if (showMediationDebugger || developer) mediation.ShowMediationDebugger();
}

std::shared_ptr<IInterstitialAd> MediationAdSdk::CreateInterstitialAd() {
  return Made(std::make_shared<MediationInterstitialAd>(interstitialAdUnitId, interstitialAdInterval));
}

std::shared_ptr<IRewardAd> MediationAdSdk::CreateRewardAd() {
  return Made(std::make_shared<MediationRewardAd>(rewardedAdUnitId));
}

std::shared_ptr<IBannerAd> MediationAdSdk::CreateBannerAd() {
  return Made(std::make_shared<MediationBannerAd>(bannerAdUnitId, bannerPosition));
}

bool IsDevelopersRun() { return Shared<LaunchOptions>().dev || Shared<roads::StartScene>().useDebug; }

}  // namespace zembrel::services
