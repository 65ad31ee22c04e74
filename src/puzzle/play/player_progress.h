#pragma once

#include "puzzle/rules/game.h"

// What games add to the player's lasting record: in the save here, and in the cloud through `social::IProgress`.
namespace zembrel::puzzle {

// Keeps the classic game's score as the best if it is. True the moment that it first beats an earlier best.
bool RecordBestScore(Game& game);

// Each takes the game out of the save in the same write that credits it, so a game counts exactly once.
void RecordLoss(const Game& game);
void RecordDailyWin(const Game& game);

}  // namespace zembrel::puzzle
