#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/canvas/animator.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/particle_system.h"
#include "engine/canvas/text.h"
#include "engine/core/clock.h"
#include "engine/core/date_time.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "engine/render/viewport.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/number_texts.h"
#include "frame/tree_search.h"
#include "frame/ui_frame.h"
#include "headless/screen.h"
#include "older/adventure_targets.h"
#include "older/calendar_month.h"
#include "older/game_const.h"
#include "older/map_reader.h"
#include "older/older_state.h"
#include "older/panel_adventure_over.h"
#include "older/panel_calendar.h"
#include "older/panel_game.h"
#include "older/rule_tables.h"
#include "older/saved_state.h"
#include "older/tray_dealer.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"
#include "support/scoped_environment.h"

namespace zembrel::older {
namespace {

class OlderAdventure : public test::EngineTest {
 protected:
  // A player past the Home rule, on the calendar's page of today.
  void OpenCalendar() {
    State().firstPlay = false;
    State().classicPlayCount = 6;
    Build(R"(<scene-older name="Older"/>)");
    RunUntil([] { return !frame::UiFrame::UiStack().empty(); });
    EXPECT_EQ(Top(), "PanelStart");
    Tap("Adventure");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }

  static void Look(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS"))
      headless::SaveScreenshot(fmt::format("{}/{}.png", folder, name));
  }

  static std::string Top() { return frame::UiFrame::UiStack().back()->Name(); }

  // A save made for something other than the daily wins, such as a classic game played.
  static void SaveSomethingElse() {
    ++State().classicPlayCount;
    PanelGame::SaveNow();
    Shared<DataFolder>().WaitUntilIdle();
  }

  // The day that the play screen leaves for a result of today's level.
  static frame::Global& PoolToday() {
    frame::Global& pool = frame::Global::Its();
    pool.ToPool(GlobalKeys::CurrYearMonthDay, std::array<int, 3>{2026, 3, 2});
    pool.ToPool(GlobalKeys::AdventureDayInfo, Today());
    pool.ToPool(GlobalKeys::DaysFromCurrYear, Today().yearDayIdx + 1);
    return pool;
  }

  // What the play screen leaves for the result of today's score level of target 300.
  static void PoolScoreResult(int normalScore) {
    frame::Global& pool = PoolToday();
    pool.ToPool(GlobalKeys::ToGemModeOver, false);
    pool.ToPool(GlobalKeys::ScoreModeData, std::optional<ScoreModeData>(ScoreModeData{.targetScore = 300}));
    pool.ToPool(GlobalKeys::NormalScore, normalScore);
  }

  // What the play screen leaves for the result of today's gem level.
  static void PoolGemResult(GemModeData gems) {
    frame::Global& pool = PoolToday();
    pool.ToPool(GlobalKeys::ToGemModeOver, true);
    pool.ToPool(GlobalKeys::GemModeData, std::optional<GemModeData>(std::move(gems)));
  }

  static const DayInfo& Today() {
    const PanelCalendar& calendar = *PanelCalendar::Its();
    return *calendar.Month().cells[calendar.Month().firstDayWeekIdx + calendar.CurrDay() - 1];
  }

  // A level of three gems in row 0, red, blue and green among blocks, which one piece placed at its end completes.
  static LevelInfo ThreeGemsInRowZero() {
    LevelInfo gems{
        .pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 1}, {"blue", 1}, {"green", 1}}, .hasTarget = true};
    const std::map<int, std::string> gemAt = {{1, "red"}, {3, "blue"}, {5, "green"}};
    for (int x = 0; x < kMainLen - 1; ++x) {
      const auto gem = gemAt.find(x);
      gems.board.push_back(
          {.pos = {x, 0}, .color = gem == gemAt.end() ? "purple" : "", .gem = gem == gemAt.end() ? "" : gem->second});
    }
    return gems;
  }

  // Plays `level` as the calendar would have chosen it for today; `again` chooses the level before once more.
  void EnterLevel(const LevelInfo& level, bool isGem, bool again = false) {
    OpenLevel(level, isGem, again);
    RunUntil([] { return PanelGame::Its()->Data().enableDrag || PanelGame::Its()->Data().isEnd; });
  }

  // Opens the play screen on `level`, which begins with its opening.
  void OpenLevel(const LevelInfo& level, bool isGem, bool again = false) {
    frame::Global& pool = frame::Global::Its();
    pool.ToPool(GlobalKeys::CurrYearMonthDay, std::array<int, 3>{2026, 3, 2});
    pool.ToPool(GlobalKeys::IsGemMode, isGem);
    pool.ToPool(GlobalKeys::AdventureLevelId, again ? levelId : ++levelId);
    pool.ToPool(GlobalKeys::AdventureLevelInfo, level);
    pool.ToPool(GlobalKeys::AdventureDayInfo, Today());
    pool.ToPool(GlobalKeys::DaysFromCurrYear, Today().yearDayIdx + 1);
    frame::UiFrame::Push("PanelGame");
  }

  // Wins a score level of target 1 with its first placement, and goes back to the calendar.
  void WinALevel(bool last) {
    EnterLevel({.target = {{"score", 1}}, .hasTarget = true}, false);
    PanelGame& game = *PanelGame::Its();
    ASSERT_TRUE(game.ScoreMode());
    ASSERT_TRUE(PlayAny());
    RunUntil([] { return Top() == "PanelAdventureOver"; });
    RunUntil([this] { return IsVisible("Buttons/Back"); });
    EXPECT_EQ(IsVisible("Buttons/NextLevel"), !last);
    EXPECT_FALSE(IsVisible("Buttons/Retry"));
    Tap("Buttons/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }

  static bool PlayAny() {
    PanelGame& game = *PanelGame::Its();
    for (int idx = 0; idx < kTraySlots; ++idx) {
      for (int x = 0; x < kMainLen; ++x) {
        for (int y = 0; y < kMainLen; ++y) {
          if (game.PlacePiece(idx, {x, y})) return true;
        }
      }
    }
    return false;
  }

  int levelId = 100;
};

TEST_F(OlderAdventure, MonthsLayOutFromSundayAndOpenOnlyFromTheFirstDay) {
  const RuleTables tables = LoadRuleTables();
  const struct {
    int year, month, firstCell, days;
  } months[] = {{2026, 2, 0, 28}, {2026, 8, 6, 31}, {2024, 2, 4, 29}};
  for (const auto& m : months) {
    const CalendarMonth month = BuildCalendarMonth(tables, std::vector<int>(kDaysInCompletes, 0), {m.year, 12, 31},
                                                   {m.year, 1, 1}, m.year, m.month);
    EXPECT_EQ(month.firstDayWeekIdx, m.firstCell) << m.month;
    EXPECT_EQ(month.dayCount, m.days) << m.month;
    if (m.firstCell > 0) EXPECT_FALSE(month.cells[m.firstCell - 1].has_value());
    EXPECT_FALSE(month.cells[m.firstCell + m.days].has_value());
    EXPECT_EQ(month.cells[m.firstCell]->day, 1);
  }

  // Today is 2 March; the first launch was on 1 March. Days won count toward medals.
  std::vector<int> completes(kDaysInCompletes, 0);
  const CalendarMonth march = BuildCalendarMonth(tables, completes, {2026, 3, 2}, {2026, 3, 1}, 2026, 3);
  const DayInfo& first = *march.cells[march.firstDayWeekIdx];
  EXPECT_TRUE(first.isPast);
  EXPECT_FALSE(first.beforeStartGame);
  EXPECT_EQ(first.yearDayIdx, 59);
  EXPECT_TRUE(march.cells[march.firstDayWeekIdx + 2]->isFuture);
  const CalendarMonth february = BuildCalendarMonth(tables, completes, {2026, 3, 2}, {2026, 3, 1}, 2026, 2);
  EXPECT_TRUE(february.cells[february.firstDayWeekIdx + 27]->beforeStartGame);
  EXPECT_EQ(march.SuggestedDay(), 1);

  // The same date always has the same picture.
  EXPECT_EQ(GetClassicLevelInfoByDate(tables, 2026, 3, 2), GetClassicLevelInfoByDate(tables, 2026, 3, 2));
  EXPECT_EQ(PictureName("Heart_2"), "Heart");
  EXPECT_EQ(PictureName("Moon.json"), "Moon");
  const struct {
    int days, medals;
  } medals[] = {{9, 0}, {10, 1}, {19, 1}, {20, 2}, {30, 2}, {31, 3}};
  for (const auto& m : medals) EXPECT_EQ(MedalsFor(m.days, 31), m.medals) << m.days;
}

// A grid cell and its day of the month go both ways by the month's first weekday, and the n-th day of a year is found
// by its month and day, the days past the year's end counted in a thirteenth month.
TEST_F(OlderAdventure, CellsDaysAndTheDaysOfAYearGoBothWays) {
  const RuleTables tables = LoadRuleTables();
  const CalendarMonth august = BuildCalendarMonth(tables, std::vector<int>(kDaysInCompletes, 0), {2026, 12, 31},
                                                  {2026, 1, 1}, 2026, 8);  // 1 August 2026 is a Saturday
  EXPECT_EQ(august.GetDayInfoIdxByDay(1), 6);
  EXPECT_EQ(august.GetDayByDayInfoIdx(6), 1);
  EXPECT_EQ(august.GetDayByDayInfoIdx(august.GetDayInfoIdxByDay(31)), 31);
  EXPECT_EQ(august.cells[august.GetDayInfoIdxByDay(31)]->day, 31);

  const struct {
    int year, n;
    MonthAndDay expected;
  } days[] = {{2027, 1, {1, 1}},    {2027, 31, {1, 31}},   {2027, 32, {2, 1}},  {2027, 59, {2, 28}},
              {2027, 60, {3, 1}},   {2028, 60, {2, 29}},   {2028, 61, {3, 1}},  {2027, 365, {12, 31}},
              {2027, 366, {13, 1}}, {2028, 366, {12, 31}}, {2028, 368, {13, 2}}};
  for (const auto& d : days) {
    EXPECT_EQ(GetMonthAndDayIdxByTotalDaysFromYearStart(d.year, d.n), d.expected) << d.year << " day " << d.n;
  }
}

// Left open across midnight, the calendar takes the new day and keeps the chosen one; a month whose days were all ahead
// when it was paged to offers its first day once that has come.
TEST_F(OlderAdventure, ACalendarLeftOpenPastMidnightOpensTheNewDay) {
  OpenCalendar();  // Monday 2 March
  const PanelCalendar& calendar = *PanelCalendar::Its();
  const auto cell = [&calendar](int day) {
    return *calendar.Month().cells[calendar.Month().firstDayWeekIdx + day - 1];
  };
  ASSERT_TRUE(cell(3).isFuture);
  const int chosen = calendar.CurrDay();
  Shared<VirtualClock>().Advance(86400);
  Frames();
  EXPECT_FALSE(cell(3).isFuture);
  EXPECT_TRUE(cell(4).isFuture);
  EXPECT_EQ(calendar.CurrDay(), chosen);
  EXPECT_TRUE(IsVisible("Day/Level"));

  Tap("Switcher/Right");
  Wait(0.5);
  ASSERT_TRUE(cell(1).isFuture);
  EXPECT_FALSE(IsVisible("Day/Level"));
  Shared<VirtualClock>().Advance(29 * 86400);  // 1 April
  Frames();
  EXPECT_FALSE(cell(1).isFuture);
  EXPECT_EQ(calendar.CurrDay(), 1);
  EXPECT_TRUE(IsVisible("Day/Level"));
}

// A day tapped across midnight is chosen: the month laid out again for the new day keeps the cell under the finger.
TEST_F(OlderAdventure, ADayTappedAcrossMidnightIsChosen) {
  State().timestampStartGame = frame::GetTimestampForNow() - 30 * std::int64_t{86'400'000};
  OpenCalendar();  // Monday 2 March, chosen
  Wait(0.5);
  const PanelCalendar& calendar = *PanelCalendar::Its();
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 3, 3).AddMilliseconds(-100).TimePoint());
  Frames();
  ASSERT_TRUE(calendar.Month().cells[calendar.Month().firstDayWeekIdx + 2]->isFuture) << "the 3rd is still to come";
  const Vec2 first = headless::TapPoint(*Find(fmt::format("Day{}", calendar.Month().firstDayWeekIdx)));
  Input& input = Shared<Input>();
  input.PointerMove(kMouse, first);
  input.PointerDown(kMouse, first);
  Wait(0.2);
  ASSERT_FALSE(calendar.Month().cells[calendar.Month().firstDayWeekIdx + 2]->isFuture) << "the new day has come";
  input.PointerUp(kMouse, first);
  Frames(2);
  EXPECT_EQ(calendar.CurrDay(), 1);
}

