/*
 * Looks up a list by value, prints a grid as text and makes random grids, with no state shared
 * between calls.
 */
#include "puzzle/rules/grid_debug.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace zembrel::puzzle {

bool ContainsList(const std::vector<std::vector<int>>& list, const std::vector<int>& target) {
  return std::ranges::find(list, target) != list.end();
}

void PrintMatrix(const IntGrid& matrix) {
  std::string text;
  // y grows upwards, so the highest row is written first.
  for (int y = kBoardSize - 1; y >= 0; --y) {
    for (const auto& column : matrix) text += column[y] == 1 ? 'X' : ' ';
    text += '\n';
  }
  LogDebug("{}", text);
}

IntGrid RandomizeMatrix() {
  // Seeded afresh on each call, so a grid cannot be repeated.
  Random random(SeedFromEntropy());
  IntGrid matrix;
  for (auto& column : matrix) std::ranges::generate(column, [&] { return random.Range(0, 2); });
  return matrix;
}

}  // namespace zembrel::puzzle
