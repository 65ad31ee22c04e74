// The older build and this one agree wherever they play by the same rules: where a piece fits, when a board is
// dead, what clears and what it scores. Both play the same random moves here and are compared after each.

#include <gtest/gtest.h>

#include <tuple>

#include "engine/core/random.h"
#include "older/game_const.h"
#include "older/main_matrix.h"
#include "older/rule_tables.h"
#include "puzzle/rules/board.h"
#include "puzzle/rules/drop.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/shape.h"

namespace zembrel::older {
namespace {

// One game held twice. The host keeps its board, tray and scores in one Game, while the older
// build spreads them over board, data and trays, so whatever the test does to one side it must do
// to the other.
struct Twins {
  puzzle::Game host;
  MainMatrix board{kMainLen, kMainLen, true, false};
  GameData data;
  std::vector<BottomMatrixData> trays;
};

// Marks the older build's trays as used, so the first pass of the random loop deals before
// anything is compared. Only the host's combo is set here, so the older build's data must start at
// the same value by default.
Twins NewClassicTwins() {
  Twins twins;
  twins.host.classicData = puzzle::ClassicData{};
  twins.host.gameData.combo = puzzle::kNoCombo;
  twins.trays.assign(kTraySlots, BottomMatrixData{.used = true});
  return twins;
}

// Draws once per slot and hands that shape to both builds, so slot numbers mean the same piece on
// either side. The older tray's used flag is not named and falls back to its default, which ends
// the used state of the last deal.
void Deal(Twins& twins, Random& random) {
  const std::vector<const Shape*> shapes = GetAllShapes();
  for (int slot = 0; slot < kTraySlots; ++slot) {
    const Shape& shape = *random.Pick(shapes);
    twins.host.tray[slot] = puzzle::FilledSlot(shape, "red");
    twins.trays[slot] = {.shape = shape, .blockType = "red"};
  }
}

// Compares masks, so it sees which cells are filled but not the colours of the blocks.
bool SameBoard(const Twins& twins) { return puzzle::MaskOf(twins.host.board) == MaskOf(twins.board); }

TEST(SharedRules, BothBuildsAgreeMoveByMove) {
  int drops = 0;
  int clears = 0;
  int combos = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    // The seed decides both the pieces and the moves, so a failing game can be played again from
    // the seed in its message. The drop number there runs on across seeds.
    Random random(seed);
    Twins twins = NewClassicTwins();
    while (true) {
      if (std::ranges::all_of(twins.trays, &BottomMatrixData::used)) Deal(twins, random);
      const bool dead = CheckDead(twins.trays, twins.board);
      // This must stop the test rather than merely record a failure: both games have to end at the
      // same move, and the move search below relies on a piece that still fits.
      ASSERT_EQ(dead, puzzle::CheckDead(twins.host)) << "seed " << seed << " drop " << drops;
      if (dead) break;

      // Tries each slot at each cell of the board, used slots included. For a used slot fits is
      // false, so the host must offer no landing there.
      std::vector<puzzle::Move> moves;
      for (int slot = 0; slot < kTraySlots; ++slot) {
        const bool fits = !twins.trays[slot].used && CheckShapePaintableInMatrix(twins.trays[slot].shape, twins.board);
        bool hostFits = false;
        for (int x = 0; x < kMainLen; ++x) {
          for (int y = 0; y < kMainLen; ++y) {
            if (puzzle::LandingCells(twins.host, {slot, {x, y}})) {
              moves.push_back({slot, {x, y}});
              hostFits = true;
            }
          }
        }
        ASSERT_EQ(fits, hostFits) << "seed " << seed << " slot " << slot;
      }
      // Mostly the move that clears most, so that clears, combos and all-clears come up often.
      puzzle::Move move = random.Pick(moves);
      if (random.Value() < 0.7f) {
        // Starting at -1 lets a move that clears nothing win when no move clears a line. Ties keep
        // the earliest candidate, as only a higher count replaces it.
        int most = -1;
        for (const puzzle::Move& candidate : moves) {
          // The trial works on a mask taken from the board, so neither game changes. With seven
          // cells of a row filled, adding the eighth gives a count of 1.
          puzzle::BoardMask after = puzzle::MaskOf(twins.host.board);
          const puzzle::CellList landing = *puzzle::LandingCells(twins.host, candidate);
          for (Cell cell : landing) after |= puzzle::MaskOf(cell);
          const int lines = puzzle::FindFullLines(after).Count();
          if (lines > most) std::tie(most, move) = std::pair(lines, candidate);
        }
      }
      const Shape& shape = twins.trays[move.slot].shape;

      // The host holds a piece by its lowest-x cell, the older build by its first.
      const Cell anchor = move.at + (shape.front() - puzzle::ReferenceCell(shape));
      // Worked out before either build moves, since the drop fills these cells. It also shows that
      // the older build accepts the landing the host offered.
      const std::optional<puzzle::CellList> cells = LandingCells(shape, twins.board, anchor);
      ASSERT_TRUE(cells);

      const puzzle::DropResult hostResult = puzzle::Drop(twins.host, move);
      const Placement placed = PaintPlacement(twins.board, twins.data, {.hasClassicData = true}, "red", *cells);
      // PaintPlacement is not given the trays, so the test marks the slot itself. Otherwise the
      // piece would stay playable and the next deal would not come.
      twins.trays[move.slot].used = true;
      ++drops;
      // Adds one for a drop that cleared anything, so two lines at once still count as one.
      clears += placed.eliminationCount > 0;
      combos += placed.comboScore > 0;

      ASSERT_TRUE(SameBoard(twins)) << "seed " << seed << " drop " << drops;
      EXPECT_EQ(placed.eliminationCount, hostResult.lines.Count());
      EXPECT_EQ(placed.isAllCleared, hostResult.allClear);
      // The host's points already include the all-clear score, which the older build reports
      // apart. The combo bonus stands outside both sums.
      EXPECT_EQ(placed.scoredAtOnce + placed.allClearScore, hostResult.points);
      EXPECT_EQ(placed.comboScore, hostResult.comboBonus);
      // Pays in what the calls leave to their caller: all-clear and combo scores for the older
      // build, only the combo bonus for the host. The totals feed the next move, so a difference
      // ends the test.
      twins.data.normalScore += placed.allClearScore;
      twins.host.gameData.normalScore += hostResult.comboBonus;
      twins.data.normalScore += placed.comboScore;
      ASSERT_EQ(twins.data.normalScore, twins.host.gameData.normalScore);
      ASSERT_EQ(twins.data.combo, twins.host.gameData.combo);
      ASSERT_EQ(twins.data.noCombo, twins.host.gameData.noCombo);
    }
  }
  // The moves must reach what is compared.
  EXPECT_GT(drops, 400);
  EXPECT_GT(clears, 100);
  EXPECT_GT(combos, 20);
}

// The moves that random play seldom reaches: an all-clear, a row and a column at once, a combo carried on.
TEST(SharedRules, BothBuildsAgreeOnAllClearsCrossingLinesAndCombos) {
  // Both ends are included: row(0, 0, 6) fills x 0 to 6 and leaves only x 7 open.
  const auto row = [](int y, int from, int to) {
    std::vector<Cell> cells;
    for (int x = from; x <= to; ++x) cells.push_back({x, y});
    return cells;
  };
  const auto column = [](int x, int from, int to) {
    std::vector<Cell> cells;
    for (int y = from; y <= to; ++y) cells.push_back({x, y});
    return cells;
  };
  const auto join = [](std::vector<Cell> a, const std::vector<Cell>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Each case starts from its own board and combo. With x 0 to 5 filled and a block at {3, 3}, a
  // two-cell piece at {6, 0} completes the row, but the block stays, so it is no all-clear.
  const struct {
    const char* name;
    std::vector<Cell> board;
    const char* piece;
    Cell anchor;  // Of the older build's piece, its first cell.
    int combo;    // Before the move.
    int lines;
    bool allClear;
  } moves[] = {
      {"a row that empties the board", row(0, 0, 6), "1_D_1", {7, 0}, kNoCombo, 1, true},
      {"a row and a column at once", join(row(0, 0, 6), column(7, 1, 7)), "1_D_1", {7, 0}, kNoCombo, 2, true},
      {"two rows by one upright piece", join(row(0, 0, 6), row(1, 0, 6)), "2_I_2", {7, 0}, kNoCombo, 2, true},
      {"a row with a block left over", join(row(0, 0, 5), {{3, 3}}), "2_I_1", {6, 0}, kNoCombo, 1, false},
      {"a combo carried on", join(row(0, 0, 5), {{3, 3}}), "2_I_1", {6, 0}, 2, 1, false},
      {"nothing cleared ends no combo at once", {{3, 3}}, "1_D_1", {0, 0}, 2, 0, false},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    Twins twins = NewClassicTwins();
    for (Cell cell : m.board) {
      twins.host.board.Paint(cell, "blue");
      SetBlockForSpecifiedMatrix(twins.board, true, "blue", cell);
    }
    twins.host.gameData.combo = m.combo;
    twins.data.combo = m.combo;
    const Shape& shape = *GetShapeByName(m.piece);
    // Only the host plays from a tray here; the older build is handed its cells directly.
    twins.host.tray[0] = puzzle::FilledSlot(shape, "red");
    const std::optional<puzzle::CellList> cells = LandingCells(shape, twins.board, m.anchor);
    ASSERT_TRUE(cells);
    // Turns the older anchor into the host's. If the first cell were {1, 0} and the reference cell
    // {0, 1}, the difference would be {1, -1}, and anchor {4, 2} would become {3, 3}.
    const puzzle::Move move{0, m.anchor - (shape.front() - puzzle::ReferenceCell(shape))};
    const puzzle::DropResult hostResult = puzzle::Drop(twins.host, move);
    const Placement placed = PaintPlacement(twins.board, twins.data, {.hasClassicData = true}, "red", *cells);
    EXPECT_TRUE(SameBoard(twins));
    // Both builds are held to the table as well as to each other, so a mistake they share would
    // show.
    EXPECT_EQ(placed.eliminationCount, m.lines);
    EXPECT_EQ(hostResult.lines.Count(), m.lines);
    EXPECT_EQ(placed.isAllCleared, m.allClear);
    EXPECT_EQ(hostResult.allClear, m.allClear);
    EXPECT_EQ(placed.allClearScore > 0, m.allClear);
    EXPECT_EQ(placed.scoredAtOnce + placed.allClearScore, hostResult.points);
    EXPECT_EQ(placed.comboScore, hostResult.comboBonus);
    // A bonus needs both a running combo and a cleared line: combo 2 with one line pays, combo 2
    // with none does not.
    EXPECT_EQ(placed.comboScore > 0, m.combo >= 1 && m.lines > 0);
    EXPECT_EQ(twins.data.combo, twins.host.gameData.combo);
    EXPECT_EQ(twins.data.noCombo, twins.host.gameData.noCombo);
  }
}

}  // namespace
}  // namespace zembrel::older