// Whatever moves the clock's day under an open calendar, it then shows what a calendar opened at that moment would
// show for the same month: today's year, the chosen day while it can still be played, else the month's suggested day,
// else nothing to play.
TEST_F(OlderAdventure, ACalendarWhoseDayMovesShowsWhatOneOpenedThenWould) {
  const struct {
    const char* name;
    DateTime openAt;
    int firstLaunchDaysBack;
    bool pageOn;  // to the next month before the clock moves
    DateTime then;
    int year;
    int chosen;  // 0: no day to play
  } cases[] = {
      {"New Year's midnight", DateTime::Utc(2026, 12, 31, 23, 58), 0, false, DateTime::Utc(2027, 1, 1, 0, 1), 2027, 0},
      {"a month paged to, when its first day opens", DateTime::Utc(2026, 3, 30, 9), 0, true,
       DateTime::Utc(2026, 4, 1, 9), 2026, 1},
      {"the clock set back a day", DateTime::Utc(2026, 3, 2, 9), 30, false, DateTime::Utc(2026, 3, 1, 9), 2026, 1},
  };
  OpenCalendar();
  Tap("PanelCalendar/Back");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shared<VirtualClock>().SetNow(c.openAt.TimePoint());
    State().timestampStartGame = c.openAt.AddDays(-c.firstLaunchDaysBack).UnixMillis();
    RunUntil([this] { return Top() == "PanelStart" && IsVisible("Adventure"); });
    Tap("Adventure");
    RunUntil([] { return Top() == "PanelCalendar"; });
    Wait(0.5);
    if (c.pageOn) {
      Tap("Switcher/Right");
      Wait(0.5);
    }
    Shared<VirtualClock>().SetNow(c.then.TimePoint());
    Frames(2);
    Look(fmt::format("older-calendar-day-moved-{}", &c - cases));
    const PanelCalendar& calendar = *PanelCalendar::Its();
    const CalendarMonth& month = calendar.Month();
    EXPECT_EQ(month.cells[month.firstDayWeekIdx]->year, c.year);
    EXPECT_EQ(IsVisible("Day/Level"), c.chosen > 0);
    EXPECT_EQ(IsVisible("Day/UisMap"), c.chosen > 0);
    if (c.chosen > 0) {
      EXPECT_EQ(calendar.CurrDay(), c.chosen);
      const DayInfo& day = *month.cells[month.firstDayWeekIdx + c.chosen - 1];
      EXPECT_FALSE(day.isFuture);
      if (IsVisible("Day/Level")) EXPECT_EQ(TextOf("Day/Level/Label"), fmt::format("Level {}", day.completeCount + 1));
    }
    Tap("PanelCalendar/Back");
  }
}

// A calendar open over New Year counts the new year's days afresh: the wins of last year's days are not this year's,
// neither on the page nor in the file, while a win of the new year's first day is kept.
TEST_F(OlderAdventure, ACalendarOpenOverNewYearCountsTheNewYearsDaysAfresh) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 12, 31, 23, 58).TimePoint());
  Shared<LaunchOptions>().dev = true;
  State().timestampStartGame = DateTime::Utc(2025, 12, 1).UnixMillis();
  State().completes[4] = 2;    // 5 January
  State().completes[364] = 1;  // 31 December
  OpenCalendar();
  SaveSomethingElse();
  Shared<VirtualClock>().SetNow(DateTime::Utc(2027, 1, 1, 0, 1).TimePoint());
  Frames(2);
  SaveSomethingElse();
  EXPECT_EQ(AttrGameGlobal::Standalone(true)->completes[4], 0) << "as the next launch reads the file";

  Tap("PanelCalendar/Back");
  RunUntil([this] { return Top() == "PanelStart" && IsVisible("Adventure"); });
  Tap("Adventure");
  RunUntil([] { return Top() == "PanelCalendar"; });
  Wait(0.5);
  Look("older-calendar-new-year");
  const CalendarMonth& january = PanelCalendar::Its()->Month();
  ASSERT_EQ(january.cells[january.firstDayWeekIdx]->year, 2027);
  EXPECT_EQ(january.cells[january.firstDayWeekIdx + 4]->completeCount, 0);
  Tap("PanelCalendar/Debug");
  Tap("UisDebug/Options/DebugOption[0]");  // A level of 1 January won.
  Frames(2);
  const std::shared_ptr<AttrGameGlobal> next = AttrGameGlobal::Standalone(true);
  EXPECT_EQ(next->completes[0], 1);
  EXPECT_EQ(next->completes[4], 0);
  EXPECT_EQ(next->completes[364], 0);
}

// A clock set to another year and put right, with saves made meanwhile, leaves this year's daily wins in the file,
// also when the game was launched while the clock was wrong, or a day of that year was won, and the game closed
// before the clock was put right, or launched again on it.
TEST_F(OlderAdventure, AClockSetToAnotherYearAndPutRightLeavesThisYearsWins) {
  const DateTime now = DateTime::Utc(2026, 3, 2, 9);
  const struct {
    const char* name;
    int years;
    bool launchedThen;
    bool dayWonThen;
    int launchesAfterWin;  // the last of them on the clock put right
  } cases[] = {{"a year ahead", 1, false, false, 0},
               {"a year back", -1, false, false, 0},
               {"a year ahead, launched so", 1, true, false, 0},
               {"a year ahead, a day won there", 1, false, true, 0},
               {"a year ahead, a day won there, closed so", 1, false, true, 1},
               {"a year back, a day won there, closed so", -1, false, true, 1},
               {"a year ahead, a day won there, launched so again", 1, false, true, 2}};
  Shared<LaunchOptions>().dev = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    Shared<DataFolder>().Remove("Temp");
    Shared<VirtualClock>().SetNow(now.TimePoint());
    State().timestampStartGame = DateTime::Utc(2025, 12, 1).UnixMillis();
    State().completes[59] = 2;  // 1 March
    OpenCalendar();
    SaveSomethingElse();
    Shared<VirtualClock>().SetNow(DateTime::Utc(2026 + c.years, 3, 2, 9).TimePoint());
    if (c.launchedThen) {
      RestartWorld();
      OpenCalendar();
    }
    Frames(2);
    SaveSomethingElse();
    if (c.dayWonThen) {
      Tap("PanelCalendar/Debug");
      Tap("UisDebug/Options/DebugOption[0]");  // 2 March of that year
      Frames(2);
    }
    for (int launch = 1; launch <= c.launchesAfterWin; ++launch) {
      if (launch == c.launchesAfterWin) Shared<VirtualClock>().SetNow(now.TimePoint());
      RestartWorld();
      OpenCalendar();
      SaveSomethingElse();
    }
    Shared<VirtualClock>().SetNow(now.TimePoint());
    Frames(2);
    SaveSomethingElse();
    RestartWorld();
    EXPECT_EQ(State().completes[59], 2);
    EXPECT_EQ(State().completes[60], 0) << "the day won in another year";
    OpenCalendar();
    const CalendarMonth& march = PanelCalendar::Its()->Month();
    EXPECT_EQ(march.cells[march.firstDayWeekIdx]->completeCount, 2);
  }
}

// The developer's "Today +1" moves today one calendar day on, and the clock keeps it there on the evening before
// summer time begins, when the next 24 hours end two dates on.
TEST_F(OlderAdventure, TheDevelopersTodayPlusOneIsOneDayOnAcrossASummerTimeChange) {
  const test::ScopedEnvironment zone("TZ", "Europe/Berlin");
  Shared<VirtualClock>().SetNow(DateTime::Local(2026, 3, 28, 23, 30).TimePoint());
  Shared<LaunchOptions>().dev = true;
  OpenCalendar();
  Tap("PanelCalendar/Debug");
  Tap("UisDebug/Options/DebugOption[2]");
  Frames(2);
  const CalendarMonth& month = PanelCalendar::Its()->Month();
  EXPECT_FALSE(month.cells[month.firstDayWeekIdx + 28]->isFuture);  // 29 March
  EXPECT_TRUE(month.cells[month.firstDayWeekIdx + 29]->isFuture);   // 30 March
}

// The developer's "First day -1" dates the first launch a day back; a stamp at the earliest a file can hold stays
// there.
TEST_F(OlderAdventure, TheDevelopersFirstDayMinusOneDatesTheFirstLaunchADayBack) {
  const std::int64_t firstOfMarch = DateTime::Utc(2026, 3, 1, 9).UnixMillis();
  const std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t stamp;
    std::int64_t then;
  } cases[] = {{firstOfMarch, firstOfMarch - 86'400'000}, {earliest, earliest}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    RestartWorld();
    Shared<LaunchOptions>().dev = true;
    State().timestampStartGame = c.stamp;
    OpenCalendar();
    Tap("PanelCalendar/Debug");
    Tap("UisDebug/Options/DebugOption[1]");
    Frames(2);
    EXPECT_EQ(State().timestampStartGame, c.then);
  }
}

TEST_F(OlderAdventure, EveryShippedPictureHasATileForEachOfItsColours) {
  const MapReader& pictures = MapReader::Shipped();
  ASSERT_GT(pictures.GetPixelMapCount(), 0);
  Random random(3);
  for (int i = 0; i < 40; ++i) {
    for (const auto& cell : pictures.ReadRandomTexture2D(random).board) {
      EXPECT_TRUE(FindSprite("#" + cell.color)) << cell.color;
    }
  }
  // The board paints a picture's cell with the tile of its colour, named in lowercase as the colour is written.
  const std::string colour = pictures.ReadRandomTexture2D(random).board.front().color;
  EXPECT_EQ(MapReader::GetTile("#" + colour).Name(), "#" + colour);
  std::string upper = "#" + colour;
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  if (upper != "#" + colour) EXPECT_FALSE(MapReader::GetTile(upper));
  EXPECT_FALSE(MapReader::GetTile("#"));
}

