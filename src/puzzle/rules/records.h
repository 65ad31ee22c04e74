#pragma once

#include <optional>
#include <string>
#include <vector>

#include "puzzle/rules/block_grid.h"
#include "puzzle/rules/cell.h"

// The records of a game in progress. All are plain values; records_json.h gives their saved form.
namespace zembrel::puzzle {

inline constexpr int kNoCombo = -1;
inline constexpr int kNoTutorial = -1;

struct GameData {
  int adventureLevelId = 0;  // The daily level's seed; 0 for a classic game.
  bool isEnd = false;
  bool enableDrag = false;
  int normalScore = 0;
  bool inFillAnim = false;
  int leftReviveTimes = 0;
  int noCombo = 0;  // Drops in a row that cleared nothing.
  int combo = 0;    // kNoCombo between streaks; the first clear of a streak makes it 0.
  std::vector<std::string> fixedShapeNames;
  int fixedIdx = 0;  // The next of `fixedShapeNames` to deal.
  std::vector<std::string> bottomUseColor;

  friend bool operator==(const GameData&, const GameData&) = default;
};

struct MainMatrixData {
  float adjoinScreenLenX = 0;
  float adjoinScreenLenY = 0;
  BlockGrid matrix;
  std::optional<BlockGrid> prevMatrix;  // The board under a drop preview.

  friend bool operator==(const MainMatrixData&, const MainMatrixData&) = default;
};

// One tray slot.
struct BottomMatrixData {
  std::string blockType;
  bool used = false;    // The piece has been placed, or the slot never had one.
  std::string gemType;  // Empty when the piece carries no gem.
  Cell gemPos;          // The cell of `shape` that carries the gem.
  BlockGrid matrix;
  CellList shape;  // Tray form.

  friend bool operator==(const BottomMatrixData&, const BottomMatrixData&) = default;
};

// Classic games and the tutorial.
struct ClassicData {
  bool newRecord = false;
  int clearCount = 0;  // All-clears so far.
  // The placement hint, by tray slot: where the piece plays best, and at which step. Empty once the player leaves it.
  CellList bottomPutPoses;
  std::vector<int> bottomOrder;
  // Made as the game first opens, and stored with it: the cloud adds a game's score to the sum of every classic game
  // once for each id, so that a game brought back by a kill after its end was queued is not added again.
  std::string gameId;
  // The part of the score already added under an earlier id. A game revived when it came back at its offer adds its
  // score so far under its id and goes on under a new one, so that the points after the revive count also when the
  // end before it had been counted.
  int scoreCounted = 0;

  friend bool operator==(const ClassicData&, const ClassicData&) = default;
};

// Gem levels. The three lists are parallel.
struct GemModeData {
  std::vector<std::string> targetGemTypes;
  std::vector<int> targetGemLeft;
  std::vector<int> targetGemNeed;

  friend bool operator==(const GemModeData&, const GemModeData&) = default;
};

struct ScoreModeData {
  int targetScore = 0;

  friend bool operator==(const ScoreModeData&, const ScoreModeData&) = default;
};

}  // namespace zembrel::puzzle
