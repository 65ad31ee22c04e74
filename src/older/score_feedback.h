#pragma once

#include <string>
#include <vector>

#include "engine/canvas/text.h"
#include "frame/life_cycle.h"
#include "frame/records.h"

namespace zembrel::older {

// Where things stand on the board, in screen points: cell (x, y) is at zero + (x, y) * pitch.
struct BoardGeometry {
  Vec2 zero{0};
  Vec2 pitch{1};
  int lenX = 8;
  int lenY = 8;

  Vec2 CellCentre(int x, int y) const { return zero + Vec2(x, y) * pitch; }
  // A point of the board laid out like a phone keypad, on the lines through the outer cells' centres: 1 the top-left
  // cell, 5 the middle, 9 the bottom-right cell. Any other type is 7.
  Vec2 KeypadPoint(int type) const;
  // The middle of column `idx` (`isX`) or row `idx`.
  Vec2 LineCentre(bool isX, int idx) const;
  // Where a placement's pop-ups stand: the middle of its full lines, a fifth of the way toward the board's middle.
  Vec2 ShowPosFor(const std::vector<int>& fullXs, const std::vector<int>& fullYs) const;
};

// The word that praises a clear of `count` lines, which also names its sound. Empty for one line or none.
std::string GetPerformanceStringByEliminationCount(int count, bool isAllCleared);
// One sprite of the picture font: the digits of "score" and "combo", and, without a type, the words in a piece's
// colour and the plus sign. Built once per type and key.
frame::ShowingSpriteInfo GetSpriteFontUnitBy(const std::string& type, const std::string& str,
                                             const std::string& blockType = {});

// What the play screen shows of a placement's points: the running score counting up, the new-record banner, the
// score pop-up with its word, the combo badge, the all-clear pop-up, the pulsing combo light beside the score and the
// flash along every cleared line. Each kind runs as one named task: a second one replaces the first where it stands.
//
// Fields: textScore, textBestScore, animScoreCombo (children 0 to 2 are images), animCombo ("Parent-Count",
// "Txt-Combo"), animScoreAndPerform (child 0 the digits, child 1 the word), animAllClear (child 0 the word, child 1
// the digits), animNewRecord, linesParent (where the line flashes go) and vfxWidthForEliminate.
class ScoreFeedback : public frame::MyMono {
 public:
  static void Describe(Fields<ScoreFeedback>& f);

  void SetGeometry(const BoardGeometry& value) { geometry = value; }
  const BoardGeometry& Geometry() const { return geometry; }

  // Hides the combo light and shows "0" in white, for a new game.
  void ClearScore();
  // Counts the score label up to `score`; the best-score label counts along while a record is set.
  void PlayScoreAddingAnim(int score, bool newRecord);
  void PlayNewRecord();
  // The flash of a cleared line in the piece's colour, or the chosen theme's effect with its sound.
  void ShowEliminateAnimFor(bool isX, int idx, const std::string& useBlockType, const std::string& theme = "Default");
  Task<> ShowScoreAndPerformance(Vec2 screenPos, bool showPlusSign, int score, int eliminationCount, bool isAllCleared,
                                 std::string blockType);
  Task<> ShowCombo(Vec2 screenPos, int combo);
  Task<> ShowAllClearScoreAndPerformance(int score, std::string blockType);
  void ShowScoreComboAnim();
  void HideAnimScoreCombo();

 private:
  Task<> CountUp(int score, bool newRecord, CancellationSource cts);
  Task<> NewRecordBanner(CancellationSource cts);
  Task<> ScorePopUp(Vec2 screenPos, bool showPlusSign, int score, int eliminationCount, bool isAllCleared,
                    std::string blockType, CancellationSource cts);
  Task<> ComboBadge(Vec2 screenPos, int combo, CancellationSource cts);
  Task<> AllClearPopUp(int score, std::string blockType, CancellationSource cts);
  Task<> PulseScoreCombo(CancellationSource cts);
  Task<> ShrinkScoreCombo(CancellationSource cts);
  Task<> LineFlash(Ref<Object> effect, Color color);

  Ref<Text> textScore;
  Ref<Text> textBestScore;
  Ref<Object> animScoreCombo;
  Ref<Object> animCombo;
  Ref<Object> animScoreAndPerform;
  Ref<Object> animAllClear;
  Ref<Object> animNewRecord;
  Ref<Object> linesParent;
  float vfxWidthForEliminate = 900;

  BoardGeometry geometry;
};

}  // namespace zembrel::older
