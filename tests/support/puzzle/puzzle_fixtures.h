#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "puzzle/rules/block_grid.h"
#include "puzzle/rules/board.h"
#include "puzzle/rules/rule_tables.h"
#include "puzzle/rules/search.h"
#include "puzzle/rules/shape_catalogue.h"

namespace zembrel::puzzle {

inline void PrintTo(Cell cell, std::ostream* out) { *out << '(' << cell.x << ", " << cell.y << ')'; }

inline void PrintTo(const Placement& placement, std::ostream* out) {
  *out << placement.lines << " lines, metric " << placement.metric << " at ";
  PrintTo(placement.position, out);
}

}  // namespace zembrel::puzzle

namespace zembrel::test {

// The tables that the game ships with, read from the source tree above build/<preset>/bin.
struct ShippedRules {
  ShippedRules() {
    const auto programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    tables.LoadShapeConfigData(programFolder / "../../../assets/data/puzzle");
    catalogue.CreateShapes(tables);
  }

  puzzle::GameJsonDataManager tables;
  puzzle::BottleMatrixManager catalogue;
};

// The bottom rows of a board, as they look: the last string is row 0. '#' is a red block, 'R' and 'B' are gems.
inline puzzle::BlockGrid BoardOf(const std::vector<std::string>& rows) {
  auto board = puzzle::BlockGrid::ForBoard();
  int y = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    --y;
    for (int x = 0; x < std::ssize(row); ++x) {
      if (row[x] != '.') board.Paint({x, y}, row[x] == 'R' ? "gem_red" : row[x] == 'B' ? "gem_blue" : "red");
    }
  }
  return board;
}

// No line is full, and no two free cells touch, even by a corner: only the single block fits.
inline puzzle::BlockGrid CrowdedBoard() {
  return BoardOf({"#.####.#", "###.####", "#####.#.", "#.######", "####.###", "##.###.#", ".###.###", "##.###.#"});
}

// A board without full lines whose cells are each occupied with the given chance.
inline puzzle::BlockGrid RandomBoard(Random& random, float density) {
  auto board = puzzle::BlockGrid::ForBoard();
  for (const puzzle::MatrixBlock& block : board) {
    if (random.Value() < density) board.Paint({block.x, block.y}, "red");
  }
  for (puzzle::Cell cell : puzzle::GetFullLines(board).Cells()) board.Erase(cell);
  return board;
}

}  // namespace zembrel::test
