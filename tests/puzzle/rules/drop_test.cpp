/*
 * Plays single drops on prepared boards and checks what each does to score, combo, gems, hint and
 * outcome, then when a revive is offered and that the records survive being saved. A drop names a
 * tray slot and the board cell for the piece's lowest cell; it paints the piece, clears full lines
 * and decides whether the game goes on. Which mode data a game carries, classic, gem or score,
 * settles which of these rules apply. In the board texts # is a plain block and a capital letter a
 * gem.
 */
#include "puzzle/rules/drop.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "puzzle/rules/records_json.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;
using testing::ElementsAre;

const CellList kSingle = {{2, 2}};

// In tray coordinates, starting at its lowest row. Dropped at (0, 0), a column of height 3 covers
// (0, 0) to (0, 2), since the place in the tray does not matter.
CellList Column(int height) {
  CellList cells;
  for (int y = 0; y < height; ++y) cells.push_back({2, y});
  return cells;
}

Game Classic(BlockGrid board) {
  Random random;
  Game game = NewClassicGame({}, random);
  game.board = std::move(board);
  return game;
}

// Refills slot 0 each time, so a test can drop one piece after another without dealing.
DropResult DropPiece(Game& game, CellList shape, Cell at) {
  game.tray[0] = FilledSlot(std::move(shape), "blue");
  return Drop(game, {0, at});
}

TEST(Drop, ScoresItsCellsAndItsLines) {
  // Each piece has as many cells as it fills lines. One point per cell is added to 10, 20, 60, 120
  // or 200 for one to five lines: three lines give 3 + 60 = 63.
  const std::vector<std::pair<int, int>> pointsByLines = {{1, 11}, {2, 22}, {3, 63}, {4, 124}, {5, 205}};
  for (const auto& [lines, points] : pointsByLines) {
    Game game = Classic(BoardOf(std::vector<std::string>(lines, ".#######")));
    // This block outlasts the clearing; without it the board would be empty and the all clear
    // bonus would spoil the sums.
    game.board.Paint({7, 7}, "red");
    DropPiece(game, Column(lines), {0, 0});
    EXPECT_EQ(game.gameData.normalScore, points);
    EXPECT_EQ(MaskOf(game.board), MaskOf(Cell{7, 7}));
  }
}

TEST(Drop, AComboSurvivesTwoMissesButNotThree) {
  Game game = Classic(BoardOf({}));
  game.board.Paint({7, 7}, "red");
  const auto clear = [&] {
    // Refills the bottom row except for its first cell, which the piece then completes.
    for (int x = 1; x < kBoardSize; ++x) game.board.Paint({x, 0}, "red");
    return DropPiece(game, kSingle, {0, 0}).comboBonus;
  };
  int missed = 0;
  // Each miss takes the next column of row 4. The five misses of this test never fill that row.
  const auto miss = [&] { return DropPiece(game, kSingle, {missed++, 4}).endedCombo; };

  EXPECT_EQ(clear(), 0);
  EXPECT_EQ(clear(), 20);
  EXPECT_FALSE(miss());
  EXPECT_FALSE(miss());
  // The bonus is 10 for each clear so far, 20 for the second and 30 for the third. This clear also
  // resets the count of misses, so two more are forgiven.
  EXPECT_EQ(clear(), 30);
  miss();
  miss();
  // The third miss in a row ends the combo and reports 2, since the first clear does not count
  // towards it.
  EXPECT_EQ(miss(), 2);
  EXPECT_EQ(clear(), 0);
}

TEST(Drop, AnAllClearEarnsItsBonusAndCanWinAScoreLevel) {
  Game classic = Classic(BoardOf({".#######"}));
  Game level = classic;
  // 1 for the cell, 10 for the line and 300 for the all clear.
  EXPECT_EQ(DropPiece(classic, kSingle, {0, 0}).points, 311);
  EXPECT_EQ(classic.classicData->clearCount, 1);

  level.classicData.reset();
  // The target equals the points of this drop exactly: reaching it is enough, and without the
  // bonus the drop would stop at 11. The combo of 4 must add nothing, as a score level pays no
  // combo bonus.
  level.scoreModeData = {311};
  level.gameData.combo = 4;
  const DropResult result = DropPiece(level, kSingle, {0, 0});
  EXPECT_EQ(result.outcome, Outcome::Won);
  EXPECT_EQ(result.comboBonus, 0);
}

TEST(Drop, GemsCountOnceWhenClearedAndEveryTargetMustBeMet) {
  Random random;
  Game game = NewGemLevel({{}, {}, {{"red", 2}, {"blue", 1}}}, 5, random);
  game.board = BoardOf({"#", "#", "#", "#", "#", "#", ".", ".#B###B#"});

  // The piece's gem lands where the row and the column cross.
  game.tray[2] = FilledSlot({{2, 3}, {2, 2}}, "green", "gem_red", {2, 2});
  const DropResult result = Drop(game, {2, {0, 0}});
  // One red gem from the piece, counted once although both its row and its column clear, and two
  // blue ones from the row.
  EXPECT_EQ(result.gems.size(), 3u);
  // One of two red gems is still needed. Only one blue was asked for, and the second does not push
  // the count below 0.
  EXPECT_THAT(game.gemModeData->targetGemLeft, ElementsAre(1, 0));
  EXPECT_EQ(result.outcome, Outcome::Playing);

  game.board = BoardOf({".###R###"});
  EXPECT_EQ(DropPiece(game, kSingle, {0, 0}).outcome, Outcome::Won);
  EXPECT_EQ(game.gameData.normalScore, 0);
}

