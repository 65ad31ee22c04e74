#pragma once

#include <vector>

#include "ui/ui_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::screens {

// The numbers that a count-up shows between 0 and the score; none for a score below 1.
std::vector<int> CountUpSteps(int score);

// The end of a classic game, with or without a new best score, as `TempRuntimeDate` describes it. After the fifth game
// it asks once for a rating.
class ClassicOverPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<ClassicOverPanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;

  Task<> PlayGameOver(int score, int bestScore);
  Task<> PlayBestScore(int bestScore);
  Task<> AnimScore(Ref<Text> text, int score);
  Task<> AnimBtnContinue();
  Task<> RateUs();

  Ref<Object> parentGameOver;
  Ref<Text> textNormalScore;
  Ref<Text> textBestScoreInGameOver;
  Ref<Object> parentBestScore;
  Ref<Object> imgBestScore;
  Ref<Object> bestScoreTitle;
  Ref<Object> textScoreInBestScore;
  Ref<Text> textBestScore;
  Ref<Object> btnContinue;
};

}  // namespace zembrel::screens
