#pragma once

#include <optional>
#include <string>
#include <vector>

#include "older/game_const.h"
#include "puzzle/rules/board_mask.h"

namespace zembrel {
class Random;
}

// The play screen's board model: every grid indexed [x, y], (0, 0) the lower-left cell. The screen draws each cell
// from its state; nothing here knows the screen.
namespace zembrel::older {

inline constexpr int kMainLen = 8;
inline constexpr int kBottomLen = 5;
inline constexpr int kNewGameRevives = 5;
inline constexpr int kNoCombo = -1;
inline constexpr int kNoTutorial = -1;

struct MatrixBlock {
  int x = 0;
  int y = 0;
  bool hasShadow = false;   // Tray cells stand raised.
  bool highlight = false;   // A gem lit because the preview would clear its line.
  bool hasBlockBg = false;  // Board cells show an empty-cell background.
  bool occupied = false;
  // Null for no block. Set on a free cell, it is a preview ghost.
  std::optional<std::string> blockType;

  friend bool operator==(const MatrixBlock&, const MatrixBlock&) = default;
};

class MainMatrix {
 public:
  MainMatrix() = default;
  MainMatrix(int lenX, int lenY, bool hasBlockBg, bool hasShadow);

  int LenX() const { return lenX; }
  int LenY() const { return lenY; }
  bool Contains(Cell pos) const { return pos.x >= 0 && pos.y >= 0 && pos.x < lenX && pos.y < lenY; }
  MatrixBlock& operator[](Cell pos) { return cells.at(pos.x * lenY + pos.y); }
  const MatrixBlock& operator[](Cell pos) const { return cells.at(pos.x * lenY + pos.y); }

  friend bool operator==(const MainMatrix&, const MainMatrix&) = default;

 private:
  int lenX = 0;
  int lenY = 0;
  std::vector<MatrixBlock> cells;  // x-major.
};

struct BottomMatrixData {
  Shape shape;  // Tray form; placements name where its first cell goes. Empty before the first deal.
  std::optional<std::string> blockType;
  bool used = false;
  std::string gemType;  // Empty when the piece carries no gem.
  Cell gemPos;
};

struct GameData {
  int adventureLevelId = 0;
  bool isEnd = false;
  bool enableDrag = false;
  int normalScore = 0;
  bool inFillAnim = false;
  int leftReviveTimes = kNewGameRevives;
  int noCombo = 0;
  int combo = kNoCombo;
  std::vector<std::string> fixedShapeNames;
  int fixedIdx = 0;
};

struct ClassicData {
  bool newRecord = false;
};

struct GemModeData {
  std::vector<std::string> targetGemTypes;
  std::vector<int> targetGemLeft;
  std::vector<int> targetGemNeed;
};

struct ScoreModeData {
  int targetScore = 0;
};

// Outside the grid nothing happens.
void SetBlockForSpecifiedMatrix(MainMatrix& matrix, bool occupied, std::optional<std::string> blockType, Cell pos);
void ClearSpecifiedMatrix(MainMatrix& matrix);

// Whether the shape, with its anchor on some free cell, lies on free cells only. Ghosts count as free.
bool CheckShapePaintableInMatrix(const Shape& poses, const MainMatrix& matrix);
bool CheckMainMatrixClear(const MainMatrix& matrix);
// Whether a tray still offers pieces and none of them fits. With every tray used it is false: a deal is due.
bool CheckDead(const std::vector<BottomMatrixData>& trays, const MainMatrix& board);

// The occupied cells of a board of 8 by 8 cells, the form that the shared rules take.
puzzle::BoardMask MaskOf(const MainMatrix& board);

// Any gem type or any colour, with equal chance.
std::string GetRandomBlockType(bool forGem, Random& random);
// One tray of a gem level's deal, its piece `shape` offered with a gem at `gemChance`. The chance is drawn first; a
// piece that carries a gem then draws its colour, its gem among the kinds still `wanted`, and its gem cell, in that
// order. A gem drawn with no kind still wanted leaves the tray spent.
BottomMatrixData DealGemTray(const Shape& shape, float gemChance, const std::vector<std::string>& wanted,
                             Random& random);

// What the game is, as the placement rule needs to know it.
struct GameMode {
  int tutorialIdx = kNoTutorial;
  bool isGemGame = false;
  bool hasClassicData = false;

  // The first two tutorial steps neither score nor count combos.
  bool InGuidedStep() const { return tutorialIdx == 0 || tutorialIdx == 1; }
};

// What one placement did. Points already in the score are apart from those that the feedback adds later.
struct Placement {
  std::vector<int> fullXs;
  std::vector<int> fullYs;
  int eliminationCount = 0;
  bool isAllCleared = false;
  int linePoints = 0;
  int scoredAtOnce = 0;  // Cells placed plus the line points.
  int comboScore = 0;    // Added once the combo badge has shown.
  int allClearScore = 0;
  std::vector<MatrixBlock> clearedCells;  // As they were, once each; gems among them are collected.
};

// Paints the piece's cells as placed blocks and runs the rule: full lines (cells with a block type) are found and
// cleared, columns first, the placement is scored into `data.normalScore` and the combo counted.
Placement PaintPlacement(MainMatrix& board, GameData& data, const GameMode& mode, const std::string& blockType,
                         const puzzle::CellList& poses);

// The board cells on which the piece lands when its anchor is on `at`; none when it does not fit there.
std::optional<puzzle::CellList> LandingCells(const Shape& shape, const MainMatrix& board, Cell at);

}  // namespace zembrel::older