// A level is won as soon as its target is met: a kill during the win's show, which the file is written in, keeps the
// day's new cell, and the win is counted once.
TEST_F(OlderAdventure, AWinIsKeptByAKillDuringItsShowAndCountedOnce) {
  OpenCalendar();
  const int day = Today().yearDayIdx;
  EnterLevel({.target = {{"score", 1}}, .hasTarget = true}, false);
  ASSERT_TRUE(PlayAny());
  Wait(0.6);  // A periodic save, with the win's show still running.
  ASSERT_EQ(Top(), "PanelGame");
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_EQ(AttrGameGlobal::Standalone(true)->completes[day], 1) << "as a launch after a kill reads it";
  RunUntil([] { return Top() == "PanelAdventureOver"; });
  EXPECT_EQ(State().completes[day], 1);
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_EQ(AttrGameGlobal::Standalone(true)->completes[day], 1);
}

// A daily level whose board a clear leaves dead is kept by a kill in the second before its end: chosen again after the
// next launch, it comes back with its points and ends at once with its revive offer.
TEST_F(OlderAdventure, ALevelWhoseBoardDiedIsKeptByAKillBeforeItsEndAndEndsWhenChosenAgain) {
  OpenCalendar();
  // Row 0 and column 7 lack only their shared cell, and every other line one cell of the diagonal above row 0: once
  // the single block clears the two, no 3 by 3 square fits.
  LevelInfo level{.pawn = {"1_D_1", "9_D_1", "9_D_1"}, .target = {{"score", 5000}}, .hasTarget = true};
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) {
      if (!(x == 7 && y == 0) && y != x + 1) level.board.push_back({.pos = {x, y}, .color = "green"});
    }
  }
  EnterLevel(level, false);
  PanelGame& game = *PanelGame::Its();
  const auto single = std::ranges::find_if(game.Trays(), [](const BottomMatrixData& t) { return t.shape.size() == 1; });
  ASSERT_NE(single, game.Trays().end());
  ASSERT_TRUE(game.PlacePiece(static_cast<int>(single - game.Trays().begin()), {7, 0}));
  ASSERT_TRUE(game.Data().isEnd);
  const int score = game.Data().normalScore;
  ASSERT_GT(score, 0);
  Wait(0.6);  // A write, before the end is dealt.
  ASSERT_FALSE(IsVisible("Revive/ReviveButton"));
  Shared<DataFolder>().WaitUntilIdle();
  const std::string atTheKill = Shared<DataFolder>().Read(kSaveFile).value();

  RestartWorld([&] { std::ofstream(DataPath() / kSaveFile, std::ios::binary | std::ios::trunc) << atTheKill; });
  OpenCalendar();
  EnterLevel(level, false, /*again=*/true);
  ASSERT_EQ(PanelGame::Its()->Data().normalScore, score) << "the level as it was left";
  RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
  EXPECT_EQ(PanelGame::Its()->Data().leftReviveTimes, 4);
}

// A win decided while the settings are open ends the game for their buttons too: Replay and Home only close the
// window, the result comes, and the level is counted once.
TEST_F(OlderAdventure, ReplayOrHomeAfterAWinIsDecidedLeadsToTheResultAndCountsItOnce) {
  State().classicPlayCount = 6;  // Past the Home rule, so that the settings offer Home.
  OpenCalendar();
  const int day = Today().yearDayIdx;
  int wins = 0;
  for (const char* button : {"Window/Replay", "Window/HomeRow/Home"}) {
    SCOPED_TRACE(button);
    EnterLevel({.target = {{"score", 1}}, .hasTarget = true}, false);
    Tap("PanelGame/Settings");
    RunUntil([] { return Top() == "GroupSettings"; });
    ASSERT_TRUE(PlayAny());
    ASSERT_TRUE(IsVisible(button));
    Tap(button);
    RunUntil([] { return Top() == "PanelAdventureOver"; });
    EXPECT_EQ(State().completes[day], ++wins);
    RunUntil([this] { return IsVisible("Buttons/Back"); });
    Tap("Buttons/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }
  Shared<DataFolder>().WaitUntilIdle();
  EXPECT_EQ(AttrGameGlobal::Standalone(true)->completes[day], wins);
}

TEST_F(OlderAdventure, TwoDailyWinsRevealTwoCellsAndTheNextIsLevelThree) {
  OpenCalendar();
  EXPECT_TRUE(State().btnAdventureClicked);  // Its red dot is gone for good.
  EXPECT_EQ(TextOf("Day/Level/Label"), "Level 1");
  EXPECT_EQ(TextOf("Day/Caption"), "What's this ?");
  Look("older-calendar");
  WinALevel(false);
  EXPECT_EQ(TextOf("Day/Level/Label"), "Level 2");
  WinALevel(false);
  EXPECT_EQ(Today().completeCount, 2);
  EXPECT_EQ(State().completes[Today().yearDayIdx], 2);
  EXPECT_EQ(TextOf("Day/Level/Label"), "Level 3");

  // The picture shows two cells in their colours, and the marker stands on the third without reaching any other.
  std::vector<LevelInfo::GridCellState> cells = Today().clssicLevelInfo.board;
  std::ranges::stable_sort(
      cells, [](const auto& a, const auto& b) { return a.pos.y != b.pos.y ? a.pos.y < b.pos.y : a.pos.x < b.pos.x; });
  const Ref<Object> grid = Find("UisMap/Options");
  ASSERT_EQ(grid->ChildCount(), 64);
  const auto tile = [&](puzzle::Cell pos) { return grid->Child(pos.x + (7 - pos.y) * 8); };
  int coloured = 0;
  for (int i = 0; i < 64; ++i)
    coloured += grid->Child(i)->Get<Image>()->GetSprite().Name().starts_with("grid_") ? 0 : 1;
  EXPECT_EQ(coloured, 2);
  Frames(2);
  const Rect next = ScreenRect(*tile(cells[2].pos));
  for (const double at : {0.0, 0.1, 0.2, 0.5, 0.8}) {
    Wait(at);
    const Rect pin = ScreenRect(*Find("Day/Marker/Pin"));
    EXPECT_NEAR(pin.min.y, next.Center().y, 5) << at;
    EXPECT_NEAR(pin.Center().x, next.Center().x, 0.5f) << at;
    for (int i = 0; i < 64; ++i) {
      const Ref<Object> other = grid->Child(i);
      if (other != tile(cells[2].pos)) EXPECT_FALSE(pin.Overlaps(ScreenRect(*other))) << "cell " << i << " at " << at;
    }
  }
  Look("older-calendar-level-3");
}

TEST_F(OlderAdventure, TheDaysLastWinCrownsItAndNamesItsPicture) {
  OpenCalendar();
  const int cells = static_cast<int>(Today().clssicLevelInfo.board.size());
  State().completes[Today().yearDayIdx] = cells - 1;
  WinALevel(true);
  EXPECT_TRUE(Today().completed);
  EXPECT_FALSE(IsVisible("Day/Level"));
  EXPECT_EQ(TextOf("Day/Caption"), "This is " + PictureName(Today().classicLevelName));
  Look("older-calendar-crown");
}

TEST_F(OlderAdventure, AGemLevelCountsItsGemsDownAndALostLevelCanBeRetried) {
  OpenCalendar();
  // Row 0 lacks its last cell, and holds a red gem: a piece there clears it and collects the gem.
  LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 1}}, .hasTarget = true};
  for (int x = 0; x < kMainLen - 1; ++x)
    level.board.push_back({.pos = {x, 0}, .color = x == 3 ? "" : "blue", .gem = x == 3 ? "red" : ""});
  EnterLevel(level, true);
  PanelGame& game = *PanelGame::Its();
  ASSERT_TRUE(game.GemMode());
  EXPECT_EQ(game.GemMode()->targetGemTypes, std::vector<std::string>{"gem_red"});
  Look("older-gem-level");
  const std::string colour = *game.Game().trays[0].blockType;
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  EXPECT_FALSE((game.Board()[Cell{3, 0}].occupied));
  EXPECT_EQ(game.GemMode()->targetGemLeft, std::vector<int>{0});
  // The gem leaves its cell at once, for its flight; the rest of the row fades out in the piece's colour.
  const BlockGrid& board = game.BoardView();
  EXPECT_FALSE(board.BlockImage({3, 0})->GetSprite());
  EXPECT_EQ(board.View({3, 0})->GetSprite().Name(), "block_bg");
  EXPECT_EQ(board.BlockImage({2, 0})->GetSprite().Name(), colour);
  Frames(2);
  EXPECT_FALSE(IsVisible("ScoreAndPerform")) << "the level scores nothing, so its clear shows no points";
  RunUntil([] { return Top() == "PanelAdventureOver"; });
  EXPECT_EQ(State().gemCollectCount, 1);
  RunUntil([this] { return IsVisible("Buttons/Back"); });
  Wait(0.5);
  Look("older-adventure-won");
  Tap("Buttons/Back");
  RunUntil([] { return Top() == "PanelCalendar"; });

  // A full board leaves no room: five revives are offered before the level is lost.
  LevelInfo full{.target = {{"score", 500}}, .hasTarget = true};
  for (int x = 0; x < kMainLen; ++x) {
    for (int y = 0; y < kMainLen; ++y) full.board.push_back({.pos = {x, y}, .color = (x + y) % 2 ? "red" : "green"});
  }
  EnterLevel(full, false);
  RunUntil([this] { return IsVisible("Revive/ReviveButton"); });
  RunUntil([] { return Top() == "PanelAdventureOver"; }, 10);
  RunUntil([this] { return IsVisible("Buttons/Retry"); });
  EXPECT_FALSE(IsVisible("Buttons/NextLevel"));
  Wait(0.5);
  Look("older-adventure-lost");
  Tap("Buttons/Retry");
  RunUntil([] { return Top() == "PanelGame"; });
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);
  EXPECT_TRUE(PanelGame::Its()->ScoreMode());
}

// A gem stands on its gem tile wherever it is: on the board the tile is the cell's background and the gem is drawn
// smaller over it; in a tray, where the cell's background is the shadow, the raised block is the tile and the gem is
// drawn on it by its first child, which the next piece without a gem hides again.
TEST_F(OlderAdventure, AGemInATrayStandsOnItsTileAsItDoesOnTheBoard) {
  OpenCalendar();
  LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 2}}, .hasTarget = true};
  level.board.push_back({.pos = {3, 0}, .color = "", .gem = "red"});
  EnterLevel(level, true);
  Wait(1);  // The pieces have grown into their trays.
  PanelGame& game = *PanelGame::Its();
  const BlockGrid& board = game.BoardView();
  EXPECT_EQ(board.View({3, 0})->GetSprite().Name(), "gem_block_bg");
  EXPECT_EQ(board.BlockImage({3, 0})->GetSprite().Name(), "gem_red");
  EXPECT_NEAR(board.BlockImage({3, 0})->GetObject().LocalScale().x, 0.7f, 1e-5);

  BottomMatrixData& tray = game.Game().trays[0];
  tray = {.shape = {{0, 0}, {1, 0}}, .blockType = "blue", .gemType = "gem_red", .gemPos = {1, 0}};
  game.Dealer().ShowTray(0);
  const BlockGrid& grid = game.TrayViews()[0];
  const Ref<Image> raised = grid.BlockImage({1, 0});
  EXPECT_EQ(raised->GetSprite().Name(), "gem_block_bg");
  EXPECT_NEAR(raised->GetObject().LocalScale().x, 1, 1e-5);
  EXPECT_EQ(Vec2(raised->GetObject().AnchoredPosition()), Vec2(-10, 10));
  EXPECT_EQ(grid.View({1, 0})->GetColor(), (Color{0, 0, 0, 0.5f})) << "the shadow under it";
  ASSERT_EQ(raised->GetObject().ChildCount(), 1);
  const Ref<Object> icon = raised->GetObject().Child(0);
  EXPECT_TRUE(icon->IsActiveInHierarchy());
  EXPECT_EQ(icon->Get<Image>()->GetSprite().Name(), "gem_red");
  EXPECT_NEAR(icon->LocalScale().x, 0.7f, 1e-5);
  EXPECT_EQ(grid.BlockImage({0, 0})->GetSprite().Name(), "blue");
  Look("older-tray-gem");

  tray = {.shape = {{0, 0}, {1, 0}}, .blockType = "green"};
  game.Dealer().ShowTray(0);
  EXPECT_EQ(raised->GetSprite().Name(), "green");
  EXPECT_FALSE(icon->IsActiveInHierarchy());
  EXPECT_EQ(raised->GetObject().ChildCount(), 1) << "the gem's child is kept for the next gem";
}

