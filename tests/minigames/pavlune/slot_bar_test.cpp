#include <random>
#include <set>

#include "city_fixture.h"
#include "platform/database.h"

namespace zembrel::pavlune::test {
namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;

class SlotBarTest : public CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    std::string board;
    for (const std::string id : {"A", "B", "C", "D", "E", "F", "G"}) board += Items(id, 3);
    level = LevelTemplate("timeLimit=\"300\"", board, Items("Goal", 3));
  }

  Ref<Object> level;
};

TEST_F(SlotBarTest, ItemsLandBesideTheirEqualsAndThreeInARowClear) {
  struct Case {
    std::vector<std::string> taps;
    std::vector<std::string> bar;
    bool outOfSlots;
  };
  const std::vector<Case> cases = {
      {{"A"}, {"A"}, false},
      {{"A", "B", "A"}, {"A", "A", "B"}, false},
      {{"A", "B", "A", "A"}, {"B"}, false},
      {{"A", "B", "B", "A", "C", "B"}, {"A", "A", "C"}, false},
      // Six different ids and a seventh: the offer, and the item still takes the last slot.
      {{"A", "B", "C", "D", "E", "F", "G"}, {"A", "B", "C", "D", "E", "F", "G"}, true},
      // Six items holding a pair, and the pair's third: it clears.
      {{"A", "A", "B", "C", "D", "E", "A"}, {"B", "C", "D", "E"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.taps));
    StartLevel(level);
    Pick(c.taps);
    EXPECT_THAT(BarIds(), ElementsAreArray(c.bar));
    EXPECT_EQ(TopPanel() == "OutOfSlotsPanel_Pavlune", c.outOfSlots);
    game->QuitGame();
    Wait(1);
    EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
  }
}

TEST_F(SlotBarTest, UndoSendsTheNewestPresentItemBackAndTheGapCloses) {
  Await(platform::SetValueAsync(PlayerDB_Pavlune::undoInv(), 2));
  StartLevel(level);
  Pick({"A", "B", "C", "B"});
  EXPECT_THAT(BarIds(), ElementsAreArray({"A", "B", "B", "C"}));
  game->Undo();
  Wait(1);
  EXPECT_THAT(BarIds(), ElementsAreArray({"A", "B", "C"}));
  EXPECT_EQ(StoredInt("undoInv"), 1);

  // The newest picks cleared in a triple: undo passes over them.
  Pick({"B", "B"});
  EXPECT_THAT(BarIds(), ElementsAreArray({"A", "C"}));
  game->Undo();
  Wait(1);
  EXPECT_THAT(BarIds(), ElementsAreArray({"A"}));
  EXPECT_TRUE(OnMap("C"));
  EXPECT_EQ(StoredInt("undoInv"), 0);
}

// An item that lands beside its equal, shifting the others right, traces its insert at the error level.
TEST_F(SlotBarTest, AnInsertBesideItsEqualTracesItAsAnError) {
  StartLevel(level);
  Pick({"A", "B"});
  TakeLog(LogLevel::Error);
  Pick({"A"});
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::StartsWith("DoInsert: ")));
}

// The items of a triple count as gone from the moment their slots start to clear, before their flight ends.
TEST_F(SlotBarTest, AnUndoWhileATripleClearsPassesOverIt) {
  StartLevel(level);
  Pick({"C", "A", "A"});
  const auto third = OnMap("A");
  game->OnItemClicked(third);
  RunUntil([&] { return third->isGone; });
  ASSERT_TRUE(third);
  game->Undo();
  Wait(1);
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_TRUE(OnMap("C"));
  EXPECT_FALSE(OnMap("A"));
}

// The middle item of a triple clears a moment after the outer two; an insert that makes room meanwhile takes nothing
// of the triple along, so no cleared item is left resting on the bar.
TEST_F(SlotBarTest, AnInsertWhileATripleClearsLeavesNothingOfItOnTheBar) {
  StartLevel(level);
  Pick({"C", "A", "A"});
  const auto third = OnMap("A");
  game->OnItemClicked(third);
  RunUntil([&] { return third->isGone; });
  game->OnItemClicked(OnMap("C"));
  Wait(2);
  EXPECT_THAT(BarIds(), ElementsAreArray({"C", "C"}));
  EXPECT_EQ(Bar().VacantContainerCount(), 5);
}

// A pick is booked once: the same item asked for again before it has reached its slot (a second tap in the frame it
// waits for room, or a magnet's pull) is not sent again.
TEST_F(SlotBarTest, AnItemAskedForAgainBeforeItLandsIsBookedOnce) {
  StartLevel(level);
  Pick({"Goal", "B"});
  const auto second = OnMap("Goal");
  game->OnItemClicked(second);
  game->OnItemClicked(second);
  Wait(2);
  EXPECT_THAT(BarIds(), ElementsAreArray({"Goal", "Goal", "B"}));
  EXPECT_EQ(goals->counts["Goal"], 1);
  EXPECT_EQ(game->UndoStack().size(), 3u);
}

