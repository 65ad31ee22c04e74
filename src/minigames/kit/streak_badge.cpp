/*
 * Shows a streak count as a tiered badge. Init hides the badge, subscribes to the stored value and
 * starts the entrance. A value that arrives goes through UpdateWinningStreak, which derives one
 * look from it, applies that to the parts that are present and reveals the badge. Entrance and
 * updates run independently, so the first value may land while the badge is still sliding.
 */
#include "minigames/kit/streak_badge.h"

#include <string>

#include "engine/async/ease.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "shell/streak_look.h"
#include "social/backend/readers.h"

namespace zembrel::minigames {
namespace {

constexpr float kSlideSeconds = 1;
constexpr float kCountPulseScale = 1.5f;
constexpr float kCountPulseSeconds = 0.2f;

}  // namespace

void WinningStreakBadge::Describe(Fields<WinningStreakBadge>& f) {
  f.Add(FIELD(titleText))
      .Add(FIELD(winningCountText))
      .Add(FIELD(colors))
      .Add(FIELD(topbarColors))
      .Add(FIELD(highlight))
      .Add(FIELD(gray))
      .Add(FIELD(wave))
      .Add(FIELD(topBarLeft))
      .Add(FIELD(topBarRight))
      .Add(FIELD(animation))
      .Add(FIELD(top))
      .Add(FIELD(bottom))
      .Add(FIELD(infoBtn));
}

void WinningStreakBadge::Init() {
  _bg = Get<Image>();
  // The layout's look is the grey "x 0" of no streak, which would show for the frames before the stored one arrives.
  shown = Get<CanvasGroup>();
  if (!shown) shown = GetObject().Add<CanvasGroup>();
  // Hidden before the subscription below, so that even a value delivered during Subscribe leaves
  // the badge visible.
  shown->SetAlpha(0);
  // Dropping earlier subscriptions first keeps a second Init from handling each value and click
  // twice.
  watches.Clear();
  watches.Add(
      social::OnIntValueChangedAsObservable(StreakNode()).Subscribe([this](int value) { UpdateWinningStreak(value); }));
  if (infoBtn) watches.Add(infoBtn->onClick.Subscribe([this] { ShowInfo(); }));
  if (animation) {
    SlideIn().Forget();
  } else if (top && bottom) {
    Vec3 position = GetObject().WorldPosition();
    // With bottom at height 2 and top at 6 this gives 2 + 4 * 0.5 = 4; x and z stay as they were.
    position.y = bottom->WorldPosition().y + (top->WorldPosition().y - bottom->WorldPosition().y) * 0.5f;
    GetObject().SetWorldPosition(position);
  }
}

Task<> WinningStreakBadge::SlideIn() {
  co_await TweenAnchoredPosition(&GetObject(), Vec2(0), kSlideSeconds).SetEase(Ease::OutCubic);
  if (!winningCountText) co_return;
  // Two yoyo loops make one pulse: 0.2 seconds up to 1.5 and 0.2 seconds back. It is not awaited,
  // so SlideIn ends while the pulse still runs.
  TweenScale(&winningCountText->GetObject(), kCountPulseScale, kCountPulseSeconds)
      .SetEase(Ease::OutCubic)
      .SetLoops(2, LoopType::Yoyo);
}

void WinningStreakBadge::UpdateWinningStreak(int value) {
  const shell::StreakLook look = shell::StreakLookFor(value, static_cast<int>(colors.size()));
  if (wave) wave->GetObject().SetActive(look.lit);
  if (gray) gray->SetActive(!look.lit);
  if (highlight) highlight->SetActive(look.lit);
  // A tier beyond the end of topbarColors keeps the sprites already shown, so the list may be
  // shorter than colors.
  if (look.lit && topBarLeft && topBarRight && look.index < std::ssize(topbarColors)) {
    topBarLeft->SetSprite(topbarColors[look.index]);
    topBarRight->SetSprite(topbarColors[look.index]);
  }
  if (_bg && look.index < std::ssize(colors)) _bg->SetSprite(colors[look.index]);
  if (titleText) TintTitle(*titleText, look.index);
  if (winningCountText) winningCountText->SetText("x " + std::to_string(look.count));
  if (look.lit && wave) wave->SetFillAmount(look.fill);
  if (shown) shown->SetAlpha(1);
}

}  // namespace zembrel::minigames
