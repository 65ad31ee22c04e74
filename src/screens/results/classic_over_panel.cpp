/*
 * Shows how a classic game ended. Entering saves, chooses one of two shows and starts the rating
 * question beside it. Each show sets the background, reveals its own part, starts a count-up and
 * brings in the continue button without waiting for the count to end. The pauses in the shows take
 * the panel's exit token, but those in the rating task do not.
 */
#include "screens/results/classic_over_panel.h"

#include "engine/canvas/text.h"
#include "engine/host/stored_settings.h"
#include "puzzle/play/play_services.h"
#include "shell/gradient_background.h"
#include "ui/stepped_animations.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

using puzzle::Dao;
using shell::GradientBackground;
using shell::PlaySfx;
using ui::FadeIn;

constexpr int kCountStepMs = 25;
constexpr int kBeforeContinueMs = 800;
constexpr auto kRatedKey = "RateUs";
constexpr int kGamesBeforeRating = 5;
constexpr int kBeforeRatingMs = 1700;

}  // namespace

std::vector<int> CountUpSteps(int score) {
  // The logarithm below has no finite value for 0 and none for a negative score.
  if (score < 1) return {};
  // A score ten times as high takes only five more steps: 1000 gives 3 * 5 + 2 = 17 and 10000
  // gives 22. The added 2 also keeps the divisor above zero for a score of 1.
  const int count = static_cast<int>(std::ceil(std::log10(score) * 5)) + 2;
  std::vector<int> shown;
  for (int step = 1; step <= count; ++step) shown.push_back(score / count * step);
  return shown;
}

ZEMBREL_COMPONENT(ClassicOverPanel);

void ClassicOverPanel::Describe(Fields<ClassicOverPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(parentGameOver))
      .Add(FIELD(textNormalScore))
      .Add(FIELD(textBestScoreInGameOver))
      .Add(FIELD(parentBestScore))
      .Add(FIELD(imgBestScore))
      .Add(FIELD(bestScoreTitle))
      .Add(FIELD(textScoreInBestScore))
      .Add(FIELD(textBestScore))
      .Add(FIELD(btnContinue));
}

Task<> ClassicOverPanel::OnEnter(CancellationToken token) {
  puzzle::Ads().HideBannerAd();
  Dao().SaveWithoutBoard();

  const auto& result = Shared<puzzle::TempRuntimeDate>();
  // The best-score show counts up to this saved value and not to the game's own score, so a new
  // best must be in the record before the panel opens.
  const int best = Dao().classicBestScore;
  (result.toGameOver ? PlayGameOver(result.normalScore, best) : PlayBestScore(best)).Forget();
  RateUs().Forget();
  return UIPanel::OnEnter(std::move(token));
}

Task<> ClassicOverPanel::PlayGameOver(int score, int bestScore) {
  GradientBackground::ApplyToMainCamera(GradientBackground::kGameOver);
  parentGameOver->SetActive(true);
  textBestScoreInGameOver->SetText(std::to_string(bestScore));
  // Runs beside the button's wait of 800 ms. For a score of 1000, 17 steps of 25 ms take about 425
  // ms, so the count is over before the button appears.
  AnimScore(textNormalScore, score).Forget();
  co_await AnimBtnContinue();
}

Task<> ClassicOverPanel::PlayBestScore(int bestScore) {
  const CancellationToken token = ExitToken();
  GradientBackground::ApplyToMainCamera(GradientBackground::kClassicBestScore);
  parentBestScore->SetActive(true);
  PlaySfx("BestScore");
  // Awaited, unlike the count-up below, so the title and the score come in after the picture has
  // settled.
  co_await ui::ExpandTwice(imgBestScore, 0.3f, 1.4f, 0.4f, 1.1f, 0.1f, CancellationSource::Linked(token));

  bestScoreTitle->SetActive(true);
  FadeIn(textScoreInBestScore, 0.6f);
  textBestScore->GetObject().SetActive(true);
  AnimScore(textBestScore, bestScore).Forget();
  co_await AnimBtnContinue();
}

Task<> ClassicOverPanel::AnimScore(Ref<Text> text, int score) {
  for (const int shown : CountUpSteps(score)) {
    text->SetText(std::to_string(shown));
    co_await DelayMs(kCountStepMs, ExitToken());
    puzzle::Audio().PlaySfx("ScoreIncreasing", nullptr, true);
  }
  // The steps are whole multiples of a rounded-down share and can stop short: for 1000 the share
  // is 58 and the last step 986. This line sets the exact score, and is the only one to set a
  // score below 1.
  text->SetText(std::to_string(score));
}

Task<> ClassicOverPanel::AnimBtnContinue() {
  co_await DelayMs(kBeforeContinueMs, ExitToken());
  btnContinue->SetActive(true);
  PlaySfx("BtnAppear");
  co_await ui::ExpandTwice(btnContinue, 0.2f, 1.22f, 0.1f, 1, 0.1f);
}

// It outlives the panel if need be: the stack must get its input back, and the question is never asked twice.
Task<> ClassicOverPanel::RateUs() {
  // The count must equal 5, so the question is skipped after a fourth or a sixth game.
  if (Shared<StoredSettings>().GetInt(kRatedKey) != 0 || Dao().classicPlayCount != kGamesBeforeRating) co_return;
  const Ref<ui::UIStack> stack = UiStack();
  // The transition that brought this panel gives the input back when it ends.
  co_await WaitUntil([stack] { return stack->IsInteractable(); });
  // Keeps taps from leading away from the panel during the pause before the question.
  stack->SetInteractable(false);
  // Takes no exit token: a cancelled wait would end the task before the input is given back.
  co_await DelayMs(kBeforeRatingMs);
  stack->SetInteractable(true);

  // The panel may have gone during the waits, and the question is pushed only while it still runs.
  if (IsRunning()) stack->PushAsync("RateUsPanel", false).Forget();
  LogInfo("RateUs panel pushed");
  Shared<StoredSettings>().SetInt(kRatedKey, 1);
}

}  // namespace zembrel::screens
