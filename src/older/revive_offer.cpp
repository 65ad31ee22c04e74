#include "older/revive_offer.h"

#include <utility>

#include "engine/async/wait.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/device.h"
#include "frame/audio_system.h"
#include "frame/my_async.h"
#include "frame/ui_frame.h"
#include "older/my_ad_manager.h"
#include "older/scope.h"
#include "social/backend/progress.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kReviveSeconds = 5;
constexpr float kTick = 0.02f;
constexpr int kCoinReviveCost = 100;
constexpr float kWiderWithoutCoinRevive = 150;
constexpr float kButtonsOffAtOffer = 1;
constexpr float kReviveFadeIn = 1;
constexpr float kBreathSeconds = 0.53f;
constexpr float kAdFailFadeIn = 0.5f;
constexpr float kAdFailSeconds = 2.9f;

Task<> EnableOperateAfterFrames() {
  co_await DelayFrames(2);
  frame::UiFrame::EnableOperate();
}

}  // namespace

ZEMBREL_COMPONENT(ReviveOffer);

void ReviveOffer::Describe(Fields<ReviveOffer>& f) {
  f.Base<frame::MyMono>();
  f.Add(FIELD(panelRevive)).Add(FIELD(textSecond)).Add(FIELD(imgCover)).Add(FIELD(btnRevive));
  f.Add(FIELD(coinReviveAD)).Add(FIELD(ownedCoin)).Add(FIELD(coinAmountText)).Add(FIELD(parentAdFail));
}

void ReviveOffer::Init() {
  reviveButtonSize = btnRevive->GetObject().Size();
  reviveButtonPos = btnRevive->GetObject().AnchoredPosition();
}

// A new game in place of the one that the offer was made for ends the offer: its dial sends no game to the result, and
// the notice of its failed ad goes with it.
void ReviveOffer::Hide() {
  StopCountdown();
  if (std::exchange(holdingButtons, false)) frame::UiFrame::EnableOperate();
  panelRevive->SetActive(false);
  adFailStop.Restart();
  parentAdFail->SetActive(false);
}

// A fade-in cut short would leave the panel as faint as it had come, and the next offer fades in to its colours as it
// finds them: they are put back whole.
void ReviveOffer::StopCountdown() {
  frame::MyAsync::Its().Stop("panelRevive");
  for (const auto& [graphic, colour] : std::exchange(shownColours, {})) {
    if (graphic) graphic->SetColor(colour);
  }
}

void ReviveOffer::Open(bool coinRevive, Choices offered) {
  StopCountdown();
  choices = std::move(offered);
  coinReviveAD->GetObject().SetActive(coinRevive);
  ownedCoin->SetActive(coinRevive);
  // The balance that a coin revive is decided on.
  coinAmountText->SetText(std::to_string(choices.coins()));
  Object& revive = btnRevive->GetObject();
  revive.SetSize(coinRevive ? reviveButtonSize : reviveButtonSize + Vec2(kWiderWithoutCoinRevive, 0));
  revive.SetAnchoredPosition(coinRevive ? reviveButtonPos : Vec2(0, reviveButtonPos.y));
  panelRevive->SetActive(true);
  frame::MyAsync::Its()
      .StartDebouncing(
          "panelRevive", [this](CancellationSource cts) { return ReviveCountdown(cts); }, GetObject())
      .Forget();
  btnRevive->click = [this] { OnReviveButtonClicked().Forget(); };
  coinReviveAD->click = [this] { CoinRevive(); };
}

