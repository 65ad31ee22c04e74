#include "screens/results/adventure_over_panel.h"

#include "puzzle/play/play_services.h"
#include "screens/daily/daily_start.h"
#include "screens/home/winning_streak_item.h"
#include "screens/results/gem_result_view.h"
#include "screens/results/score_result_view.h"
#include "shell/animation/stepped_animations.h"
#include "shell/gradient_background.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

using puzzle::TempRuntimeDate;
using shell::FadeIn;
using shell::PlaySfx;

constexpr float kLossPitch = 0.3f;

bool IsWon(const TempRuntimeDate& result) {
  if (!result.toGemModeOver) return result.normalScore >= result.scoreModeData.value().targetScore;
  return std::ranges::none_of(result.gemModeData.value().targetGemLeft, [](int left) { return left > 0; });
}

}  // namespace

ZEMBREL_COMPONENT(AdventureOverPanel);

void AdventureOverPanel::Describe(Fields<AdventureOverPanel>& f) {
  f.Base<UIPanel>()
      .Add("btnBack", &AdventureOverPanel::btnBack)
      .Add("btnRetry", &AdventureOverPanel::btnRetry)
      .Add("btnNextLevel", &AdventureOverPanel::btnNextLevel)
      .Add("areaTitle", &AdventureOverPanel::areaTitle)
      .Add("areaSoClose", &AdventureOverPanel::areaSoClose)
      .Add("gems", &AdventureOverPanel::gems)
      .Add("score", &AdventureOverPanel::score)
      .Add("winningStreak", &AdventureOverPanel::winningStreak)
      .Method("RetryOnClick", &AdventureOverPanel::RetryOnClick)
      .Method("EnterNextLevel", &AdventureOverPanel::EnterNextLevel);
}

Task<> AdventureOverPanel::OnEnter(CancellationToken token) {
  shell::GradientBackground::ApplyToMainCamera(shell::GradientBackground::kGameOver);
  puzzle::Ads().HideBannerAd();
  (IsWon(Shared<TempRuntimeDate>()) ? PlayWin() : PlayLose()).Forget();
  return UIPanel::OnEnter(std::move(token));
}

Task<> AdventureOverPanel::PlayWin() {
  const auto& result = Shared<TempRuntimeDate>();
  winningStreak->Init();
  areaTitle->SetActive(true);
  PlaySfx("Zembrel");
  if (result.toGemModeOver) {
    co_await gems->PlayWin(*result.gemModeData, ExitToken());
    co_await ShowButtons(btnNextLevel, 0.1f);
  } else {
    co_await score->PlayWin(result.scoreModeData->targetScore, ExitToken());
    co_await ShowButtons(btnNextLevel, 0.3f);
  }
}

Task<> AdventureOverPanel::PlayLose() {
  const auto& result = Shared<TempRuntimeDate>();
  puzzle::Audio().PlaySfx("CheckScore", kLossPitch);
  areaSoClose->SetActive(true);
  if (result.toGemModeOver) {
    co_await gems->PlayLose(*result.gemModeData, ExitToken());
  } else {
    co_await score->PlayLose(result.normalScore, result.scoreModeData->targetScore, ExitToken());
  }
  PlaySfx("ButtonInto");
  co_await ShowButtons(btnRetry, 0.3f);
}

Task<> AdventureOverPanel::ShowButtons(Ref<Object> mainButton, float backFadeSeconds) {
  FadeIn(btnBack, backFadeSeconds);
  mainButton->SetActive(true);
  shell::ExpandTwice(mainButton, 0.3f, 1.2f, 0.1f, 1, 0.1f);
  co_await DelayMs(100, ExitToken());
  PlaySfx("BubbleSound");
}

void AdventureOverPanel::RetryOnClick() {
  puzzle::Dao().SaveWithoutBoard();
  UiStack()->ReplaceAsync("GameplayPanel").Forget();
}

void AdventureOverPanel::EnterNextLevel() {
  auto& next = Shared<TempRuntimeDate>();
  ChooseDailyLevel(next.currYearMonthDay, next.adventurePixelInfo);
  next.isFirstPlayThisLevel = true;
  RetryOnClick();
}

}  // namespace zembrel::screens
