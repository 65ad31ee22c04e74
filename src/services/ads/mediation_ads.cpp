/*
 * Turns the mediation's events into awaited shows and keeps full-screen ads loaded. Init
 * subscribes to the events of the unit's format and loads the first ad; a closed or failed display
 * loads the next one, and a failed load is tried again after a growing delay. Show hands out a
 * task that stays open until EndShow settles it. Interstitials add a least interval between shows,
 * rewarded ads track the reward, and banners pass their calls on by ad unit.
 */
#include "services/ads/mediation_ads.h"

#include "engine/async/wait.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "platform/audio_session.h"
#include "platform/density.h"

namespace zembrel::services {

using platform::AdFormat;
using platform::AdMediation;

float GetDelayByRetryCnt(int& retryCnt) {
  constexpr int kLongestDelayExponent = 6;
  // A count of 3 gives 8 seconds and becomes 4. From the seventh failure in a row the wait stays
  // at 64.
  return static_cast<float>(1 << std::min(retryCnt++, kLongestDelayExponent));
}

void FullScreenUnit::Init(std::function<void()> onHidden) {
  auto& events = AdMediation().Events(format);
  // A repeated Init replaces the handlers, so no event is handled twice.
  subscriptions.Clear();
  subscriptions.Add(events.hidden.Subscribe([this, onHidden] {
    platform::AudioSession::SetActive(true);
    platform::AudioSession::SetCategoryToPlayback();
    Load();
    onHidden();
  }));
  subscriptions.Add(events.displayFailed.Subscribe([this] {
    Load();
    EndShow(false);
  }));
  subscriptions.Add(events.loaded.Subscribe([this] { retryCnt = 0; }));
  subscriptions.Add(events.loadFailed.Subscribe([this] { return RetryLoad(); }));
  Load();
}

void FullScreenUnit::Destroy() {
  // An empty set of subscriptions is also what makes IsInitialized false.
  subscriptions.Clear();
  retries.Restart();
  // Settles a show that is still awaited, which no event could end any more.
  EndShow(false);
}

bool FullScreenUnit::IsReady() const {
  const bool isOffline = Shared<Device>().Reachability() == NetworkReachability::NotReachable;
  // Offline, an ad that is already loaded still counts as not ready if the mediation needs the
  // network.
  return IsInitialized() && !(isOffline && AdMediation().NeedsNetwork()) && AdMediation().IsReady(format, id);
}

Task<bool> FullScreenUnit::Show() {
  // The task is taken before the ad is shown, since EndShow empties `show`.
  const Task<bool> result = show.emplace().GetTask();
  AdMediation().Show(format, id);
  return result;
}

void FullScreenUnit::EndShow(bool result) {
  // Emptied before the result is set, so a second call does nothing.
  if (const auto ended = std::exchange(show, std::nullopt)) ended->SetResult(result);
}

void FullScreenUnit::Load() const { AdMediation().Load(format, id); }

Task<> FullScreenUnit::RetryLoad() {
  co_await Delay(GetDelayByRetryCnt(retryCnt), retries.Token());
  Load();
}

MediationInterstitialAd::MediationInterstitialAd(std::string id, float interval)
    : unit(AdFormat::Interstitial, std::move(id)), interval(interval) {}

// With an interval of 30 and a show at 100, the next is possible only after 130.
bool MediationInterstitialAd::IsReady() const { return Time::Seconds() - lastShowTime > interval && unit.IsReady(); }

Task<> MediationInterstitialAd::InitAsync() {
  unit.Init([this] {
    unit.EndShow(true);
    onClosed.Emit();
  });
  return {};
}

Task<bool> MediationInterstitialAd::ShowAsync() {
  if (!IsReady()) return FromResult(false);
  // Counted from the start of the show, even if the display then fails.
  lastShowTime = Time::Seconds();
  return unit.Show();
}

MediationRewardAd::MediationRewardAd(std::string id) : unit(AdFormat::Rewarded, std::move(id)) {}

Task<> MediationRewardAd::InitAsync() {
  rewardWatch = AdMediation().Events(AdFormat::Rewarded).receivedReward.Subscribe([this] { isComplete = true; });
  unit.Init([this] { OnHidden(); });
  return {};
}

Task<bool> MediationRewardAd::ShowAsync() {
  if (!IsReady()) return FromResult(false);
  // A reward reported after the last ad had closed, or for another unit while this one showed nothing, earns nothing.
  isComplete = false;
  return unit.Show();
}

void MediationRewardAd::OnHidden() {
  // Reading the flag also clears it, so one reward pays for one show.
  const bool earned = std::exchange(isComplete, false);
  unit.EndShow(earned);
  if (earned) onComplete.Emit();
  onClosed.Emit();
}

Task<> MediationBannerAd::InitAsync() {
  // Uses the position from the constructor; UpdatePosition moves the banner but does not change
  // it.
  AdMediation().CreateBanner(id, position);
  isInitialized = true;
  return {};
}

Task<bool> MediationBannerAd::ShowAsync() {
  if (isInitialized) AdMediation().ShowBanner(id);
  return FromResult(isInitialized);
}

float MediationBannerAd::Height() const { return platform::Dp2Pixel(AdMediation().AdaptiveBannerHeight()); }

void MediationBannerAd::SetWidth(float width) { AdMediation().SetBannerWidth(id, width); }

void MediationBannerAd::Hide() { AdMediation().HideBanner(id); }

void MediationBannerAd::Destroy() {
  AdMediation().DestroyBanner(id);
  isInitialized = false;
}

void MediationBannerAd::UpdatePosition(BannerPosition anchor) { AdMediation().MoveBanner(id, anchor); }

void MediationBannerAd::UpdatePosition(float x, float y) { AdMediation().MoveBanner(id, Vec2(x, y)); }

void MediationBannerAd::SetBackgroundColor(Color color) { AdMediation().SetBannerBackgroundColor(id, color); }

}  // namespace zembrel::services