Task<> ReviveOffer::ReviveCountdown(CancellationSource cts) {
  const Ref<Object> dial = imgCover->GetObject().Parent();
  btnRevive->GetObject().SetActive(true);
  dial->SetActive(true);
  imgCover->SetFillAmount(1);
  float left = kReviveSeconds;
  textSecond->SetText("5");
  ui::ExpandTwice(dial, Vec3(1), 0.8f, 1.1f, 0.5f, 1, 0.5f, cts);
  for (const Ref<Graphic>& graphic : panelRevive->GetAllInChildren<Graphic>()) {
    shownColours.emplace_back(graphic, graphic->GetColor());
  }
  ui::AllUiFromClearToOriginColor(panelRevive, kReviveFadeIn, cts);
  frame::UiFrame::DisableOperate();
  holdingButtons = true;
  EnableOperateLater(kButtonsOffAtOffer, cts).Forget();
  ReviveButtonBreathing(cts).Forget();
  for (;;) {
    left -= kTick;
    imgCover->SetFillAmount(left / kReviveSeconds);
    const std::string shown = std::to_string(static_cast<int>(left) + 1);
    if (shown != textSecond->GetText() && shown != "0") {
      frame::AudioSystem::Its().PlaySound("CountDown");
      ui::ExpandTwice(Ref<Object>(&textSecond->GetObject()), Vec3(1), 0.8f, 1.25f, 0.2f, 1, 0.1f, cts);
    }
    textSecond->SetText(shown);
    if (left <= 0) break;
    co_await frame::MyAsync::Delay(kTick, cts.Token());
  }
  panelRevive->SetActive(false);
  choices.decline();
}

Task<> ReviveOffer::EnableOperateLater(float seconds, CancellationSource cts) {
  co_await frame::MyAsync::Delay(seconds, cts.Token());
  holdingButtons = false;
  frame::UiFrame::EnableOperate();
}

// Five breaths in the offer's five seconds.
Task<> ReviveOffer::ReviveButtonBreathing(CancellationSource cts) {
  const Ref<Object> button(&btnRevive->GetObject());
  for (float budget = kReviveSeconds; budget >= 0; budget -= 2 * kBreathSeconds) {
    ui::ExpandTwice(button, Vec3(1), 1.05f, 0.95f, kBreathSeconds, 1.05f, kBreathSeconds, cts);
    co_await frame::MyAsync::Delay(2 * kBreathSeconds, cts.Token());
  }
}

Task<> ReviveOffer::OnReviveButtonClicked() {
  StopCountdown();
  panelRevive->SetActive(false);
  MyAdManager& ads = MyAdManager::Its();
  ads.CloseNativeAD();
  bool revive = co_await ads.ShowInterstitialAd(true);
  if (!revive && ads.CanShowRewardAd()) {
    revive = co_await ads.ShowRewardAd();
  } else if (!revive) {
    revive = Shared<Device>().Reachability() != NetworkReachability::NotReachable;
  }
  if (!choices.stillOffered()) co_return;
  if (revive) {
    choices.revive();
  } else {
    ShowAdFail().Forget();
  }
}

// The offer showed this device's copy of the coins, and the spend is decided on it at once; it never takes the coins
// below zero, whatever another device spent meanwhile. The revived game is on disk before the coins are taken, as a
// purchase's goods go before its price. The dead board's end has already written the file without a game, so a kill
// between the two would otherwise take the coins and start a new game; now it may at worst give the revive for nothing.
void ReviveOffer::CoinRevive() {
  if (choices.coins() < kCoinReviveCost) return;
  StopCountdown();
  panelRevive->SetActive(false);
  MyAdManager::Its().CloseNativeAD();
  choices.revive();
  Shared<DataFolder>().WaitUntilIdle();
  EnableOperateAfterFrames().Forget();
  Provided<social::IProgress>().TrySpend(social::Counter::Coins, kCoinReviveCost).Forget();
}

// The result road begins at once, under the notice.
Task<> ReviveOffer::ShowAdFail() {
  const CancellationToken hidden = adFailStop.Token();
  choices.decline();
  parentAdFail->SetActive(true);
  co_await ui::AllUiFromClearToOriginColor(parentAdFail, kAdFailFadeIn);
  co_await frame::MyAsync::Delay(kAdFailSeconds, hidden);
  parentAdFail->SetActive(false);
}

}  // namespace zembrel::older