// A daily level opens alone: while its targets' banner plays, no button and no score shows. Back, the settings and
// the developer's button come once it has gone, and the level counts its targets, never a classic score.
TEST_F(OlderAdventure, ADailyLevelsButtonsComeOnlyAfterItsBannerAndItShowsNoScore) {
  Shared<LaunchOptions>().dev = true;
  OpenCalendar();
  const auto shown = [this] {
    return std::vector<bool>{IsVisible("PanelGame/Back"), IsVisible("PanelGame/Settings"), IsVisible("PanelGame/Debug"),
                             IsVisible("PanelGame/Best"), IsVisible("PanelGame/Score")};
  };
  LevelInfo gems{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 1}}, .hasTarget = true};
  gems.board.push_back({.pos = {3, 0}, .color = "", .gem = "red"});
  const struct {
    LevelInfo level;
    bool isGem;
  } levels[] = {{{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 500}}, .hasTarget = true}, false},
                {gems, true}};
  for (const auto& l : levels) {
    OpenLevel(l.level, l.isGem);
    int bannerFrames = 0;
    std::set<std::vector<bool>> duringBanner;
    RunUntil([&] {
      if (IsVisible("PanelGame/TargetBanner")) {
        ++bannerFrames;
        duringBanner.insert(shown());
      }
      return PanelGame::Its()->IsReady();
    });
    EXPECT_GT(bannerFrames, 0) << l.isGem;
    EXPECT_EQ(duringBanner, std::set{std::vector<bool>(5, false)}) << l.isGem;
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false, false})) << l.isGem;
    Tap("PanelGame/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }
}

// A score level's banner pops its label in empty, holds the target up in it and then sends it on an arc to the bar
// above the board, with a second, softer sound; the bar shows the target only once it has come, and the next banner
// holds its label where the first did.
TEST_F(OlderAdventure, AScoreBannersTargetFliesToTheBarWhichShowsItOnceItHasCome) {
  OpenCalendar();
  std::optional<Vec2> firstHeld;
  for (int target : {500, 800}) {
    SCOPED_TRACE(target);
    TakeSounds();
    OpenLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", target}}, .hasTarget = true}, false);
    RunUntil([this] { return IsVisible("PanelGame/TargetBanner/Score"); });
    const Ref<Object> label = Find("PanelGame/TargetBanner/Score");
    const Vec2 held = ScreenPosition(*label);
    if (firstHeld) EXPECT_LT(glm::distance(held, *firstHeld), 1e-3f);
    firstHeld = held;
    const Vec2 figure = ScreenPosition(*Find("PanelGame/LeftScore/Target"));
    float nearest = glm::distance(held, figure);
    std::set<std::string> barWhileHeld;
    std::set<std::string> whilePopping;
    std::vector<std::string> texts;
    RunUntil([&] {
      if (!label->IsActiveInHierarchy()) return true;
      nearest = std::min(nearest, glm::distance(ScreenPosition(*label), figure));
      barWhileHeld.insert(TextOf("PanelGame/LeftScore/Target"));
      const std::string text = label->Get<Text>()->GetText();
      if (label->LocalScale().x < 1.05f) whilePopping.insert(text);
      if (texts.empty() || texts.back() != text) texts.push_back(text);
      return false;
    });
    EXPECT_EQ(whilePopping, std::set<std::string>{""});
    EXPECT_EQ(texts, (std::vector<std::string>{"", std::to_string(target)}));
    EXPECT_LT(nearest, glm::distance(held, figure) / 5);
    EXPECT_EQ(barWhileHeld, std::set<std::string>{""});
    EXPECT_EQ(TextOf("PanelGame/LeftScore/Target"), std::to_string(target));
    RunUntil([] { return PanelGame::Its()->IsReady(); });
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::ranges::count(sounds, "TargetCollection"), 2);
    Tap("PanelGame/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }
}

// Each daily banner dims the screen just behind it while it plays, shows its title and targets once it has opened, and
// closes by squeezing shut as the dimming fades; a gem banner stays open while its gems leave their entries for the
// counters above the board, which show their gems under it and their numbers once it has gone.
TEST_F(OlderAdventure, ADailyBannerDimsTheScreenBehindItAndSqueezesShutAsTheDimFades) {
  OpenCalendar();
  LevelInfo gems{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 1}}, .hasTarget = true};
  gems.board.push_back({.pos = {3, 0}, .color = "", .gem = "red"});
  const struct {
    LevelInfo level;
    bool isGem;
  } levels[] = {{{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 500}}, .hasTarget = true}, false},
                {gems, true}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.isGem ? "gems" : "score");
    OpenLevel(l.level, l.isGem);
    RunUntil([this] { return IsVisible("PanelGame/TargetBanner"); });
    const Ref<Object> banner = Find("PanelGame/TargetBanner");
    ASSERT_GT(banner->SiblingIndex(), 0);
    const Ref<Object> dim = banner->Parent()->Child(banner->SiblingIndex() - 1);
    ASSERT_TRUE(dim->Get<Image>());
    EXPECT_NEAR(dim->Get<Image>()->GetColor().a, 0.4f, 1e-3f);
    EXPECT_TRUE(ScreenRect(*dim).Contains(ScreenRect(*Find("PanelGame/Board")).Center()));
    bool opened = false;
    bool openWithAGemAway = false;
    float closing = 1;
    float dimWhileClosing = 1;
    std::set<bool> contentWhileOpening;
    std::set<std::vector<bool>> counterUnderBanner;
    RunUntil([&] {
      if (!banner->IsActiveInHierarchy()) return true;
      const float height = banner->LocalScale().y;
      if (!opened) {
        contentWhileOpening.insert(IsVisible("TargetBanner/Title") || IsVisible("TargetBanner/Score") ||
                                   IsVisible("TargetBanner/Gems"));
      }
      if (l.isGem) counterUnderBanner.insert({IsVisible("LeftGems/gem_red/Icon"), IsVisible("LeftGems/gem_red/Count")});
      opened = opened || height > 0.99f;
      if (opened && height < closing) {
        closing = height;
        if (dim) dimWhileClosing = dim->Get<Image>()->GetColor().a;
      }
      const Ref<Object> row = banner->Find("Gems");
      const Ref<Object> entry = row && row->ChildCount() > 0 ? row->Child(0) : Ref<Object>();
      openWithAGemAway = openWithAGemAway || (l.isGem && height > 0.99f && entry && !entry->IsActiveInHierarchy());
      return false;
    });
    EXPECT_LT(closing, 0.5f);
    EXPECT_LT(dimWhileClosing, 0.4f);
    EXPECT_EQ(openWithAGemAway, l.isGem);
    EXPECT_EQ(contentWhileOpening, std::set{false});
    if (l.isGem) {
      EXPECT_EQ(counterUnderBanner, (std::set{std::vector{true, false}}));
      EXPECT_EQ(TextOf("LeftGems/gem_red/Count"), "1");
    }
    Frames(1);
    EXPECT_FALSE(dim);
    RunUntil([] { return PanelGame::Its()->IsReady(); });
    Tap("PanelGame/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }
}

// A new game that the developer's Space starts while a banner plays, at any moment of it, plays its own banner whole:
// the banner before neither shuts it early nor stretches it further, puts no target on the bar before the new label
// has come, and leaves no dimming, no gem in flight and no sound of its own.
TEST_F(OlderAdventure, ANewGameStartedDuringABannerPlaysItsOwnBannerWhole) {
  OpenCalendar();
  Shared<roads::StartScene>().useDebug = true;
  LevelInfo gems{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 1}}, .hasTarget = true};
  gems.board.push_back({.pos = {3, 0}, .color = "", .gem = "red"});
  const LevelInfo score{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 500}}, .hasTarget = true};
  enum class Moment { Opening, Held, Leaving };
  for (const bool isGem : {false, true}) {
    for (const Moment moment : {Moment::Opening, Moment::Held, Moment::Leaving}) {
      SCOPED_TRACE(fmt::format("{} at moment {}", isGem ? "gems" : "score", static_cast<int>(moment)));
      OpenLevel(isGem ? gems : score, isGem);
      const Ref<Object> screen(&World::Current().FindComponent<AdventureTargets>()->GetObject());
      const Ref<Object> banner = screen->FindDeep("TargetBanner");
      const Ref<Object> label = banner->FindDeep("Score");
      const Ref<Object> row = banner->FindDeep("Gems");
      const auto labelHeld = [&] { return label->IsActiveInHierarchy() && label->LocalScale().x > 1.05f; };
      RunUntil([&] {
        if (!banner->IsActiveInHierarchy()) return false;
        switch (moment) {
          case Moment::Opening: return true;
          case Moment::Held:
            return isGem ? row->IsActiveInHierarchy() && row->Child(0)->LocalScale().x > 0.99f : labelHeld();
          case Moment::Leaving:
            return isGem ? row->ChildCount() > 0 && !row->Child(0)->IsActive()
                         : labelHeld() && glm::distance(label->LocalPosition(), Vec3(0, -40, 0)) > 30;
        }
        return false;
      });
      TakeSounds();
      PressKey("space");
      float tallest = 0;
      std::optional<double> firstOpen;
      double lastOpen = 0;
      std::set<std::string> barWhileLabelShows;
      RunUntil([&] {
        if (banner->IsActiveInHierarchy()) {
          tallest = std::max(tallest, banner->LocalScale().y);
          if (banner->LocalScale().y > 0.99f) {
            if (!firstOpen) firstOpen = Time::Seconds();
            lastOpen = Time::Seconds();
          }
          if (label->IsActiveInHierarchy()) barWhileLabelShows.insert(TextOf("PanelGame/LeftScore/Target"));
        }
        return PanelGame::Its()->IsReady();
      });
      EXPECT_LT(tallest, 1.01f);
      ASSERT_TRUE(firstOpen);
      EXPECT_GT(lastOpen - *firstOpen, 0.8);
      const std::vector<std::string> sounds = TakeSounds();
      EXPECT_EQ(std::ranges::count(sounds, "TargetCollection"), isGem ? 1 : 2);
      EXPECT_EQ(std::ranges::count(sounds, "GetDiamond"), isGem ? 1 : 0);
      if (!isGem) {
        EXPECT_EQ(barWhileLabelShows, std::set<std::string>{""});
        EXPECT_EQ(TextOf("PanelGame/LeftScore/Target"), "500");
      }
      EXPECT_FALSE(banner->IsActiveInHierarchy());
      EXPECT_EQ(screen->FindDeep("Anims")->ChildCount(), 0);
      for (const Ref<Object>& child : screen->Children()) EXPECT_NE(child->Name(), "PureBg");
      Tap("PanelGame/Back");
      RunUntil([] { return Top() == "PanelCalendar"; });
    }
  }
}

