#pragma once

#include <array>
#include <string>
#include <vector>

#include "puzzle/rules/board_mask.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/rule_tables.h"

namespace zembrel::puzzle {

class BottleMatrixManager;

// As `useScore`: let the game decide how hard the deal is.
inline constexpr int kScoreOfGame = -1;
// As `useScore`: the easy deal that follows a revive.
inline constexpr int kReviveDealScore = 50;

// Fills the tray with a mix of pieces that play best, that merely fit, and that do not fit, as the difficulty table
// says. It keeps the references that it is given.
class Dealer {
 public:
  // `shuffleRandom` only orders the slots, and is apart so that it does not disturb a seeded `random`.
  Dealer(const GameJsonDataManager& tables, const BottleMatrixManager& catalogue, int classicDifficultyConfig,
         Random& random, Random& shuffleRandom);

  // Deals three pieces, stores a classic game's hint, and ends the game when none of them fits. An ended game gets
  // no deal.
  void RefreshBottomShapes(Game& game, int useScore = kScoreOfGame);

  // The names of three pieces, by slot: the game's next fixed pieces, made up with ones for the row of `useScore`.
  // `extraOptLen` widens the choice of the best pieces, which makes them less helpful.
  std::vector<std::string> UseClassic(GameData& data, BoardMask board, int useScore, int extraOptLen);

 private:
  struct Fit {
    std::vector<std::string> fitting;
    std::vector<std::string> notFitting;
  };

  Fit Classify(BoardMask board) const;
  DifficultyRow DifficultyFor(int score) const;
  void AddRolledPieces(std::vector<std::string>& names, BoardMask board, const Fit& fit, const DifficultyRow& row,
                       int extraOptLen);
  void ReplaceUnknownPieces(std::vector<std::string>& names, const Fit& fit);
  BottomMatrixData Dress(const Game& game, int slot, const CellList& shape);

  const GameJsonDataManager& tables;
  const BottleMatrixManager& catalogue;
  int classicDifficultyConfig;
  Random& random;
  Random& shuffleRandom;
};

// The score that selects a game's difficulty row. Each revive that a classic game has spent makes it easier.
int DifficultyScore(const Game& game);

}  // namespace zembrel::puzzle
