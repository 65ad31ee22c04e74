#pragma once

#include <vector>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "older/main_matrix.h"

namespace zembrel::older {

class PanelGame;

// The play screen's board filled for show, with random blocks in its empty cells: the game's records stay as they
// are, and the game counts as filling (`GameData::inFillAnim`, which keeps it from being saved) while it runs.
class BoardFill : public Component {
 public:
  static void Describe(Fields<BoardFill>& f);

  // Fills the empty cells row by row from the bottom, and empties them again from the top. Cells with blocks are left.
  Task<> FillAllThenReturn(float upInterval, float downInterval);
  // The board fills up row by row, from the bottom, and stays full until the next game.
  Task<> FillBoard(CancellationSource cts);

 private:
  // Shows a random block in each empty cell of row `y` of the board, and returns those cells.
  std::vector<Cell> FillEmptyCellsOfRow(int y);

  Ref<PanelGame> screen;
};

}  // namespace zembrel::older