// Without a native ad below it the screen takes the room: the buttons sink 300, a lost level's title rises 300 and a
// won level's title stands on its area's point. With the native ad on and the Home rule met, nothing moves.
TEST_F(OlderAdventure, TheLayoutWithoutANativeAdMovesTheButtonsAndTheTitles) {
  OpenCalendar();
  const struct {
    int nativeADSwitch;
    int classicPlayCount;
    bool won;
    bool moves;
  } cases[] = {{1, 6, false, false}, {0, 6, false, true}, {1, 0, false, true}, {0, 6, true, true}, {1, 6, true, false}};
  for (const auto& c : cases) {
    const std::string what =
        fmt::format("switch {}, {} games, {}", c.nativeADSwitch, c.classicPlayCount, c.won ? "won" : "lost");
    State().NativeADSwitch = c.nativeADSwitch;
    State().classicPlayCount = c.classicPlayCount;
    PoolScoreResult(c.won ? 300 : 120);
    frame::UiFrame::Push("PanelAdventureOver", true);
    RunUntil([this] { return IsVisible("Buttons/Back"); });
    const Ref<Object> title = Find(c.won ? "Won/AnimEffectZembrel" : "SoClose/AnimEffectSoClose");
    ASSERT_TRUE(title) << what;
    const std::vector<Ref<Object>> buttons = Find("PanelAdventureOver/Buttons")->Children();
    std::vector<Vec3> before;
    for (const Ref<Object>& button : buttons) before.push_back(button->LocalPosition());
    const Vec3 titleBefore = title->LocalPosition();

    PanelAdventureOver::Its()->UIAdapt();
    const float sink = c.moves ? -PanelAdventureOver::kAdaptShift : 0;
    for (size_t b = 0; b < buttons.size(); ++b) {
      EXPECT_EQ(buttons[b]->LocalPosition(), before[b] + Vec3(0, sink, 0)) << what << ", " << buttons[b]->Name();
    }
    const Vec3 titleAfter = !c.moves ? titleBefore : c.won ? Vec3(0) : titleBefore - Vec3(0, sink, 0);
    EXPECT_EQ(title->LocalPosition(), titleAfter) << what;
    frame::UiFrame::Pop(1);
    Frames(1);
  }
}

// A won level's title is the "Zembrel" effect, 400 below its area's point and with its sound; a lost one's is the
// "SoClose" effect, 230 left of its own. Each plays from its start.
TEST_F(OlderAdventure, TheResultsTitleIsAnEffectThatPlaysFromItsStart) {
  OpenCalendar();
  const struct {
    bool gem;
    bool won;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    frame::Global& pool = frame::Global::Its();
    pool.ToPool(GlobalKeys::CurrYearMonthDay, std::array<int, 3>{2026, 3, 2});
    pool.ToPool(GlobalKeys::AdventureDayInfo, Today());
    pool.ToPool(GlobalKeys::DaysFromCurrYear, Today().yearDayIdx + 1);
    pool.ToPool(GlobalKeys::ToGemModeOver, c.gem);
    pool.ToPool(GlobalKeys::GemModeData, std::optional<GemModeData>(GemModeData{.targetGemTypes = {"gem_red"},
                                                                                .targetGemLeft = {c.won ? 0 : 2}}));
    pool.ToPool(GlobalKeys::ScoreModeData, std::optional<ScoreModeData>(ScoreModeData{.targetScore = 300}));
    pool.ToPool(GlobalKeys::NormalScore, c.won ? 300 : 120);
    TakeSounds();
    frame::UiFrame::Push("PanelAdventureOver", true);
    Frames(1);
    const std::string what = fmt::format("{} level {}", c.gem ? "gem" : "score", c.won ? "won" : "lost");
    const Ref<Object> effect = Find(c.won ? "Won/AnimEffectZembrel" : "SoClose/AnimEffectSoClose");
    ASSERT_TRUE(effect) << what;
    EXPECT_EQ(effect->LocalPosition(), c.won ? Vec3(0, -400, 0) : Vec3(-230, 0, 0)) << what;
    EXPECT_TRUE(effect->Get<Animator>()->IsPlaying()) << what;
    EXPECT_FALSE(IsVisible(c.won ? "SoClose" : "Won")) << what;
    EXPECT_EQ(std::ranges::count(TakeSounds(), "Zembrel"), c.won ? 1 : 0) << what;
    // Once landed, its words stand where the title belongs: above the card, in the screen's middle.
    Wait(0.6);
    const Rect words = ScreenRect(*Find(c.won ? "AnimEffectZembrel/Title" : "AnimEffectSoClose/Title"));
    const Rect card = ScreenRect(*Find("PanelAdventureOver/Card"));
    EXPECT_NEAR(words.Center().x, card.Center().x, 1) << what;
    EXPECT_FALSE(words.Overlaps(card)) << what;
    EXPECT_GT(words.Center().y, card.Max().y) << what;
    RunUntil([this] { return IsVisible("Buttons/Back"); });
    if (!c.gem) Look(c.won ? "older-score-won-title" : "older-score-lost-title");
    frame::UiFrame::Pop(1);
    Frames(1);
  }
}

// A gem result: won, each kind pops 0.4 -> 1.6 -> 1.4, 0.2 s after the one before, and its tick is the "Check" effect
// played under its count 0.1 s later; lost, the gems stand at 1.3, the list fades in over a second, and only the kinds
// collected in full carry the tick.
TEST_F(OlderAdventure, AGemResultPopsItsKindsWhenWonAndFadesThemInWhenLost) {
  OpenCalendar();
  const auto checkOf = [](const Ref<Object>& entry) {
    return frame::FindUnder(*entry->Children()[1], "AnimEffectCheck");
  };
  for (const bool won : {true, false}) {
    PoolGemResult({.targetGemTypes = {"gem_red", "gem_blue"}, .targetGemLeft = {0, won ? 0 : 2}});
    TakeSounds();
    frame::UiFrame::Push("PanelAdventureOver", true);
    RunUntil([this] { return std::ranges::count(TakeSounds(), "CheckDiamond") == 1; });
    const std::vector<Ref<Object>> entries = Find("Card/Gems")->Children();
    ASSERT_EQ(entries.size(), 2u) << won;
    for (const Ref<Object>& entry : entries) EXPECT_EQ(entry->Children().size(), 2u) << "no plain tick";
    if (won) {
      // Frame by frame: when each gem shows, how far it swells, and when the first kind's tick comes.
      const double diamond = Time::Seconds();
      std::array<double, 2> shown{-1, -1};
      std::array<float, 2> peak{0, 0};
      double ticked = -1;
      while (!IsVisible("Buttons/Back")) {
        Frames(1);
        for (size_t i = 0; i < 2; ++i) {
          const Ref<Object> icon = entries[i]->Children()[0];
          if (!icon->IsActive()) continue;
          if (shown[i] < 0) shown[i] = Time::Seconds() - diamond;
          peak[i] = std::max(peak[i], icon->LocalScale().x);
        }
        const Ref<Object> check = checkOf(entries[0]);
        if (ticked < 0 && check && check->IsActive()) {
          ticked = Time::Seconds() - diamond;
          EXPECT_TRUE(check->Get<Animator>()->IsPlaying());
          EXPECT_EQ(entries[0]->Children()[1]->Get<Text>()->GetText(), "");
        }
      }
      EXPECT_NEAR(shown[0], 0.2, 0.04);
      EXPECT_NEAR(shown[1] - shown[0], 0.2, 0.04);
      EXPECT_NEAR(ticked - shown[0], 0.1, 0.04);
      for (const float top : peak) EXPECT_NEAR(top, 1.6f, 0.05f);
    } else {
      for (const Ref<Object>& entry : entries) EXPECT_EQ(entry->Children()[0]->LocalScale(), Vec3(1.3f, 1.3f, 1));
      ASSERT_TRUE(checkOf(entries[0]));
      EXPECT_TRUE(checkOf(entries[0])->Get<Animator>()->IsPlaying());
      EXPECT_FALSE(checkOf(entries[1]));
      const Ref<Image> gem = entries[1]->Children()[0]->Get<Image>();
      EXPECT_LT(gem->GetColor().a, 0.1f);
      Wait(0.5);
      EXPECT_NEAR(gem->GetColor().a, 0.5f, 0.1f);
      EXPECT_EQ(entries[1]->Children()[1]->Get<Text>()->GetText(), "2");
    }
    RunUntil([this] { return IsVisible("Buttons/Back"); });
    Wait(0.6);
    for (const Ref<Object>& entry : entries) {
      EXPECT_NEAR(entry->Children()[0]->LocalScale().x, won ? 1.4f : 1.3f, 0.02f) << won;
      EXPECT_NEAR(entry->Children()[0]->Get<Image>()->GetColor().a, 1, 1e-3f) << won;
    }
    Look(won ? "older-gem-won-result" : "older-gem-lost-result");
    frame::UiFrame::Pop(1);
    Frames(1);
  }
}

// As many kinds as a level asks for at most, which are wider than the card's row: each counter stays on the card, and
// the row in its middle, lost and won.
TEST_F(OlderAdventure, FiveGemKindsStayOnTheCard) {
  OpenCalendar();
  for (const bool won : {false, true}) {
    PoolGemResult({.targetGemTypes = {"gem_red", "gem_blue", "gem_yellow", "gem_green", "gem_purple"},
                   .targetGemLeft = {0, won ? 0 : 4, 0, won ? 0 : 12, 0}});
    frame::UiFrame::Push("PanelAdventureOver", true);
    RunUntil([this] { return IsVisible("Buttons/Back"); });
    Wait(1);
    const Rect card = ScreenRect(*Find("PanelAdventureOver/Card"));
    float left = card.Max().x;
    float right = card.min.x;
    for (const Ref<Object>& entry : Find("Card/Gems")->Children()) {
      left = std::min(left, ScreenRect(*entry).min.x);
      right = std::max(right, ScreenRect(*entry).Max().x);
    }
    EXPECT_GT(left, card.min.x) << won;
    EXPECT_LT(right, card.Max().x) << won;
    EXPECT_NEAR(left - card.min.x, card.Max().x - right, 1) << won;
    Look(won ? "older-five-gems-won" : "older-five-gems-lost");
    frame::UiFrame::Pop(1);
    Frames(1);
  }
}

// A score level won: the badge's glow swells from 0.9 to 1.3 and fades out over 0.8 s, and the buttons follow it.
TEST_F(OlderAdventure, AWonScoreLevelsBadgeGlowsOutBeforeTheButtonsCome) {
  OpenCalendar();
  PoolScoreResult(320);
  TakeSounds();
  frame::UiFrame::Push("PanelAdventureOver", true);
  RunUntil([this] { return std::ranges::count(TakeSounds(), "CheckScore") == 1; });
  const double checked = Time::Seconds();
  const Ref<Object> glow = Find("Card/Target/Glow");
  ASSERT_EQ(glow->SiblingIndex(), 0);
  EXPECT_NEAR(glow->LocalScale().x, 0.9f, 0.05f);
  EXPECT_NEAR(glow->Get<Image>()->GetColor().a, 1, 0.05f);
  EXPECT_TRUE(IsVisible("Card/Target/Badge"));
  RunUntil([this] { return IsVisible("Buttons/Back"); });
  EXPECT_NEAR(Time::Seconds() - checked, 0.8, 0.05);
  EXPECT_NEAR(glow->LocalScale().x, 1.3f, 0.02f);
  EXPECT_NEAR(glow->Get<Image>()->GetColor().a, 0, 0.02f);
  EXPECT_EQ(Find("Card/Target/Badge")->Get<Image>()->GetColor().a, 1);
}

