#pragma once

#include "effects/board/board_view.h"
#include "engine/canvas/pages_ahead.h"
#include "engine/canvas/text.h"

namespace zembrel {
class SkeletonGraphic;
}

namespace zembrel::effects {

class ComboBadge;
class ComboGlow;
class ScorePopUp;

// The praise for a clear, which is also the name of its sound; empty for a single line.
std::string GetPerformanceStringByEliminationCount(int count, bool isAllCleared);

// The middle of the cleared lines, pulled a fifth of the way toward the middle of the board.
Vec2 GetShowPosForEliminationXY(const BoardView& board, const puzzle::FullLines& lines);

// What pops up over the play screen when a drop earns something. Each task ends with its animation.
//
// Fields: board, textScore (where scores fly to), animScoreCombo (the glow, which lies behind the score), and the
// templates animScoreAndPerform, animAllClear, animCombo and thumbUpVfx, whose copies become its children.
class ScoreEffects : public Component {
 public:
  static void Describe(Fields<ScoreEffects>& f);

  Task<> ShowScoreAndPerformance(Vec2 screenPos, bool showPlusSign, int score, int eliminationCount, bool isAllCleared,
                                 std::string blockType);
  Task<> ShowAllClearScoreAndPerformance(int score, std::string blockType);
  Task<> ShowCombo(Vec2 screenPos, int combo);

  // The glow behind the score, which pulses from the one to the other.
  Task<> ShowScoreComboAnim();
  Task<> HideAnimScoreCombo();

  // Praises a piece that was dropped where the hint wanted it.
  void ThumbUpAnimation(const puzzle::CellList& cells, const std::string& blockType, bool isEliminate);

  // Takes everything off the screen at once, for a new game.
  void Reset();

  // Starts reading the pictures that a clear of that many lines, by a piece of that colour, may show: any score, combo
  // and praise word, so that the frame that shows them has them at hand. They are kept until the next call, or until
  // they are let go.
  void ReadAheadFor(int eliminationCount, const std::string& blockType);
  void LetGoOfReadAhead() { readingAhead.LetGo(); }
  const PagesAhead& ReadingAhead() const { return readingAhead; }

 private:
  Ref<BoardView> board;
  Ref<Text> textScore;
  Ref<ComboGlow> animScoreCombo;
  Ref<ScorePopUp> animScoreAndPerform;
  Ref<ScorePopUp> animAllClear;
  Ref<ComboBadge> animCombo;
  Ref<SkeletonGraphic> thumbUpVfx;
  PagesAhead readingAhead;
};

}  // namespace zembrel::effects
