/*
 * Fills the empty cells of the shown board with random blocks, either to take them away again or
 * to leave them there. The random blocks go only into the view's own records, so the game's board
 * stays the source that the way back copies from. Both ways raise `inFillAnim` before the first
 * row and share one row filler; only the fill that returns lowers it here.
 */
#include "older/board_fill.h"

#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "frame/my_async.h"
#include "older/panel_game.h"
#include "older/scope.h"

namespace zembrel::older {
namespace {

constexpr float kFillTurnWait = 0.2f;
constexpr float kFillRowSeconds = 0.1f;

}  // namespace

ZEMBREL_COMPONENT(BoardFill);

void BoardFill::Describe(Fields<BoardFill>& f) { f.Add(FIELD(screen)); }

// A new game ends the fill where it stands: the new board is drawn from its own game, and is no longer this fill's.
Task<> BoardFill::FillAllThenReturn(float upInterval, float downInterval) {
  // Compared after the waits: once another game has begun, nothing more is drawn, and the flag, by
  // then the new game's, is left alone.
  const int serial = screen->Serial();
  const auto replaced = [this, serial] { return serial != screen->Serial(); };
  screen->Game().gameData.inFillAnim = true;
  std::vector<std::vector<Cell>> rows(kMainLen);
  for (int y = 0; y < kMainLen; ++y) {
    rows[y] = FillEmptyCellsOfRow(y);
    if (upInterval > 0) co_await frame::MyAsync::Delay(upInterval);
    if (replaced()) co_return;
  }
  if (upInterval > 0) co_await frame::MyAsync::Delay(kFillTurnWait);
  for (int y = kMainLen - 1; y >= 0; --y) {
    if (replaced()) co_return;
    BlockGrid& shown = screen->BoardView();
    const MainMatrix& board = screen->Game().board;
    for (Cell cell : rows[y]) {
      shown.cells[cell] = board[cell];
      shown.RefreshBlockShow(cell);
    }
    if (downInterval > 0) co_await frame::MyAsync::Delay(downInterval);
  }
  if (!replaced()) screen->Game().gameData.inFillAnim = false;
}

Task<> BoardFill::FillBoard(CancellationSource cts) {
  screen->Game().gameData.inFillAnim = true;
  for (int y = 0; y < kMainLen; ++y) {
    FillEmptyCellsOfRow(y);
    co_await frame::MyAsync::Delay(kFillRowSeconds, cts.Token());
  }
}

std::vector<Cell> BoardFill::FillEmptyCellsOfRow(int y) {
  BlockGrid& shown = screen->BoardView();
  std::vector<Cell> filled;
  for (int x = 0; x < kMainLen; ++x) {
    // Read from the shown records, so a block put there by an earlier fill counts as occupied and
    // is not listed.
    if (shown.cells[{x, y}].occupied) continue;
    filled.push_back({x, y});
    SetBlockForSpecifiedMatrix(shown.cells, true, GetRandomBlockType(false, Shared<Random>()), {x, y});
    shown.RefreshBlockShow({x, y});
  }
  return filled;
}

}  // namespace zembrel::older
