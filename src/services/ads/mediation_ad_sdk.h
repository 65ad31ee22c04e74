#pragma once

#include "engine/scene/component.h"
#include "services/ads/ads.h"

namespace zembrel::services {

// The ad factory over the platform's mediation, with its settings. Every Create makes a new object. Once the mediation
// is up, verbose logging follows `verboseLogging` and the debugger opens with `showMediationDebugger`; in a developer's
// run (`IsDevelopersRun`) both are on, and verbose logging is from the first ad made.
class MediationAdSdk : public Component, public IAdFactory {
 public:
  static void Describe(Fields<MediationAdSdk>& f);

  Task<> InitAsync() override;
  std::shared_ptr<IInterstitialAd> CreateInterstitialAd() override;
  std::shared_ptr<IRewardAd> CreateRewardAd() override;
  std::shared_ptr<IBannerAd> CreateBannerAd() override;

 private:
  std::string key;
  std::string interstitialAdUnitId;
  float interstitialAdInterval = 0;
  std::string rewardedAdUnitId;
  std::string bannerAdUnitId;
  BannerPosition bannerPosition = BannerPosition::BottomCenter;
  bool hasUserConsent = true;
  bool doNotSell = true;
  bool verboseLogging = false;
  bool showMediationDebugger = false;
};

// Started with `--dev`, or from a start scene with `useDebug`.
bool IsDevelopersRun();

}  // namespace zembrel::services
