/*
 * Plays one of two fanfares, each ending in the firework and the destruction of the object. For
 * gems, copies of a template spread out to fixed places under the words. For a score, a picture
 * grows, its number counts up to the target, and the parts are hidden before the firework. Each
 * needs a fresh copy, since neither puts the parts back as they were.
 */
#include "effects/level/win_celebration.h"

#include "engine/scene/object_tweens.h"
#include "shell/audio/play_sfx.h"
#include "ui/stepped_animations.h"

namespace zembrel::effects {
namespace {

constexpr int kBeforeGemsMs = 600;
constexpr float kGemStartScale = 0.7f;
constexpr float kGemEndScale = 1.3f;
constexpr float kGemSpreadSeconds = 0.2f;
constexpr int kGemFireworkMs = 1500;

constexpr float kScoreStartScale = 0.2f;
constexpr float kScoreEndScale = 1.2f;
constexpr float kScoreGrowSeconds = 0.3f;
constexpr int kBeforeCountMs = 350;
constexpr int kCountSteps = 10;
constexpr int kCountStepMs = 40;
constexpr int kAfterCountMs = 400;
constexpr int kScoreFireworkMs = 1000;

// Places for the gems, in the order of the counters. The default serves five and more, so the
// answer is never longer than `count`.
std::vector<Vec2> GemPlaces(size_t count) {
  switch (count) {
    case 0: return {};
    case 1: return {{0, 100}};
    case 2: return {{-150, 100}, {150, 100}};
    case 3: return {{-150, 80}, {0, 150}, {150, 80}};
    case 4: return {{-150, 100}, {0, 200}, {150, 100}, {0, 0}};
    default: return {{-200, 150}, {0, 300}, {200, 150}, {0, 0}, {0, 150}};
  }
}

}  // namespace

ZEMBREL_COMPONENT(WinCelebration);

void WinCelebration::Describe(Fields<WinCelebration>& f) {
  f.Add(FIELD(wellDone)).Add(FIELD(firework));
  f.Add(FIELD(circleGlow)).Add(FIELD(targetScoreImg));
  f.Add(FIELD(textScore)).Add(FIELD(gems));
  f.Add(FIELD(gemIcon));
}

Task<> WinCelebration::CelebrateGems(std::vector<Sprite> icons, bool fromTheRight) {
  co_await DelayMs(kBeforeGemsMs);
  shell::PlaySfx("WellDoneDiamond");
  wellDone->SetActive(true);

  std::vector<Vec2> places = GemPlaces(icons.size());
  if (fromTheRight) {
    // Mirrors the places but keeps the order of the icons: of two gems, the first then goes to x =
    // 150 and not to -150.
    for (Vec2& place : places) place.x = -place.x;
  }
  // Runs over the places and not the icons, which keeps `icons[i]` in range and drops the sixth
  // icon and those after it.
  for (size_t i = 0; i < places.size(); ++i) {
    const Ref<Image> gem = Instantiate(gemIcon, gems);
    gem->SetSprite(icons[i]);
    gem->GetObject().SetName(std::to_string(i));
    TweenAnchoredPosition(gem->GetObject(), places[i], kGemSpreadSeconds);
    ui::ExpandOnce(gem->GetObject(), kGemStartScale, kGemEndScale, kGemSpreadSeconds);
  }
  // The gems spread together, unawaited, so one wait of the same length covers them.
  co_await Delay(kGemSpreadSeconds);

  firework->SetActive(true);
  co_await DelayMs(kGemFireworkMs);
  GetObject().Destroy();
}

Task<> WinCelebration::CelebrateScore(int targetScore) {
  const std::array shown = {wellDone, circleGlow, targetScoreImg};
  for (const Ref<Object>& part : shown) part->SetActive(true);
  textScore->SetText("0");
  shell::PlaySfx("WellDoneScore");
  ui::ExpandOnce(targetScoreImg, kScoreStartScale, kScoreEndScale, kScoreGrowSeconds);
  // Both parts grow for 0.3 s, so awaiting the glow covers the picture as well.
  co_await ui::ExpandOnce(circleGlow, kScoreStartScale, 1, kScoreGrowSeconds);
  co_await DelayMs(kBeforeCountMs);
  co_await CountUp(targetScore);
  co_await DelayMs(kAfterCountMs);

  for (const Ref<Object>& part : shown) part->SetActive(false);
  firework->SetActive(true);
  co_await DelayMs(kScoreFireworkMs);
  GetObject().Destroy();
}

// Multiplies before dividing, so a small target still climbs and the tenth step lands exactly on
// it: 55 shows 5, 11, 16 and so on up to 55. The product must fit an int, which holds for targets
// up to 214,748,364.
Task<> WinCelebration::CountUp(int targetScore) {
  for (int step = 1; step <= kCountSteps; ++step) {
    textScore->SetText(std::to_string(targetScore * step / kCountSteps));
    co_await DelayMs(kCountStepMs);
  }
}

}  // namespace zembrel::effects
