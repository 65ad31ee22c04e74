/*
 * Picks shapes that suit a board, one after another. Each round tries every shape at every origin
 * on a fresh copy of the cells, ranks the shapes by lines cleared and then by how compact the
 * board is left, draws one from the ranking, and plays it before the next round. Boards are
 * indexed by x first, then y.
 */
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "puzzle/rules/search.h"

// The placement search in its plainest form: loops over cells, and a copy of the board for every trial. It shares no
// logic with the search on masks, for which it is the reference and the yardstick.
namespace zembrel::test::cell_copies {

using puzzle::Cell;
using puzzle::CellList;
using puzzle::kBoardSize;

using Cells = std::array<std::array<bool, kBoardSize>, kBoardSize>;

inline Cells CellsOf(const puzzle::BlockGrid& board) {
  Cells cells = {};
  for (const puzzle::MatrixBlock& block : board) cells[block.x][block.y] = block.occupied;
  return cells;
}

inline bool IsValid(Cell cell) { return cell.x >= 0 && cell.y >= 0 && cell.x < kBoardSize && cell.y < kBoardSize; }

// Cells that fall off the board are skipped, and occupied ones just stay so.
inline void Mark(Cells& cells, const CellList& shape, Cell origin) {
  for (Cell offset : shape) {
    const Cell cell = origin + offset;
    if (IsValid(cell)) cells[cell.x][cell.y] = true;
  }
}

// Finds all full lines before it empties any, so a row and a column that cross both count, giving
// 2.
inline int ClearLines(Cells& cells) {
  std::vector<int> columns;
  std::vector<int> rows;
  for (int i = 0; i < kBoardSize; ++i) {
    if (std::ranges::all_of(cells[i], std::identity())) columns.push_back(i);
    if (std::ranges::all_of(cells, [i](const auto& column) { return column[i]; })) rows.push_back(i);
  }
  for (int i = 0; i < kBoardSize; ++i) {
    for (int x : columns) cells[x][i] = false;
    for (int y : rows) cells[i][y] = false;
  }
  return static_cast<int>(columns.size() + rows.size());
}

// Open sides per occupied cell, where the board's edge counts as open: a lone cell gives 4, two
// neighbours 6 / 2 = 3, a two by two block 8 / 4 = 2. Lower is more compact.
inline float Metric(const Cells& cells) {
  int occupied = 0;
  int exposed = 0;
  for (int x = 0; x < kBoardSize; ++x) {
    for (int y = 0; y < kBoardSize; ++y) {
      if (!cells[x][y]) continue;
      ++occupied;
      for (Cell next : {Cell{x - 1, y}, Cell{x, y + 1}, Cell{x + 1, y}, Cell{x, y - 1}}) {
        if (!IsValid(next) || !cells[next.x][next.y]) ++exposed;
      }
    }
  }
  return occupied == 0 ? 2 : static_cast<float>(exposed) / static_cast<float>(occupied);
}

inline puzzle::Placement TryOneShape(const CellList& shape, const Cells& cells) {
  const auto isFree = [&](Cell cell) { return IsValid(cell) && !cells[cell.x][cell.y]; };
  // No real metric exceeds 4, so the first fit replaces this. A shape that fits nowhere keeps it,
  // and ranks behind those that fit.
  puzzle::Placement best = {0, 10, {0, 0}};
  for (int y = 0; y < kBoardSize; ++y) {
    for (int x = 0; x < kBoardSize; ++x) {
      const Cell origin = {x, y};
      // The origin itself must be free, even if the shape has no cell there.
      if (!isFree(origin) || !std::ranges::all_of(shape, [&](Cell cell) { return isFree(origin + cell); })) continue;
      Cells trial = cells;
      Mark(trial, shape, origin);
      const int lines = ClearLines(trial);
      const float metric = Metric(trial);
      // Strict comparisons keep the earliest of equals: lowest y, then lowest x.
      if (lines > best.lines || (lines == best.lines && metric < best.metric)) best = {lines, metric, origin};
    }
  }
  return best;
}

inline std::vector<std::string> GetSmartShapes(int count, std::span<const CellList> shapes,
                                               std::span<const std::string> names, Cells cells,
                                               std::span<const int> offsets, Random& random) {
  std::vector<std::string> picks;
  for (int i = 0; i < count; ++i) {
    std::vector<puzzle::RankedShape> ranking;
    for (int index = 0; index < std::ssize(shapes); ++index)
      ranking.push_back({index, TryOneShape(shapes[index], cells)});
    // Two lines at metric 3 come before one line at metric 1. Equals keep the order of `shapes`,
    // which matters because the draw goes by position.
    std::ranges::stable_sort(ranking, {},
                             [](const auto& entry) { return std::pair(-entry.best.lines, entry.best.metric); });
    // `offsets` needs an entry for each pick, and bounds how far down the ranking the draw
    // reaches.
    const puzzle::RankedShape& pick = ranking[random.Range(0, offsets[i])];
    picks.push_back(names[pick.index]);
    // No round follows the last pick, so it need not be placed.
    if (i < count - 1) Mark(cells, shapes[pick.index], pick.best.position);
    ClearLines(cells);
  }
  return picks;
}

}  // namespace zembrel::test::cell_copies
