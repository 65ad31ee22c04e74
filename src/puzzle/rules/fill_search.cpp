/*
 * Searches for good placements by trying shapes on copies of the board.
 * GetSmartShapesToFillMainMatrix draws a rank for each piece, and GetFiniteBestShapes picks by
 * those ranks, playing each piece on the board that the one before left. Below them,
 * TryShapeInMatrix finds one shape's best position, and Beats is the single order used both there
 * and for ranking the shapes.
 */
#include "puzzle/rules/fill_search.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace zembrel::puzzle {
namespace {

// Four filled cells with eight exposed sides give 0.5. The empty board has no sides to divide by,
// so it gets a fixed value.
float Compactness(BoardMask board) {
  if (board == 0) return kEmptyBoardMetric;
  return static_cast<float>(std::popcount(board)) / static_cast<float>(ExposedSides(board));
}

// Compared in turn, so two lines at 0.4 beat one line at 0.9. It is strict, as stable_sort needs:
// equal results do not beat each other.
bool Beats(const PlacementResult& a, const PlacementResult& b) {
  return std::tuple(a.isPutable, a.fullLines.Count(), a.compactness) >
         std::tuple(b.isPutable, b.fullLines.Count(), b.compactness);
}

}  // namespace

PlacementResult PutShapeInPos(const BlockGrid& board, const Shape& shape, Cell pos, Intent intent) {
  BlockGrid end = board;
  for (Cell offset : shape.Cells) {
    if (end.Contains(pos + offset)) end[pos + offset].occupied = true;
  }
  // Taken before the clear, which removes the very lines that are counted.
  const FullLines lines = GetFullLines(end);
  ClearRowAndCol(end);
  const float compactness = intent == Intent::AlsoGetTheScore ? Compactness(MaskOf(end)) : 0;
  return {true, shape, lines, compactness, pos, std::move(end)};
}

PlacementResult TryShapeInMatrix(const BlockGrid& board, const Shape& shape, Intent intent) {
  if (intent != Intent::JustCheckIsPutable && intent != Intent::AlsoGetTheScore) {
    throw std::invalid_argument("Intent not supported");
  }
  // Returned as it stands when nothing fits: not putable, with the board unchanged.
  PlacementResult best;
  best.shape = shape;
  best.endMatrix = board;
  // The bounds keep the shape on the board: one that is 3 long starts at kBoardSize - 3 at the
  // latest. Among equals the first position found stays, lowest y and then lowest x.
  for (int y = 0; y <= kBoardSize - shape.YLen(); ++y) {
    for (int x = 0; x <= kBoardSize - shape.XLen(); ++x) {
      if (!CheckPosPutable(board, shape, {x, y})) continue;
      PlacementResult result = PutShapeInPos(board, shape, {x, y}, intent);
      if (intent == Intent::JustCheckIsPutable) return result;
      if (Beats(result, best)) best = std::move(result);
    }
  }
  return best;
}

// Gives one result per shape, in the order of `shapes`, including those that do not fit.
std::vector<PlacementResult> TryAllShapesInMatrix(const BlockGrid& board, std::span<const Shape> shapes,
                                                  Intent intent) {
  std::vector<PlacementResult> results;
  for (const Shape& shape : shapes) results.push_back(TryShapeInMatrix(board, shape, intent));
  return results;
}

std::vector<PlacementResult> SortedResults(std::vector<PlacementResult> results) {
  std::ranges::stable_sort(results, Beats);
  return results;
}

std::vector<PlacementResult> GetSortedResultsForAllShapes(const BlockGrid& board, std::span<const Shape> shapes,
                                                          Intent intent) {
  return SortedResults(TryAllShapesInMatrix(board, shapes, intent));
}

// Picks are not removed from `shapes`, so the same one may be played again.
std::vector<PlacementResult> GetFiniteBestShapes(const BlockGrid& board, std::span<const Shape> shapes, int n,
                                                 int random1, int random2, int random3) {
  const std::array ranks = {random1, random2, random3};
  std::vector<PlacementResult> played;
  for (int i = 0; i < n; ++i) {
    // May refer into `played`, so it must not be used after the push_back below, which can move
    // the elements.
    const BlockGrid& current = played.empty() ? board : played.back().endMatrix;
    const auto ranking = GetSortedResultsForAllShapes(current, shapes, Intent::AlsoGetTheScore);
    LogError("{0}-------------{1}", i, ranking.size());
    if (ranking.empty()) continue;
    if (i >= std::ssize(ranks)) throw std::invalid_argument("i not supported");
    // Throws std::out_of_range for a rank beyond the number of shapes.
    const PlacementResult& pick = ranking.at(ranks[i]);
    LogError("{}", pick.isPutable);
    // Shapes that do not fit sort last, so a high rank can reach one while better ranks still fit;
    // the result is then shorter than `n`.
    if (!pick.isPutable) break;
    played.push_back(pick);
  }
  return played;
}

std::vector<CellList> GetSmartShapesToFillMainMatrix(const BlockGrid& board, std::span<const Shape> shapes, int count,
                                                     std::span<const int> offsets, Random& random) {
  std::array<int, kTraySlots> ranks = {};
  for (int i = 0; i < count; ++i) {
    int& rank = ranks.at(i);
    // The upper bound is left out: an offset of 3 gives rank 0, 1 or 2. `offsets` needs at least
    // `count` entries.
    rank = random.Range(0, offsets[i]);
  }
  std::vector<CellList> pieces;
  for (const PlacementResult& result : GetFiniteBestShapes(board, shapes, count, ranks[0], ranks[1], ranks[2])) {
    pieces.push_back(result.shape.Cells);
  }
  return pieces;
}

}  // namespace zembrel::puzzle
