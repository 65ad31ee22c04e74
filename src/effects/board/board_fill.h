#pragma once

#include "effects/board/board_view.h"
#include "puzzle/rules/colors.h"
#include "puzzle/rules/level_info.h"

// Waves of blocks that run up the board's view and down again. Intervals are seconds between rows; 0 is all at once.
namespace zembrel::effects {

// Fills the empty cells in random colours, and with `willReturn` empties them again.
Task<> AnimMainMatrixFillAllThenReturn(Ref<BoardView> board, float upInterval, bool willReturn, float downInterval,
                                       CancellationToken token);

// Spells on the empty board how many all-clears the game has had, then empties it.
Task<> AnimMainMatrixFillAllThenReturnOnAllClear(Ref<BoardView> board, int clearCount, puzzle::AllClearColors colors,
                                                 float upInterval, float downInterval, CancellationToken token);

// "1" to "9", then "A" to "Z", then "Z+" for ever.
std::string AllClearGlyphName(int clearCount);

}  // namespace zembrel::effects
