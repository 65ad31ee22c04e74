/*
 * Shows the city's home screen and the smaller panels around it. Entering the home panel wires the
 * buttons and the live level and coin labels, fades the covering mask away, then enables play and
 * sets the map's offset. A tap on play makes sure a level is preloaded and pushes either the
 * booster choice or the no-network tip onto the city's stack. The panels put their click handlers
 * in `bindings` when they enter and clear them when they exit, so the two belong together.
 */
#include "minigames/pavlune/screens/home_panel.h"

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/scene/object_tweens.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/quote_helper.h"
#include "platform/database.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/ui/core/call_wrappers.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(Pavlune_WinningStreakIItem);
ZEMBREL_COMPONENT(Pavlune_WinningStreakInfoPanel);
ZEMBREL_COMPONENT(OwnedCoin_Pavlune);
ZEMBREL_COMPONENT(HomePanel_Pavlune);
ZEMBREL_COMPONENT(ModeSelectPanel_Pavlune);
ZEMBREL_COMPONENT(NoNetworkTipsPanel_Pavlune);

namespace {

constexpr float kFadeSeconds = 1;
// In milliseconds, unlike the durations around it: the pause between the mask's going and play's
// being enabled.
constexpr int kPlaySettleMs = 500;
constexpr float kChooserSlide = 0.4f;
constexpr float kChooserHiddenY = -1400;
constexpr float kTipSeconds = 2;
constexpr float kTipRise = 30;

}  // namespace

void Pavlune_WinningStreakIItem::Describe(Fields<Pavlune_WinningStreakIItem>& f) {
  f.Base<minigames::WinningStreakBadge>().Add(FIELD(materials));
}

social::DbRef Pavlune_WinningStreakIItem::StreakNode() const { return PlayerDB_Pavlune::winningStreak(); }

// `index` picks the material by position. With three materials, index 2 takes the last one, and
// index 3 leaves the title's look alone instead of reading past the end. `std::ssize` is signed,
// so the comparison with an int stays signed.
void Pavlune_WinningStreakIItem::TintTitle(Text& title, int index) {
  if (index < std::ssize(materials)) ApplyTextMaterial(title, materials[index]);
}

void Pavlune_WinningStreakIItem::ShowInfo() {
  if (const Ref<ui::UIStack> stack = CityStack()) stack->PushAsync("Pavlune_WinningStreakInfoPanel", false).Forget();
}

void Pavlune_WinningStreakInfoPanel::Describe(Fields<Pavlune_WinningStreakInfoPanel>& f) {
  f.Base<ui::UIPanel>().Add(FIELD(closeButton));
}

// The base's enter is started but not awaited, so the button is wired and the pop-in begins
// without waiting for it to finish.
Task<> Pavlune_WinningStreakInfoPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  MoveUnderCityCanvas(GetObject());
  OnClick(closeButton, bindings, [this] { CloseOnce(); });
  PopIn(GetObject());
  co_return;
}

Task<> Pavlune_WinningStreakInfoPanel::OnExit(CancellationToken token) {
  bindings.Clear();
  return UIPanel::OnExit(std::move(token));
}

void OwnedCoin_Pavlune::Describe(Fields<OwnedCoin_Pavlune>& f) { f.Add(FIELD(coinText)); }

// Subscribes on every enable, and `OnDisable` clears it again. Without that pairing, each showing
// of the label would add one more subscription that writes the same text.
void OwnedCoin_Pavlune::OnEnable() {
  coinTextDispose.Add(social::OnIntValueChangedAsObservable(PlayerDB_Pavlune::coins()).Subscribe([this](int coins) {
    if (coinText) coinText->SetText(std::to_string(coins));
  }));
}

void OwnedCoin_Pavlune::OnDisable() { coinTextDispose.Clear(); }

void HomePanel_Pavlune::Describe(Fields<HomePanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(playBtn))
      .Add(FIELD(exitBtn))
      .Add(FIELD(settingBtn))
      .Add(FIELD(levelText))
      .Add(FIELD(coinText))
      .Add(FIELD(_winningStreakItem))
      .Add(FIELD(fadeInMask))
      .Add(FIELD(mask))
      .Add(FIELD(safeAreaTop))
      .Add(FIELD(safeAreaBottom));
}

Task<> HomePanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  co_await Init();
  // Runs after all of `Init`, so the offset is written only when the fade and the settling pause
  // are over, about 1.5 s after entering.
  SetMapOffset();
}

