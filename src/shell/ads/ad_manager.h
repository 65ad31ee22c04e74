#pragma once

#include "engine/scene/component.h"
#include "services/ads/ads.h"

namespace zembrel::shell {

// Banner positions are laid out like a phone's keypad.
inline constexpr int kBannerBottomCenter = 8;

// Decides when the game's ads appear: `Provided<AdManager>()`. Without a factory there are no ads and no errors.
class AdManager : public Component {
 public:
  static void Describe(Fields<AdManager>& f);

  void Init();

  // Lets the first request of a run through, and then every n-th, n being the save record's `interADInterval`.
  // True when an ad was shown to its end.
  Task<bool> ShowInterstitialAd(bool ignoreInterval = false);
  // True when the reward was earned.
  Task<bool> ShowRewardAd();
  // `pos` is 1 to 9; anything else centres the banner.
  Task<> ShowBannerAd(int pos);
  void HideBannerAd();

  bool CanShowBannerAd() const { return bannerAd && bannerAd->IsReady(); }
  bool CanShowInterstitialAd() const { return interstitialAd && interstitialAd->IsReady(); }
  bool CanShowRewardAd() const { return rewardAd && rewardAd->IsReady(); }
  std::shared_ptr<services::IInterstitialAd> InterstitialAd() const { return interstitialAd; }

 private:
  Ref<services::IAdFactory> mediationAdSdk;
  std::vector<std::string> testDevices;  // advertising identifiers, registered with the mediation at Init

  int interIdx = 0;
  bool isShowingBannerAd = false;
  std::shared_ptr<services::IInterstitialAd> interstitialAd;
  std::shared_ptr<services::IBannerAd> bannerAd;
  std::shared_ptr<services::IRewardAd> rewardAd;
};

// The registered `IInterstitialAd`, which the ad break uses. It counts requests apart from AdManager.
class InterstitialAdProxy final : public services::IInterstitialAd {
 public:
  explicit InterstitialAdProxy(std::shared_ptr<IInterstitialAd> instance) : instance(std::move(instance)) {}

  // Lets every n-th request through, n being `interADInterval`, on a count of its own from 0: unlike AdManager, it
  // holds back the first request of a run too. True when an ad was shown to its end; a request held back shows none and
  // answers false, so that nothing is paid for an ad that did not run.
  Task<bool> ShowInterstitialAd(bool ignoreInterval = false);

  Observable<> OnClosed() const override { return instance->OnClosed(); }
  bool IsReady() const override { return instance->IsReady(); }
  bool IsInitialized() const override { return instance->IsInitialized(); }
  const std::string& Id() const override { return instance->Id(); }
  Task<> InitAsync() override { return instance->InitAsync(); }
  Task<bool> ShowAsync() override { return instance->ShowAsync(); }
  void Destroy() override { instance->Destroy(); }

  int interADInterval = 0;
  int interIdx = 0;

 private:
  std::shared_ptr<IInterstitialAd> instance;
};

}  // namespace zembrel::shell
