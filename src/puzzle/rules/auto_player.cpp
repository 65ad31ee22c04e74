/*
 * Tries each unused tray piece alone on the current board and keeps the best placement, ignoring
 * what the other pieces could do next. No move results unless one beats a default Placement.
 */
#include "puzzle/rules/auto_player.h"

#include "puzzle/rules/search.h"

namespace zembrel::puzzle {

std::optional<Move> ChooseMove(const Game& game) {
  const BoardMask board = MaskOf(game.board);
  std::optional<Move> move;
  Placement best;
  for (int slot = 0; slot < kTraySlots; ++slot) {
    if (game.tray[slot].used) continue;
    const Placement placement = TryOneShapeInMatrix(ToBoardForm(game.tray[slot].shape), board);
    if (!placement.Beats(best)) continue;
    best = placement;
    move = Move{slot, placement.position};
  }
  return move;
}

}  // namespace zembrel::puzzle
