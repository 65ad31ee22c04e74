#include <functional>

#include "city_fixture.h"
#include "engine/core/random.h"
#include "platform/database.h"
#include "social/backend/readers.h"

namespace zembrel::pavlune::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

class BoostersTest : public CityTest {
 protected:
  void Start(const std::vector<std::pair<std::string, int>>& boardItems,
             const std::vector<std::pair<std::string, int>>& goalItems, int timeLimit = 300) {
    std::string board, target;
    for (const auto& [id, count] : boardItems) board += Items(id, count);
    for (const auto& [id, count] : goalItems) target += Items(id, count);
    StartLevel(LevelTemplate(fmt::format("timeLimit=\"{}\"", timeLimit), board, target));
  }
  void Magnet() {
    game->Magnet();
    Wait(2);
  }
  // Ten of each booster that is spent during a level.
  void StockUp() {
    for (const social::DbRef& stock : {PlayerDB_Pavlune::magnetInv(), PlayerDB_Pavlune::undoInv(),
                                       PlayerDB_Pavlune::compassInv(), PlayerDB_Pavlune::freezeTimeInv()}) {
      Await(platform::SetValueAsync(stock, 10));
    }
  }
};

TEST_F(BoostersTest, TheMagnetCompletesTheBestTripleTheBarAllows) {
  struct Case {
    std::string what;
    std::vector<std::string> taps;
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"a goal pair and one slot left", {"Goal", "Goal", "A", "B", "C", "D"}, {"A", "B", "C", "D"}},
      {"a lone goal and one slot left: a board pair instead",
       {"Goal", "A", "A", "B", "C", "D"},
       {"Goal", "B", "C", "D"}},
      {"two slots left and a board item", {"A", "B", "C", "D", "E"}, {"B", "C", "D", "E"}},
      {"six different ids", {"Goal", "A", "B", "C", "D", "E"}, {"Goal", "A", "B", "C", "D", "E"}},
  };
  StockUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start({{"A", 3}, {"B", 3}, {"C", 3}, {"D", 3}, {"E", 3}}, {{"Goal", 6}});
    Pick(c.taps);
    Magnet();
    EXPECT_THAT(BarIds(), ElementsAreArray(c.after));
    game->QuitGame();
    Wait(1);
  }
  EXPECT_EQ(StoredInt("magnetInv"), 6);
}

TEST_F(BoostersTest, OnAnEmptyBarTheMagnetPullsThreeOfOneGoal) {
  Start({{"A", 3}}, {{"Goal", 3}, {"Star", 3}});
  Magnet();
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_EQ(game->GoalItems().KeyCount(), 1);
}

// The magnet picks its three at once and pulls them 100 ms apart; one that the lightning strikes meanwhile is skipped.
TEST_F(BoostersTest, TheMagnetPassesOverAnItemTheLightningStruckBeforeItsPull) {
  Start({{"A", 3}}, {{"Goal", 6}});
  const auto goalsOnMap = game->GoalItems().Lists().front().second;
  game->Magnet();
  game->LightningCertainItem(goalsOnMap[1]);
  Wait(2);
  EXPECT_THAT(BarIds(), ElementsAre("Goal", "Goal"));
  EXPECT_TRUE(goalsOnMap[2]->isOnBar);
  EXPECT_EQ(goals->counts["Goal"], 3);
}

TEST_F(BoostersTest, TheMagnetsCooldownHoldsTheOtherBoostersBackAndTakesNothing) {
  StockUp();
  Start({{"A", 3}}, {{"Goal", 3}, {"Star", 3}});
  Pick({"A"});
  game->Magnet();
  game->Undo();
  game->Compass();
  game->Freeze();
  EXPECT_FALSE(game->IsFreezing());
  EXPECT_FALSE(game->IsCompassing());
  Wait(1.3);
  game->Freeze();
  EXPECT_TRUE(game->IsFreezing());
  Settle();
  EXPECT_EQ(StoredInt("magnetInv"), 9);
  EXPECT_EQ(StoredInt("undoInv"), 10);
  EXPECT_EQ(StoredInt("compassInv"), 10);
  EXPECT_EQ(StoredInt("freezeTimeInv"), 9);
}

// A stock is spent only as far as it goes: a booster used with none left on this device, or whose last one another
// device spent first, leaves it at zero, as a purchase leaves the coins.
TEST_F(BoostersTest, ABoosterUsedBeyondItsStockLeavesItAtZero) {
  Start({{"A", 3}}, {{"Goal", 3}, {"Star", 3}});
  game->Freeze();
  Settle();
  EXPECT_EQ(StoredInt("freezeTimeInv"), 0);

  Await(platform::SetValueAsync(PlayerDB_Pavlune::compassInv(), 1));
  player.Client().SetLinkFault(realtime::LinkFault::Down);
  service->Set(fmt::format("pavlune/users/{}/compassInv", player.id), 0);
  game->Compass();
  Settle();
  player.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(StoredInt("compassInv"), 0);
  EXPECT_EQ(Await(social::GetIntValueAsync(PlayerDB_Pavlune::compassInv())), 0) << "as the service holds it";
}