TEST(Drop, TheGameIsLostOnlyWhenAPieceIsLeftAndNoneFits) {
  Game lastPiece = Classic(test::CrowdedBoard());
  Game stuck = lastPiece;
  // No piece is left in the tray, so a full board does not matter: the next deal decides.
  EXPECT_EQ(DropPiece(lastPiece, kSingle, {2, 0}).outcome, Outcome::Playing);

  // The crowded board has no two free cells one above the other, so this piece is stuck.
  stuck.tray[1] = FilledSlot(Column(2), "red");
  EXPECT_EQ(DropPiece(stuck, kSingle, {2, 0}).outcome, Outcome::Lost);
  EXPECT_TRUE(stuck.gameData.isEnd);
  EXPECT_THROW(Drop(stuck, {1, {0, 1}}), std::invalid_argument);
}

TEST(Drop, TheHintOutlivesAWrongPlaceButNotAWrongOrder) {
  Game game = Classic(BoardOf({}));
  game.tray.fill(FilledSlot(kSingle, "red"));
  game.classicData->bottomPutPoses = {{0, 0}, {1, 0}, {2, 0}};
  // Slot 1 is to be played first, then slot 0, then slot 2.
  game.classicData->bottomOrder = {1, 0, 2};
  Game outOfOrder = game;

  EXPECT_FALSE(Drop(game, {1, {5, 5}}).followedHint);
  EXPECT_TRUE(Drop(game, {0, {0, 0}}).followedHint);

  EXPECT_FALSE(Drop(outOfOrder, {0, {0, 0}}).followedHint);
  Drop(outOfOrder, {1, {1, 0}});
  // Slot 2 is played in its turn and in its place, but the order was broken at the start, and that
  // spoils the rest of the deal.
  EXPECT_FALSE(Drop(outOfOrder, {2, {2, 0}}).followedHint);
}

TEST(Revive, IsOfferedByScoreAndExperience) {
  struct Case {
    int games, score, best, revives;
    bool offered;
  };
  // After 5 games a score of 300 is enough against a best of 2000 and 299 is not, while after 6
  // games the limit is 200. Being 400 short of a best of 1900 earns no offer, and no score helps
  // once the revives are spent.
  for (const Case& c : {Case{5, 300, 2000, 1, true}, Case{5, 299, 2000, 1, false}, Case{5, 1500, 1900, 1, false},
                        Case{0, 2000, 0, 1, true}, Case{6, 200, 0, 1, true}, Case{6, 199, 9000, 1, false},
                        Case{6, 9000, 9000, 0, false}}) {
    Game game = Classic(BoardOf({}));
    game.gameData.normalScore = c.score;
    game.gameData.leftReviveTimes = c.revives;
    EXPECT_EQ(OffersRevive(game, c.games, c.best), c.offered) << c.games << " games, score " << c.score;
    // Without classic data the score no longer matters, only whether a revive is left.
    game.classicData.reset();
    EXPECT_EQ(OffersRevive(game, c.games, c.best), c.revives > 0);
  }
}

// Goes through the written text and not just the JSON value, so anything lost in printing or
// parsing shows up too.
template <typename Record>
void ExpectRoundTrip(const Record& record) {
  const std::string text = nlohmann::ordered_json(record).dump();
  EXPECT_TRUE(nlohmann::ordered_json::parse(text).get<Record>() == record) << text;
}

TEST(Records, SurviveSavingInTheFileFormat) {
  const MainMatrixData board = {120, 121, BoardOf({".R#"}), BoardOf({"#"})};
  const BottomMatrixData slot = FilledSlot({{2, 2}, {2, 3}}, "red", "gem_pink", {2, 3});
  ExpectRoundTrip(board);
  ExpectRoundTrip(slot);
  ExpectRoundTrip(GameData{7, true, true, 90, true, 2, 1, 3, {"S_1_D_1", "S_2_I_1"}, 1, {"red", "blue"}});
  ExpectRoundTrip(ClassicData{true, 2, {{1, 2}}, {0}});
  ExpectRoundTrip(GemModeData{{"gem_red"}, {1}, {4}});
  ExpectRoundTrip(ScoreModeData{480});
  ExpectRoundTrip(LevelInfo{{{{1, 2}, "", "red"}}, {"a", "b"}, {{"red", 2}, {"blue", 1}}});

  nlohmann::ordered_json saved = board;
  // Saved grids are indexed by x and then y, so the gem second from the left in row 0 is at
  // [1][0].
  EXPECT_EQ(saved["matrix"][1][0]["blockType"], "gem_red");
  EXPECT_EQ(nlohmann::ordered_json(slot)["gemPos"].dump(), R"({"Item1":2,"Item2":3})");
  // Column 3 is now one cell short. The whole grid is then read as empty, with size 0, instead of
  // partly filled.
  saved["matrix"][3].erase(0);
  EXPECT_EQ(saved.get<MainMatrixData>().matrix.Size(), 0);
}

}  // namespace
}  // namespace zembrel::puzzle
