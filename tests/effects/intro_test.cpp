/*
 * Plays the intros that bring a board's blocks in, and checks where the blocks are meanwhile,
 * their order and pace, their sounds and log lines, and the state in which they leave the shared
 * random generator. Most tests paint some cells, start a pattern and then let time pass or await
 * its task. A block in flight is a child of the board itself, and one at rest is a child of its
 * cell, which is how the tests tell the two apart.
 */
#include "effects/intro/main_matrix.h"
#include "effects_fixture.h"
#include "engine/core/finally.h"
#include "engine/core/random.h"
#include "engine/render/viewport.h"
#include "shell/animation/intro_cells.h"
#include "support/puzzle/puzzle_fixtures.h"

namespace zembrel::effects {
namespace {

using puzzle::Cell;
using puzzle::CellList;
using shell::OneByOne;
using shell::RowsBottomToTop;

// Seconds to wait after an intro's task is done before every block must be at rest, since the task
// may end ahead of the last movement.
constexpr double kLongestTail = 0.5;

class Intro : public EffectsOnScreen {
 protected:
  // Makes the matrix anew on each call, so one test can paint many boards in turn. An empty list
  // leaves a board without blocks.
  void Paint(const CellList& cells) {
    board->CreateMatrix();
    for (Cell cell : cells) board->SetBlockForSpecifiedMatrix(cell, true, "red");
  }

  Object& Block(Cell cell) const { return board->View(cell)->BlockImage()->GetObject(); }
  bool IsFlying(Cell cell) const { return Block(cell).Parent() == &board->GetObject(); }

  Task<> Play(std::string_view name) { return PlayIntro(*shell::FindIntroRow(name), IntroBlocks(board->GetObject())); }

