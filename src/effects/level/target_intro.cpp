/*
 * Shows a band with the level's target, hands the target to the play screen, then fades and
 * destroys itself. Gems and score share one frame: Unfold, fill in the content, Reveal, hand over,
 * Close. Gems are handed to GemFlights, which draws its own copies, while the score's picture
 * flies by itself and is swapped for the bar's number on landing. After Close the object is gone,
 * so a further showing needs a new copy.
 */
#include "effects/level/target_intro.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/graphic_tweens.h"
#include "shell/audio/play_sfx.h"
#include "ui/stepped_animations.h"

namespace zembrel::effects {
namespace {

constexpr Vec3 kFoldedScale = {1, 0.8f, 1};
constexpr float kUnfoldSeconds = 0.15f;
constexpr float kRevealSeconds = 0.1f;
constexpr float kCloseSeconds = 0.15f;
constexpr int kAfterCloseMs = 300;

constexpr float kGemsStartScale = 0.3f;
constexpr int kGemsShownMs = 300;
constexpr int kBetweenGemsMs = 50;
constexpr int kAfterGemsMs = 400;

constexpr float kScoreShownScale = 1.1f;
constexpr int kScoreShownMs = 600;
constexpr float kScoreFlightPitch = 0.65f;
constexpr float kScoreLandedScale = 0.6f;
constexpr float kScoreFlightSeconds = 0.25f;
constexpr float kScoreArcCenterDistance = 330;

}  // namespace

ZEMBREL_COMPONENT(TargetIntro);

void TargetIntro::Describe(Fields<TargetIntro>& f) {
  f.Add(FIELD(mainGroup)).Add(FIELD(contentGroup));
  f.Add(FIELD(animTargetBg)).Add(FIELD(textTarget));
  f.Add(FIELD(uisTargetGem)).Add(FIELD(imgTargetScore));
  f.Add(FIELD(textTargetScore));
  f.Add(FIELD(targetScoreTextAlphaStart));
  f.Add(FIELD(imgTargetScoreInitSize));
}

// Takes the gems by value because they are read again after the task has been suspended, when the
// caller's own may be gone.
Task<> TargetIntro::PresentGems(puzzle::GemModeData gems, Ref<GemCounters> counters, Ref<GemFlights> flights) {
  // The play screen's numbers stay hidden until the loop below brings them back one by one.
  for (const Ref<GemCounter>& counter : counters->All()) counter->Count().SetActive(false);
  co_await Unfold();

  textTarget->SetTextKey("DailyChallengegemleveltips");
  uisTargetGem->Show(gems);
  ui::ExpandOnce(uisTargetGem->GetObject(), kGemsStartScale, 1, kRevealSeconds);
  co_await Reveal();
  co_await DelayMs(kGemsShownMs);

  // One index picks the gem type, the target in the band and the counter, so both rows must have
  // an entry for it, in the same order.
  for (size_t i = 0; i < gems.targetGemTypes.size(); ++i) {
    const Ref<GemCounter> target = uisTargetGem->All().at(i);
    const Ref<GemCounter> counter = counters->All().at(i);
    // Its parts and not the target itself, or the row would close up.
    target->Icon()->SetEnabled(false);
    target->Count().SetActive(false);
    flights->PlayTargetMoving(ScreenPosition(target->Icon()->GetObject()), counter).Forget();
    co_await DelayMs(kBetweenGemsMs);
    counter->Count().SetActive(true);
  }
  // The flights are not awaited, so this pause stands in for their arrival. With the 50 ms before
  // it, the last gem has 450 ms: 150 for the swing, and 300 in which it covers up to 1500 units.
  co_await DelayMs(kAfterGemsMs);
  co_await Close();
}

Task<> TargetIntro::PresentScore(int targetScore, Ref<UiThingLeftScore> bar) {
  co_await Unfold();

  textTarget->SetTextKey("DailyChallengeScoreleveltips");
  textTargetScore->SetText(std::to_string(targetScore));
  imgTargetScore->SetActive(true);
  imgTargetScore->SetLocalScale(imgTargetScoreInitSize);
  TweenScale(imgTargetScore, kScoreShownScale, kRevealSeconds).SetEase(Ease::OutQuart);
  co_await Reveal();
  co_await DelayMs(kScoreShownMs);

  shell::PlaySfx("TargetCollection", kScoreFlightPitch);
  // The arc is given in local positions, so the label's place is converted to the space of the
  // picture's parent.
  const Vec2 label = ScreenToLocal(*imgTargetScore->Parent(), ScreenPosition(bar->TargetLabel()));
  // Shrinks during the arc and in the same time, so that both end together.
  TweenScale(imgTargetScore, kScoreLandedScale, kScoreFlightSeconds);
  co_await ui::LocalMovingCircle(imgTargetScore, imgTargetScore->LocalPosition(), label, kScoreArcCenterDistance,
                                 kScoreFlightSeconds);
  imgTargetScore->SetActive(false);
  bar->SetTargetScore(targetScore);
  co_await Close();
}

Tween TargetIntro::Unfold() {
  animTargetBg->SetLocalScale(kFoldedScale);
  return TweenScale(animTargetBg, 1, kUnfoldSeconds).SetEase(Ease::Linear);
}

// The tip and the target must be filled in before this call, since the fade starts at once from a
// partly visible alpha.
Tween TargetIntro::Reveal() {
  shell::PlaySfx("TargetCollection");
  contentGroup->SetAlpha(targetScoreTextAlphaStart);
  return TweenAlpha(contentGroup, 1, kRevealSeconds);
}

// The callers await this last, as no member may be used once the object is destroyed. They resume
// at least 0.45 s after the fade starts, 0.3 s of it with the band invisible.
Task<> TargetIntro::Close() {
  co_await TweenAlpha(mainGroup, 0, kCloseSeconds);
  co_await DelayMs(kAfterCloseMs);
  GetObject().Destroy();
}

}  // namespace zembrel::effects
