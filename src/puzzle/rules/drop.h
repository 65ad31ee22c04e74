#pragma once

#include <optional>
#include <string>
#include <vector>

#include "puzzle/rules/board.h"
#include "puzzle/rules/game.h"

namespace zembrel::puzzle {

// A tray slot's piece, with its reference cell on a board cell.
struct Move {
  int slot = 0;
  Cell at;

  friend bool operator==(const Move&, const Move&) = default;
};

struct CollectedGem {
  Cell cell;
  int target = 0;  // Index into the gem record's lists.
  int left = 0;    // Of that target, after this gem.
};

enum class Outcome { Playing, Won, Lost };

// What a drop did, for the screen to show.
struct DropResult {
  CellList cells;
  std::string color;      // The piece's plain colour.
  BlockGrid boardAtDrop;  // With the piece on it and nothing cleared yet.
  FullLines lines;
  std::vector<CollectedGem> gems;
  bool followedHint = false;
  bool allClear = false;
  int points = 0;                 // Already in the game's score.
  int comboBonus = 0;             // Not yet in it: the caller adds it when it has been announced.
  std::optional<int> endedCombo;  // The count at which this drop ended the streak.
  Outcome outcome = Outcome::Playing;
};

// The board cells that the move would fill, by x and then y; nothing when the move is not allowed.
std::optional<CellList> LandingCells(const Game& game, Move move);

// Plays a whole turn short of the next deal: places the piece, clears, collects, scores, and ends a game that is won
// or lost. Throws std::invalid_argument for a move that is not allowed.
DropResult Drop(Game& game, Move move);

}  // namespace zembrel::puzzle
