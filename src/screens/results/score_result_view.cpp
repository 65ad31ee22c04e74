/*
 * Plays the end of a score level. A win fades in the caption and pops up the target; a loss sets
 * the bar to zero while it is still to be shown, then steps it up to the score as it fades in. The
 * caller's token reaches every delay on both paths.
 */
#include "screens/results/score_result_view.h"

#include "effects/hud/ui_thing_left_score.h"
#include "engine/canvas/graphic_tweens.h"
#include "shell/audio/play_sfx.h"
#include "ui/stepped_animations.h"

namespace zembrel::screens {
namespace {

using shell::PlaySfx;
using ui::FadeIn;

constexpr int kBarStepMs = 20;
constexpr int kStepsPerTick = 5;

// Higher scores take longer strides: 99 needs 19 steps, 100 needs 10 and 1000 needs 66.
int BarStep(int score) {
  if (score < 100) return 5;
  return score < 1000 ? 10 : 15;
}

}  // namespace

ZEMBREL_COMPONENT(ScoreResultView);

void ScoreResultView::Describe(Fields<ScoreResultView>& f) {
  f.Add(FIELD(textScore))
      .Add(FIELD(areaTargetScore))
      .Add(FIELD(areaTargetBG))
      .Add(FIELD(areaTargetCircle))
      .Add(FIELD(textTarget))
      .Add(FIELD(uiLeftScore));
}

Task<> ScoreResultView::PlayWin(int target, CancellationToken token) {
  co_await DelayMs(1000, token);
  FadeIn(textScore, 0.4f);
  co_await DelayMs(200, token);

  textTarget->SetText(std::to_string(target));
  areaTargetScore->SetActive(true);
  areaTargetBG->SetLocalScale(0.3f);
  // The background grows first, then the circle swells and fades at the same time.
  Sequence()
      .Append(TweenScale(areaTargetBG, 1.0f, 0.15f).SetEase(Ease::OutBack))
      .Append(TweenScale(areaTargetCircle->GetObject(), 1.2f, 0.1f).SetEase(Ease::OutCubic))
      .Join(TweenAlpha(areaTargetCircle, 0, 0.18f));
  PlaySfx("CheckScore");
  co_await DelayMs(800, token);
}

Task<> ScoreResultView::PlayLose(int score, int target, CancellationToken token) {
  uiLeftScore->SetTargetScore(target);
  uiLeftScore->SetCurrScore(0);
  co_await DelayMs(300, token);
  FadeIn(textScore, 0.4f);
  co_await DelayMs(500, token);
  FadeIn(uiLeftScore->GetObject(), 0.3f);
  co_await RunBar(score, token);
  co_await DelayMs(800, token);
}

Task<> ScoreResultView::RunBar(int score, CancellationToken token) {
  const int stride = BarStep(score);
  for (int step = 1; step <= score / stride; ++step) {
    // Sounds about every 100 ms; a score below 25 has fewer than five steps and stays silent.
    if (step % kStepsPerTick == 0) PlaySfx("Upgrade");
    uiLeftScore->SetCurrScore(step * stride);
    co_await DelayMs(kBarStepMs, token);
  }
  // The strides may stop short of the score: 1234 goes by 15 to 1230, and this adds the last 4.
  uiLeftScore->SetCurrScore(score);
}

}  // namespace zembrel::screens