  void ExpectAllHome() {
    // The board has 8 by 8 cells as children. A block still in flight would be one child more, so
    // the count also shows that none was left behind.
    ASSERT_EQ(board->GetObject().ChildCount(), 64);
    for (Cell cell : OneByOne(RowsBottomToTop())) {
      // The block must be its cell's first child again, not just any child of it.
      EXPECT_TRUE(board->View(cell)->GetObject().Child(0) == &Block(cell));
      EXPECT_THAT(ScreenPosition(Block(cell)), IsAt(board->CellScreenPos(cell)));
      EXPECT_EQ(Block(cell).LocalScale(), Vec3(1));
      EXPECT_EQ(Block(cell).LocalRotation(), Vec3(0));
    }
  }
};

// Away means out of sight: shrunk to nothing, or beyond the screen's edge, also where a window wider than the interface
// widens the screen at its sides or a narrower one makes it taller.
TEST_F(Intro, EveryPatternTakesTheBlocksAwayAndBringsEachBackToItsCell) {
  ASSERT_EQ(shell::IntroRows().size(), 11u);
  // Puts the screen back however the test ends, so that a failed assertion does not leave its
  // shape to the next test.
  const Finally referenceAgain([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  for (const Vec2& window : {kScreenSize, Vec2(1600, 900), Vec2(1080, 2340), Vec2(1080, 2640)}) {
    SetScreenShape(window.x, window.y);
    Frames();
    const Rect wholeScreen = {{0, 0}, ScreenSize()};
    for (const shell::IntroRow& pattern : shell::IntroRows()) {
      // No blocks, for which the intro must still end, then one block in the top left corner, then
      // all 64.
      for (const CellList& cells : {CellList{}, CellList{{0, 7}}, OneByOne(RowsBottomToTop())}) {
        SCOPED_TRACE(
            fmt::format("{} with {} blocks on a {} by {} window", pattern.name, cells.size(), window.x, window.y));
        Paint(cells);
        const Task<> intro = Play(pattern.name);
        for (Cell cell : cells) {
          // No frame passes between the start and this check, so the blocks must be away at once
          // and not be seen at home for a first frame.
          EXPECT_TRUE(Block(cell).LocalScale() == Vec3(0) || !ScreenRect(Block(cell)).Overlaps(wholeScreen));
        }
        Await(intro);
        Wait(kLongestTail);
        ExpectAllHome();
      }
    }
  }
}

// A window that turns while the blocks wait at its side, to a shape wider than the interface or back, takes the blocks
// still waiting beyond its new edge: each still flies home from out of sight.
TEST_F(Intro, ASideFlyInWaitsBeyondTheEdgeOfAWindowThatTurnsMeanwhile) {
  const Finally referenceAgain([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  const CellList cells = OneByOne(RowsBottomToTop());
  for (const auto& [from, to] : {std::pair(kScreenSize, Vec2(1600, 900)), {Vec2(1600, 900), kScreenSize}}) {
    for (const std::string_view pattern : {"Row_BottomToTop_FlyInFromLeft", "Col_RightToLeft_FlyInFromLeft"}) {
      SCOPED_TRACE(fmt::format("{} turned from {} to {}", pattern, from.x, to.x));
      SetScreenShape(from.x, from.y);
      Frames();
      Paint(cells);
      const Task<> intro = Play(pattern);
      // Long enough for the first blocks to have set off while others still wait, which are the
      // ones that the turn must move.
      Wait(0.2);
      SetScreenShape(to.x, to.y);
      for (int frame = 0; !intro.IsDone(); ++frame) {
        Frames();
        const Rect wholeScreen = {{0, 0}, ScreenSize()};
        for (Cell cell : cells) {
          // Blocks in flight or exactly at home may be in sight. Any other block is waiting, so it
          // must be outside the screen in every frame after the turn.
          if (IsFlying(cell) || ScreenPosition(Block(cell)) == board->CellScreenPos(cell)) continue;
          ASSERT_FALSE(ScreenRect(Block(cell)).Overlaps(wholeScreen)) << "frame " << frame;
        }
      }
      Wait(kLongestTail);
      ExpectAllHome();
    }
  }
}

// Each order holds one block per step to tell apart: for the pattern by rows from the bottom, rows
// 0, 4 and 7, and for the one by columns from the right, columns 7, 4 and 0. The seconds run from
// the start to the end of the task, and the sound is a regular expression, empty for a silent
// pattern.
TEST_F(Intro, PatternsKeepTheirOrderPaceAndSound) {
  const struct {
    std::string_view name;
    CellList order;
    double seconds;
    std::string sound;
  } cases[] = {
      {"Row_BottomToTop_FlyInFromLeft", {{3, 0}, {4, 4}, {0, 7}}, 0.86, "BlockPopup"},
      {"Col_RightToLeft_FlyInFromLeft", {{7, 3}, {4, 4}, {0, 7}}, 0.86, "BlockPopup"},
      {"Block_InToOut_Emerge", {{4, 4}, {5, 5}, {5, 3}, {3, 4}}, 0.9, "BubblePopup"},
      {"Block_LeftToRightTopToBottom_Flip", {{2, 7}, {5, 7}, {0, 3}, {7, 0}}, 0.9, "FlipSound_1"},
      {"Block_LeftToRightTopToBottom_Rotate", {{7, 7}, {0, 6}, {3, 0}}, 0.76, ""},
      {"Block_InToOut_Rotate", {{4, 4}, {3, 5}, {7, 0}, {0, 7}}, 0.75, "RotateSound_"},
      {"Block_LeftToRightTopToBottom_DealingCardFromTop", {{5, 7}, {0, 3}, {7, 0}}, 1.02, "(NewCardMove_|LaserShot)"},
      {"Block_InToOut_DealingCardFromCenter", {{4, 4}, {6, 2}, {0, 0}}, 0.55, "NewCardMove_"},
  };
  for (const auto& [name, order, seconds, sound] : cases) {
    SCOPED_TRACE(name);
    Paint(order);
    const double start = Time::Seconds();
    const Task<> intro = Play(name);
    for (size_t next = 0; next < order.size(); ++next) {
      RunUntil([&] { return IsFlying(order[next]); }, 2);
      // When one block takes off the next must still be in its cell, so two that leave in the same
      // frame fail. The last block has no successor to look at.
      EXPECT_FALSE(next + 1 < order.size() && IsFlying(order[next + 1]));
    }
    Await(intro);
    EXPECT_NEAR(Time::Seconds() - start, seconds, 0.06);
    const std::vector<std::string> heard = TakeSounds();
    // Without this line a pattern that should sound but stays silent would pass, as the loop below
    // would have nothing to check.
    EXPECT_EQ(heard.empty(), sound.empty());
    for (const std::string& played : heard) EXPECT_THAT(played, testing::ContainsRegex(sound));
  }
}

TEST_F(Intro, TheDealsLogWhereTheDeckStands) {
  const auto text = [](Vec3 at) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", at.x, at.y, at.z); };
  for (const auto& [name, above] : {std::pair("Block_LeftToRightTopToBottom_DealingCardFromTop", true),
                                    std::pair("Block_InToOut_DealingCardFromCenter", false)}) {
    SCOPED_TRACE(name);
    Paint({{0, 0}});
    // Clears earlier entries, so that the lines found below come from this intro.
    TakeLog(LogLevel::Debug);
    Await(Play(name));
    const Vec3 centre = board->View({4, 4})->GetObject().WorldPosition();
    std::vector<std::string> expected = {"centerPos: " + text(centre)};
    // Only the deal from the top logs a start, 15 units above the centre cell. Other debug lines
    // may appear beside the expected ones.
    if (above) expected.push_back("start: " + text(centre + Vec3(0, 15, 0)));
    EXPECT_THAT(TakeLog(LogLevel::Debug), testing::IsSupersetOf(expected));
  }
}

TEST_F(Intro, ANewBoardIsLeftAloneByTheIntroOfTheOldOne) {
  const CellList cells = OneByOne(RowsBottomToTop());
  Paint(cells);
  Play("Row_BottomToTop_FlyInFromTop").Forget();
  Wait(0.8);
  // Replaces the matrix under the running intro. No intro is played for the new blocks, so any
  // that is away from home afterwards was moved by the old one.
  Paint(cells);
  Wait(0.2);
  ExpectAllHome();
}

TEST_F(Intro, TheDrawGoesByWeightAndTheClockReseedsAfterwards) {
  // The draws lie at the edges of the weights: 99 is the last to give row 0 and 100 the first to
  // give row 1, while 599 and 600 part rows 5 and 6.
  for (const auto& [draw, index] : {std::pair(0, 0), {99, 0}, {100, 1}, {599, 5}, {600, 6}, {1799, 8}, {2199, 10}}) {
    EXPECT_EQ(shell::IntroRowForDraw(draw).name, shell::IntroRows()[index].name) << draw;
  }

  Await(The<MainMatrix>()->BlockAnim());
  constexpr std::int64_t kTicksAt1970 = 621'355'968'000'000'000;
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(Time::Now().time_since_epoch()).count() / 100;
  // The expected seed is the clock in ticks of 100 nanoseconds, cut to its low 32 bits. It matches
  // only while the clock stands where the intro read it, so nothing may wait between the intro's
  // end and here.
  EXPECT_EQ(Shared<Random>().NextBits(), Random(static_cast<std::int32_t>(kTicksAt1970 + ticks)).NextBits());
}

// The deals after a daily level draw from its day's numbers until an intro reseeds the generator. An intro that a new
// board's intro has drawn after runs on to its end, and leaves the numbers to that one, which reseeds at its own.
TEST_F(Intro, TheGeneratorLeavesTheNumbersThatTheLastIntroDrewFromOnceItEnds) {
  constexpr int kDaySeed = 20270104;
  const auto onTheDaysNumbers = [] { return test::DrawsFollowSeed(kDaySeed, 2000); };
  const CellList cells = OneByOne(RowsBottomToTop());

  Paint(cells);
  Shared<Random>().Seed(kDaySeed);
  const Task<> first = The<MainMatrix>()->BlockAnim();
  Wait(0.2);
  Paint(cells);
  const Task<> second = The<MainMatrix>()->BlockAnim();
  // The first intro has now had 0.8 seconds and the second 0.6, so the first is over while the
  // second still runs, and its end must not have reseeded the generator.
  Wait(0.6);
  ASSERT_TRUE(first.IsDone());
  ASSERT_FALSE(second.IsDone());
  EXPECT_TRUE(onTheDaysNumbers());
  Wait(1.5);
  ASSERT_TRUE(second.IsDone());
  EXPECT_FALSE(onTheDaysNumbers());
}

}  // namespace
}  // namespace zembrel::effects
