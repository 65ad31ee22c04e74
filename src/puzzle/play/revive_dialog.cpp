#include "puzzle/play/revive_dialog.h"

#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"
#include "puzzle/play/uncovered.h"
#include "shell/cloud/player_db.h"
#include "social/backend/readers.h"
#include "ui/stepped_animations.h"

namespace zembrel::puzzle {
namespace {

constexpr float kOfferSeconds = 5;
// At 60 frames a second, a wait of 20 ms lasts two frames.
constexpr int kTickMs = 20;
constexpr float kTickSeconds = 0.033f;
constexpr int kLockedMs = 1000;
constexpr float kFadeInSeconds = 1;
constexpr float kDigitScale = 0.8f;
constexpr float kDigitPeakScale = 1.2f;
constexpr float kDigitGrowSeconds = 0.1f;
constexpr float kDigitSettleSeconds = 0.06f;
constexpr float kPulseDepth = 0.05f;
constexpr float kPulseSeconds = 1;

void Pulse(const Ref<Object>& button, const CancellationToken& token) {
  button->SetLocalScale(1 + kPulseDepth);
  TweenScale(button, 1 - kPulseDepth, kPulseSeconds)
      .SetEase(Ease::Linear)
      .SetLoops(kLoopForever, LoopType::Yoyo)
      .KillOn(token);
}

}  // namespace

ZEMBREL_COMPONENT(ReviveDialog);

void ReviveDialog::Describe(Fields<ReviveDialog>& f) {
  f.Add(FIELD(panelRevive)).Add(FIELD(windowGroup)).Add(FIELD(buttons));
  f.Add(FIELD(reviveBtn)).Add(FIELD(coinReviveADBtn));
  f.Add(FIELD(ownedCoin)).Add(FIELD(coinAmountText));
  f.Add(FIELD(countDownGroup)).Add(FIELD(imgCover));
  f.Add(FIELD(textSecond));
  f.Method("OnReviveButtonClicked", &ReviveDialog::OnReviveButtonClicked);
  f.Method("CoinReviveADOnClick", &ReviveDialog::CoinReviveADOnClick);
}

// The coins on show follow the balance while the offer runs, as the button does: another device may spend or add some.
void ReviveDialog::OnCreate() {
  Progress().Watch(social::Counter::Coins).Subscribe(this, [this](int coins) {
    coinReviveADBtn->SetInteractable(coins >= kReviveCoinCost);
    coinAmountText->SetText(std::to_string(coins));
  });
}

Task<ReviveChoice> ReviveDialog::RevivePanel(Ref<ui::UIPanel> screen, CancellationToken token) {
  const CancellationSource offer = CancellationSource::Linked(token);
  const Finally close([offer, window = panelRevive] {
    offer.Cancel();
    if (window) window->SetActive(false);
  });
  choice.Reset();
  Appear(offer.Token());
  UnlockSoon(offer.Token()).Forget();
  CountDown(std::move(screen), offer.Token()).Forget();
  const ReviveChoice chosen = co_await WithCancellation(choice.GetTask(), token);
  // A revive taken ends the count-down before its time.
  if (chosen != ReviveChoice::None) LogError("canceled");
  co_return chosen;
}

void ReviveDialog::Appear(CancellationToken token) {
  const bool offersCoins = Dao().showBgInter == 1;
  coinReviveADBtn->GetObject().SetActive(offersCoins);
  ownedCoin->SetActive(offersCoins);
  coinAmountText->SetText(std::to_string(Dao().FocusADCoin));
  textSecond->SetText(std::to_string(static_cast<int>(kOfferSeconds)));
  textSecond->GetObject().SetLocalScale(kDigitScale);
  panelRevive->SetActive(true);

  ui::ExpandTwice(imgCover->GetObject().Parent(), 0.8f, 1.25f, 0.2f, 1, 0.2f);
  ui::AllUiFromClearToOriginColor(countDownGroup, kFadeInSeconds);
  Pulse(reviveBtn, token);
}

Task<> ReviveDialog::UnlockSoon(CancellationToken token) {
  buttons->SetBlocksRaycasts(false);
  co_await DelayMs(kLockedMs, token);
  buttons->SetBlocksRaycasts(true);
}

Task<> ReviveDialog::CountDown(Ref<ui::UIPanel> screen, CancellationToken token) {
  for (float left = kOfferSeconds - kTickSeconds; left > 0; left -= kTickSeconds) {
    imgCover->SetFillAmount(left / kOfferSeconds);
    ShowSecond(static_cast<int>(left) + 1);
    co_await DelayMs(kTickMs, token);
    co_await StandAsideWhileCovered(screen, token);
  }
  Choose(ReviveChoice::None);
}

// A message that the player did not ask for, such as a kick from the clan, may come up during the offer. The offer
// shares the "Cover" layer at order 10 and draws above the panels of the default layer, where the messages are, so it
// makes way for the message, and its count goes on where it was once the message is gone. It is made clear rather than
// switched off, which would start its backdrop's fade again.
Task<> ReviveDialog::StandAsideWhileCovered(Ref<ui::UIPanel> screen, CancellationToken token) {
  if (IsUncovered(screen)) co_return;
  const Finally back([group = windowGroup] {
    if (!group) return;
    group->SetAlpha(1);
    group->SetBlocksRaycasts(true);
  });
  windowGroup->SetAlpha(0);
  windowGroup->SetBlocksRaycasts(false);
  co_await WaitUntilUncovered(screen, token);
}

void ReviveDialog::ShowSecond(int second) {
  const std::string digit = std::to_string(second);
  if (digit == textSecond->GetText()) return;
  PlaySfx("CountDown");
  textSecond->SetText(digit);
  const Ref<Object> label = textSecond->GetObject();
  Sequence()
      .Append(TweenScale(label, kDigitPeakScale, kDigitGrowSeconds).SetEase(Ease::OutExpo))
      .Append(TweenScale(label, kDigitScale, kDigitSettleSeconds));
}

}  // namespace zembrel::puzzle
