/*
 * Pins down the table of board intros and the random numbers behind it. A draw below the total
 * weight picks a row, the row names an order, and the order gives the lines of cells that the
 * intro walks. The draw comes from the shared generator, which some intros first seed from the
 * hour, so an intro must move the generator to fresh numbers when it ends. The later tests follow
 * that hand-over through failure, overlap and a level that seeds the generator in between.
 */
#include "shell/animation/intro_table.h"

#include <algorithm>

#include <limits>
#include <map>

#include "engine/async/wait.h"
#include "engine/core/date_time.h"
#include "engine/core/errors.h"
#include "engine/core/random.h"
#include "shell/animation/intro_cells.h"
#include "shell/animation/intro_motions.h"
#include "support/engine/engine_test.h"

namespace zembrel::shell {
namespace {

using enum IntroMotion;
using enum IntroOrder;

// The order of the rows is the order of their draws: a seed must keep giving the intro it gave.
TEST(IntroTable, EachRowKeepsItsPlaceWeightAndMotion) {
  // The values are written out again rather than read from the table, so a change to a row has to
  // be made here as well. Initialisation goes by position, and the rows must stand in the table's
  // order.
  const struct {
    std::string_view name;
    int weight;
    IntroMotion motion;
    IntroOrder order;
    Vec2 offset;
    IntroSpin spin;
  } rows[] = {
      {"Row_BottomToTop_FlyInFromLeft", 100, FlyIn, RowsBottomToTop, {-20, 0}, IntroSpin::None},
      {"Col_RightToLeft_FlyInFromLeft", 100, FlyIn, ColumnsRightToLeft, {-20, 0}, IntroSpin::None},
      {"Row_BottomToTop_FlyInFromTop", 100, FlyIn, RowsBottomToTop, {0, 30}, IntroSpin::None},
      {"Block_InToOut_Emerge", 100, Grow, RingsOutward, {0, 0}, IntroSpin::None},
      {"Block_InToOut_Flip", 100, Grow, RingsOutward, {0, 0}, IntroSpin::Flip},
      {"Block_InToOut_Rotate", 100, Grow, RingsOutward, {0, 0}, IntroSpin::Rotate},
      {"Block_LeftToRightTopToBottom_Emerge", 400, Grow, RowsTopToBottom, {0, 0}, IntroSpin::None},
      {"Block_LeftToRightTopToBottom_Flip", 400, Grow, RowsTopToBottom, {0, 0}, IntroSpin::Flip},
      {"Block_LeftToRightTopToBottom_Rotate", 400, Grow, RowsTopToBottom, {0, 0}, IntroSpin::Rotate},
      {"Block_LeftToRightTopToBottom_DealingCardFromTop", 200, DealFromAbove, RowsTopToBottom, {0, 0}, IntroSpin::None},
      {"Block_InToOut_DealingCardFromCenter", 200, DealFromCentre, RingsOutward, {0, 0}, IntroSpin::None},
  };
  ASSERT_EQ(IntroRows().size(), std::size(rows));
  // The first draw that belongs to the row at hand, which is the sum of the weights before it. The
  // first six rows weigh 600 together, so the seventh, of weight 400, is given by the draws 600 to
  // 999.
  int firstDraw = 0;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const IntroRow& row = IntroRows()[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(row.name, rows[i].name);
    EXPECT_EQ(row.weight, rows[i].weight);
    EXPECT_EQ(row.motion, rows[i].motion);
    EXPECT_EQ(row.order, rows[i].order);
    EXPECT_EQ(row.offset, rows[i].offset);
    EXPECT_EQ(row.spin, rows[i].spin);
    // Rows are compared by address: both lookups must return the table's own entry and not a copy.
    EXPECT_EQ(FindIntroRow(rows[i].name), &row);
    EXPECT_EQ(&IntroRowForDraw(firstDraw), &row);
    EXPECT_EQ(&IntroRowForDraw(firstDraw + row.weight - 1), &row);
    firstDraw += row.weight;
  }
  EXPECT_EQ(firstDraw, kIntroWeightTotal);
  // Draws run from 0 to one below the total, here 0 to 2199, so the total itself is already out of
  // range.
  EXPECT_THROW(IntroRowForDraw(kIntroWeightTotal), InvalidArgument);
  EXPECT_EQ(FindIntroRow("Right_Group_1"), nullptr);  // the older build's own, played by name
}

// What each build showed before the two shared one table.
TEST(IntroTable, EachBuildKeepsItsPaceItsTurnsAndItsSeed) {
  // Both entries are filled in by position, and many neighbours share a type, so a member added or
  // moved here must move in both or the values change places without an error.
  const struct {
    const char* build;
    const IntroBuild& pace;
    int linePauseMs;
    float rowGrow, ringGrow, rotatingRingGrow;
    int rowTailMs, ringTailMs;
    float topDeal;
    int centreWaitMs, centrePauseMs;
    bool ringsClose;
    float secondWhirlVolume;
    IntroTurn turn;
    IntroSeed seed;
  } builds[] = {
      {"host", kHostIntro, 120, 0.4f, 0.4f, 0, 0, 0, 0.9f, 500, 10, false, -1, IntroTurn::LineByLine,
       IntroSeed::AsItStands},
      {"older", kOlderIntro, 80, 0.4f, 1.0f, 0.4f, 250, 200, 1.2f, 500, 50, true, 1.8f, IntroTurn::BlockByBlock,
       IntroSeed::LocalHour},
  };
  for (const auto& b : builds) {
    SCOPED_TRACE(b.build);
    EXPECT_EQ(b.pace.linePauseMs, b.linePauseMs);
    EXPECT_EQ(b.pace.rowGrowSeconds, b.rowGrow);
    EXPECT_EQ(b.pace.ringGrowSeconds, b.ringGrow);
    EXPECT_EQ(b.pace.rotatingRingGrowSeconds, b.rotatingRingGrow);
    EXPECT_EQ(b.pace.rowGrowTailMs, b.rowTailMs);
    EXPECT_EQ(b.pace.ringGrowTailMs, b.ringTailMs);
    EXPECT_EQ(b.pace.topDealSeconds, b.topDeal);
    EXPECT_EQ(b.pace.centreDealWaitMs, b.centreWaitMs);
    EXPECT_EQ(b.pace.centreDealPauseMs, b.centrePauseMs);
    EXPECT_EQ(b.pace.ringsClose, b.ringsClose);
    EXPECT_EQ(b.pace.secondWhirlVolume, b.secondWhirlVolume);
    EXPECT_EQ(b.pace.turn, b.turn);
    EXPECT_EQ(b.pace.seed, b.seed);
  }
}

// Every order visits each cell of the board once; a closed ring walk also meets each ring's top left corner again as
// its last cell, and the centre ring has none to meet.
TEST(IntroTable, EachOrderVisitsTheBoardOnceAndAClosedRingMeetsItsCornerAgain) {
  using puzzle::Cell;
  const auto onBoard = [](const puzzle::CellList& cells) {
    std::map<Cell, int> visits;
    for (Cell cell : cells) {
      // Rings about a cell of an even board reach past its edge on two sides, so a walk may hold
      // cells off the board; they are not counted.
      if (cell.x >= 0 && cell.y >= 0 && cell.x < puzzle::kBoardSize && cell.y < puzzle::kBoardSize) ++visits[cell];
    }
    return visits;
  };
  for (IntroOrder order : {RowsBottomToTop, ColumnsRightToLeft, RowsTopToBottom, RingsOutward}) {
    SCOPED_TRACE(static_cast<int>(order));
    const std::map<Cell, int> visits = onBoard(OneByOne(LinesOf(order)));
    // 64 different cells with one visit each leave no cell out and none repeated.
    EXPECT_EQ(visits.size(), 64u);
    EXPECT_TRUE(std::ranges::all_of(visits, [](const auto& visit) { return visit.second == 1; }));
  }
  // y grows upwards: the bottom row is y = 0 and the top row y = 7.
  EXPECT_EQ(OneByOne(LinesOf(RowsBottomToTop)).front(), (Cell{0, 0}));
  EXPECT_EQ(OneByOne(LinesOf(ColumnsRightToLeft)).front(), (Cell{7, 0}));
  EXPECT_EQ(OneByOne(LinesOf(RowsTopToBottom)).front(), (Cell{0, 7}));

  const CellGroups open = RingSides();
  const CellGroups closed = RingSides(true);
  ASSERT_EQ(closed.size(), open.size());
  std::map<Cell, int> twice;
  for (size_t side = 0; side < closed.size(); ++side) {
    // Sides are numbered ring after ring, and the left side is the last of its ring.
    const bool left = side % kSidesPerRing == kSidesPerRing - 1;
    const puzzle::CellList& more = closed[side];
    EXPECT_TRUE(std::equal(open[side].begin(), open[side].end(), more.begin())) << side;
    // Each ring but the centre gains one cell on its left side. The second condition leaves out
    // the centre ring, whose last side has an index below kSidesPerRing.
    EXPECT_EQ(more.size(), open[side].size() + (left && side > kSidesPerRing ? 1 : 0)) << side;
    // The index steps back from the ring's last side to its first, whose first cell is the corner
    // where the walk closes. An empty side has no last cell to compare.
    if (left && !more.empty()) EXPECT_EQ(more.back(), closed[side + 1 - kSidesPerRing].front()) << side;
  }
  for (const auto& [cell, count] : onBoard(OneByOne(closed))) {
    if (count > 1) twice[cell] = count;
  }
  // Ring r about the centre (4, 4) has its top left corner at (4 - r, 4 + r), which gives these
  // three cells for r = 1 to 3. Ring 4 closes too, but its corner (0, 8) lies off the board.
  EXPECT_EQ(twice, (std::map<Cell, int>{{{3, 5}, 2}, {{2, 6}, 2}, {{1, 7}, 2}}));
  EXPECT_EQ(OneByOne(open).front(), kCenterCell);
}

using IntroDraws = test::EngineTest;

// An intro's play that fails after `seconds`, as one whose board has gone.
Task<> FailAfter(double seconds) {
  // The wait comes first, so the error is thrown in a later frame and reaches the caller through
  // the task, not from the call itself.
  co_await Delay(static_cast<float>(seconds));
  throw InvalidOperation("The board has gone");
}

TEST_F(IntroDraws, TheHourSeedsTheOlderDrawAndTheHostDrawsAsTheGeneratorStands) {
  // The tests' clock runs in UTC.
  EXPECT_EQ(IntroHourSeed(DateTime::Utc(2026, 3, 2, 14, 5).UnixMillis()), 2026030214);
  // Minutes do not count: the year, month, day and hour are written one after the other as a
  // single number, so both times within the hour give the same seed and 15:00 gives the next.
  EXPECT_EQ(IntroHourSeed(DateTime::Utc(2026, 3, 2, 14, 59).UnixMillis()), 2026030214);
  EXPECT_EQ(IntroHourSeed(DateTime::Utc(2026, 3, 2, 15, 0).UnixMillis()), 2026030215);

  Random& shared = Shared<Random>();
  const std::int64_t millis = DateTime::Utc(Time::Now()).UnixMillis();
  Random hour(IntroHourSeed(millis));
  // Seeded with another number first, so a draw that failed to take the hour's seed would go on
  // from 7.
  shared.Seed(7);
  EXPECT_EQ(&DrawIntroRow(IntroSeed::LocalHour), &IntroRowForDraw(hour.Range(0, kIntroWeightTotal)));
  ReseedAfterIntro(IntroSeed::LocalHour);
  // A millisecond has 10,000 ticks of 100 ns; the new seed is the low 32 bits of the ticks since
  // 1970.
  EXPECT_EQ(shared.NextBits(), Random(static_cast<std::int32_t>(millis * 10'000)).NextBits());

  Random asItStands(7);
  shared.Seed(7);
  EXPECT_EQ(&DrawIntroRow(IntroSeed::AsItStands), &IntroRowForDraw(asItStands.Range(0, kIntroWeightTotal)));
  ReseedAfterIntro(IntroSeed::AsItStands);
  // The host's new seed counts its ticks from the start of the year 1, so the ticks up to 1970 are
  // added. It also keeps the part below a millisecond, which the seed above drops.
  constexpr std::int64_t kTicksAt1970 = 621'355'968'000'000'000;
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(Time::Now().time_since_epoch()).count() / 100;
  EXPECT_EQ(shared.NextBits(), Random(static_cast<std::int32_t>(kTicksAt1970 + ticks)).NextBits());
}

// A device clock may be set to any date: the hour still gives its ten digits, and past an int (from the year 2148)
// their low 32 bits, where reading them threw. The calendar ends at the years 1 and 9999.
TEST_F(IntroDraws, EveryClockGivesAnHourSeed) {
  constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
  // The largest int is 2147483647, so 2147123123 still fits while 2148010100 wraps to -2146957196.
  // The year 9999 goes round twice: 9999123123 less 2 * 2^32 is 1409188531.
  const struct {
    std::int64_t millis;
    int seed;
  } clocks[] = {
      {DateTime::Utc(2026, 3, 2, 14, 5).UnixMillis(), 2026030214},
      {DateTime::Utc(1969, 12, 31, 23, 59).UnixMillis(), 1969123123},
      {DateTime::Utc(2147, 12, 31, 23, 59).UnixMillis(), 2147123123},
      {DateTime::Utc(2148, 1, 1).UnixMillis(), static_cast<int>(2148010100 - (1LL << 32))},
      {DateTime::Utc(2262, 4, 11, 23).UnixMillis(), static_cast<int>(2262041123 - (1LL << 32))},
      {DateTime::Utc(9999, 12, 31, 23).UnixMillis(), static_cast<int>(9999123123 - 2 * (1LL << 32))},
      {kLatest, static_cast<int>(9999123123 - 2 * (1LL << 32))},
      {-kLatest - 1, 1010100},
  };
  for (const auto& [millis, seed] : clocks) EXPECT_EQ(IntroHourSeed(millis), seed) << millis;

  // Takes a wrapped seed through a real draw: 2200070418 becomes -2094896878, and the generator
  // must accept a negative seed.
  Shared<VirtualClock>().SetNow(DateTime::Utc(2200, 7, 4, 18, 30).TimePoint());
  Random hour(static_cast<int>(2200070418 - (1LL << 32)));
  EXPECT_EQ(&DrawIntroRow(IntroSeed::LocalHour), &IntroRowForDraw(hour.Range(0, kIntroWeightTotal)));
}

// Whatever ends an intro, the numbers that its draw came from deal nothing after it, unless a later intro has drawn
// from them; its failure still reaches the caller.
TEST_F(IntroDraws, AnIntroThatFailsOrIsOvertakenLeavesTheGeneratorToTheLastOneThatDrew) {
  constexpr int kSeed = 2026030214;
  // Tells whether the shared generator still gives numbers that follow from kSeed, even after a
  // draw has used some of them.
  const auto onTheSeedsNumbers = [] { return test::DrawsFollowSeed(kSeed, 200); };
  // The inner lambda only hands on the task. FailAfter is a coroutine with its own copy of
  // `seconds`, so it can resume after the lambda is gone.
  const auto failingAfter = [](double seconds) { return [seconds](const IntroRow&) { return FailAfter(seconds); }; };

  Shared<Random>().Seed(kSeed);
  const Task<> failed = DrawAndPlayIntro(IntroSeed::AsItStands, failingAfter(0.1));
  Wait(0.2);
  ASSERT_TRUE(failed.IsDone());
  EXPECT_THROW(failed.Result(), InvalidOperation);
  // The failed play has moved the generator on as well, though nothing but its error came back.
  EXPECT_FALSE(onTheSeedsNumbers());

  Shared<Random>().Seed(kSeed);
  const Task<> overtaken = DrawAndPlayIntro(IntroSeed::AsItStands, failingAfter(0.1));
  // Drawn while the first intro still waits, so the generator now belongs to this one. At 0.2 s
  // the first has failed and must leave the numbers alone; at 0.4 s this one has ended, after 0.3
  // s, and gives them up.
  const Task<> last = DrawAndPlayIntro(IntroSeed::AsItStands, [](const IntroRow&) { return Delay(0.3f); });
  Wait(0.2);
  ASSERT_TRUE(overtaken.IsDone());
  EXPECT_THROW(overtaken.Result(), InvalidOperation);
  EXPECT_TRUE(onTheSeedsNumbers());
  Wait(0.2);
  ASSERT_TRUE(last.IsDone());
  EXPECT_FALSE(onTheSeedsNumbers());
}

// A daily level that opens while an intro plays seeds the generator for its deals: neither the intro's end nor a new
// game's release of its draw takes those numbers away.
TEST_F(IntroDraws, ALevelSeededDuringAnIntroKeepsItsNumbers) {
  constexpr int kLevelSeed = 424242;
  // Compares with the first number of a fresh generator, so it holds only if nothing has drawn
  // since the level seeded. The call itself uses up that number.
  const auto followsTheLevel = [] {
    Random level(kLevelSeed);
    return Shared<Random>().NextBits() == level.NextBits();
  };
  for (const bool released : {false, true}) {
    const Task<> intro = DrawAndPlayIntro(IntroSeed::LocalHour, [](const IntroRow&) { return Delay(0.1f); });
    // The order matters: the intro has drawn but not ended, so its end at 0.1 s, and the release
    // in the second pass, both meet a generator that was seeded after the draw.
    Shared<Random>().Seed(kLevelSeed);
    if (released) ReleaseIntroDraw(IntroSeed::LocalHour);
    Wait(0.2);
    ASSERT_TRUE(intro.IsDone()) << released;
    EXPECT_TRUE(followsTheLevel()) << released;
  }
}

}  // namespace
}  // namespace zembrel::shell
