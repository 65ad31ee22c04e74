/*
 * Checks how pieces are dealt and how the level of the day is made. The dealer first hands out the
 * names fixed in the game data, then chooses each slot by the difficulty table that applies, and
 * RefreshBottomShapes puts such a deal into a game's tray together with gems and the hint. The
 * daily tests show that a level depends only on the date, the step and the progress passed in,
 * because the generator is seeded from the local day. Tests edit the tables of their fixture
 * before dealing to force one branch or another.
 */
#include "puzzle/rules/dealer.h"

#include <gmock/gmock.h>

#include <set>
#include <utility>

#include "engine/core/log.h"
#include "puzzle/rules/auto_player.h"
#include "puzzle/rules/daily_level.h"
#include "support/puzzle/puzzle_fixtures.h"
#include "support/scoped_environment.h"

namespace zembrel::puzzle {
namespace {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;

// Members are initialised in the order they are declared, so both generators have to stay above
// the dealer that is built with them. Their fixed seeds make every run deal alike.
class Dealing : public testing::Test, protected test::ShippedRules {
 protected:
  Random random{3};
  Random shuffle{4};
  Dealer dealer{tables, catalogue, 0, random, shuffle};
  GameData data;
};

TEST_F(Dealing, AnEmptyBoardGetsFixedPiecesInOrderThenLargeOnes) {
  data.fixedShapeNames = {"S_1_D_1", "S_2_I_1", "S_2_X_1", "S_2_I_2", "no such piece"};
  // The deal advances the position in data, so the next call goes on with the fourth name instead
  // of starting again.
  EXPECT_THAT(dealer.UseClassic(data, 0, 0, 0), ElementsAre("S_1_D_1", "S_2_I_1", "S_2_X_1"));

  const auto rest = dealer.UseClassic(data, 0, 0, 0);
  EXPECT_EQ(rest[0], "S_2_I_2");
  // The fifth name is unknown to the catalogue; its slot is filled with a real piece instead.
  for (const std::string& name : rest) EXPECT_TRUE(catalogue.GetShapePosByName(name));

  // The fixed names are used up by now, and on an empty board the dealer leaves out pieces of one
  // or two cells.
  for (int deal = 0; deal < 50; ++deal) {
    for (const std::string& name : dealer.UseClassic(data, 0, 0, 0)) EXPECT_GE(NumberInName(name), 3);
  }
}

TEST_F(Dealing, TheTableDecidesBetweenOptimalFittingAndHardPieces) {
  const BoardMask crowded = MaskOf(test::CrowdedBoard());
  tables.difficultyConfigType = 10;
  // The gap is three by three at the left of the bottom rows. The piece of nine cells fills it and
  // clears three rows, so it ranks best.
  EXPECT_THAT(dealer.UseClassic(data, MaskOf(test::BoardOf({"...#####", "...#####", "...#####"})), 0, 0),
              Contains("S_9_D_1"));

  tables.difficultyConfigType = 11;
  // The crowded board has only single free cells, so a slot that must fit can hold nothing but the
  // single block.
  EXPECT_THAT(dealer.UseClassic(data, crowded, 0, 0), Each("S_1_D_1"));

  tables.difficultyConfigType = 12;
  // The one piece that fits must not betray itself by its slot: over 30 deals it has to turn up in
  // all three.
  std::set<std::ptrdiff_t> rescueSlots;
  for (int deal = 0; deal < 30; ++deal) {
    const auto hard = dealer.UseClassic(data, crowded, 0, 0);
    EXPECT_THAT(hard, Contains("S_1_D_1").Times(1)) << "one piece always fits";
    rescueSlots.insert(std::ranges::find(hard, "S_1_D_1") - hard.begin());
  }
  EXPECT_EQ(rescueSlots.size(), 3u);
}

// A mistaken edit of the table must not stop the game: a slot told to choose among no pieces, or fewer than none,
// takes the best one.
TEST_F(Dealing, AnOptimalSlotOfNoLengthTakesTheBestPiece) {
  const BoardMask board = MaskOf(test::BoardOf({"...#####", "...#####", "...#####"}));
  for (int length : {0, -1, -7}) {
    SCOPED_TRACE(length);
    // Chance 1 for an optimal pick and 0 for a random one leave only the optimal branch, where the
    // length is used.
    const SlotDifficulty slot = {.OptLen = length, .OptProb = 1, .RandProb = 0};
    // This single table has one row, from score 0, with the same rule for all three slots.
    tables.ClassicDifficultyConfigs = {{"ClassicDifficultyConfig_0", {{0, {slot, slot, slot}}}}};
    EXPECT_THAT(dealer.UseClassic(data, board, 0, 0), Contains("S_9_D_1"));
  }
}

// A mistaken edit of the preview table may leave a shape of the catalogue without a tray form. Such a shape cannot be
// dealt, neither as a replacement nor as the piece that fits, even when it is the first one of the catalogue that fits.
TEST_F(Dealing, AShapeWithoutATrayFormIsNeverDealt) {
  std::erase_if(tables.ShapePosConfig, [](const Named<Shape>& preview) { return preview.value.Name == "S_1_D_1"; });
  // The catalogue was built from the full preview table; it has to be rebuilt before it lacks the
  // single block.
  catalogue.CreateShapes(tables);
  struct Case {
    const char* name;
    // aPieceFits tells whether a piece that can still be dealt fits on this board. With the single
    // block gone, nothing does on the crowded one.
    BlockGrid board;
    bool aPieceFits;
  };
  const Case cases[] = {
      {"only the single block fits", test::CrowdedBoard(), false},
      // Beside the single blocks of the crowded board, one gap of two cells side by side.
      {"a domino fits too",
       test::BoardOf({"#..###.#", "###.####", "#####.#.", "#.######", "####.###", "##.###.#", ".###.###", "##.###.#"}),
       true},
  };
  for (const Case& c : cases) {
    for (int type : {10, 11, 12}) {
      SCOPED_TRACE(testing::Message() << c.name << ", type " << type);
      tables.difficultyConfigType = type;
      // Also ask for the missing shape by name. The index is set back because the deal of the
      // previous round has moved it on.
      data.fixedShapeNames = {"S_1_D_1"};
      data.fixedIdx = 0;
      const auto names = dealer.UseClassic(data, MaskOf(c.board), 0, 0);
      ASSERT_EQ(names.size(), 3u);
      for (const std::string& name : names) EXPECT_TRUE(catalogue.GetShapePosByName(name)) << name;

      Game game = NewClassicGame({}, random);
      game.board = c.board;
      dealer.RefreshBottomShapes(game);
      // The tray is full even when the deal ends the game, as happens when none of its pieces can
      // be placed.
      EXPECT_EQ(game.UsedSlots(), 0);
      EXPECT_EQ(game.gameData.isEnd, !c.aPieceFits) << "a dealt piece fits where one that can be dealt does";
    }
  }
}

TEST_F(Dealing, SpentRevivesLowerTheDifficulty) {
  // Two spent revives take 2000 off the score, so 2500 counts as 500, and 1500 stops at 0 instead
  // of going negative. Only the first entry has to spell out its type; the others follow it.
  for (const auto& [score, revives, expected] : {std::array{2500, 2, 2500}, {2500, 0, 500}, {1500, 0, 0}}) {
    Game game = NewClassicGame({}, random);
    game.gameData.normalScore = score;
    game.gameData.leftReviveTimes = revives;
    EXPECT_EQ(DifficultyScore(game), expected);
  }
}

TEST_F(Dealing, GemPiecesCarryOnlyGemsThatAreStillNeeded) {
  // A chance above 1 always yields a gem and 0 never does. Three gems are left, so the middle row
  // applies: the first row would give slot 1 a gem too, the last would give none. Red needs no
  // more, so every gem has to be pink.
  tables.gemChances = {{0, {1.1f, 1.1f, 1.1f}}, {3, {1.1f, 0, 1.1f}}, {4, {0, 0, 0}}};
  Game game = NewGemLevel({{}, {}, {{"red", 0}, {"pink", 3}}}, 1, random);
  dealer.RefreshBottomShapes(game);

  EXPECT_EQ(game.tray[1].gemType, "");
  for (int slot : {0, 2}) {
    EXPECT_EQ(game.tray[slot].gemType, "gem_pink");
    EXPECT_THAT(game.tray[slot].shape, Contains(game.tray[slot].gemPos));
  }
}

TEST_F(Dealing, AnEndedGameGetsNoDeal) {
  Game game = NewClassicGame({}, random);
  game.gameData.isEnd = true;
  dealer.RefreshBottomShapes(game);
  EXPECT_TRUE(game.IsTrayEmpty());
  EXPECT_TRUE(game.gameData.isEnd);
}

TEST_F(Dealing, APlayerWhoFollowsTheHintIsPraisedForEveryShape) {
  std::set<CellList> praised;
  for (int deal = 0; deal < 300; ++deal) {
    Game game = NewClassicGame({}, random);
    game.board = test::RandomBoard(random, 0.05f);
    // Forces each of the 41 shapes in turn into the deals, at least seven times over 300 rounds.
    game.gameData.fixedShapeNames = {catalogue.GetAllShapesName()[deal % 41]};
    dealer.RefreshBottomShapes(game);
    // A copy, because the drops below change the game while the hint must stay as it was dealt.
    const ClassicData hint = *game.classicData;
    for (int step = 0; step < kTraySlots; ++step) {
      // bottomOrder gives the step for each slot; searching it for the step turns that round and
      // finds the slot to play now. An order of 1, 0, 2 means that slot 1 goes first.
      const int slot = static_cast<int>(std::ranges::find(hint.bottomOrder, step) - hint.bottomOrder.begin());
      praised.insert(game.tray[slot].shape);
      ASSERT_TRUE(Drop(game, {slot, hint.bottomPutPoses[slot]}).followedHint);
    }
  }
  EXPECT_EQ(praised.size(), 41u);
}

class DailyLevel : public testing::Test, protected test::ShippedRules {
 protected:
  AdventureLevel Level(int which, int total) { return GetAdventureLevel(tables, random, 2026, 3, 2, which, total); }

