#pragma once

#include "puzzle/rules/records.h"
#include "ui/ui_panel.h"

namespace zembrel::screens {

class GemResultView;
class ScoreResultView;
class WinningStreakIItem;

// The end of a daily level, as `TempRuntimeDate` describes it: offers the next level after a win, and the same one
// again after a loss. It only shows the result: the play screen has recorded it.
class AdventureOverPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<AdventureOverPanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;

  Task<> ToGemOver(puzzle::GemModeData result);
  Task<> ToScoreOver(int reached, int target);
  void AnnounceWin();
  void AnnounceLoss();
  Task<> OfferRetry();
  Task<> ShowButtons(Ref<Object> mainButton, float backFadeSeconds);

  void RetryOnClick();
  Task<> EnterNextLevel();

  Ref<Object> btnBack;
  Ref<Object> btnRetry;
  Ref<Object> btnNextLevel;
  Ref<Object> areaTitle;
  Ref<Object> areaSoClose;
  Ref<GemResultView> gems;
  Ref<ScoreResultView> score;
  Ref<WinningStreakIItem> winningStreak;
};

}  // namespace zembrel::screens