// The labels are subscribed before the first wait, so they can fill while the mask still covers
// the screen. Play stays disabled until the end, so a level cannot be started during the fade.
Task<> HomePanel_Pavlune::Init() {
  if (fadeInMask) fadeInMask->GetObject().SetActive(true);
  if (playBtn) playBtn->SetEnabled(false);
  if (mask) mask->GetObject().SetActive(false);
  OnClick(playBtn, bindings, [this] { OnPlayButtonClicked().Forget(); });
  OnClick(exitBtn, bindings, [this] { OnCloseButtonClicked(); });
  OnClick(settingBtn, bindings, [this] { OnSettingButtonClicked(); });
  if (_winningStreakItem) _winningStreakItem->Init();
  // The layout's number would stand for the first level while the service has yet to tell the stored one.
  if (levelText) levelText->SetText("");
  bindings.Add(Progress().Watch(social::Level::City).Subscribe([this](int level) {
    if (levelText) levelText->SetText(std::to_string(LevelShown(level)));
  }));
  bindings.Add(social::OnIntValueChangedAsObservable(PlayerDB_Pavlune::coins()).Subscribe([this](int coins) {
    if (coinText) coinText->SetText(std::to_string(coins));
  }));
  co_await FadeOutAndResetAsync();
  // The fade has just put the mask's alpha back to 1 for its next use, so the mask has to be
  // switched off before any further wait, or it would cover the screen again.
  if (fadeInMask) fadeInMask->GetObject().SetActive(false);
  co_await DelayMs(kPlaySettleMs, ExitToken());
  if (playBtn) playBtn->SetEnabled(true);
}

// Fades the mask linearly from its present alpha to 0 in one second, then restores it to 1. From a
// start of 1, a quarter of a second in gives 1 + 0.25 * (0 - 1) = 0.75. Without a mask it returns
// at once.
Task<> HomePanel_Pavlune::FadeOutAndResetAsync() {
  if (!fadeInMask) co_return;
  const float start = fadeInMask->Alpha();
  for (float t = 0; t < kFadeSeconds; t += Time::Delta()) {
    fadeInMask->SetAlpha(start + std::clamp(t / kFadeSeconds, 0.f, 1.f) * (0 - start));
    co_await NextFrame(ExitToken());
  }
  // The loop ends when `t` reaches the full time, so its last written alpha is usually a little
  // above 0. This sets the exact end and leaves it up for a frame before the reset.
  fadeInMask->SetAlpha(0);
  co_await NextFrame(ExitToken());
  fadeInMask->SetAlpha(1);
}

// With a top inset and both markers present, the first component is 0.85 of the height between
// them: bottom at 1 and top at 9 give (1 - 9) * 0.85 = -6.8. Otherwise the offset is set to zero,
// so that a value from an earlier visit does not linger.
void HomePanel_Pavlune::SetMapOffset() {
  const Ref<ui::UIStack> stack = UiStack();
  const bool notch = stack && stack->GetSafeArea() && stack->GetSafeArea()->topOffset > 0;
  if (notch && safeAreaTop && safeAreaBottom) {
    CityPlay().mapTopOffset = {(safeAreaBottom->WorldPosition().y - safeAreaTop->WorldPosition().y) * 0.85f, 0.4f};
  } else {
    CityPlay().mapTopOffset = Vec2{0};
  }
}

Task<> HomePanel_Pavlune::OnPlayButtonClicked() {
  const Ref<ui::UIStack> stack = CityStack();
  // A tap while the last one still waits for its level would open a second choice, and start the level twice.
  if (!stack || choosing) co_return;
  choosing = true;
  const Ref<HomePanel_Pavlune> self(this);
  // Resets the flag on every way out of the coroutine, the early return included; otherwise play
  // would stay dead after one failed try. It tests the panel first, because the wait for a level
  // may outlast it.
  const Finally chosen([self] {
    if (self) self->choosing = false;
  });
  GamePlay_Pavlune& play = CityPlay();
  // A level that could not be fetched on the way in is fetched now, if the service can be reached again.
  if (!play.HasPreloadedLevel() && platform::RealtimeClient().IsConnected()) co_await play.PreloadLevel();
  // Asked again after the fetch, which may have failed or never been tried. From here on a
  // preloaded level is certain, and the code below relies on it.
  if (!play.HasPreloadedLevel()) {
    stack->PushAsync("NoNetworkTipsPanel_Pavlune", false).Forget();
    co_return;
  }
  // A level without settings counts as Normal, so the booster panel still gets a difficulty.
  const Ref<LevelSettings> settings = play.PreloadedLevel()->Get<LevelSettings>();
  const E_GamePlayDifficulty difficulty =
      GetGamePlayDifficulty(settings ? settings->GetDifficulty() : Difficulty::Normal);
  stack->PushAsync<E_GamePlayDifficulty>("BoosterSelectPanel_Pavlune", difficulty, false).Forget();
}

