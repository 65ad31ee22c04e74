/*
 * Shows a reward as a stream of coins flying from a start point to the pot, while the pot's number
 * rolls up. The launches, each coin's flight and the rolling number run as separate tasks that
 * share one exit token and are matched only by their timing constants. The payment itself is made
 * by the caller.
 */
#include "screens/ad_break/add_coin_panel.h"

#include <limits>

#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/text.h"
#include "puzzle/play/play_services.h"
#include "shell/animation/tween_animations.h"
#include "ui/close_when_on_top.h"

namespace zembrel::screens {
namespace {

constexpr int kCoinsShown = 15;
constexpr int kCoinIntervalMs = 100;
constexpr int kScatter = 100;
// The rest and the 0.8 s flight add up to `kJourneyMs` (500 + 800 = 1300); a change to either must
// be carried over there.
constexpr int kRestMs = 500;
constexpr float kFlightSeconds = 0.8f;
// From a coin's appearance to its arrival.
constexpr int kJourneyMs = 1300;
constexpr float kRollSeconds = 2.8f;
constexpr float kLabelRise = 300;

}  // namespace

ZEMBREL_COMPONENT(AddCoinPanel);

void AddCoinPanel::Describe(Fields<AddCoinPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(coinAmountText))
      .Add(FIELD(addedCoinAmountText))
      .Add(FIELD(coin))
      .Add(FIELD(coinGained))
      .Add(FIELD(startPos))
      .Add(FIELD(endPos));
}

Task<> AddCoinPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  // `InputParameter` must have run by now, or the count starts from 0.
  coinAmountText->SetText(std::to_string(originalCoinAmount));
  addedCoinAmountText->SetText(fmt::format("+{}", kAdBreakCoins));
  ShowCoinLevelItemAnimation(ExitToken()).Forget();
  return {};
}

Task<> AddCoinPanel::ShowCoinLevelItemAnimation(CancellationToken token) {
  TweenAlpha(addedCoinAmountText, 0, 1).SetEase(Ease::InQuad);
  TweenMoveBy(addedCoinAmountText->GetObject(), Space::Local, {0, kLabelRise, 0}, 1);
  RollAmount(token).Forget();
  for (int i = 0; i < kCoinsShown; ++i) {
    FlyCoin(token).Forget();
    co_await DelayMs(kCoinIntervalMs, token);
  }
  // The last coin starts at 1400 ms and lands at about 2700 ms; this wait ends at about 2800 ms,
  // so the panel does not close under a coin in flight.
  co_await DelayMs(kJourneyMs, token);
  co_await ui::CloseWhenOnTop(this);
}

Task<> AddCoinPanel::RollAmount(CancellationToken token) {
  // A pot that is already at the largest number counts no further, rather than over into negative numbers.
  const auto paid =
      std::min<std::int64_t>(std::int64_t{originalCoinAmount} + kAdBreakCoins, std::numeric_limits<int>::max());
  // The number holds the old pot until the first coin lands.
  co_await DelayMs(kJourneyMs, token);
  shell::RollingNumber(coinAmountText, originalCoinAmount, static_cast<int>(paid), kRollSeconds);
}

Task<> AddCoinPanel::FlyCoin(CancellationToken token) {
  puzzle::PlaySfx("coin_appear");
  const Ref<Object> flying = Instantiate(coin, GetObject());
  const Vec2 scatter{Shared<Random>().Range(-kScatter, kScatter), Shared<Random>().Range(-kScatter, kScatter)};
  flying->SetLocalPosition(startPos->AnchoredPosition() + scatter);
  co_await DelayMs(kRestMs, token);

  co_await TweenWorldPosition(flying, endPos->WorldPosition(), kFlightSeconds).SetEase(Ease::Linear).KillOn(token);
  // A flight cut short by the token stops here, before it leaves a gain effect and a sound behind.
  token.ThrowIfCancelled();
  Instantiate(coinGained, endPos);
  puzzle::PlaySfx("coin_gained");
  flying->Destroy();
}

}  // namespace zembrel::screens
