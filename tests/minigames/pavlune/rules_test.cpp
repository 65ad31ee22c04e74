/*
 * Checks the level, item, booster and sound rules by comparing their results with worked examples,
 * without any rendering or input. The stateless planners (next level, magnet, lightning) run
 * through tables in which each row stands alone. The item book, the booster clock and the sound
 * counters keep state, so there the order of the calls is part of the test: a step added or moved
 * changes what the later ones should expect.
 */
#include <gmock/gmock.h>

#include <limits>
#include <optional>

#include "minigames/pavlune/city_rules.h"
#include "minigames/pavlune/item_book.h"

namespace zembrel::pavlune {
namespace {

using testing::ElementsAreArray;

// The two counters part ways at the end of the list: level goes on counting, while real is brought
// back to an entry that exists. From 105, the unnamed last entry, both step to 106; then real
// alone wraps to 100, giving level 106 and real 100.
TEST(CityRules, TheNextLevelSkipsUnnamedEntriesAndWrapsPastTheEnd) {
  struct Case {
    std::string what;
    std::vector<std::string> names;
    int level, real;
    int index, wantLevel, wantReal;
    bool levelMoved, realMoved;
    std::vector<int> skipped;
    // Left empty, the caller sets no limit and the search ends by itself after one round. With a
    // limit of 2, entries 0 and 1 use it up and the named entry 2 is not taken; a limit of 3
    // reaches it.
    std::optional<int> most = {};
  };
  constexpr int kMost = std::numeric_limits<int>::max();
  std::vector<std::string> list(106, "L");
  // Entries 3 and 4 make a gap of two in the middle, and 105 is the last index of the 106, so
  // skipping it must also wrap.
  list[3] = list[4] = list[105] = "";
  // Past its end, a list of 103 whose entries from 99 on are unnamed goes round entries 100 to 102.
  std::vector<std::string> loop(103, "L");
  for (size_t i = 99; i < loop.size(); ++i) loop[i] = "";
  // The moved flags report a step or a wrap, not merely a different number. Negative counters come
  // back as 0 with both flags false, and a level already at the int maximum stays there, since
  // adding one would overflow, yet has levelMoved true.
  const std::vector<Case> cases = {
      {"a named entry", list, 2, 2, 2, 2, 2, false, false, {}},
      {"two unnamed entries move both counters twice", list, 3, 3, 5, 5, 5, true, true, {3, 4}},
      {"past the end, to entry 100", list, 106, 106, 100, 106, 100, false, true, {}},
      {"the last entry unnamed, then past the end", list, 105, 105, 100, 106, 100, true, true, {105}},
      {"negative counters count as 0 and are left", list, -3, -4, 0, 0, 0, false, false, {}},
      {"a list shorter than 100 wraps to its last entry", {"A", "B"}, 7, 5, 1, 7, 1, false, true, {}},
      {"no named entry: once round, then nothing", {"", "", ""}, 0, 0, -1, 3, 3, true, true, {0, 1, 2}},
      {"an empty list", {}, 4, 4, -1, 4, 4, false, false, {}},
      {"an unnamed loop: once round it, then nothing", loop, 100, 100, -1, 103, 103, true, true, {100, 101, 102}},
      {"from before an unnamed loop: to the end", loop, 99, 99, -1, 103, 103, true, true, {99, 100, 101, 102}},
      {"a short list from its last entry: that entry once", {"", "", ""}, 0, 2, -1, 1, 3, true, true, {2}},
      {"at most two passed", {"", "", "A"}, 0, 0, -1, 2, 2, true, true, {0, 1}, 2},
      {"a named entry within the bound", {"", "", "A"}, 0, 0, 2, 2, 2, true, true, {0, 1}, 3},
      {"levels won at the top of the int range stay there", {"", "A"}, kMost, 0, 1, kMost, 1, true, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Here 100 is the entry that a counter past the end returns to; a shorter list uses its last
    // entry instead. An index of -1 means no level was found, though the counters still keep the
    // steps taken.
    const LevelChoice choice = NextLevel(c.names, c.level, c.real, 100, c.most);
    EXPECT_EQ(choice.index, c.index);
    EXPECT_EQ(choice.level, c.wantLevel);
    EXPECT_EQ(choice.real, c.wantReal);
    EXPECT_EQ(choice.levelMoved, c.levelMoved);
    EXPECT_EQ(choice.realMoved, c.realMoved);
    EXPECT_THAT(choice.skipped, ElementsAreArray(c.skipped));
  }
}

// A level of goals G (items 1 and 2) and H (3) and board items A (10, 11) and B (20), played one step at a time.
TEST(CityRules, GoalsCountWhenPickedOrStruckAndAFullyPickedKindStaysCollected) {
  enum Op { kPick, kStrike, kReturn };
  struct Step {
    std::string what;
    Op op;
    std::string id;
    int item;
    // Return gives only a yes or no, so its steps compare just the goal flag; Pick and Strike
    // compare the whole value.
    Booked booked;
    std::vector<std::string> goalIds, boardIds;
  };
  // One book serves all the steps, so each row's expected ids depend on the rows before it. Item 1
  // is picked, returned and picked again, which is why the final picked list holds it twice: a
  // return erases no entry.
  ItemBook<int> book;
  book.goals.Append("G", 1);
  book.goals.Append("G", 2);
  book.goals.Append("H", 3);
  book.board.Append("A", 10);
  book.board.Append("A", 11);
  book.board.Append("B", 20);
  // Picking and striking differ for board kinds: A leaves the ids when its last item is picked,
  // but B stays after its only item is struck. A goal kind leaves either way, and the win comes
  // with the step that empties the goal ids.
  const std::vector<Step> steps = {
      {"a goal item", kPick, "G", 1, {.goal = true}, {"G", "H"}, {"A", "B"}},
      {"a board item", kPick, "A", 10, {}, {"G", "H"}, {"A", "B"}},
      {"back from the bar, while its goal is open", kReturn, "G", 1, {.goal = true}, {"G", "H"}, {"A", "B"}},
      {"the goal item again", kPick, "G", 1, {.goal = true}, {"G", "H"}, {"A", "B"}},
      {"the last of a board kind", kPick, "A", 11, {}, {"G", "H"}, {"B"}},
      {"back from the bar, its kind gone", kReturn, "A", 11, {}, {"G", "H"}, {"B"}},
      {"a struck board item: its kind stays, emptied", kStrike, "B", 20, {}, {"G", "H"}, {"B"}},
      {"the last of a goal kind", kPick, "G", 2, {.goal = true}, {"H"}, {"B"}},
      {"back from the bar: the goal stays collected", kReturn, "G", 2, {}, {"H"}, {"B"}},
      {"the last goal, struck, wins", kStrike, "H", 3, {.goal = true, .won = true}, {}, {"B"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    switch (step.op) {
      case kPick: EXPECT_EQ(book.Pick(step.id, step.item), step.booked); break;
      case kStrike: EXPECT_EQ(book.Strike(step.id, step.item), step.booked); break;
      case kReturn: EXPECT_EQ(book.Return(step.id, step.item), step.booked.goal); break;
    }
    EXPECT_THAT(book.goals.Ids(), ElementsAreArray(step.goalIds));
    EXPECT_THAT(book.board.Ids(), ElementsAreArray(step.boardIds));
  }
  // Struck items are not picked: they never come back.
  EXPECT_THAT(book.picked, ElementsAreArray({1, 10, 1, 11, 2}));
}

TEST(CityRules, TheMagnetPullsWhatComesNearestAThree) {
  struct Case {
    std::string what;
    std::vector<std::string> bar;
    MagnetPull pull;
  };
  // These helpers build pulls with a settled id, so drawn keeps its default; rows with drawn set
  // offer several ids to choose from by chance.
  const auto goal = [](std::string id, int count) {
    return MagnetPull{.fromGoals = true, .choices = {id}, .count = count};
  };
  const auto board = [](std::string id, int count) { return MagnetPull{.choices = {id}, .count = count}; };
  // A pull must fit the free slots of the bar. With six of seven taken, a lone G would need two
  // more, so the pairs A and B compete for the single slot instead. Three of a kind already on the
  // bar is no pair and attracts nothing.
  const std::vector<Case> cases = {
      {"an empty bar: three of a goal at random",
       {},
       {.fromGoals = true, .choices = {"G", "H"}, .drawn = true, .count = 3}},
      {"a goal on the bar: the rest of its three", {"A", "G"}, goal("G", 2)},
      {"a board item but no goal, three slots or more: a goal at random",
       {"A", "A"},
       {.fromGoals = true, .choices = {"G", "H"}, .drawn = true, .count = 3}},
      {"of two goal pairs, the first", {"H", "H", "G", "G"}, goal("H", 1)},
      {"one slot left and a goal pair", {"G", "G", "A", "B", "C", "D"}, goal("G", 1)},
      {"one slot left, a lone goal: a pair drawn",
       {"G", "A", "A", "B", "B", "C"},
       {.choices = {"A", "B"}, .drawn = true, .count = 1}},
      {"one slot left and six different ids: nothing", {"G", "A", "B", "C", "D", "E"}, {}},
      {"one slot left, no pair: nothing", {"G", "H", "A", "A", "A", "B"}, {}},
      {"two slots left: the goal before any board item", {"A", "A", "B", "C", "G"}, goal("G", 2)},
      {"two slots left, board items only: the most, the first of a tie", {"A", "B", "B", "C", "C"}, board("B", 1)},
      {"two slots left, board singles: the first", {"A", "B", "C", "D", "E"}, board("A", 2)},
      {"two slots left, kinds no longer on the map: nothing", {"X", "X", "Y", "Z", "W"}, {}},
      {"a full bar: nothing", {"A", "B", "C", "D", "E", "G", "H"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlanMagnet(c.bar, {"G", "H"}, {"A", "B", "C", "D", "E"}, 7), c.pull);
  }
}

// Counts above three compare as three, so A with 3 and B with 5 tie and both are offered, while C
// with 2 drops out. Kinds with no items left are no candidates, even when nothing else remains.
TEST(CityRules, LightningStrikesOneOfTheIdsWithTheMostItemsAtMostThreeTimes) {
  struct Case {
    std::vector<std::pair<std::string, int>> onMap;
    LightningGroup group;
  };
  const std::vector<Case> cases = {
      {{{"A", 3}, {"B", 5}, {"C", 2}}, {{"A", "B"}, 3}},
      {{{"A", 2}, {"B", 1}, {"C", 2}}, {{"A", "C"}, 2}},
      {{{"A", 0}, {"B", 1}}, {{"B"}, 1}},
      {{{"A", 0}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanLightning(c.onMap), c.group) << c.onMap.size();
}

TEST(CityRules, TheCooldownRunsAlsoWhilePausedAndTheFreezeOnlyWhileNot) {
  BoosterClock clock;
  clock.StartCooldown(1.2f);
  clock.StartFreeze(10);
  EXPECT_FALSE(clock.Tick(1, true));
  EXPECT_TRUE(clock.CoolingDown());
  EXPECT_FALSE(clock.Tick(0.3f, true));
  EXPECT_FALSE(clock.CoolingDown());
  EXPECT_FALSE(clock.Tick(20, true));
  EXPECT_TRUE(clock.Freezing());
  EXPECT_FALSE(clock.Tick(9.9f, false));
  EXPECT_TRUE(clock.Tick(0.2f, false));
  EXPECT_FALSE(clock.Freezing());
  EXPECT_FALSE(clock.Tick(1, false));
}

// Numbering starts at 1 and is appended to the given name, whose trailing 0 makes it two digits.
// Each cycle is called once more than it has numbers, to show the return to 1, and keeps its own
// position.
TEST(CityRules, SoundNamesGoRoundTheirNumbers) {
  SoundCycle select("gameplay_item_select_0", 4);
  SoundCycle goal("ui_goal_collect_0", 2);
  std::vector<std::string> selects, goals;
  for (int i = 0; i < 5; ++i) selects.push_back(select.Next());
  for (int i = 0; i < 3; ++i) goals.push_back(goal.Next());
  EXPECT_THAT(selects,
              ElementsAreArray({"gameplay_item_select_01", "gameplay_item_select_02", "gameplay_item_select_03",
                                "gameplay_item_select_04", "gameplay_item_select_01"}));
  EXPECT_THAT(goals, ElementsAreArray({"ui_goal_collect_01", "ui_goal_collect_02", "ui_goal_collect_01"}));
}

}  // namespace
}  // namespace zembrel::pavlune
