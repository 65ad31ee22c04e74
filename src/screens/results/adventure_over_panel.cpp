#include "screens/results/adventure_over_panel.h"

#include "engine/canvas/button.h"
#include "puzzle/play/play_services.h"
#include "screens/daily/daily_start.h"
#include "screens/home/winning_streak_item.h"
#include "screens/results/gem_result_view.h"
#include "screens/results/score_result_view.h"
#include "shell/gradient_background.h"
#include "ui/close_when_on_top.h"
#include "ui/stepped_animations.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

using puzzle::TempRuntimeDate;
using shell::PlaySfx;
using ui::FadeIn;

constexpr float kLossPitch = 0.3f;
constexpr float kBackFadeSeconds = 0.3f;
constexpr float kQuickBackFadeSeconds = 0.1f;

}  // namespace

ZEMBREL_COMPONENT(AdventureOverPanel);

void AdventureOverPanel::Describe(Fields<AdventureOverPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(btnBack))
      .Add(FIELD(btnRetry))
      .Add(FIELD(btnNextLevel))
      .Add(FIELD(areaTitle))
      .Add(FIELD(areaSoClose))
      .Add(FIELD(gems))
      .Add(FIELD(score))
      .Add(FIELD(winningStreak))
      .Method("RetryOnClick", &AdventureOverPanel::RetryOnClick)
      .Method("EnterNextLevel", &AdventureOverPanel::EnterNextLevel);
}

Task<> AdventureOverPanel::OnEnter(CancellationToken token) {
  shell::GradientBackground::ApplyToMainCamera(shell::GradientBackground::kGameOver);
  puzzle::Ads().HideBannerAd();
  const auto& result = Shared<TempRuntimeDate>();
  if (result.toGemModeOver) {
    ToGemOver(result.gemModeData.value()).Forget();
  } else {
    ToScoreOver(result.normalScore, result.scoreModeData.value().targetScore).Forget();
  }
  return UIPanel::OnEnter(std::move(token));
}

Task<> AdventureOverPanel::ToGemOver(puzzle::GemModeData result) {
  if (std::ranges::any_of(result.targetGemLeft, [](int left) { return left > 0; })) {
    AnnounceLoss();
    co_await gems->PlayLose(result, ExitToken());
    co_await OfferRetry();
  } else {
    AnnounceWin();
    co_await gems->PlayWin(result, ExitToken());
    co_await ShowButtons(btnNextLevel, kQuickBackFadeSeconds);
  }
}

Task<> AdventureOverPanel::ToScoreOver(int reached, int target) {
  if (reached < target) {
    AnnounceLoss();
    co_await score->PlayLose(reached, target, ExitToken());
    co_await OfferRetry();
  } else {
    AnnounceWin();
    co_await score->PlayWin(target, ExitToken());
    co_await ShowButtons(btnNextLevel, kBackFadeSeconds);
  }
}

void AdventureOverPanel::AnnounceWin() {
  winningStreak->Init();
  areaTitle->SetActive(true);
  PlaySfx("Zembrel");
}

void AdventureOverPanel::AnnounceLoss() {
  puzzle::Audio().PlaySfx("CheckScore", kLossPitch);
  areaSoClose->SetActive(true);
}

Task<> AdventureOverPanel::OfferRetry() {
  PlaySfx("ButtonInto");
  return ShowButtons(btnRetry, kBackFadeSeconds);
}

Task<> AdventureOverPanel::ShowButtons(Ref<Object> mainButton, float backFadeSeconds) {
  FadeIn(btnBack, backFadeSeconds);
  mainButton->SetActive(true);
  ui::ExpandTwice(mainButton, 0.3f, 1.2f, 0.1f, 1, 0.1f);
  co_await DelayMs(100, ExitToken());
  PlaySfx("BubbleSound");
}

void AdventureOverPanel::RetryOnClick() {
  puzzle::Dao().SaveWithoutBoard();
  UiStack()->ReplaceAsync("GameplayPanel").Forget();
}

Task<> AdventureOverPanel::EnterNextLevel() {
  auto& next = Shared<TempRuntimeDate>();
  if (next.pictureProgressStale) {
    if (!co_await LoadPictureProgressFor(btnNextLevel->Get<Button>(), ExitToken())) co_return;
    // The play screen takes the top panel's place: a pop-up opened meanwhile, such as the streak's, is closed first.
    co_await ui::UntilOnTop(this);
  } else {
    // The win may have finished the picture: the next level is the first of the next one, or its tiles would be lost.
    NotePictureProgress({next.adventurePixelInfo.page, next.adventurePixelInfo.index});
  }
  // Saved before the next cell is marked as begun: the mark is stored with that cell's game, at the play screen's first
  // save, so a kill before then leaves the cell unplayed.
  puzzle::Dao().SaveWithoutBoard();
  next.isFirstPlayThisLevel = ChooseNextDailyLevel(next.adventurePixelInfo);
  UiStack()->ReplaceAsync("GameplayPanel").Forget();
}

}  // namespace zembrel::screens