// A lost score level sounds its low check once, as the result opens, and not again when the target shows.
TEST_F(OlderAdventure, ALostScoreLevelSoundsItsCheckOnce) {
  OpenCalendar();
  PoolScoreResult(120);
  TakeSounds();
  frame::UiFrame::Push("PanelAdventureOver", true);
  int checks = 0;
  RunUntil([&] {
    checks += static_cast<int>(std::ranges::count(TakeSounds(), "CheckScore"));
    return IsVisible("Buttons/Retry");
  });
  EXPECT_EQ(checks, 1);
}

// A lost score level counts up on its bar, made once from its template in the left-score container: in steps of 5 up
// to 99, of 15 past 999, then the score itself, with "Upgrade" on every fifth step.
TEST_F(OlderAdventure, ALostScoreLevelCountsUpOnItsBarInStepsThatGrowWithTheScore) {
  OpenCalendar();
  const struct {
    int score;
    int target;
    int step;
  } cases[] = {{95, 300, 5}, {1000, 1200, 15}, {0, 300, 5}};
  Ref<Object> made;
  for (const auto& c : cases) {
    frame::Global& pool = frame::Global::Its();
    pool.ToPool(GlobalKeys::CurrYearMonthDay, std::array<int, 3>{2026, 3, 2});
    pool.ToPool(GlobalKeys::AdventureDayInfo, Today());
    pool.ToPool(GlobalKeys::DaysFromCurrYear, Today().yearDayIdx + 1);
    pool.ToPool(GlobalKeys::ToGemModeOver, false);
    pool.ToPool(GlobalKeys::ScoreModeData, std::optional<ScoreModeData>(ScoreModeData{.targetScore = c.target}));
    pool.ToPool(GlobalKeys::NormalScore, c.score);
    TakeSounds();
    frame::UiFrame::Push("PanelAdventureOver", true);
    Frames(1);
    const Ref<Object> bar = Find("PanelAdventureOver")->Find("SafeArea/Area-LeftScoreContainer/_uiLeftScore");
    ASSERT_TRUE(bar) << c.score;
    if (!made) made = bar;
    EXPECT_EQ(bar, made) << "made once, then kept";
    EXPECT_EQ(bar->LocalPosition(), Vec3(30, 0, 0));
    EXPECT_FALSE(bar->IsActive());
    EXPECT_FALSE(IsVisible("Card/Target"));
    EXPECT_EQ(bar->Find("Target/Label")->Get<Text>()->GetText(), std::to_string(c.target));
    std::vector<int> shown;
    int upgrades = 0;
    while (!IsVisible("Buttons/Retry")) {
      Frames(1);
      upgrades += static_cast<int>(std::ranges::count(TakeSounds(), "Upgrade"));
      if (!bar->IsActive()) continue;
      const int now = std::stoi(bar->Find("Current/Label")->Get<Text>()->GetText());
      if (shown.empty() || shown.back() != now) shown.push_back(now);
    }
    // The first step shows on the frame the bar comes in.
    std::vector<int> expected;
    for (int current = c.step; current <= c.score; current += c.step) expected.push_back(current);
    if (expected.empty() || expected.back() != c.score) expected.push_back(c.score);
    EXPECT_EQ(shown, expected) << c.score;
    // Every fifth step asks for the sound; one still playing holds back the next.
    const int beats = c.score / c.step;
    EXPECT_LE(upgrades, beats / 5) << c.score;
    EXPECT_EQ(upgrades > 0, beats >= 5) << c.score;
    EXPECT_FALSE(IsVisible("Card/Target"));
    if (c.score == 1000) Look("older-score-lost-result");
    frame::UiFrame::Pop(1);
    Frames(1);
  }
}

TEST_F(OlderAdventure, GemsClearedTogetherBurstOneAfterAnotherWhileTheOpeningsFlightsAreSilent) {
  OpenCalendar();
  LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 3}}, .hasTarget = true};
  for (int x = 0; x < kMainLen - 1; ++x) {
    const bool gem = x % 2 == 1;
    level.board.push_back({.pos = {x, 0}, .color = gem ? "" : "blue", .gem = gem ? "red" : ""});
  }
  TakeSounds();
  EnterLevel(level, true);
  PanelGame& game = *PanelGame::Its();
  Wait(1);  // The opening's gems have reached their counter.
  EXPECT_EQ(std::ranges::count(TakeSounds(), "DiamondFly"), 0);

  // The row holds three gems, and the piece may carry a fourth.
  ASSERT_TRUE(game.PlacePiece(0, {7, 0}));
  EXPECT_EQ(game.GemMode()->targetGemLeft, std::vector<int>{0});
  std::vector<double> bursts;
  for (const double began = Time::Seconds(); Time::Seconds() - began < 0.5;) {
    if (std::ranges::count(TakeSounds(), "DiamondFly") > 0) bursts.push_back(Time::Seconds());
    Frames(1);
  }
  ASSERT_GE(bursts.size(), 3);
  for (size_t i = 1; i < bursts.size(); ++i) EXPECT_GE(bursts[i] - bursts[i - 1], 0.049) << i;
  EXPECT_EQ(Find("Anims/anim-gem_red[0]")->Get<Image>()->GetSprite().Name(), "gemtarget_red");

  // At its counter, whose gem is the same sprite, each gem lights it in red as it arrives.
  RunUntil([this] { return TextOf("LeftGems/gem_red/Count") != "3"; });
  EXPECT_EQ(Find("LeftGems/gem_red/Icon")->Get<Image>()->GetSprite().Name(), "gemtarget_red");
  const Ref<ParticleSystem> flash = Find("LeftGems/gem_red/Icon/AnimEffectTargetGemFlash")->Get<ParticleSystem>();
  EXPECT_TRUE(flash->IsPlaying());
  EXPECT_EQ(flash->startColor, frame::HexToRGBAColor("FF9B96", 197));
  // It keeps the size it was made with under the counter's gem.
  EXPECT_NEAR(flash->GetObject().LocalScale().x, 1, 1e-4);
  Frames(6);
  Look("older-gem-flash");
}

// A gem bursts and spins outward, toward the side of the screen it starts on, whatever the window's shape.
TEST_F(OlderAdventure, AGemBurstsTowardTheSideOfTheScreenItStartsOnWhateverTheWindowsShape) {
  OpenCalendar();
  EnterLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 3}}, .hasTarget = true}, true);
  Wait(1);  // The opening's flights are over.
  AdventureTargets& targets = *World::Current().FindComponent<AdventureTargets>();
  const Finally reference([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  for (const Vec2& window : {Vec2(1080, 1920), Vec2(1600, 900), Vec2(1080, 2340)}) {
    SetScreenShape(window.x, window.y);
    Frames(2);
    const Rect area = InterfaceArea(ScreenSize());
    for (const float share : {0.25f, 0.75f}) {
      const Vec2 from(area.min.x + area.size.x * share, area.Center().y);
      targets.PlayGemMoving("gem_red", from, 0, 1, false, true).Forget();
      const Ref<Object> gem = Find("Anims")->Children().back();
      Wait(0.9);  // Held, then a little way into its burst.
      const bool towardRight = share > 0.5f;
      const float spin = gem->LocalRotation().z;
      EXPECT_EQ(std::sin(glm::radians(spin)) > 0, towardRight) << window.x << "x" << window.y << " from " << from.x;
      EXPECT_EQ(gem->LocalPosition().x > ScreenToLocal(*gem->Parent(), from).x, towardRight)
          << window.x << "x" << window.y << " from " << from.x;
      Wait(1);
    }
  }
}

// Gems cleared together fly different ways: one that lands after the gem that finished its target never raises the
// counter again, which keeps its tick.
TEST_F(OlderAdventure, AGemLandingAfterItsTargetIsDoneLeavesTheTick) {
  OpenCalendar();
  EnterLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 2}}, .hasTarget = true}, true);
  Wait(1);  // The opening's flights are over.
  AdventureTargets& targets = *World::Current().FindComponent<AdventureTargets>();
  const Rect area = InterfaceArea(ScreenSize());
  const Vec2 counter = ScreenPosition(*Find("LeftGems/gem_red/Icon"));
  // The first gem, one left after it, starts at the bottom of the screen; the last, none left, beside its counter.
  targets.PlayGemMoving("gem_red", Vec2(area.Center().x, area.min.y), 0, 1, false, false).Forget();
  Wait(0.1);
  targets.PlayGemMoving("gem_red", counter + Vec2(0, -150), 0, 0, false, false).Forget();
  RunUntil([this] { return IsVisible("LeftGems/gem_red/Count/AnimEffectCheck"); });
  RunUntil([this] { return !IsVisible("Anims/anim-gem_red"); });
  Wait(0.2);
  EXPECT_EQ(TextOf("LeftGems/gem_red/Count"), "");
  EXPECT_TRUE(IsVisible("LeftGems/gem_red/Count/AnimEffectCheck"));
}

// A counter brought to 0 stamps the "Check" effect under its emptied number, and the effect's sparkles follow 0.2 s
// later; a counter above 0 shows its number alone.
TEST_F(OlderAdventure, ACounterAtZeroStampsItsTickAndItsSparklesFollow) {
  OpenCalendar();
  EnterLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"red", 1}, {"blue", 2}}, .hasTarget = true}, true);
  Wait(1);  // The opening's flights are over.
  AdventureTargets& targets = *World::Current().FindComponent<AdventureTargets>();
  const Vec2 counter = ScreenPosition(*Find("LeftGems/gem_red/Icon"));
  targets.PlayGemMoving("gem_red", counter + Vec2(0, -150), 0, 0, false, false).Forget();
  targets.RefreshGemLeftCountShow(1, 1);
  RunUntil([this] { return IsVisible("LeftGems/gem_red/Count/AnimEffectCheck"); });
  EXPECT_EQ(TextOf("LeftGems/gem_red/Count"), "");
  EXPECT_FALSE(IsVisible("LeftGems/gem_red/Check")) << "the tick is the effect, not a plain image";
  const Ref<Object> tick = Find("LeftGems/gem_red/Count/AnimEffectCheck");
  EXPECT_TRUE(tick->Get<Animator>()->IsPlaying());
  const Ref<ParticleSystem> sparkles = frame::FindUnder(*tick, "CheckVFX")->Get<ParticleSystem>();
  ASSERT_TRUE(sparkles);
  ASSERT_GT(sparkles->GetObject().ChildCount(), 0);
  const Ref<ParticleSystem> inner = sparkles->GetObject().Child(0)->Get<ParticleSystem>();
  EXPECT_FALSE(sparkles->IsPlaying());
  Wait(0.1);
  EXPECT_FALSE(sparkles->IsPlaying());
  Wait(0.15);
  EXPECT_TRUE(sparkles->IsPlaying());
  EXPECT_TRUE(inner && inner->IsPlaying());
  EXPECT_EQ(TextOf("LeftGems/gem_blue/Count"), "1");
  EXPECT_FALSE(IsVisible("LeftGems/gem_blue/Count/AnimEffectCheck"));
  EXPECT_FALSE(IsVisible("LeftGems/gem_blue/Check"));
}

