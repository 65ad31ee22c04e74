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

struct Twins {
  puzzle::Game host;
  MainMatrix board{kMainLen, kMainLen, true, false};
  GameData data;
  std::vector<BottomMatrixData> trays;
};

Twins NewClassicTwins() {
  Twins twins;
  twins.host.classicData = puzzle::ClassicData{};
  twins.host.gameData.combo = puzzle::kNoCombo;
  twins.trays.assign(kTraySlots, BottomMatrixData{.used = true});
  return twins;
}

void Deal(Twins& twins, Random& random) {
  const std::vector<const Shape*> shapes = GetAllShapes();
  for (int slot = 0; slot < kTraySlots; ++slot) {
    const Shape& shape = *random.Pick(shapes);
    twins.host.tray[slot] = puzzle::FilledSlot(shape, "red");
    twins.trays[slot] = {.shape = shape, .blockType = "red"};
  }
}

bool SameBoard(const Twins& twins) { return puzzle::MaskOf(twins.host.board) == MaskOf(twins.board); }

TEST(SharedRules, BothBuildsAgreeMoveByMove) {
  int drops = 0;
  int clears = 0;
  int combos = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    Random random(seed);
    Twins twins = NewClassicTwins();
    while (true) {
      if (std::ranges::all_of(twins.trays, &BottomMatrixData::used)) Deal(twins, random);
      const bool dead = CheckDead(twins.trays, twins.board);
      ASSERT_EQ(dead, puzzle::CheckDead(twins.host)) << "seed " << seed << " drop " << drops;
      if (dead) break;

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
        int most = -1;
        for (const puzzle::Move& candidate : moves) {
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
      const std::optional<puzzle::CellList> cells = LandingCells(shape, twins.board, anchor);
      ASSERT_TRUE(cells);

      const puzzle::DropResult hostResult = puzzle::Drop(twins.host, move);
      const Placement placed = PaintPlacement(twins.board, twins.data, {.hasClassicData = true}, "red", *cells);
      twins.trays[move.slot].used = true;
      ++drops;
      clears += placed.eliminationCount > 0;
      combos += placed.comboScore > 0;

      ASSERT_TRUE(SameBoard(twins)) << "seed " << seed << " drop " << drops;
      EXPECT_EQ(placed.eliminationCount, hostResult.lines.Count());
      EXPECT_EQ(placed.isAllCleared, hostResult.allClear);
      EXPECT_EQ(placed.scoredAtOnce + placed.allClearScore, hostResult.points);
      EXPECT_EQ(placed.comboScore, hostResult.comboBonus);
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

}  // namespace
}  // namespace zembrel::older
