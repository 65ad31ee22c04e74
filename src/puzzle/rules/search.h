#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "puzzle/rules/board_mask.h"

namespace zembrel {
class Random;
}

// Finds where pieces play best: the most lines first, then the most compact board. Pieces are in board form.
namespace zembrel::puzzle {

// Worse than any real metric, so a piece that fits nowhere ranks last.
inline constexpr float kNoFitMetric = 10;

struct Placement {
  int lines = 0;
  float metric = kNoFitMetric;
  Cell position;

  bool Fits() const { return metric != kNoFitMetric; }
  bool Beats(const Placement& other) const {
    return lines != other.lines ? lines > other.lines : metric < other.metric;
  }

  friend bool operator==(const Placement&, const Placement&) = default;
};

struct RankedShape {
  int index = 0;  // Into the list that was searched.
  Placement best;
};

// The best order and places for a tray, by slot.
struct BestPut {
  CellList positions;      // kNeverPlaced for a piece that did not fit at its step.
  std::vector<int> steps;  // From 0.
};

inline constexpr Cell kNeverPlaced = {-1, -1};

// Of equally good positions the first wins, scanning row by row from the bottom left.
Placement TryOneShapeInMatrix(const CellList& shape, BoardMask board);

// One entry for each shape, in list order.
std::vector<RankedShape> TryAllShapesInMatrix(std::span<const CellList> shapes, BoardMask board);

// What a pick that fits nowhere does to the board that the next pick is searched on.
enum class UnfittingPick {
  MarkedAtOrigin,  // Its cells at the first cell, less those off the board.
  Unmarked,
};

// Picks `count` pieces, playing each on `board` before it searches for the next. Pick i is drawn from the
// `offsets[i]` best; without offsets every pick is the best.
std::vector<std::string> GetSmartShapes(int count, std::span<const CellList> shapes, std::span<const std::string> names,
                                        BoardMask& board, std::span<const int> offsets, Random& random,
                                        UnfittingPick unfitting = UnfittingPick::MarkedAtOrigin);

BestPut GetBestPut(const std::array<CellList, kTraySlots>& shapes, BoardMask board);

}  // namespace zembrel::puzzle