// Back leaves a daily level for the calendar; the same level chosen again goes on where it was left, another starts
// anew, and a classic game after them deals as ever.
TEST_F(OlderAdventure, BackLeavesADailyLevelThatGoesOnWhenItIsChosenAgain) {
  OpenCalendar();
  const LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 500}}, .hasTarget = true};
  EnterLevel(level, false);
  ASSERT_TRUE(PlayAny());
  const puzzle::BoardMask left = MaskOf(PanelGame::Its()->Board());
  Look("older-daily-back");
  Tap("PanelGame/Back");
  RunUntil([] { return Top() == "PanelCalendar"; });

  EnterLevel(level, false, /*again=*/true);
  EXPECT_EQ(MaskOf(PanelGame::Its()->Board()), left);
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 1);
  Tap("PanelGame/Back");
  RunUntil([] { return Top() == "PanelCalendar"; });
  EnterLevel(level, false);
  EXPECT_EQ(MaskOf(PanelGame::Its()->Board()), puzzle::BoardMask{});
  EXPECT_EQ(PanelGame::Its()->Data().normalScore, 0);
  Tap("PanelGame/Back");

  RunUntil([] { return Top() == "PanelCalendar"; });
  Tap("PanelCalendar/Back");
  RunUntil([this] { return Top() == "PanelStart" && IsVisible("Classic"); });
  Tap("Classic");
  RunUntil([] { return Top() == "PanelGame" && PanelGame::Its()->IsReady(); });
  EXPECT_FALSE(IsVisible("PanelGame/Back")) << "a classic game is left through its settings";
}

// The play screen is the only one that saves by itself, so a save that the disk refuses as Back leaves a daily level
// is made again without it once the disk takes writes: a moment later on whatever screen is up, or as the game goes to
// the background or quits. The refusal is reported once.
TEST_F(OlderAdventure, ASaveRefusedAsBackLeavesALevelIsMadeOnceTheDiskTakesWritesAgain) {
  const LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 500}}, .hasTarget = true};
  const std::filesystem::path inTheWay = DataPath() / (std::string(kSaveFile) + ".tmp");
  const struct {
    std::string afterwards;
    std::function<void()> then;
  } cases[] = {
      {"a moment on the start screen",
       [this] {
         Tap("PanelCalendar/Back");
         RunUntil([this] { return Top() == "PanelStart" && IsVisible("Classic"); });
         Wait(3);
       }},
      {"the background", [this] { GetHost().SetPaused(true); }},
      {"a quit", [this] { RestartWorld(); }},
  };
  for (const auto& c : cases) {
    if (&c != cases) RestartWorld();
    OpenCalendar();
    EnterLevel(level, false);
    ASSERT_TRUE(PlayAny()) << c.afterwards;
    Wait(1);
    ASSERT_TRUE(PlayAny()) << c.afterwards;
    // A folder in the place of the write's temporary file: the save is refused, and the file keeps the first point.
    // The folder comes and goes only between the writes that the game has asked for, never under one of them.
    Shared<DataFolder>().WaitUntilIdle();
    std::filesystem::create_directory(inTheWay);
    Tap("PanelGame/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
    Wait(0.5);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::HasSubstr("Is a directory"))) << c.afterwards;
    const std::optional<SavedGame> kept = GameOf(*AttrGameGlobal::Standalone(true));
    ASSERT_TRUE(kept) << c.afterwards;
    EXPECT_EQ(kept->gameData.normalScore, 1) << c.afterwards;
    std::filesystem::remove(inTheWay);
    c.then();
    Shared<DataFolder>().WaitUntilIdle();
    const std::optional<SavedGame> saved = GameOf(*AttrGameGlobal::Standalone(true));
    ASSERT_TRUE(saved) << c.afterwards;
    EXPECT_EQ(saved->gameData.normalScore, 2) << c.afterwards;
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty()) << c.afterwards;
  }
}

// An all-clear pays its bonus half a second after the placement, and its fill holds the level's end checks for a
// moment more: Back in that time keeps the level with the bonus paid, and the level goes on from there.
TEST_F(OlderAdventure, BackRightAfterAnAllClearKeepsItsBonus) {
  OpenCalendar();
  LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 2000}}, .hasTarget = true};
  for (int x = 0; x < kMainLen - 1; ++x) level.board.push_back({.pos = {x, 0}, .color = "blue"});
  for (const double after : {0.1, 1.0}) {
    EnterLevel(level, false);
    PanelGame& game = *PanelGame::Its();
    ASSERT_TRUE(game.PlacePiece(0, {kMainLen - 1, 0}));
    EXPECT_EQ(game.Data().normalScore, 11) << after;  // A cell and a line; the board is empty.
    Wait(after);
    Tap("PanelGame/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });

    EnterLevel(level, false, /*again=*/true);
    EXPECT_EQ(PanelGame::Its()->Data().normalScore, 311) << after;
    EXPECT_EQ(MaskOf(PanelGame::Its()->Board()), puzzle::BoardMask{}) << after;
    ASSERT_TRUE(PlayAny()) << after;
    Tap("PanelGame/Back");
    RunUntil([] { return Top() == "PanelCalendar"; });
  }
}

// Replay while an all-clear's bonus counts up on the bar and its fill runs starts the level afresh, and both end with
// the game they were for: the new bar stays at 0, and none of the fill's blocks shows on the new board.
TEST_F(OlderAdventure, ReplayDuringAnAllClearsFillLeavesTheNewLevelAlone) {
  OpenCalendar();
  LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 2000}}, .hasTarget = true};
  for (int x = 0; x < kMainLen - 1; ++x) level.board.push_back({.pos = {x, 0}, .color = "blue"});
  EnterLevel(level, false);
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(0, {kMainLen - 1, 0}));
  Wait(0.55);  // The bonus is paid, and counts up on the bar, as the fill begins.
  ASSERT_TRUE((PanelGame::Its()->BoardView().cells[Cell{0, 0}].occupied));
  Tap("PanelGame/Settings");
  RunUntil([] { return Top() == "GroupSettings"; });
  Tap("Window/Replay");
  PanelGame& game = *PanelGame::Its();
  for (const double began = Time::Seconds(); Time::Seconds() - began < 1.5; Frames(1)) {
    const double after = Time::Seconds() - began;
    ASSERT_EQ(TextOf("LeftScore/Current"), "0") << after;
    for (int y = 1; y < kMainLen; ++y) {
      ASSERT_FALSE((game.BoardView().cells[Cell{0, y}].occupied)) << "row " << y << " at " << after;
    }
  }
  EXPECT_EQ(game.Data().normalScore, 0);
}

// A bonus that reaches the target wins the level as soon as it is chosen again, with no piece to play first, and the
// win looks as it does in play: the bar at its target, the pieces left in their trays, Back and the settings shown.
TEST_F(OlderAdventure, ALevelWonByABonusKeptOnBackIsWonOnItsReturnAsInPlay) {
  OpenCalendar();
  // The bar's label, Back, the settings, and each tray that shows a piece.
  using Shown = std::tuple<std::string, bool, bool, std::vector<bool>>;
  const auto shown = [this] {
    const PanelGame& game = *PanelGame::Its();
    std::vector<bool> trays;
    for (int i = 0; i < kTraySlots; ++i) {
      trays.push_back(game.TrayGrids()[i]->IsActiveInHierarchy() && !game.Trays()[i].used);
    }
    return Shown{TextOf("LeftScore/Current"), IsVisible("PanelGame/Back"), IsVisible("PanelGame/Settings"), trays};
  };
  // A row short of its last cells, which the pieces fill one by one; the last of them clears the board. When that is
  // the deal's last piece, nothing new is dealt on the way to the win.
  const struct {
    int pieces;
    int normalScore;
    std::vector<bool> trays;
  } plays[] = {{1, 311, {false, true, true}}, {3, 313, {false, false, false}}};
  for (const auto& p : plays) {
    LevelInfo level{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 300}}, .hasTarget = true};
    for (int x = 0; x < kMainLen - p.pieces; ++x) level.board.push_back({.pos = {x, 0}, .color = "blue"});
    for (const bool leftOnBack : {false, true}) {
      EnterLevel(level, false);
      for (int i = 0; i < p.pieces; ++i) {
        RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
        ASSERT_TRUE(PanelGame::Its()->PlacePiece(i, {kMainLen - p.pieces + i, 0})) << p.pieces << " " << i;
      }
      if (leftOnBack) {
        Wait(0.1);
        Tap("PanelGame/Back");
        RunUntil([] { return Top() == "PanelCalendar"; });
        OpenLevel(level, false, /*again=*/true);
      }
      RunUntil([this] { return IsVisible("AdventureWin/TargetScoreImg"); });
      EXPECT_EQ(shown(), Shown("300", true, true, p.trays)) << p.pieces << " " << leftOnBack;
      if (p.pieces == 1) Look(leftOnBack ? "older-daily-won-on-return" : "older-daily-won-in-play");
      RunUntil([] { return Top() == "PanelAdventureOver"; });
      EXPECT_EQ(frame::Global::Its().IntFromPool(GlobalKeys::NormalScore), p.normalScore)
          << p.pieces << " " << leftOnBack;
      if (p.pieces == 1 && leftOnBack) {
        Wait(3);
        Look("older-daily-result-on-return");
      }
      RunUntil([this] { return IsVisible("Buttons/Back"); });
      Tap("Buttons/Back");
      RunUntil([] { return Top() == "PanelCalendar"; });
    }
  }
}

// The play screen comes a moment after Level is tapped. A second tap meanwhile opens no second one, whose Back would
// have left no screen at all.
TEST_F(OlderAdventure, ASecondTapOnLevelBeforeThePlayScreenComesOpensItOnce) {
  OpenCalendar();
  RunUntil([this] { return IsVisible("Day/Level"); });
  Tap("Day/Level");
  Tap("Day/Level");
  RunUntil([] { return Top() == "PanelGame" && PanelGame::Its()->IsReady(); });
  Wait(1);
  const auto isPlayScreen = [](const Ref<Object>& group) { return group && group->Name() == "PanelGame"; };
  EXPECT_EQ(std::ranges::count_if(frame::UiFrame::UiStack(), isPlayScreen), 1);
  Tap("PanelGame/Back");
  RunUntil([] { return Top() == "PanelCalendar"; });
  EXPECT_TRUE(IsVisible("PanelCalendar/Back"));
}

// A day whose Level shows the ad badge (the screen itself hides it) opens once an ad is shown for it in the launch.
// With none to show, a notice says so for 1.7 s, Level ignores taps meanwhile, and the day is not started.
TEST_F(OlderAdventure, ADayBadgedForAnAdOpensOnlyOnceOneIsShown) {
  OpenCalendar();
  RunUntil([this] { return IsVisible("Day/Level"); });
  const Ref<Object> badge = Find("PanelCalendar/Day/Level")->Child(1);
  EXPECT_EQ(badge->Name(), "AdBadge");
  EXPECT_FALSE(badge->IsActive()) << "the screen shows Level without it";
  const int dayIdx = Today().yearDayIdx;

  Shared<roads::StartScene>().useAd = true;  // No ad factory in the scene: no interstitial is ready.
  badge->SetActive(true);
  Look("older-calendar-ad-badge");
  Tap("Day/Level");
  RunUntil([this] { return IsVisible("PanelCalendar/AdFail"); });
  const double shown = Time::Seconds();
  Wait(0.6);
  Look("older-calendar-ad-fail");
  Tap("Day/Level");
  RunUntil([this] { return !IsVisible("PanelCalendar/AdFail"); });
  EXPECT_NEAR(Time::Seconds() - shown, 1.7, 0.1);
  Wait(0.5);
  EXPECT_EQ(Top(), "PanelCalendar");
  EXPECT_FALSE(State().dayAdWatched[dayIdx]);

  Shared<roads::StartScene>().useAd = false;  // Every interstitial answers as shown.
  Tap("Day/Level");
  RunUntil([] { return Top() == "PanelGame"; });
  EXPECT_TRUE(State().dayAdWatched[dayIdx]);
}

