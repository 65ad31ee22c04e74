#pragma once

#include <span>
#include <vector>

#include "puzzle/rules/board.h"

namespace zembrel {
class Random;
}

// A second search, over shape records, whose results carry the board that each placement leaves. It prefers the most
// lines, then the most cells per exposed side. The dealer uses search.h instead.
namespace zembrel::puzzle {

enum class Intent { JustCheckIsPutable, AlsoGetTheScore };

struct PlacementResult {
  bool isPutable = false;
  Shape shape;
  FullLines fullLines;
  float compactness = 0;  // Higher is better; 0 unless the score was asked for.
  Cell bestPos;
  BlockGrid endMatrix;  // After the placement and its clears.
};

// The caller has tested the fit with CheckPosPutable.
PlacementResult PutShapeInPos(const BlockGrid& board, const Shape& shape, Cell pos, Intent intent);

// The best position, or just the first one that fits.
PlacementResult TryShapeInMatrix(const BlockGrid& board, const Shape& shape, Intent intent);

std::vector<PlacementResult> TryAllShapesInMatrix(const BlockGrid& board, std::span<const Shape> shapes, Intent intent);

// Best first; ties keep their order.
std::vector<PlacementResult> SortedResults(std::vector<PlacementResult> results);

std::vector<PlacementResult> GetSortedResultsForAllShapes(const BlockGrid& board, std::span<const Shape> shapes,
                                                          Intent intent);

// Plays up to `n` (at most three) pieces in a row, taking each from the given rank. Stops at one that does not fit.
std::vector<PlacementResult> GetFiniteBestShapes(const BlockGrid& board, std::span<const Shape> shapes, int n,
                                                 int random1, int random2, int random3);

// GetFiniteBestShapes with rank i drawn from the `offsets[i]` best.
std::vector<CellList> GetSmartShapesToFillMainMatrix(const BlockGrid& board, std::span<const Shape> shapes, int count,
                                                     std::span<const int> offsets, Random& random);

}  // namespace zembrel::puzzle