// Items sent beside their equals in one frame (a tap as a magnet pulls) all land, each where a tap would put it once
// the one before has taken its room. One still waiting for its room counts towards a full bar.
TEST_F(SlotBarTest, InsertsAskedForInOneFrameAllLand) {
  struct Case {
    std::vector<std::string> resting;
    std::vector<std::string> inOneFrame;
    std::vector<std::string> bar;
    bool outOfSlots;
  };
  const std::vector<Case> cases = {
      // Both go where the first of them was sent.
      {{"A", "B"}, {"A", "A"}, {"B"}, false},
      // The second one's shift moves an item into the room the first waits for.
      {{"A", "B", "C"}, {"B", "A"}, {"A", "A", "B", "B", "C"}, false},
      // Five on the bar and the first of two still waiting: the second is the seventh, and the offer opens.
      {{"A", "B", "C", "D", "E"}, {"B", "A"}, {"A", "A", "B", "B", "C", "D", "E"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.resting));
    StartLevel(level);
    Pick(c.resting);
    for (const std::string& id : c.inOneFrame) game->OnItemClicked(OnMap(id));
    Wait(2);
    EXPECT_THAT(BarIds(), ElementsAreArray(c.bar));
    EXPECT_THAT(Bar().Waiting(), IsEmpty());
    EXPECT_EQ(TopPanel() == "OutOfSlotsPanel_Pavlune", c.outOfSlots);
    EXPECT_EQ(game->isPaused, c.outOfSlots);
    game->QuitGame();
    Wait(1);
  }
}

// A new shape of the window lays the bar out anew. What rests on it, an item still on its way and the platforms that
// bounce as items land all keep to their slots where the slots now stand.
TEST_F(SlotBarTest, ItemsAndPlatformsKeepToTheirSlotsWhenTheBarIsLaidOutAnew) {
  StartLevel(level);
  const auto expectInTheirSlots = [&](const char* when) {
    for (const auto& slot : Bar().Containers()) {
      const Vec3 centre = slot->defaultCenterPos->WorldPosition();
      EXPECT_NEAR(glm::distance(slot->platform->GetObject().WorldPosition(), centre), 0, 1e-3)
          << when << ": " << slot->GetObject().Name();
      if (const auto item = slot->Item()) {
        EXPECT_NEAR(glm::distance(item->GetObject().WorldPosition(), centre), 0, 1e-3)
            << when << ": " << slot->GetObject().Name();
      }
    }
  };
  Object& bar = Bar().GetObject();
  Pick({"A", "B"});
  bar.SetLocalPosition(bar.LocalPosition() + Vec3(0, 3, 0));
  Wait(0.5);
  expectInTheirSlots("resting");
  // A landing bounces its platform; an insert hops B along.
  Pick({"A", "C"});
  expectInTheirSlots("after more picks");
  game->OnItemClicked(OnMap("D"));
  Wait(0.1);
  bar.SetLocalPosition(bar.LocalPosition() + Vec3(2, -5, 0));
  Wait(1.5);
  EXPECT_THAT(BarIds(), ElementsAreArray({"A", "A", "B", "C", "D"}));
  expectInTheirSlots("moved during a flight");
}

// An item undone while it still waits for its room never left the map: it stays where it stands, as it looks there,
// and can be tapped again.
TEST_F(SlotBarTest, AnItemUndoneBeforeItLandsStaysWhereItStands) {
  Await(platform::SetValueAsync(PlayerDB_Pavlune::undoInv(), 1));
  StartLevel(level);
  Pick({"A", "B", "C", "D", "E"});
  game->OnItemClicked(OnMap("A"));
  const auto second = OnMap("A");
  const Vec3 place = second->GetObject().WorldPosition();
  const int children = second->GetObject().ChildCount();
  game->OnItemClicked(second);
  Frames(3);
  ASSERT_EQ(Bar().Waiting().size(), 1u);
  ASSERT_EQ(Bar().Waiting().front(), second);
  game->Undo();
  Wait(1);
  EXPECT_THAT(BarIds(), ElementsAreArray({"A", "A", "B", "C", "D", "E"}));
  EXPECT_THAT(Bar().Waiting(), IsEmpty());
  EXPECT_EQ(second->GetObject().WorldPosition(), place);
  EXPECT_EQ(second->GetObject().ChildCount(), children);
  EXPECT_TRUE(second->clickable);
  EXPECT_FALSE(second->isOnBar);
  game->OnItemClicked(second);
  Wait(2);
  EXPECT_THAT(BarIds(), ElementsAreArray({"B", "C", "D", "E"}));
}

TEST_F(SlotBarTest, AnUndoDuringTheFlightCallsTheArrivalOff) {
  StartLevel(level);
  const auto item = OnMap("A");
  game->OnItemClicked(item);
  Frames(2);
  game->Undo();
  Wait(1);
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_TRUE(item->clickable);
  EXPECT_FALSE(item->isOnBar);
  EXPECT_EQ(Bar().VacantContainerCount(), 7);
}

