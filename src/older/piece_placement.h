#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/canvas/image.h"
#include "older/goal_count.h"
#include "older/main_matrix.h"

namespace zembrel::older {

class PanelGame;

// A placement on the play screen: the tray's piece painted on the board and the rule of the game run on it
// (`PaintPlacement`), then what the player sees and hears of it (cleared cells fading, gems flying to their counters,
// the lines' effects, the score and combo pop-ups, the sounds), and the end of the rule: the tutorial's next step, the
// all-clear bonus, a daily level won, or a board where nothing fits. It also keeps the score: the classic best and the
// score bar of a score level follow every addition.
class PiecePlacement : public Component {
 public:
  static void Describe(Fields<PiecePlacement>& f);

  // Places tray `idx`'s piece on `cells`, which the rule allows.
  void Place(int idx, const puzzle::CellList& cells);
  // A placement of nothing: the placement's sound, a placement without a clear, and the tests for a won or lost game.
  void RunPlacementChecks();
  void AddScore(int addVal);
  // A classic game's `score` carries the best along once it passes it; says whether it did, and whether that is news.
  static BestScore KeepBest(int score, ClassicData& classic);
  // Pays at once the bonuses still on their way to the running game (a combo's comes once its badge has shown, an
  // all-clear's half a second after the placement), for a game kept as it stands: left, sent to the background or quit.
  void PayOwedBonuses();
  // The points of the bonuses still on their way to the running game.
  int OwedPoints() const;
  // The end of a placement's rule with nothing placed: a win, the dead board, or the next drag allowed.
  Task<> EndChecks(int serial);

 private:
  // The end of a placement's rule: the all-clear bonus, then a win or the dead board.
  Task<> FinishPlacement(int serial, int step, Placement placed, std::string blockType);
  // The bonus is the player's even when a later clear cuts its badge short.
  Task<> ComboFeedback(int serial, Vec2 showPos, Placement placed, std::string blockType);
  void EliminateBlock(const MatrixBlock& was, const std::string& lineColour);
  Task<> FadeCell(Ref<Image> image, Cell pos);
  // Each gem of a target kind that a clear takes flies to its counter, which counts down once it arrives.
  void CreditGems(const std::vector<MatrixBlock>& cleared);

  // Books a bonus on its way to the running game; `PayBonus` adds it unless it has been paid already.
  int OweBonus(int points);
  void PayBonus(int ticket);

  struct Owed {
    int serial;
    int points;
  };

  Ref<PanelGame> screen;
  std::map<int, Owed> owed;
  int lastTicket = 0;
};

}  // namespace zembrel::older