void HomePanel_Pavlune::OnSettingButtonClicked() {
  if (const Ref<ui::UIStack> stack = CityStack()) stack->PushAsync("SettingPanel_Pavlune", false).Forget();
}

void HomePanel_Pavlune::OnCloseButtonClicked() {
  if (auto* locator = Pavlune_QuoteHelper::Instance()) {
    if (auto* game = locator->GetService<MiniGame_Pavlune>()) game->ExitGame().Forget();
  }
}

// The base's exit is awaited before the bindings go, so the level and coin labels keep following
// their values while the panel leaves.
Task<> HomePanel_Pavlune::OnExit(CancellationToken token) {
  co_await UIPanel::OnExit(std::move(token));
  bindings.Clear();
}

void ModeSelectPanel_Pavlune::Describe(Fields<ModeSelectPanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(closeButton))
      .Add(FIELD(droviqModeButton))
      .Add(FIELD(cityModeButton))
      .Add(FIELD(droviqLevelText))
      .Add(FIELD(cityLevelText))
      .Add(FIELD(moveableUI))
      .Add(FIELD(backgroundMaskImage));
}

Task<> ModeSelectPanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  social::AddOnClickAsyncListener(closeButton, [this] { return OnCloseButtonClicked(); });
  OnClick(droviqModeButton, bindings, [this] { OnCloseButtonClicked().Forget(); });
  OnClick(cityModeButton, bindings, [this] { OnCloseButtonClicked().Forget(); });
  if (backgroundMaskImage) TweenAlpha(backgroundMaskImage, 1, kChooserSlide);
  // Only y moves, to 0; the panel keeps the x its layout gave it.
  if (moveableUI) TweenAnchoredPosition(moveableUI, {moveableUI->AnchoredPosition().x, 0}, kChooserSlide);
  co_return;
}

// The mask fades alongside the slide, and both take 0.4 s. The close waits for the slide, so the
// panel is not removed while still in view; with nothing to slide it closes at once.
Task<> ModeSelectPanel_Pavlune::OnCloseButtonClicked() {
  if (IsClosing()) co_return;
  if (backgroundMaskImage) TweenAlpha(backgroundMaskImage, 0, kChooserSlide);
  if (moveableUI) {
    co_await TweenAnchoredPosition(moveableUI, {moveableUI->AnchoredPosition().x, kChooserHiddenY}, kChooserSlide);
  }
  CloseOnce();
}

Task<> ModeSelectPanel_Pavlune::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  bindings.Clear();
  co_return;
}

void NoNetworkTipsPanel_Pavlune::Describe(Fields<NoNetworkTipsPanel_Pavlune>& f) {
  f.Base<ui::UIPanel>().Add(FIELD(descriptionText)).Add(FIELD(closeButton));
}

Task<> NoNetworkTipsPanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  OnClick(closeButton, bindings, [this] { CloseOnce(); });
  // The timed closing hangs on the text's tween. Without a description the panel stays until its
  // close button is tapped.
  if (descriptionText) {
    // The level is fetched whenever the service can be reached: one that still failed for want of room says so. Out of
    // reach nothing was fetched, so an earlier lack of room, which may have been mended since, says nothing.
    const LevelAssetContainerPavlune* levels = Service<LevelAssetContainerPavlune>();
    const bool lackedRoom = levels && levels->LastLoadLackedRoom() && platform::RealtimeClient().IsConnected();
    descriptionText->SetTextKey(lackedRoom ? "LevelNeedsFreeSpace" : "NeedInternetToDownloadData");
    const Ref<Object> description(&descriptionText->GetObject());
    // It rises by 30 of the canvas's units, whatever the canvas's scale in the world.
    TweenY(description, Space::Local, description->LocalPosition().y + kTipRise, kTipSeconds)
        .SetEase(Ease::OutQuad)
        .OnComplete([this] { CloseOnceOnTop().Forget(); });
  }
  co_return;
}

Task<> NoNetworkTipsPanel_Pavlune::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  bindings.Clear();
  co_return;
}

}  // namespace zembrel::pavlune