// A lightning, an extra time or a cookie on the bar clears by itself as it comes to rest, flying towards its right
// neighbour; in the last slot there is none, so it stays, and says so once.
TEST_F(SlotBarTest, ASpecialItemClearsAloneExceptInTheLastSlot) {
  std::string board;
  for (const std::string id : {"A", "B", "C", "D", "E", "F"}) board += Items(id, 3);
  board += Items("extraTime", 2);
  const Ref<Object> specials = LevelTemplate("timeLimit=\"300\"", board, Items("Goal", 3));
  struct Case {
    std::vector<std::string> taps;
    std::vector<std::string> bar;
    int logs;
  };
  const std::vector<Case> cases = {
      {{"extraTime"}, {}, 0},
      {{"A", "extraTime", "B"}, {"A", "B"}, 0},
      {{"A", "B", "C", "D", "E", "F", "extraTime"}, {"A", "B", "C", "D", "E", "F", "extraTime"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.taps));
    StartLevel(specials);
    TakeLog(LogLevel::Error);
    Pick(c.taps);
    Wait(2);
    EXPECT_THAT(BarIds(), ElementsAreArray(c.bar));
    const auto errors = TakeLog(LogLevel::Error);
    EXPECT_EQ(
        std::ranges::count_if(
            errors, [](const std::string& line) { return line.find("rests in the last slot") != std::string::npos; }),
        c.logs);
    game->QuitGame();
    Wait(1);
  }
}

// Quick taps, undos, magnets and clears in any order, a frame or a few apart, with a stand and lone clearing items on
// the map: once the bar has rested, its items lie from the left without a gap, each at rest on its own slot, equals
// side by side and no three of them, nothing waits, a full bar has its offer open, and every goal card counts the
// items of its kind on the map.
TEST_F(SlotBarTest, RandomPlayLeavesTheBarWhole) {
  for (const char* stock : {"undoInv", "magnetInv"}) {
    Await(platform::SetValueAsync(PlayerDB_Pavlune::GetReference(stock), 1000));
  }
  std::string board = Items("extraTime", 2) + Items("Door", 1);
  for (const std::string id : {"A", "B", "C", "D", "E", "F", "G"}) board += Items(id, 6);
  const std::string stand = R"(<Object name="Shop"><pavlune.Item_MorvaneEditor _itemType="GroupItem"/>)"
                            R"(<pavlune.Group_MorvaneEditor collectOrder="Sign0 Sign1 Sign2 Door0 Door1"/>)" +
                            Items("Sign", 3, R"(_editType="Target")") + Items("Door", 2) + "</Object>";
  const Ref<Object> busy = LevelTemplate(R"(timeLimit="3000")", board, Items("Goal", 9) + Items("Star", 6), stand);
  std::mt19937 random(7);
  const auto draw = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    StartLevel(busy);
    for (int step = 0; step < 150 && game->LevelObject(); ++step) {
      if (game->isPaused) {
        // Out of slots: the bar is cleared for coins.
        game->UndoAllItems();
        while (stack->Count() > 2) Await(stack->Pop(1));
        game->Resume();
      } else if (const int what = draw(10); what == 0) {
        game->Undo();
      } else if (what == 1) {
        game->Magnet();
      } else {
        std::vector<Ref<ClickableItem_Pavlune>> onMap;
        for (const Ref<ClickableItem_Pavlune>& item :
             game->LevelObject()->GetAllInChildren<ClickableItem_Pavlune>(Inactive::Include)) {
          if (item->clickable && !item->isOnBar && !item->isGone) onMap.push_back(item);
        }
        if (onMap.empty()) break;
        game->OnItemClicked(onMap[static_cast<size_t>(draw(static_cast<int>(onMap.size())))]);
      }
      Frames(draw(9));
    }
    Wait(3);
    if (game->LevelObject()) {
      std::vector<std::string> ids;
      for (const auto& slot : Bar().Containers()) {
        const auto item = slot->Item();
        EXPECT_EQ(slot->GetContainerState(), item ? E_ContainerState::Occupied : E_ContainerState::Vacant);
        if (!item) continue;
        EXPECT_EQ(ids.size(), &slot - Bar().Containers().data()) << "a gap before " << slot->GetObject().Name();
        ids.push_back(item->id);
        EXPECT_FALSE(item->isGone) << item->GetObject().Name();
        EXPECT_NEAR(
            glm::distance(Vec2(item->GetObject().WorldPosition()), Vec2(slot->defaultCenterPos->WorldPosition())), 0,
            0.05)
            << item->GetObject().Name();
      }
      EXPECT_THAT(Bar().Waiting(), IsEmpty());
      if (ids.size() == Bar().Containers().size()) EXPECT_EQ(TopPanel(), "OutOfSlotsPanel_Pavlune");
      std::set<std::string> passed;
      for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && ids[i] != ids[i - 1]) passed.insert(ids[i - 1]);
        EXPECT_FALSE(passed.contains(ids[i]) || (i >= 2 && ids[i] == ids[i - 1] && ids[i] == ids[i - 2]))
            << testing::PrintToString(ids);
      }
      for (const auto& [id, items] : game->GoalItems().Lists()) {
        EXPECT_EQ(goals->counts[id], std::ranges::count_if(items, IsOnMap)) << id;
      }
    }
    game->QuitGame();
    Wait(1);
  }
}

}  // namespace
}  // namespace zembrel::pavlune::test