// Back in the moment between Level and the play screen leaves the calendar for the start screen, and no level opens
// over it.
TEST_F(OlderAdventure, BackRightAfterLevelOpensNoLevel) {
  OpenCalendar();
  RunUntil([this] { return IsVisible("Day/Level"); });
  Tap("Day/Level");
  Tap("PanelCalendar/Back");
  RunUntil([this] { return IsVisible("Adventure"); });
  Wait(1);
  EXPECT_EQ(Top(), "PanelStart");
}

// A clock set back before the first launch leaves today closed and nothing chosen, so Level does not show: it would
// have started a level with no picture to reveal and a target that any score passes. Today opens with the first
// launch.
TEST_F(OlderAdventure, LevelIsOfferedOnlyOnceADayThatCanBePlayedIsChosen) {
  constexpr std::int64_t kDay = 86'400'000;
  const std::int64_t now = frame::GetTimestampForNow();
  const struct {
    std::int64_t firstLaunch;
    bool offered;
  } cases[] = {{now + kDay, false}, {now + 300 * kDay, false}, {now, true}, {now - kDay, true}};
  OpenCalendar();
  Tap("PanelCalendar/Back");
  for (const auto& c : cases) {
    SCOPED_TRACE((c.firstLaunch - now) / kDay);
    State().timestampStartGame = c.firstLaunch;
    RunUntil([this] { return Top() == "PanelStart" && IsVisible("Adventure"); });
    Tap("Adventure");
    RunUntil([] { return Top() == "PanelCalendar"; });
    Wait(1);
    EXPECT_EQ(IsVisible("Day/Level"), c.offered);
    Tap("PanelCalendar/Back");
  }
}

// A month before the first launch shows its notice alone: the picture's frame goes with the picture, so no part of the
// day's area stands half under the notice's words. Back on a month with a day to play, the frame and picture return.
TEST_F(OlderAdventure, AClosedMonthShowsItsNoticeOverNothingOfTheDay) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 3, 18, 9).TimePoint());
  OpenCalendar();
  Tap("PanelCalendar/Back");
  State().timestampStartGame = DateTime::Utc(2026, 3, 10, 9).UnixMillis();
  RunUntil([this] { return Top() == "PanelStart" && IsVisible("Adventure"); });
  Tap("Adventure");
  RunUntil([] { return Top() == "PanelCalendar"; });
  Wait(0.5);
  Tap("Switcher/Left");
  Wait(0.5);
  Look("older-calendar-closed");
  ASSERT_TRUE(IsVisible("PanelCalendar/Closed"));
  const Ref<Object> notice = Find("PanelCalendar/Closed");
  const Rect words = LocalToScreen(*notice).Bounds(notice->Get<Text>()->Layout().bounds);
  for (const headless::Sighting& seen : headless::VisibleObjects()) {
    if (seen.path.find("/PanelCalendar/Day/") == std::string::npos || !seen.object->Get<Image>()) continue;
    EXPECT_FALSE(ScreenRect(*seen.object).Overlaps(words)) << seen.path;
  }
  Tap("Switcher/Right");
  Wait(0.5);
  EXPECT_FALSE(IsVisible("PanelCalendar/Closed"));
  EXPECT_TRUE(IsVisible("UisMap/Options"));
  EXPECT_TRUE(std::ranges::any_of(headless::VisibleObjects(), [](const headless::Sighting& seen) {
    return seen.path.ends_with("/Frame") && seen.path.find("/PanelCalendar/Day/") != std::string::npos;
  }));
}

// A level won by its last offered piece deals nothing more.
TEST_F(OlderAdventure, ALevelWonByItsLastPieceDealsNoMore) {
  OpenCalendar();
  EnterLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 3}}, .hasTarget = true}, false);
  PanelGame& game = *PanelGame::Its();
  for (int i = 0; i < kTraySlots; ++i) ASSERT_TRUE(PlayAny()) << i;
  EXPECT_TRUE(game.Data().isEnd);
  Wait(0.5);
  for (const BottomMatrixData& tray : game.Trays()) EXPECT_TRUE(tray.used);
  RunUntil([] { return Top() == "PanelAdventureOver"; });
}

TEST_F(OlderAdventure, AGemWinSpreadsTheGemsAndAScoreWinCountsItsTargetUpInTenths) {
  OpenCalendar();
  EnterLevel(ThreeGemsInRowZero(), true);
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(0, {7, 0}));
  RunUntil([this] { return IsVisible("AdventureWin/AdventureWinFirework"); });
  EXPECT_TRUE(IsVisible("AdventureWin/WellDone"));
  EXPECT_FALSE(IsVisible("AdventureWin/TargetScoreImg"));
  const Vec2 spots[] = {{-150, 80}, {0, 150}, {150, 80}};
  for (int i = 0; i < 3; ++i) {
    const Ref<Object> gem = Find(fmt::format("AdventureWin/{}", i));
    ASSERT_TRUE(gem) << i;
    EXPECT_LT(glm::distance(Vec2(gem->LocalPosition()), spots[i]), 1e-2f) << i;
  }
  Look("older-gem-win");
  Tap("Buttons/Back");  // Waits for the result, after the win.
  RunUntil([] { return Top() == "PanelCalendar"; });
  EXPECT_FALSE(IsVisible("AdventureWin/0"));

  // A row to complete for a target of 10; the card counts up to it in tenths.
  LevelInfo score{.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 10}}, .hasTarget = true};
  for (int x = 0; x < kMainLen - 1; ++x) score.board.push_back({.pos = {x, 0}, .color = "purple"});
  EnterLevel(score, false);
  ASSERT_TRUE(PanelGame::Its()->ScoreMode());
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(0, {7, 0}));
  RunUntil([this] { return IsVisible("AdventureWin/TargetScoreImg"); });
  std::vector<std::string> shown;
  while (!IsVisible("AdventureWin/AdventureWinFirework")) {
    const std::string text = TextOf("AdventureWin/TargetScoreImg/Value");
    if (IsVisible("AdventureWin/TargetScoreImg") && (shown.empty() || shown.back() != text)) shown.push_back(text);
    if (shown.size() == 6) Look("older-score-win");
    Frames(1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  RunUntil([] { return Top() == "PanelAdventureOver"; });
  EXPECT_FALSE(IsVisible("AdventureWin"));
}

// A win belongs to its game: a new one that the developer's Space starts during a gem win, and wins at once, shows its
// own gems only, and the win before does not put the new one away.
TEST_F(OlderAdventure, ANewGameStartedDuringAGemWinWinsWithItsOwnGems) {
  OpenCalendar();
  EnterLevel(ThreeGemsInRowZero(), true);
  const Ref<Object> win = World::Current().FindComponent<AdventureTargets>()->GetObject().FindDeep("AdventureWin");
  const auto gemsShown = [&win] {
    int count = 0;
    for (const Ref<Object>& child : win->Children()) count += !child->Name().empty() && std::isdigit(child->Name()[0]);
    return count;
  };
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(0, {7, 0}));
  RunUntil([this] { return IsVisible("AdventureWin/Veil"); });
  Shared<roads::StartScene>().useDebug = true;
  PressKey("space");
  RunUntil([] { return PanelGame::Its()->Data().enableDrag; });
  EXPECT_FALSE(IsVisible("AdventureWin"));
  ASSERT_TRUE(PanelGame::Its()->PlacePiece(0, {7, 0}));
  RunUntil([this] { return IsVisible("AdventureWin/Veil"); });
  EXPECT_EQ(gemsShown(), 0);
  RunUntil([this] { return IsVisible("AdventureWin/AdventureWinFirework"); });
  EXPECT_EQ(gemsShown(), 3);
  Look("older-gem-win-after-a-new-game");
  RunUntil([] { return Top() == "PanelAdventureOver"; });
}

// A score level's bar fills by the score's share of the target, and the score rides on the fill's right end.
TEST_F(OlderAdventure, TheScoreBarFillsByTheShareOfItsTargetAndCarriesTheScoreOnItsEnd) {
  OpenCalendar();
  EnterLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 1000}}, .hasTarget = true}, false);
  ASSERT_TRUE(PanelGame::Its()->ScoreMode());
  AdventureTargets& targets = *World::Current().FindComponent<AdventureTargets>();
  const Ref<Object> fill = frame::FindUnder(*Find("LeftScore"), "Fill", false, true);
  ASSERT_TRUE(fill);
  const Rect whole = ScreenRect(*fill);
  for (const int score : {0, 1200, 500}) {
    targets.SetCurrScore(score);
    const float share = std::min(score / 1000.f, 1.f);
    EXPECT_NEAR(fill->Get<Image>()->FillAmount(), share, 1e-4f) << score;
    EXPECT_NEAR(ScreenPosition(*Find("LeftScore/Current")).x, whole.min.x + whole.size.x * share, 0.5f) << score;
    EXPECT_EQ(TextOf("LeftScore/Current"), std::to_string(score));
  }
  Look("older-score-bar-half");
}

TEST_F(OlderAdventure, TheDevelopersMenusWinLevelsMoveDaysAndAddOnlyWhatAScoreLevelLacks) {
  Shared<LaunchOptions>().dev = true;
  OpenCalendar();
  const auto option = [](int i) { return fmt::format("UisDebug/Options/DebugOption[{}]", i); };
  Tap("PanelCalendar/Debug");
  Look("older-calendar-debug");
  Tap(option(0));  // One more level of today won.
  EXPECT_EQ(State().completes[Today().yearDayIdx], 1);
  EXPECT_EQ(TextOf("Day/Level/Label"), "Level 2");
  Tap(option(4));  // The whole picture.
  EXPECT_TRUE(Today().completed);
  EXPECT_FALSE(IsVisible("Day/Level"));
  const std::int64_t firstLaunch = State().timestampStartGame;
  Tap(option(1));
  EXPECT_EQ(State().timestampStartGame, firstLaunch - 86'400'000);
  Tap(option(2));  // Tomorrow opens: its cell is no longer a day to come.
  const CalendarMonth& month = PanelCalendar::Its()->Month();
  EXPECT_FALSE(month.cells[month.firstDayWeekIdx + 2]->isFuture);
  Tap(option(2));
  EXPECT_FALSE(month.cells[month.firstDayWeekIdx + 3]->isFuture);

  // A score level 40 short of its target gets 40, and wins; at the target nothing more is added.
  EnterLevel({.pawn = {"1_D_1", "1_D_1", "1_D_1"}, .target = {{"score", 40}}, .hasTarget = true}, false);
  PanelGame& game = *PanelGame::Its();
  Tap("PanelGame/Debug");
  Tap(option(1));
  EXPECT_EQ(game.Data().normalScore, 40);
  RunUntil([] { return Top() == "PanelAdventureOver"; });
}

}  // namespace
}  // namespace zembrel::older
