#pragma once

#include "engine/canvas/text.h"
#include "frame/buttons.h"
#include "frame/ui_frame.h"
#include "older/main_matrix.h"
#include "ui/ui_thing_left_score.h"

namespace zembrel::older {

class AdventureTargets;

// The end of a daily level: what it asked for and what is still missing, or the score against its target. A level
// won offers the day's next level while its picture has cells left; one lost offers Retry; Back goes to the calendar.
class PanelAdventureOver : public frame::UiGroupSingleton<PanelAdventureOver> {
 public:
  static void Describe(Fields<PanelAdventureOver>& f);

  // Whether the day has a level left to play.
  static bool CanNextLevel();

  // The layout for a screen without a native ad below it: when the native-ad switch is off or the player is short
  // of the Home rule, the buttons sink `kAdaptShift`, the lost level's title rises as much and the won level's title
  // blocks stand on its point. Nothing opens the screen with it yet.
  void UIAdapt();
  static constexpr float kAdaptShift = 300;

 protected:
  void Init() override;
  void Refresh() override;

 private:
  Task<> GemSequence(GemModeData gems, bool won);
  Task<> ScoreSequence(ScoreModeData score, int normalScore);
  // The bar under "SafeArea/Area-LeftScoreContainer", made from its template the first time.
  ui::UiThingLeftScore& LeftScoreBar();
  // The area of a won or a lost level, with its title effect played from its start.
  void ShowTitle(bool won);
  Task<> ShowButtons(bool won);
  void EnterNextLevel();

  Ref<frame::UiBtn> btnBack;
  Ref<frame::UiBtn> btnRetry;
  Ref<frame::UiBtn> btnNextLevel;
  Ref<Object> buttonArea;
  Ref<Object> areaTitle;
  Ref<Object> areaSoClose;
  Ref<Text> textCollection;
  Ref<Text> textScore;
  Ref<Object> collection;               // One counter per gem kind.
  std::optional<float> collectionRoom;  // Its own width, which the counters may not pass.
  Ref<Object> targetEntry;
  Ref<Object> areaTargetScore;
  Ref<Text> textTargetScore;
  Ref<Object> prefabLeftScore;             // The bar a lost score level counts up on.
  Ref<ui::UiThingLeftScore> _uiLeftScore;  // Made from it on first use, then kept.
};

}  // namespace zembrel::older
