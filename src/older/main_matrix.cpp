/*
 * Keeps a board of cells and works out what a placed piece does to it: where a shape fits, which
 * lines fill, what is cleared and what that scores. Fit tests read only the occupied flag, while
 * line tests read only the block type, so the two are written and reset together. A move is
 * checked with LandingCells and then handed as a cell list to PaintPlacement, which does not check
 * again that the cells are free. CheckDead asks the same fit question of every unused tray.
 */
#include "older/main_matrix.h"

#include <algorithm>

#include "engine/core/random.h"
#include "puzzle/rules/scoring.h"

namespace zembrel::older {
namespace {

bool LineFull(const MainMatrix& board, Cell first, Cell step, int length) {
  for (int i = 0; i < length; ++i) {
    if (!board[{first.x + step.x * i, first.y + step.y * i}].blockType) return false;
  }
  return true;
}

// The cell is copied out before it is reset, so the list keeps its block type. An already empty
// cell is skipped, which keeps the crossing of a full row and a full column from being listed
// twice: on an 8 by 8 board the two give 15 cells, not 16.
void Eliminate(MainMatrix& board, Cell pos, std::vector<MatrixBlock>& cleared) {
  MatrixBlock& cell = board[pos];
  if (!cell.occupied && !cell.blockType) return;
  cleared.push_back(cell);
  cell.occupied = false;
  cell.blockType.reset();
  cell.highlight = false;
}

}  // namespace

MainMatrix::MainMatrix(int lenX, int lenY, bool hasBlockBg, bool hasShadow) : lenX(lenX), lenY(lenY) {
  cells.reserve(static_cast<std::size_t>(lenX * lenY));
  // Column by column: with lenY 8, cell {2, 3} is entry 2 * 8 + 3 = 19.
  for (int x = 0; x < lenX; ++x) {
    for (int y = 0; y < lenY; ++y) cells.push_back({.x = x, .y = y, .hasShadow = hasShadow, .hasBlockBg = hasBlockBg});
  }
}

void SetBlockForSpecifiedMatrix(MainMatrix& matrix, bool occupied, std::optional<std::string> blockType, Cell pos) {
  if (!matrix.Contains(pos)) return;
  matrix[pos].occupied = occupied;
  matrix[pos].blockType = std::move(blockType);
}

void ClearSpecifiedMatrix(MainMatrix& matrix) {
  for (int x = 0; x < matrix.LenX(); ++x) {
    for (int y = 0; y < matrix.LenY(); ++y) SetBlockForSpecifiedMatrix(matrix, false, std::nullopt, {x, y});
  }
}

puzzle::BoardMask MaskOf(const MainMatrix& board) {
  puzzle::BoardMask mask = 0;
  for (int x = 0; x < board.LenX(); ++x) {
    for (int y = 0; y < board.LenY(); ++y) {
      if (board[{x, y}].occupied) mask |= puzzle::MaskOf(Cell{x, y});
    }
  }
  return mask;
}

std::optional<puzzle::CellList> LandingCells(const Shape& shape, const MainMatrix& board, Cell at) {
  if (shape.empty()) return std::nullopt;
  puzzle::CellList cells;
  for (Cell cell : shape) {
    // The shape's first cell lands on `at` and the rest keep their offset from it: {1, 0}, {1, 1}
    // placed at {4, 4} covers {4, 4}, {4, 5}.
    const Cell pos = at + (cell - shape.front());
    if (!board.Contains(pos) || board[pos].occupied) return std::nullopt;
    cells.push_back(pos);
  }
  return cells;
}

bool CheckShapePaintableInMatrix(const Shape& poses, const MainMatrix& matrix) {
  if (matrix.LenX() == kMainLen && matrix.LenY() == kMainLen && !poses.empty()) {
    return puzzle::FittingOrigins(AnchorForm(poses), MaskOf(matrix)) != 0;
  }
  for (int x = 0; x < matrix.LenX(); ++x) {
    for (int y = 0; y < matrix.LenY(); ++y) {
      if (matrix[{x, y}].occupied) continue;
      // An empty shape fits wherever one cell is free.
      if (poses.empty() || LandingCells(poses, matrix, {x, y})) return true;
    }
  }
  return false;
}

bool CheckMainMatrixClear(const MainMatrix& matrix) {
  for (int x = 0; x < matrix.LenX(); ++x) {
    for (int y = 0; y < matrix.LenY(); ++y) {
      if (matrix[{x, y}].occupied) return false;
    }
  }
  return true;
}

bool CheckDead(const std::vector<BottomMatrixData>& trays, const MainMatrix& board) {
  bool anyOffered = false;
  for (const BottomMatrixData& tray : trays) {
    if (tray.used) continue;
    anyOffered = true;
    if (CheckShapePaintableInMatrix(tray.shape, board)) return false;
  }
  // With every tray used, or none at all, the game is not dead.
  return anyOffered;
}

std::string GetRandomBlockType(bool forGem, Random& random) {
  return forGem ? std::string(random.Pick(puzzle::kGemTypes)) : std::string(random.Pick(puzzle::kPlainColors));
}

BottomMatrixData DealGemTray(const Shape& shape, float gemChance, const std::vector<std::string>& wanted,
                             Random& random) {
  const bool carriesGem = gemChance > random.Value();
  // A gem was drawn but none is wanted, so the tray comes back already used, without a piece.
  if (carriesGem && wanted.empty()) return {.used = true};
  BottomMatrixData tray{.shape = shape, .blockType = GetRandomBlockType(false, random)};
  if (carriesGem) {
    tray.gemType = random.Pick(wanted);
    tray.gemPos = random.Pick(tray.shape);
  }
  return tray;
}

Placement PaintPlacement(MainMatrix& board, GameData& data, const GameMode& mode, const std::string& blockType,
                         const puzzle::CellList& poses) {
  data.enableDrag = false;
  for (Cell pos : poses) SetBlockForSpecifiedMatrix(board, true, blockType, pos);

  Placement placed;
  // Columns and rows are both tested before anything is cleared; otherwise clearing a column would
  // break a full row that crosses it.
  for (int x = 0; x < board.LenX(); ++x) {
    if (LineFull(board, {x, 0}, {0, 1}, board.LenY())) placed.fullXs.push_back(x);
  }
  for (int y = 0; y < board.LenY(); ++y) {
    if (LineFull(board, {0, y}, {1, 0}, board.LenX())) placed.fullYs.push_back(y);
  }
  for (int x : placed.fullXs) {
    for (int y = 0; y < board.LenY(); ++y) Eliminate(board, {x, y}, placed.clearedCells);
  }
  for (int y : placed.fullYs) {
    for (int x = 0; x < board.LenX(); ++x) Eliminate(board, {x, y}, placed.clearedCells);
  }

  placed.eliminationCount = static_cast<int>(placed.fullXs.size() + placed.fullYs.size());
  placed.linePoints = puzzle::LineScore(placed.eliminationCount);
  if (!mode.InGuidedStep() && !mode.isGemGame) {
    placed.scoredAtOnce = static_cast<int>(poses.size()) + placed.linePoints;
    data.normalScore += placed.scoredAtOnce;
  }
  placed.isAllCleared = CheckMainMatrixClear(board) && mode.tutorialIdx < 0 && !blockType.empty();

  if (placed.eliminationCount == 0) {
    // The miss is counted first, so the combo ends on the very miss that reaches the limit.
    if (++data.noCombo >= puzzle::kMissesThatEndACombo) data.combo = kNoCombo;
  } else {
    // Raised before the bonus is worked out, so the bonus counts this clear too. The combo and
    // all-clear scores are only returned here, not added to normalScore.
    if (!mode.InGuidedStep()) ++data.combo;
    data.noCombo = 0;
    if (!mode.isGemGame && mode.hasClassicData) {
      placed.comboScore = puzzle::ComboBonus(placed.eliminationCount, data.combo);
    }
  }
  if (placed.isAllCleared && !mode.isGemGame) placed.allClearScore = puzzle::kAllClearScore;
  return placed;
}

}  // namespace zembrel::older
