#include "screens/home/winning_streak_item.h"

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "puzzle/play/play_services.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

constexpr int kStepsPerTier = 5;
constexpr int kLongestSteppedStreak = 25;
constexpr float kAlmostFull = 0.95f;

}  // namespace

StreakLook StreakLook::For(int streak, int tierCount) {
  if (streak <= 0) return {};
  const int tier = (streak - 1) / kStepsPerTier + 1;
  const int step = streak % kStepsPerTier;
  return {.tier = std::min(tier, tierCount - 1),
          .fill = tier >= tierCount || step == 0 ? kAlmostFull : static_cast<float>(step) / kStepsPerTier,
          .effect = streak > kLongestSteppedStreak ? kStepsPerTier - 1 : (streak - 1) % kStepsPerTier};
}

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
  const StreakLook look = StreakLook::For(value, static_cast<int>(tiers.size()));
  const Tier& tier = tiers.at(look.tier);
  const bool hasStreak = value > 0;

  Get<Image>()->SetSprite(tier.background);
  for (const Ref<Image>& bar : topBars) bar->SetSprite(tier.topBar);
  titleText->SetColor(tier.titleColor);
  winningCountText->SetText(fmt::format("x {}", std::max(value, 0)));
  gray->SetActive(!hasStreak);
  highlight->SetActive(hasStreak);
  wave->GetObject().SetActive(hasStreak);
  wave->SetFillAmount(look.fill);
  ActiveFxs(look);
}

void WinningStreakIItem::ActiveFxs(const StreakLook& look) {
  for (int i = 0; i < std::ssize(fxs); ++i) fxs[i]->SetActive(i == look.effect);
}

Task<> WinningStreakIItem::SlideIn() {
  co_await TweenAnchoredPosition(GetObject(), Vec2(0), 1).SetEase(Ease::OutCubic);
  TweenScale(winningCountText->GetObject(), 1.5f, 0.2f).SetEase(Ease::OutCubic).SetLoops(2, LoopType::Yoyo);
}

void WinningStreakIItem::ShowInfo() {
  shell::GetService<ui::UIStack>().PushAsync("WinningStreakInfoPanel", false).Forget();
}

}  // namespace zembrel::screens