// A stock stored as a text or a flag, which the game reads and shows as a number, is spent from what it reads and is a
// number after it, where the service's take found nothing in it: the booster was used and the stock stayed as it was.
TEST_F(BoostersTest, ABoosterOnAStockStoredAsATextOrAFlagIsSpentFromWhatItReads) {
  const struct {
    std::string key;
    social::Value stored;
    std::function<void()> use;
    int after;
  } cases[] = {
      // Chosen before the level, and spent as it starts.
      {"lightningInv", "3", nullptr, 2},
      {"extraTimeInv", true, nullptr, 0},
      {"undoInv", "4", [this] { game->Undo(); }, 3},
      {"compassInv", true, [this] { game->Compass(); }, 0},
      {"freezeTimeInv", "2", [this] { game->Freeze(); }, 1},
      {"magnetInv", "5", [this] { Magnet(); }, 4},
      // A number is taken from by the service, as before.
      {"magnetInv", 5, [this] { Magnet(); }, 4},
  };
  for (const auto& c : cases) Seed(c.key, c.stored);
  game->lightningUsed = game->extraTimeUsed = true;
  Start({{"A", 3}, {"B", 3}, {"C", 3}, {"D", 3}, {"E", 3}}, {{"Goal", 3}, {"Star", 3}});
  Wait(2);
  Pick({"Goal"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.stored.ToJson());
    if (c.use) {
      Seed(c.key, c.stored);
      c.use();
      Wait(1.3);  // past the boosters' cooldown
    }
    EXPECT_EQ(Stored("pavlune/users/{}/{}", player.id, c.key), social::Value(c.after));
  }
}

TEST_F(BoostersTest, AFreezeHoldsTheCountdownForTenUnpausedSeconds) {
  Start({{"A", 3}}, {{"Goal", 3}}, 100);
  game->Freeze();
  Wait(1.5);
  const int frozenAt = game->remainTime.Get();
  game->Pause();
  Wait(20);
  game->Resume();
  EXPECT_EQ(game->remainTime.Get(), frozenAt);
  EXPECT_TRUE(game->IsFreezing());
  Wait(9);
  EXPECT_FALSE(game->IsFreezing());
  EXPECT_GE(Panel().freezeEffectsOff, 1);
  EXPECT_LT(game->remainTime.Get(), frozenAt);
}

TEST_F(BoostersTest, TheCompassPointsAtUpToThreeGoalItemsAndMovesOnAsTheyArePicked) {
  StockUp();
  Start({{"A", 3}}, {{"Goal", 1}, {"Star", 5}});
  game->Compass();
  const auto first = OnMap("Goal");
  EXPECT_TRUE(first->isUnderCompass);
  EXPECT_TRUE(game->compassNeedle->IsActive());
  EXPECT_EQ(game->compassNeedle->Parent().Get(), &first->GetObject());
  Pick({"Goal"});
  const auto star = game->compassNeedle->Parent()->Get<ClickableItem_Pavlune>();
  ASSERT_TRUE(star);
  EXPECT_EQ(star->id, "Star");
  // The second star in the queue has been picked by hand meanwhile: it is passed over.
  const auto& stars = game->GoalItems().Lists().front().second;
  game->OnItemClicked(stars[1]);
  Wait(1);
  game->OnItemClicked(star);
  Wait(1);
  EXPECT_FALSE(game->IsCompassing());
  EXPECT_FALSE(game->compassNeedle->IsActive());
  EXPECT_EQ(StoredInt("compassInv"), 9);
}

TEST_F(BoostersTest, LightningStrikesThreeGroupsOfTheBoardAndMissesNoGoal) {
  game->lightningUsed = true;
  Start({{"A", 3}, {"B", 3}, {"C", 2}, {"D", 1}}, {{"Goal", 3}});
  Wait(3);
  int left = 0;
  for (const auto& [id, items] : game->BoardItems().Lists()) left += static_cast<int>(items.size());
  EXPECT_EQ(left, 1);
  EXPECT_EQ(goals->counts["Goal"], 3);
  EXPECT_FALSE(game->lightningUsed);
}

TEST_F(BoostersTest, LightningOnAMapOfGoalsBooksThemAndCanWin) {
  game->lightningUsed = true;
  Start({}, {{"Goal", 3}, {"Star", 2}});
  Wait(4);
  EXPECT_EQ(goals->counts["Goal"], 0);
  EXPECT_EQ(goals->counts["Star"], 0);
  EXPECT_EQ(TopPanel(), "VictoryPanel_Pavlune");
}

TEST_F(BoostersTest, LightningStopsWhenTheLevelIsCleared) {
  game->lightningUsed = true;
  Start({{"A", 3}, {"B", 3}, {"C", 3}}, {{"Goal", 3}});
  Wait(0.3);
  game->QuitGame();
  Wait(1);
  game->StartGame().Forget();
  Wait(3);
  int left = 0;
  for (const auto& [id, items] : game->BoardItems().Lists()) left += static_cast<int>(items.size());
  EXPECT_EQ(left, 9);
}

}  // namespace
}  // namespace zembrel::pavlune::test
