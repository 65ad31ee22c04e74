/*
 * Plays an announcement that closes itself: a television flies in along a curve while a count runs
 * down, then zooms and fades. `Init` drives the chain after `OnEnter` has returned, so its awaits
 * alone keep the order: animation, closing, ad, payment. Coins are paid only when the ad call
 * answers true.
 */
#include "screens/ad_break/ad_break_panel.h"

#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/text.h"
#include "puzzle/play/play_services.h"
#include "screens/ad_break/add_coin_panel.h"
#include "shell/animation/tween_animations.h"
#include "ui/close_when_on_top.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

constexpr float kFlightSeconds = 0.3f;
constexpr float kSquashSeconds = 0.15f;
constexpr float kZoomScale = 10;
constexpr float kFadeSeconds = 0.7f;
// The animation lasts about two seconds: the count reaches 1 as the television zooms toward the player.
constexpr int kCountFrom = 3;
constexpr int kCountStepMs = 650;

Task<> ShowAdAndPay(Ref<ui::UIStack> stack) {
  auto& ad = dynamic_cast<shell::InterstitialAdProxy&>(Provided<services::IInterstitialAd>());
  if (!co_await ad.ShowInterstitialAd()) co_return;
  // The pot is read before the coins are added, because `AddCoinPanel` expects the old amount and
  // adds `kAdBreakCoins` for its display itself.
  stack->PushAsync<int>("AddCoinPanel", puzzle::Dao().FocusADCoin, false).Forget();
  puzzle::Progress().Add(social::Counter::Coins, kAdBreakCoins);
}

}  // namespace

ZEMBREL_COMPONENT(AdBreakPanel);

void AdBreakPanel::Describe(Fields<AdBreakPanel>& f) {
  f.Base<UIPanel>().Add(FIELD(tvObj)).Add(FIELD(tvSignal)).Add(FIELD(faded)).Add(FIELD(adBreakText)).Add(FIELD(path));
  f.Add(FIELD(screenTexts)).Add(FIELD(countText));
}

Task<> AdBreakPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  Init().Forget();
  return {};
}

Task<> AdBreakPanel::Init() {
  // Taken while the panel is still on the stack, since the reward is pushed after the panel has
  // closed.
  const Ref<ui::UIStack> stack = UiStack();
  co_await PlayAnimation(ExitToken());
  co_await ui::CloseWhenOnTop(this);
  co_await ShowAdAndPay(stack);
}

Task<> AdBreakPanel::PlayAnimation(CancellationToken token) {
  const auto point = [this](int index) { return path.at(index)->WorldPosition(); };
  tvObj->SetWorldPosition(point(0));
  for (const Ref<Text>& text : screenTexts) text->SetAlpha(1);
  CountDown(token).Forget();
  shell::StartBezierTween(tvObj, point(0), point(1), point(2), point(3), kFlightSeconds, Ease::Linear).Forget();
  // Just short of the 300 ms flight, so the squash sets in as the television arrives.
  co_await DelayMs(280, token);

  co_await TweenScale(tvObj, Vec3(1.1f, 0.9f, 1), kSquashSeconds);
  TweenScale(tvObj, 1.0f, kSquashSeconds);
  co_await TweenAlpha(tvSignal, 0.8f, 0.1f);
  // The words stay where they are while the television zooms past.
  adBreakText->SetParent(GetObject(), KeepPose::World);
  adBreakText->SetLocalScale(1);
  co_await DelayMs(300, token);

  TweenScale(tvObj, kZoomScale, 1).SetEase(Ease::Linear);
  for (const Ref<Image>& image : faded) TweenAlpha(image, 0, kFadeSeconds);
  for (const Ref<Text>& text : screenTexts) TweenAlpha(Ref<Graphic>(text.Get()), 0, kFadeSeconds / 2);
  // The images fade for the same 0.7 s, so this wait covers them too. The zoom takes 1 s and is
  // not awaited: the panel may close while it still runs.
  co_await TweenAlpha(tvSignal, 0, kFadeSeconds);
}

Task<> AdBreakPanel::CountDown(CancellationToken token) {
  for (int left = kCountFrom; left > 0; --left) {
    countText->SetText(std::to_string(left));
    co_await DelayMs(kCountStepMs, token);
  }
}

}  // namespace zembrel::screens