  // The day number depends on the time zone, so the tests fix it and do not rely on that of the
  // machine.
  test::ScopedEnvironment zone{"TZ", "UTC"};
  Random random;
};

TEST_F(DailyLevel, TheSeedIsTheLocalDayNumberFollowedByTheStep) {
  // The second of March 2026 is day 20514 since 1970, and step 7 is written behind it: 205147.
  EXPECT_EQ(Level(7, 100).seed, 205147);
  // The joined number needs more than 32 bits; the seed keeps the low 32 of them.
  EXPECT_EQ(DailySeed(20514, 1'000'000), static_cast<std::int32_t>(205141000000));
  const test::ScopedEnvironment east("TZ", "Asia/Tokyo");
  // Midnight in Tokyo is still the previous day in UTC, so the day is 20513 there.
  EXPECT_EQ(Level(7, 100).seed, 205137);
}

TEST_F(DailyLevel, IsTheSameEveryTimeAndItsGemsAreItsTargets) {
  for (int which = 0; which < 70; ++which) {
    const LevelInfo first = Level(which, 100).level;
    // Making the level reseeds the shared generator, so the draw that follows is the same after
    // each call.
    const float nextDraw = random.Value();
    ASSERT_TRUE(Level(which, 100).level == first);
    EXPECT_EQ(random.Value(), nextDraw) << "the generator stays seeded";
    for (const auto& cell : first.board) {
      // Exactly one of the two is set for each cell.
      EXPECT_NE(cell.color.empty(), cell.gem.empty());
      if (!cell.gem.empty()) EXPECT_THAT(first.target, Contains(testing::Key(cell.gem)));
    }
  }
}

TEST_F(DailyLevel, KindsRepeatAfterFiftyAndTargetsFollowProgress) {
  tables.AdventureLevelConfig = {{41, {"Gem", 2}}, {42, {"Gem", 3}}, {43, {"Gem", 9}}};
  std::vector<std::string> errors;
  const LogListener listener([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) errors.emplace_back(text);
  });
  // Levels are counted from 0, so 60 is step 61. Past step 50 the last ten rows repeat: 60 takes
  // row 41, 51 takes row 42 and 52 takes row 43. However far the progress, a target does not fall
  // below one gem.
  EXPECT_THAT(Level(60, 100000).level.target, ElementsAre(testing::Pair(testing::_, 1), testing::Pair(testing::_, 1)));
  // exchange empties the list while handing it over, so the next check sees only newer messages.
  EXPECT_THAT(std::exchange(errors, {}), ElementsAre("41 2 Gem")) << "the kind found is logged";
  Level(44, 100);
  EXPECT_THAT(errors, testing::IsEmpty()) << "a kind that the table lacks is not";

  const auto targets = Level(51, 10).level.target;
  EXPECT_EQ(targets.size(), 3u);
  EXPECT_NEAR(targets[0].second, 33, 7);

  // Row 43 asks for nine kinds of gem, which no level has, and the result is then not a gem level.
  EXPECT_FALSE(Level(52, 100).isGem) << "there is no level of that kind";
  EXPECT_THAT(Level(0, 0).level.target, ElementsAre(testing::Pair("score", 50)));
  EXPECT_EQ(WithScoreTarget({}, 437, 1, random).target[0].second, 480);
}

}  // namespace
}  // namespace zembrel::puzzle
