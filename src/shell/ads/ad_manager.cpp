#include "shell/ads/ad_manager.h"

#include "engine/core/shared.h"
#include "services/ads/mediation_ad_sdk.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::shell {
namespace {

using services::BannerPosition;

BannerPosition FromKeypad(int pos) {
  using enum BannerPosition;
  constexpr BannerPosition kKeypad[] = {TopLeft,     TopCenter,  TopRight,     CenterLeft, Centered,
                                        CenterRight, BottomLeft, BottomCenter, BottomRight};
  return pos >= 1 && pos <= std::ssize(kKeypad) ? kKeypad[pos - 1] : Centered;
}

// Counts a request, and answers whether it is the one that goes through.
bool IsDue(int& requests, int interval) {
  if (requests + std::int64_t{1} < interval) {
    ++requests;
    return false;
  }
  requests = 0;
  return true;
}

template <class Ad>
std::shared_ptr<Ad> Started(std::shared_ptr<Ad> ad) {
  ad->InitAsync().Forget();
  return ad;
}

}  // namespace

ZEMBREL_COMPONENT(AdManager);

void AdManager::Describe(Fields<AdManager>& f) {
  f.Add(FIELD(mediationAdSdk));
  f.Add(FIELD(testDevices));
}

void AdManager::Init() {
  // Due whatever the interval turns out to be: the remote value reaches the save record only after this.
  interIdx = std::numeric_limits<int>::max();
  platform::IAdMediation& mediation = platform::AdMediation();
  mediation.SetTestDevices(testDevices);
  if (!mediationAdSdk) return;
  // Only a developer's run logs the mediation's start; once it is up, the factory sets verbose logging again.
  if (services::IsDevelopersRun()) mediation.SetVerboseLogging(true);
  mediationAdSdk->InitAsync().Forget();
  if (!bannerAd) bannerAd = Started(mediationAdSdk->CreateBannerAd());
  if (!interstitialAd) interstitialAd = Started(mediationAdSdk->CreateInterstitialAd());
  if (!rewardAd) rewardAd = Started(mediationAdSdk->CreateRewardAd());
}

Task<bool> AdManager::ShowInterstitialAd(bool ignoreInterval) {
  if (!ignoreInterval && !IsDue(interIdx, Provided<GameConfigDao>().interADInterval)) co_return false;
  co_return CanShowInterstitialAd() && co_await interstitialAd->ShowAsync();
}

Task<bool> AdManager::ShowRewardAd() { co_return CanShowRewardAd() && co_await rewardAd->ShowAsync(); }

Task<> AdManager::ShowBannerAd(int pos) {
  if (!CanShowBannerAd()) co_return;
  bannerAd->UpdatePosition(FromKeypad(pos));
  if (isShowingBannerAd) co_return;
  co_await bannerAd->ShowAsync();
  isShowingBannerAd = true;
}

void AdManager::HideBannerAd() {
  isShowingBannerAd = false;
  if (bannerAd) bannerAd->Hide();
}

Task<bool> InterstitialAdProxy::ShowInterstitialAd(bool ignoreInterval) {
  return ignoreInterval || IsDue(interIdx, interADInterval) ? ShowAsync() : FromResult(false);
}

}  // namespace zembrel::shell
