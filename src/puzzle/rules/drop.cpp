/*
 * Plays one move on a game. Drop has LandingCells check the move, paints the piece, clears the
 * full lines, and then brings hint, combo, score and outcome up to date. Each step changes the one
 * Game passed in and reports through a DropResult, so the order matters: gems are read before
 * their cells are erased, and the combo is counted before the bonus that depends on it.
 */
#include "puzzle/rules/drop.h"

#include <algorithm>
#include <stdexcept>

#include "puzzle/rules/scoring.h"

namespace zembrel::puzzle {
namespace {

// The gaps that the two guided tutorial steps leave for their piece.
constexpr std::array<BoardMask, kLastTutorialStep> kGuidedGaps = {
    MaskOf(Cell{3, 3}) | MaskOf(Cell{4, 3}) | MaskOf(Cell{5, 3}),
    MaskOf(Cell{2, 3}) | MaskOf(Cell{2, 4}) | MaskOf(Cell{2, 5}),
};

// `cells` must come from LandingCells, as nothing is tested here. The gem goes on after the plain
// colour because it replaces that of one cell, and the slot is emptied last because its shape is
// needed until then.
void Place(Game& game, Move move, const CellList& cells) {
  BottomMatrixData& piece = game.tray[move.slot];
  for (Cell cell : cells) game.board.Paint(cell, piece.blockType);
  // `gemPos` is in tray form, so the reference cell is taken off before the board position is
  // added: a gem on {2, 1} with reference {1, 1}, dropped at {4, 5}, lands on {5, 5}.
  if (!piece.gemType.empty()) game.board.Paint(move.at + piece.gemPos - ReferenceCell(piece.shape), piece.gemType);
  piece = EmptySlot();
}

// Gems beyond the target are still reported, with `left` held at 0: when one is left and two are
// cleared, both entries say 0.
std::vector<CollectedGem> CollectGems(GemModeData& gems, const BlockGrid& board, const CellList& cleared) {
  std::vector<CollectedGem> collected;
  for (Cell cell : cleared) {
    const auto type = std::ranges::find(gems.targetGemTypes, board[cell].blockType);
    if (type == gems.targetGemTypes.end()) continue;
    const int target = static_cast<int>(type - gems.targetGemTypes.begin());
    int& left = gems.targetGemLeft.at(target);
    left = std::max(0, left - 1);
    collected.push_back({cell, target, left});
  }
  return collected;
}

// A drop out of the hinted order spoils the hint for the rest of the tray; one in the wrong place does not.
bool FollowHint(ClassicData& classic, Move move, int usedSlots) {
  if (classic.bottomPutPoses.size() != kTraySlots || classic.bottomOrder.size() != kTraySlots) return false;
  // The piece has already left the tray, so `usedSlots` includes it: the first drop from a full
  // tray gives 1 and matches order 0.
  if (usedSlots == classic.bottomOrder[move.slot] + 1) return move.at == classic.bottomPutPoses[move.slot];
  classic.bottomPutPoses.clear();
  classic.bottomOrder.clear();
  return false;
}

// From kNoCombo (-1), the first clear gives 0 and the second 1. A miss leaves the streak alone
// until kMissesThatEndACombo of them come in a row.
void CountCombo(Game& game, DropResult& result) {
  GameData& data = game.gameData;
  if (result.lines.Count() > 0) {
    if (!game.InGuidedStep()) ++data.combo;
    data.noCombo = 0;
  } else if (++data.noCombo >= kMissesThatEndACombo && data.combo != kNoCombo) {
    result.endedCombo = data.combo;
    data.combo = kNoCombo;
  }
}

// Points go into the score at once; the combo bonus, for classic games only, is just reported.
void ScoreCalculate(Game& game, DropResult& result) {
  if (game.InGuidedStep() || game.gemModeData) return;
  const int lines = result.lines.Count();
  result.points = static_cast<int>(result.cells.size()) + LineScore(lines);
  if (result.allClear) result.points += kAllClearScore;
  game.gameData.normalScore += result.points;

  if (!game.classicData) return;
  result.comboBonus = ComboBonus(lines, game.gameData.combo);
  if (result.allClear) ++game.classicData->clearCount;
}

}  // namespace

std::optional<CellList> LandingCells(const Game& game, Move move) {
  if (move.slot < 0 || move.slot >= kTraySlots || game.tray[move.slot].used) return std::nullopt;
  // Starts from the free cells and, in a guided step, keeps only the gap of that step.
  // `tutorialIdx` is then 0 or 1, within kGuidedGaps.
  BoardMask allowed = ~MaskOf(game.board);
  if (game.InGuidedStep()) allowed &= kGuidedGaps[game.tutorialIdx];

  CellList cells = ToBoardForm(game.tray[move.slot].shape);
  for (Cell& cell : cells) {
    cell = cell + move.at;
    if ((MaskOf(cell) & allowed) == 0) return std::nullopt;
  }
  std::ranges::sort(cells);
  return cells;
}

DropResult Drop(Game& game, Move move) {
  std::optional<CellList> cells = LandingCells(game, move);
  // Thrown before anything in the game has changed.
  if (!cells) throw std::invalid_argument("the piece does not fit there");

  DropResult result;
  result.cells = std::move(*cells);
  // Read before Place, which empties the slot.
  result.color = game.tray[move.slot].blockType;
  Place(game, move, result.cells);
  result.boardAtDrop = game.board;

  result.lines = GetFullLines(game.board);
  const CellList cleared = result.lines.Cells();
  if (game.gemModeData) result.gems = CollectGems(*game.gemModeData, game.board, cleared);
  for (Cell cell : cleared) game.board.Erase(cell);

  result.followedHint = game.classicData && FollowHint(*game.classicData, move, game.UsedSlots());
  // `tutorialIdx` still has its old value here, so the drop that ends the tutorial cannot count as
  // an all-clear.
  result.allClear = !game.InTutorial() && CheckIsMatrixEmpty(game.board);
  CountCombo(game, result);
  ScoreCalculate(game, result);

  if (!game.InGuidedStep()) game.tutorialIdx = kNoTutorial;
  // A win is tested first: a drop that reaches the target and leaves no room for the other pieces
  // is won.
  if (IsWon(game)) {
    result.outcome = Outcome::Won;
  } else if (CheckDead(game)) {
    result.outcome = Outcome::Lost;
  }
  game.gameData.isEnd = result.outcome != Outcome::Playing;
  return result;
}

}  // namespace zembrel::puzzle
