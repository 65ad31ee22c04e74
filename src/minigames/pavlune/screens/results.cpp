/*
 * Runs the two panels that end a level, lost and won. Both take their look from the difficulty of
 * the play that has just ended, and both leave through `CityPlay`, which restarts the level or
 * quits it. The lost panel sets the stored streak to 0 as it opens. The won panel works out the
 * time and the stars from the play's clock and the added seconds, shows the stars one by one, and
 * only then accepts a tap.
 */
#include "minigames/pavlune/screens/results.h"
#include "minigames/pavlune/quote_helper.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/kit/screen_rules.h"
#include "minigames/pavlune/screens/home_panel.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(FailedPanel_Pavlune);
ZEMBREL_COMPONENT(VictoryPanel_Pavlune);

namespace {

constexpr float kStarGrowSeconds = 0.2f;
constexpr float kStarEffectSeconds = 2;

}  // namespace

// The sum is made in 64 bits, so a large added time cannot overflow before it is clamped to an
// int. A level of 100 s with 30 s added and 50 s left took 100 + 30 - 50 = 80 s; a negative result
// becomes 0.
int SecondsTaken(int levelTime, int remainTime, int added) {
  return std::max(0, ClampToInt(std::int64_t{levelTime} + added - remainTime));
}

void FailedPanel_Pavlune::Describe(Fields<FailedPanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(retryButton))
      .Add(FIELD(closeButton))
      .Add(FIELD(bannerImage))
      .Add(FIELD(panelBackgroundImage))
      .Add(FIELD(detailAreaImage))
      .Add(FIELD(playButtonImage))
      .Add(FIELD(lightningSelection))
      .Add(FIELD(extraTimeSelection))
      .Add(FIELD(descriptionText))
      .Add(FIELD(titleText));
}

Task<> FailedPanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  MoveUnderCityCanvas(GetObject());
  OnClick(retryButton, bindings, [this] { OnContinueButtonClicked(); });
  OnClick(closeButton, bindings, [this] { OnCloseButtonClicked(); });
  if (lightningSelection) lightningSelection->Init();
  if (extraTimeSelection) extraTimeSelection->Init();
  // Written on entering and not on a button, so the streak ends whether the player retries or goes
  // home.
  minigames::UpdateDataAsync(PlayerDB_Pavlune::winningStreak(), 0);
  ApplyResultTheme(CityPlay().gamePlayDifficulty, descriptionText, titleText, bannerImage, panelBackgroundImage,
                   detailAreaImage, playButtonImage);
  PopIn(GetObject());
  co_return;
}

void FailedPanel_Pavlune::OnContinueButtonClicked() {
  CloseOnceAfter(
      [this] { return BoosterSelection_Pavlune::DropUnaffordableChoices(lightningSelection, extraTimeSelection); },
      [] { CityPlay().Restart(); })
      .Forget();
}

void FailedPanel_Pavlune::OnCloseButtonClicked() {
  // A second tap while the panel is closing must not quit the game again.
  if (IsClosing()) return;
  CloseOnce();
  CityPlay().QuitGame();
}

Task<> FailedPanel_Pavlune::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  bindings.Clear();
  co_return;
}

void VictoryPanel_Pavlune::Describe(Fields<VictoryPanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(continueButton))
      .Add(FIELD(closeButton))
      .Add(FIELD(bannerImage))
      .Add(FIELD(panelBackgroundImage))
      .Add(FIELD(detailAreaImage))
      .Add(FIELD(playButtonImage))
      .Add(FIELD(timeText))
      .Add(FIELD(stars))
      .Add(FIELD(starVFX))
      .Add(FIELD(eventItems))
      .Add(FIELD(descriptionText))
      .Add(FIELD(titleText))
      .Add(FIELD(_winningStreakIItem));
}

Task<> VictoryPanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  Init().Forget();
  PopIn(GetObject());
  co_return;
}

// The buttons are wired last, after the stars have been awaited, so the panel cannot be left by
// them while the stars are still growing. With three stars that is about 0.6 s.
Task<> VictoryPanel_Pavlune::Init() {
  MoveUnderCityCanvas(GetObject());
  const GamePlay_Pavlune& play = CityPlay();
  if (timeText) {
    const auto* added = Service<AddedSeconds>();
    // Without the added-seconds service the time is worked out as if nothing had been added.
    timeText->SetText(
        minigames::MinutesSecondsText(SecondsTaken(play.levelTime, play.remainTime.Get(), added ? added->seconds : 0)));
  }
  if (eventItems) eventItems->SetActive(play.eventItemCount > 0);
  PlayCitySound("Complete");
  Log(LogLevel::Info, fmt::format("_gamePlayDifficulty: {}", ThemeName(play.gamePlayDifficulty)));
  ApplyResultTheme(play.gamePlayDifficulty, descriptionText, titleText, bannerImage, panelBackgroundImage,
                   detailAreaImage, playButtonImage);
  // A negative cached streak leaves the badge uninitialised.
  if (Cache().winningStreak >= 0 && _winningStreakIItem) _winningStreakIItem->Init();
  co_await ShowStarAsync();
  OnClick(continueButton, bindings, [this] { OnContinueButtonClicked(); });
  OnClick(closeButton, bindings, [this] { OnCloseButtonClicked(); });
}

Task<> VictoryPanel_Pavlune::ShowStarAsync() {
  const GamePlay_Pavlune& play = CityPlay();
  co_await UpdateStarsAsync(VictoryStars(play.remainTime.Get(), play.levelTime));
}

// Shows the first `count` stars and hides the rest: a count of 2 shows indices 0 and 1. Each
// growth is awaited before the next star is handled, so they appear in turn, 0.2 s apiece. Empty
// entries are skipped but still use up their index.
Task<> VictoryPanel_Pavlune::UpdateStarsAsync(int count) {
  Log(LogLevel::Error, fmt::format("Star count is: {}", count));
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const Ref<Object> star = stars[i];
    if (!star) continue;
    const bool shown = static_cast<int>(i) < count;
    star->SetActive(shown);
    if (!shown) continue;
    // Set in the same step as the activation, so the star is not drawn at full size before it
    // grows.
    star->SetLocalScale(0);
    if (starVFX) {
      const Ref<Object> effect = starVFX->Clone(star);
      effect->SetActive(true);
      // The effect is a fresh clone for each star and outlives the 0.2 s of growth, so it is left
      // to remove itself after 2 s.
      effect->DestroyAfter(kStarEffectSeconds);
    }
    // Tied to the panel's exit, so a tween does not go on with a star whose panel is leaving.
    co_await TweenScale(star, 1, kStarGrowSeconds).SetEase(Ease::OutBack).KillOn(ExitToken());
  }
}

void VictoryPanel_Pavlune::OnContinueButtonClicked() {
  if (IsClosing()) return;
  CloseOnce();
  CityPlay().QuitGame();
}

Task<> VictoryPanel_Pavlune::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  bindings.Clear();
  co_return;
}

}  // namespace zembrel::pavlune
