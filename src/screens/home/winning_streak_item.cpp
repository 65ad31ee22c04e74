/*
 * Draws the streak badge from a single number. Init shows the object, subscribes to the streak and
 * may start the slide. Each value then becomes a look through StreakLookFor: the tier that it
 * names gives the sprites and the title color, and the look itself gives the count, the fill, the
 * lit state and the effect.
 */
#include "screens/home/winning_streak_item.h"

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {

ZEMBREL_COMPONENT(WinningStreakIItem);

void WinningStreakIItem::Tier::Describe(Fields<Tier>& f) {
  f.Add(FIELD(background)).Add(FIELD(topBar)).Add(FIELD(titleColor));
}

void WinningStreakIItem::Describe(Fields<WinningStreakIItem>& f) {
  f.Add(FIELD(titleText))
      .Add(FIELD(winningCountText))
      .Add(FIELD(wave))
      .Add(FIELD(highlight))
      .Add(FIELD(gray))
      .Add(FIELD(topBars))
      .Add(FIELD(fxs))
      .Add(FIELD_AS(tiers, "tier"))
      .Add(FIELD(animation))
      .Method("ShowInfo", &WinningStreakIItem::ShowInfo);
}

void WinningStreakIItem::Init() {
  GetObject().SetActive(true);
  puzzle::Dao().winningStreak.Subscribe(this, [this](int value) { UpdateWinningStreak(value); });
  if (animation) SlideIn().Forget();
}

void WinningStreakIItem::UpdateWinningStreak(int value) {
  const shell::StreakLook look = shell::StreakLookFor(value, static_cast<int>(tiers.size()));
  // At least one tier must be set up: at() throws for an index outside the list, and an empty list
  // has no valid one.
  const Tier& tier = tiers.at(look.index);

  Get<Image>()->SetSprite(tier.background);
  for (const Ref<Image>& bar : topBars) bar->SetSprite(tier.topBar);
  titleText->SetColor(tier.titleColor);
  winningCountText->SetText(fmt::format("x {}", look.count));
  gray->SetActive(!look.lit);
  highlight->SetActive(look.lit);
  wave->GetObject().SetActive(look.lit);
  wave->SetFillAmount(look.fill);
  ActiveFxs(look);
}

void WinningStreakIItem::ActiveFxs(const shell::StreakLook& look) {
  // At most one effect is on. With three of them and an effect of 1, the second shows and the
  // others are switched off; an index outside the list switches off all of them.
  for (int i = 0; i < std::ssize(fxs); ++i) fxs[i]->SetActive(i == look.effect);
}

Task<> WinningStreakIItem::SlideIn() {
  co_await TweenAnchoredPosition(GetObject(), Vec2(0), 1).SetEase(Ease::OutCubic);
  // Starts only once the slide has ended. The two yoyo loops take the count to a scale of 1.5 and
  // back, 0.2 seconds each way.
  TweenScale(winningCountText->GetObject(), 1.5f, 0.2f).SetEase(Ease::OutCubic).SetLoops(2, LoopType::Yoyo);
}

void WinningStreakIItem::ShowInfo() { Provided<ui::UIStack>().PushAsync("WinningStreakInfoPanel", false).Forget(); }

}  // namespace zembrel::screens
