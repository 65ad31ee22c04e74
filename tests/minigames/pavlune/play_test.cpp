#include <functional>
#include <limits>
#include "city_fixture.h"

#include "engine/assets/assets.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "engine/host/launch_options.h"
#include "engine/render/viewport.h"
#include "engine/sprites/skeleton_animation.h"
#include "headless/gestures.h"
#include "minigames/pavlune/level_progress.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/screens/goals_bar.h"

namespace zembrel::pavlune::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

class PlayTest : public CityTest {
 protected:
  // Board items of A to F, three each, and goals of the given ids.
  Ref<Object> Level(int timeLimit, const std::vector<std::pair<std::string, int>>& goalItems) {
    std::string board;
    for (const std::string id : {"A", "B", "C", "D", "E", "F"}) board += Items(id, 3);
    std::string target;
    for (const auto& [id, count] : goalItems) target += Items(id, count);
    return LevelTemplate(fmt::format("timeLimit=\"{}\"", timeLimit), board, target);
  }

  // A level with a shop whose sign is taken before its door, both goals, and three board items A.
  void StartShopLevel() {
    const std::string groups = R"(<Object name="Shop"><pavlune.Item_MorvaneEditor _itemType="GroupItem"/>)"
                               R"(<pavlune.Group_MorvaneEditor collectOrder="Sign0 Door0"/>)" +
                               Items("Sign", 1, "_editType=\"Target\"") + Items("Door", 1, "_editType=\"Target\"") +
                               "</Object>";
    StartLevel(LevelTemplate("", Items("A", 3), "", groups));
  }

  // A level with a cart of two goal members, a sign and a door, that walks a long lane at that speed.
  void StartCartLevel(float speed) {
    const std::string paths =
        R"(<Object name="Lane"><Object name="P0" pos="0 0"/><Object name="P1" pos="200 0"/></Object>)";
    const std::string goal = R"(_editType="Target")";
    const std::string groups =
        fmt::format(R"(<Object name="Cart"><pavlune.Item_MorvaneEditor _itemType="GroupItem" selectedPathID="Lane" )"
                    R"(moveSpeed="{}"/>)",
                    speed) +
        Items("Sign", 1, goal) + Items("Door", 1, goal) + "</Object>";
    StartLevel(LevelTemplate(R"(timeLimit="100")", Items("A", 3), "", groups, paths));
  }

  // A level whose buildings A grow flowers of the bundle's grass skeleton where they stood; gives the first of them.
  Ref<ClickableItem_Pavlune> StartFlowerLevel() {
    Shared<Assets>().Mount(AssetFolder() / "bundles/pavlune");
    if (!Shared<Templates>().Has("TestFlowers")) {
      Shared<Templates>().AddText(
          "TestFlowers",
          R"(<Object><SkeletonAnimation skeleton="data/skeletons/pavlune_grass.json" timeScale="0"/></Object>)");
    }
    game->flowerAnimation = "TestFlowers";
    std::string board = Items("A", 3, R"(hasGrassEffect="true")");
    for (const std::string id : {"B", "C"}) board += Items(id, 3);
    StartLevel(LevelTemplate(R"(timeLimit="90" turnOn_GrassEffect="true")", board, Items("G", 3)));
    return OnMap("A");
  }
  // The level's item of that name.
  Ref<ClickableItem_Pavlune> Named(const char* name) const {
    return game->LevelObject()->FindDeep(name)->Get<ClickableItem_Pavlune>();
  }
  // Taps `first` and `other` and lets them land, then taps `waiting` for an item of first's kind, which is sent beside
  // `first` to wait for the slot that `other` makes room in; it is still waiting on return.
  void TapOneToWaitForItsSlot(const char* first, const char* other, const char* waiting) {
    game->OnItemClicked(Named(first));
    Wait(1);
    game->OnItemClicked(Named(other));
    Wait(1);
    game->OnItemClicked(Named(waiting));
  }

  // A building back on the map keeps its flowers under it, shown and held on the first frame of their sway.
  static void ExpectFlowersHeld(const ClickableItem_Pavlune& building) {
    const Ref<SkeletonAnimation> flowers = building.GetObject().GetInChildren<SkeletonAnimation>(Inactive::Include);
    ASSERT_TRUE(flowers) << "the flowers go back with the building";
    EXPECT_THAT(std::string(flowers->Player().CurrentAnimation(0)), testing::AnyOf("Glass1", "Glass2"));
    EXPECT_FALSE(flowers->Player().IsComplete(0)) << "their animation starts again";
    EXPECT_EQ(flowers->Player().TimeScale(), 0) << "and holds there";
    EXPECT_TRUE(flowers->GetObject().IsActiveInHierarchy());
  }
};

// A level file whose clock stands at the top of the int range: the extra time stops there.
TEST_F(PlayTest, ExtraTimeOnAClockAtTheTopOfTheIntRangeStaysThere) {
  game->extraTimeUsed = true;
  StartLevel(Level(std::numeric_limits<int>::max(), {{"Goal", 3}}));
  EXPECT_EQ(game->remainTime.Get(), std::numeric_limits<int>::max());
  game->ExtraTime(60);
  EXPECT_EQ(game->remainTime.Get(), std::numeric_limits<int>::max());
}

TEST_F(PlayTest, TheCountdownTakesItsSecondAtOnceAndEndsInTimeUp) {
  game->extraTimeUsed = true;
  StartLevel(Level(90, {{"Goal", 3}}));
  EXPECT_EQ(game->remainTime.Get(), 149);
  EXPECT_FALSE(game->extraTimeUsed);
  Wait(148.5);
  EXPECT_EQ(game->remainTime.Get(), 1);
  EXPECT_EQ(TopPanel(), "GamePanel_Pavlune");
  Wait(1.6);
  EXPECT_EQ(TopPanel(), "TimeUpPanel_Pavlune");
  EXPECT_TRUE(game->isPaused);
  EXPECT_FALSE(Panel().buttonsOn);
  // Each resume takes the running second off at once.
  game->ExtraTime(60);
  game->Resume();
  EXPECT_EQ(game->remainTime.Get(), 59);
}

// A level file whose clock holds no second would never end by time, and its stars would divide by nothing: it is
// played on the usual clock, and says so.
TEST_F(PlayTest, ALevelWithoutASecondOnItsClockIsPlayedOnTheUsualOne) {
  for (const int limit : {0, -5}) {
    SCOPED_TRACE(limit);
    StartLevel(Level(limit, {{"Goal", 3}}));
    EXPECT_EQ(game->levelTime, 180);
    EXPECT_EQ(game->remainTime.Get(), 179);
    EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(testing::HasSubstr(fmt::format("time limit of {}", limit))));
    Wait(180.5);
    EXPECT_EQ(TopPanel(), "TimeUpPanel_Pavlune");
    game->QuitGame();
    Settle();
  }
}

TEST_F(PlayTest, TimeUpOverThePausePanelResumesOnlyOnceThePauseIsClosedToo) {
  StartLevel(Level(30, {{"Goal", 3}}));
  // The last second is already running.
  Wait(29.5);
  game->Pause();
  stack->PushAsync("PausePanel_Pavlune", false).Forget();
  Wait(2);
  EXPECT_EQ(TopPanel(), "TimeUpPanel_Pavlune");
  game->ExtraTime(60);
  game->Resume();
  Await(stack->Pop(1));
  Wait(5);
  EXPECT_TRUE(game->isPaused);
  EXPECT_EQ(game->remainTime.Get(), 60);
  EXPECT_EQ(TopPanel(), "PausePanel_Pavlune");
  Await(stack->Pop(1));
  game->Resume();
  Wait(5.5);
  EXPECT_EQ(game->remainTime.Get(), 54);
}

// A pause closed, or a full bar cleared, while the last second runs: that second still ends in time up.
TEST_F(PlayTest, AResumeInTheLastSecondStillEndsInTimeUp) {
  StartLevel(Level(30, {{"Goal", 3}}));
  Wait(29.3);
  ASSERT_EQ(game->remainTime.Get(), 0);
  game->Pause();
  Wait(0.2);
  game->Resume();
  Wait(1);
  EXPECT_EQ(TopPanel(), "TimeUpPanel_Pavlune");
  EXPECT_TRUE(game->isPaused);
}

// The bar fills in the last second and the player turns the offer down: the level is lost, and the end of that
// second offers no time over the failed panel.
TEST_F(PlayTest, ALevelLostInItsLastSecondOffersNoTimeUp) {
  StartLevel(Level(30, {{"Goal", 3}}));
  Wait(29.3);
  ASSERT_EQ(game->remainTime.Get(), 0);
  game->OutOfSlots();
  Frames(2);
  ASSERT_EQ(TopPanel(), "OutOfSlotsPanel_Pavlune");
  Await(stack->Pop(1));
  stack->PushAsync("FailedPanel_Pavlune", false).Forget();
  Wait(2);
  EXPECT_EQ(TopPanel(), "FailedPanel_Pavlune");
}

TEST_F(PlayTest, PickingTheLastGoalWinsWhateverTheBarHoldsAndMovesTheLevelOn) {
  StartLevel(Level(120, {{"Goal", 1}}));
  Pick({"A", "B", "C", "D", "E", "F"});
  Pick({"Goal"});
  // The seventh slot, with no triple: the win opens no offer.
  EXPECT_TRUE(game->isPaused);
  Wait(1.5);
  EXPECT_EQ(TopPanel(), "VictoryPanel_Pavlune");
  EXPECT_FALSE(game->LevelObject());
  EXPECT_EQ(progress->Stored(social::Level::City).Get(), 1);
  EXPECT_EQ(progress->places[social::Place::City], 1);
  EXPECT_EQ(StoredInt("winningStreak"), 1);
}

TEST_F(PlayTest, AWinInTheLastSecondOpensNoTimeUp) {
  StartLevel(Level(3, {{"Goal", 1}}));
  // The clock reads 0 and its last second is running.
  Wait(2.5);
  ASSERT_EQ(game->remainTime.Get(), 0);
  Pick({"Goal"});
  Wait(10);
  EXPECT_EQ(TopPanel(), "VictoryPanel_Pavlune");
  for (const auto& panel : game->OpenPanels()) EXPECT_NE(panel->GetObject().Name(), "TimeUpPanel_Pavlune");
}

// The level's paths are looked up by id under its PathRoot; one that is not there, or has one point, moves nothing.
TEST_F(PlayTest, AnItemWithAnUnknownOrOnePointPathStandsStillAndLogs) {
  const std::string paths =
      R"(<Object name="Dot"><Object name="P0" pos="92 0"/></Object>)"
      R"(<Object name="Lane"><Object name="P0" pos="92 0"/><Object name="P1" pos="96 4"/></Object>)";
  const std::string board = Items("Lost", 3, R"(selectedPathID="Nowhere" moveSpeed="2")") +
                            Items("Dot", 3, R"(selectedPathID="Dot" moveSpeed="2")") +
                            Items("Walk", 3, R"(selectedPathID="Lane" moveSpeed="2")");
  TakeLog(LogLevel::Error);
  StartLevel(LevelTemplate("timeLimit=\"100\"", board, Items("Goal", 3), "", paths));
  const auto errors = TakeLog(LogLevel::Error);
  EXPECT_THAT(errors, testing::Contains(testing::HasSubstr(R"(no path "Nowhere" under PathRoot, so it stands still)")));
  EXPECT_THAT(errors, testing::Contains(testing::HasSubstr("needs two or more, so it stands still")));
  const Vec3 lost = OnMap("Lost")->GetObject().WorldPosition();
  const Vec3 dot = OnMap("Dot")->GetObject().WorldPosition();
  const Vec3 walk = OnMap("Walk")->GetObject().WorldPosition();
  Wait(1);
  EXPECT_EQ(OnMap("Lost")->GetObject().WorldPosition(), lost);
  EXPECT_EQ(OnMap("Dot")->GetObject().WorldPosition(), dot);
  EXPECT_NE(OnMap("Walk")->GetObject().WorldPosition(), walk);
}

// A group with a path walks it, one step a frame however many members carry it, and stands while the game is paused;
// a member picked and undone comes back to its place in the group, which has walked on meanwhile.
TEST_F(PlayTest, AGroupWithAPathWalksItAndAMemberUndoneComesBackToItsPlaceInIt) {
  StartCartLevel(2);
  const Ref<Object> cart = game->LevelObject()->FindDeep("Cart");
  const Ref<ClickableItem_Pavlune> sign = Named("Sign0");
  const Vec3 signInCart = sign->GetObject().LocalPosition();
  const float start = cart->WorldPosition().x;
  Wait(1);
  EXPECT_NEAR(cart->WorldPosition().x - start, 2, 0.1) << "one step a frame, not one for each member";
  EXPECT_EQ(sign->GetObject().LocalPosition(), signInCart) << "its members go with it";

  game->OnItemClicked(sign);
  Wait(1);
  ASSERT_TRUE(sign->isOnBar);
  EXPECT_NEAR(cart->WorldPosition().x - start, 4, 0.1) << "the members left on the map carry it on";
  game->Undo();
  Wait(1);
  EXPECT_EQ(sign->GetObject().Parent(), cart);
  EXPECT_LT(glm::distance(sign->GetObject().LocalPosition(), signInCart), 1e-3f) << "back at its place in the group";
  EXPECT_TRUE(sign->clickable);

  game->isPaused = true;
  const float paused = cart->WorldPosition().x;
  Wait(1);
  EXPECT_EQ(cart->WorldPosition().x, paused);
}

// A member undone flies back to its place in the group while the group walks on: it slows into that place, and lands
// there without a jump.
TEST_F(PlayTest, AMemberUndoneWhileItsGroupWalksOnLandsInItWithoutAJump) {
  // The cart walks 6 units over the 0.2 s flight back, half a unit a frame.
  StartCartLevel(30);
  const Ref<Object> cart = game->LevelObject()->FindDeep("Cart");
  const Ref<ClickableItem_Pavlune> sign = Named("Sign0");
  const Vec3 signInCart = sign->GetObject().LocalPosition();
  game->OnItemClicked(sign);
  Wait(1);
  ASSERT_TRUE(sign->isOnBar);
  game->Undo();
  // Where it is, seen from the cart, frame by frame.
  const auto inCart = [&] { return cart->WorldToLocal(sign->GetObject().WorldPosition()); };
  Vec3 last = inCart();
  float lastStep = std::numeric_limits<float>::max();
  for (int frame = 0; !sign->clickable && frame < 60; ++frame) {
    Frames(1);
    const float step = glm::distance(inCart(), last);
    EXPECT_LE(step, lastStep + 1e-3f) << "frame " << frame << " of the flight back";
    last = inCart();
    lastStep = step;
  }
  ASSERT_TRUE(sign->clickable);
  EXPECT_EQ(sign->GetObject().Parent(), cart);
  EXPECT_LT(glm::distance(sign->GetObject().LocalPosition(), signInCart), 1e-3f);
  EXPECT_EQ(sign->GetObject().LocalScale(), Vec3(1)) << "at its size in the group";
  // Back on the map, it walks on with the cart.
  const float x = sign->GetObject().WorldPosition().x;
  Wait(0.5);
  EXPECT_NEAR(sign->GetObject().WorldPosition().x - x, 15, 0.6);
}

// A walker picked while it waits out its late start (a negative rate) rests on the bar when that wait ends: the start
// places only an item still on the map.
TEST_F(PlayTest, AWalkerPickedWhileItsStartIsHeldStaysOnTheBar) {
  const std::string paths =
      R"(<Object name="Lane"><Object name="P0" pos="92 0"/><Object name="P1" pos="100 8"/></Object>)";
  // A lap of some 11 s at speed 1, held for half of it.
  StartLevel(LevelTemplate("timeLimit=\"100\"",
                           Items("Walk", 3, R"(selectedPathID="Lane" moveSpeed="1" elapsedTimeRate="-0.5")"),
                           Items("Goal", 3), "", paths));
  const Ref<ClickableItem_Pavlune> walker = OnMap("Walk");
  game->OnItemClicked(walker);
  Wait(1.5);
  ASSERT_TRUE(walker->isOnBar);
  const Vec3 onBar = walker->GetObject().WorldPosition();
  Wait(6);
  EXPECT_EQ(walker->GetObject().WorldPosition(), onBar);
  // Back on the map it stands where it was picked.
  game->Undo();
  Wait(1);
  const Vec3 back = walker->GetObject().WorldPosition();
  Wait(1);
  EXPECT_EQ(walker->GetObject().WorldPosition(), back);
}

TEST_F(PlayTest, GoalsCountWhenPickedAndComeBackWithTheBar) {
  StartLevel(Level(120, {{"Goal", 3}, {"Star", 2}}));
  EXPECT_THAT(goals->counts,
              ElementsAre(std::pair<const std::string, int>("Goal", 3), std::pair<const std::string, int>("Star", 2)));
  Pick({"Goal", "Star", "A"});
  EXPECT_EQ(goals->counts["Goal"], 2);
  EXPECT_EQ(goals->counts["Star"], 1);
  game->UndoAllItems();
  Wait(1);
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_EQ(goals->counts["Goal"], 3);
  EXPECT_EQ(goals->counts["Star"], 2);
  EXPECT_TRUE(OnMap("A"));
}

// A goal item tapped beside its like waits for its slot; clearing the bar in that frame sends it back and counts it
// on its card again, so the level cannot be won with it still on the map.
TEST_F(PlayTest, ClearingTheBarCountsAgainAGoalItemStillWaitingForItsSlot) {
  StartLevel(Level(120, {{"Goal", 3}}));
  TapOneToWaitForItsSlot("Goal0", "A0", "Goal1");
  game->UndoAllItems();
  Wait(1);
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_TRUE(Named("Goal1")->clickable) << "back on the map";
  EXPECT_EQ(goals->counts["Goal"], 3);
  Pick({"Goal", "Goal"});
  EXPECT_EQ(goals->counts["Goal"], 1) << "one goal item is still to be found";
  Wait(1.5);
  EXPECT_NE(TopPanel(), "VictoryPanel_Pavlune");
  EXPECT_TRUE(game->LevelObject());
}

// With the developer's keys, P writes each slot's state and the item it holds.
TEST_F(PlayTest, TheDevelopersKeyWritesEachSlotsStateAndItem) {
  Shared<LaunchOptions>().dev = true;
  StartLevel(Level(120, {{"Goal", 3}}));
  Pick({"A"});
  TakeLog(LogLevel::Info);
  PressKey("p");
  Frames(1);
  const std::vector<std::string> lines = TakeLog(LogLevel::Info);
  const auto count = [&lines](std::string_view part) {
    return std::ranges::count_if(lines, [part](const std::string& line) { return line.find(part) != line.npos; });
  };
  EXPECT_EQ(count(" state is: Occupied"), 1);
  EXPECT_EQ(count(" state is: Vacant"), 6);
  EXPECT_EQ(count(" item is: "), 1);
}

// A pick traces the scale it keeps and the bar look it takes, a landing the look's bar size and where it came to rest,
// and an undo the scale it goes back to.
TEST_F(PlayTest, APickItsLandingAndItsUndoWriteTheirTraces) {
  StartLevel(Level(120, {{"Goal", 3}}));
  TakeLog(LogLevel::Error);
  TakeLog(LogLevel::Info);
  Pick({"A"});
  EXPECT_THAT(TakeLog(LogLevel::Error),
              ElementsAre("originScale: (1.00, 1.00, 1.00)", "transform.localScale: (1.00, 1.00, 1.00)",
                          "OnItemClicked defaultItem: null"));
  EXPECT_THAT(TakeLog(LogLevel::Info), Contains(testing::MatchesRegex(R"(\(1\.00, 1\.00\) => \(.*\))")));
  game->Undo();
  Wait(1);
  EXPECT_THAT(TakeLog(LogLevel::Error), Contains("originScale: (1.00, 1.00, 1.00)"));
}

// Each change of a walker's direction traces the animation it asks for and the colliders it holds, and a refill of
// them the clearing.
TEST_F(PlayTest, ADirectionChangeTracesItsAnimationAndItsColliders) {
  const Ref<Object> walker =
      Build(R"(<Object name="Walker"><pavlune.Item_MorvaneEditor _itemType="SkeletalItem"/></Object>)");
  TakeLog(LogLevel::Debug);
  walker->Get<Item_MorvaneEditor>()->SetSkeletalAnimationStage("RightIn");
  EXPECT_THAT(TakeLog(LogLevel::Debug), ElementsAre("animName: RightIn", "colliderMap.Count: 0", "清空碰撞体"));
  TakeLog(LogLevel::Warning);
  TakeLog(LogLevel::Error);
}

TEST_F(PlayTest, TheAuthoredDifficultyThemesTheSlots) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Normal", "Grey"}, {"Hard", "Red"}, {"VeryHard", "Purple"}, {"7", "Blue"}};
  for (const auto& [difficulty, theme] : cases) {
    SCOPED_TRACE(difficulty);
    StartLevel(LevelTemplate(fmt::format("difficulty=\"{}\"", difficulty), Items("A", 3), Items("Goal", 3)));
    EXPECT_EQ(ThemeName(game->gamePlayDifficulty), theme);
    for (const auto& slot : Bar().Containers()) EXPECT_EQ(slot->themePostfix, theme);
    game->QuitGame();
    Wait(1);
  }
}

TEST_F(PlayTest, AGroupIsCollectedInItsOrder) {
  StartShopLevel();
  const auto door = game->LevelObject()->FindDeep("Door0")->Get<ClickableItem_Pavlune>();
  game->OnItemClicked(door);
  Wait(1);
  EXPECT_THAT(BarIds(), ElementsAre("Sign"));
  EXPECT_TRUE(door->clickable);
}

// A member of a stand that an undo is sending back is not there to be taken until it has landed: a tap on the stand
// meanwhile takes nothing, and one after it takes that member again, once.
TEST_F(PlayTest, AStandsMemberOnItsWayBackIsTakenOnlyOnceItHasLanded) {
  StartShopLevel();
  const auto sign = game->LevelObject()->FindDeep("Sign0")->Get<ClickableItem_Pavlune>();
  const auto door = game->LevelObject()->FindDeep("Door0")->Get<ClickableItem_Pavlune>();
  game->OnItemClicked(door);
  Wait(1);
  ASSERT_THAT(BarIds(), ElementsAre("Sign"));
  game->Undo();
  Frames(2);
  ASSERT_FALSE(sign->clickable) << "on its way back";
  game->OnItemClicked(door);
  Wait(1);
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_TRUE(sign->clickable);
  EXPECT_FALSE(sign->isOnBar);
  game->OnItemClicked(door);
  Wait(1);
  EXPECT_THAT(BarIds(), ElementsAre("Sign"));
  EXPECT_TRUE(door->clickable);
}

// An undo in the frame a stand's member is sent to wait for its slot beside its like finds it in no slot yet, and
// sends it back all the same: it never lands, the bar closes the room made for it, and the stand is not held back:
// its next items come.
TEST_F(PlayTest, AStandsMemberUndoneWhileItWaitsForItsSlotGoesBackAndDoesNotHoldTheStandBack) {
  const std::string groups = R"(<Object name="Stall"><pavlune.Item_MorvaneEditor _itemType="GroupItem"/>)"
                             R"(<pavlune.Group_MorvaneEditor collectOrder="S0 Door0"/>)" +
                             Items("S", 1, "_editType=\"Target\"") + Items("Door", 1, "_editType=\"Target\"") +
                             "</Object>";
  std::string board = Items("S", 1) + Items("A", 3);
  board.replace(board.find(R"(name="S0")"), 9, R"(name="X0")");
  StartLevel(LevelTemplate("", board, "", groups));
  TapOneToWaitForItsSlot("X0", "A0", "Door0");
  game->Undo();
  Wait(1);
  EXPECT_THAT(BarIds(), ElementsAre("S", "A"));
  EXPECT_FALSE(Named("S0")->isOnBar);
  EXPECT_TRUE(Named("S0")->clickable) << "back on the map";
  EXPECT_EQ(Bar().VacantContainerCount(), 5);
  std::vector<std::string> bar;
  for (int tap = 0; tap < 2 && std::ranges::find(bar, "Door") == bar.end(); ++tap) {
    game->OnItemClicked(Named("Door0"));
    Wait(1);
    bar = BarIds();
  }
  EXPECT_THAT(bar, Contains("Door")) << "the stand's order goes on to its last item";
}

// Where items overlap, a tap takes the one drawn on top; items already on the bar are not there to be taken.
TEST_F(PlayTest, ATapPicksTheTopMostItemThatIsNotOnTheBar) {
  const Ref<Object> map = Build(R"(<Object>
    <Camera name="Eye" pos="100 0" z="-10" orthographicSize="6"><pavlune.RaycastWithSortingOrder2D mainCamera="."/></Camera>
    <Object name="Low" pos="100 0"><pavlune.ClickableItem_Pavlune id="low"/>
      <Object name="Look"><SpriteRenderer size="60 60" sortingOrder="3"/></Object><BoxCollider2D size="2 2"/></Object>
    <Object name="High" pos="100.5 0"><pavlune.ClickableItem_Pavlune id="high"/>
      <Object name="Look"><SpriteRenderer size="60 60" sortingOrder="7"/></Object><BoxCollider2D size="2 2"/></Object>
  </Object>)");
  const auto picker = map->Find("Eye")->Get<RaycastWithSortingOrder2D>();
  const Vec2 centre = Vec2(map->Find("Eye")->Get<Camera>()->WorldToScreenPoint(Vec3(100.25f, 0, 0)));
  const auto ids = [&] {
    std::vector<std::string> found;
    for (const auto& item : picker->ItemsAt(centre)) found.push_back(item->id);
    return found;
  };
  EXPECT_THAT(ids(), ElementsAre("high", "low"));
  map->Find("Low/Look")->Get<WorldSprite>()->SetSortingOrder(9);
  EXPECT_THAT(ids(), ElementsAre("low", "high"));
  map->Find("Low")->Get<ClickableItem_Pavlune>()->isOnBar = true;
  EXPECT_THAT(ids(), ElementsAre("high"));
  map->Find("High")->Get<ClickableItem_Pavlune>()->isOnBar = true;
  EXPECT_THAT(ids(), IsEmpty());
}

// A map item's dip and rise: it moves by the amplitude down or up in the first time, then back to where it stood in the
// second, and the task ends there.
TEST_F(PlayTest, AnItemDipsOrRisesByItsAmplitudeAndComesBackToWhereItStood) {
  using Motion = Task<> (ClickableItem_Pavlune::*)(float, float, float);
  for (const auto& [motion, lowest] : {std::pair<Motion, float>{&ClickableItem_Pavlune::PlayGoDownAnimation, 1.5f},
                                       std::pair<Motion, float>{&ClickableItem_Pavlune::PlayGoUpAnimation, 2.5f}}) {
    const Ref<Object> item = Build(R"(<Object pos="3 2"><pavlune.ClickableItem_Pavlune id="a"/></Object>)");
    const Task<> move = (*item->Get<ClickableItem_Pavlune>().*motion)(0.5f, 0.2f, 0.4f);
    Wait(0.2);
    EXPECT_NEAR(item->WorldPosition().y, lowest, 0.02f);
    EXPECT_FALSE(move.IsDone());
    Wait(0.2);
    EXPECT_NEAR(item->WorldPosition().y, (lowest + 2) / 2, 0.02f);
    Wait(0.25);
    EXPECT_TRUE(move.IsDone());
    EXPECT_EQ(item->WorldPosition(), Vec3(3, 2, 0));
  }
}

// A goal card is drawn by the interface's camera on its layer over the map: a tap on it is a tap on the interface and
// picks nothing below it, even where a picked item flies over the card. A collider there on another layer is no
// interface, and neither is an item on its way to the bar alone: a quick tap under it still picks what lies below.
TEST_F(PlayTest, ATapOnAGoalCardIsOnTheInterfaceAndOneUnderAnItemInFlightIsNot) {
  const Ref<Object> scene = Build(R"(<Object>
    <Camera name="Eye" pos="100 0" z="-10" orthographicSize="6"><pavlune.RaycastWithSortingOrder2D mainCamera="."/></Camera>
    <Object name="House" pos="100 0"><pavlune.ClickableItem_Pavlune id="house"/>
      <Object name="Look"><SpriteRenderer size="60 60"/></Object><BoxCollider2D size="2 2"/></Object>
    <Camera name="Interface" z="-10" orthographicSize="6" depth="11" clearFlags="depth"/>
    <Object name="Card"><BoxCollider2D size="2 2" isTrigger="true"/></Object>
    <Object name="Flying" z="-1"><BoxCollider2D size="2 2" isTrigger="true"/></Object>
  </Object>)");
  game->pavluneCanvasCamera = scene->Find("Interface")->Get<Camera>();
  const Ref<Object> card = scene->Find("Card");
  const Ref<Object> flying = scene->Find("Flying");
  card->SetParent(Ref<Object>(&goals->GetObject()), KeepPose::World);
  flying->SetLayer(kUiLayer);
  const auto picker = scene->Find("Eye")->Get<RaycastWithSortingOrder2D>();
  const Vec2 middle = Vec2(scene->Find("Eye")->Get<Camera>()->WorldToScreenPoint(Vec3(100, 0, 0)));
  ASSERT_FALSE(picker->ItemsAt(middle).empty());
  const struct {
    const char* what;
    int cardLayer;  // -1: no card
    bool itemInFlight;
    bool onInterface;
  } cases[] = {
      {"a card", kUiLayer, false, true},
      {"a card off the interface's layer", 0, false, false},
      {"an item in flight", -1, true, false},
      {"an item in flight over a card", kUiLayer, true, true},
  };
  for (const auto& [what, cardLayer, itemInFlight, onInterface] : cases) {
    card->SetActive(cardLayer >= 0);
    if (cardLayer >= 0) card->SetLayer(cardLayer);
    flying->SetActive(itemInFlight);
    EXPECT_EQ(picker->CheckGuiRaycastObjects(middle), onInterface) << what;
  }
  TakeLog(LogLevel::Warning);
}

// A tap that begins or ends on the interface, or finds nothing on the map, picks nothing and says so at the error
// level.
TEST_F(PlayTest, ATapOnTheInterfaceOrOnEmptyMapIsLoggedAsAnError) {
  const Ref<Object> scene = Build(R"(<Object>
    <Camera name="Eye" pos="100 0" z="-10" orthographicSize="6"><pavlune.RaycastWithSortingOrder2D mainCamera="."/></Camera>
    <Camera name="Interface" z="-10" orthographicSize="6" depth="11" clearFlags="depth"/>
    <Object name="Card"><BoxCollider2D size="2 2" isTrigger="true"/></Object>
  </Object>)");
  game->pavluneCanvasCamera = scene->Find("Interface")->Get<Camera>();
  const Ref<Object> card = scene->Find("Card");
  card->SetParent(Ref<Object>(&goals->GetObject()), KeepPose::World);
  card->SetLayer(kUiLayer);
  const auto picker = scene->Find("Eye")->Get<RaycastWithSortingOrder2D>();
  const Vec2 middle = Vec2(scene->Find("Eye")->Get<Camera>()->WorldToScreenPoint(Vec3(100, 0, 0)));
  TakeLog(LogLevel::Error);
  picker->Touched(middle);
  picker->TouchEnded(middle);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("Hit UI element", "Hit UI element"));
  card->SetActive(false);
  picker->TouchEnded(middle);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("No hits!"));
  TakeLog(LogLevel::Warning);
}

// The wheel is the pinch on a desktop: it zooms in as far as 5 and out as far as the last border reckoning allows.
TEST_F(PlayTest, APinchStopsAtTheClosestAndTheWidestZoom) {
  const Ref<Object> eye = Build(R"(<Camera name="Eye" pos="100 0" z="-10" orthographicSize="10">
    <pavlune.CameraZoom mainCamera="." maxOrthoSize="14"/></Camera>)");
  const Ref<Camera> camera = eye->Get<Camera>();
  Frames(2);
  const struct {
    float notches;
    float size;
  } cases[] = {{1, 5}, {-1, 14}, {1, 5}};
  for (const auto& [notches, size] : cases) {
    for (int turn = 0; turn < 100; ++turn) headless::TurnWheel(GetHost(), {540, 960}, notches);
    Wait(0.5);
    EXPECT_FLOAT_EQ(camera->OrthographicSize(), size) << notches;
  }
}

// A map so small that its borders would let the zoom out no further than it may zoom in: the closest zoom is both
// limits, whichever way the fingers go.
TEST_F(PlayTest, APinchOverAMapSmallerThanTheClosestZoomHoldsTheClosestZoom) {
  StartLevel(Level(90, {{"G", 3}}));
  const Ref<Object> eye = Build(R"(<Camera name="Eye" pos="100 0" z="-10" orthographicSize="10">
    <pavlune.CameraZoom mainCamera="."/></Camera>)");
  const Ref<Camera> camera = eye->Get<Camera>();
  game->pavluneCamera = camera;
  Build(R"(<Object name="Map"><BoxCollider2D size="2 2"/><pavlune.MapClickDetection/></Object>)")
      ->Get<MapClickDetection>()
      ->Init();
  ASSERT_LT(eye->Get<CameraZoom>()->maxOrthoSize, 5);
  Frames(2);
  for (const float notches : {-1.f, 1.f}) {
    for (int turn = 0; turn < 10; ++turn) headless::TurnWheel(GetHost(), {540, 960}, notches);
    Wait(0.5);
    EXPECT_FLOAT_EQ(camera->OrthographicSize(), 5) << notches;
  }
}

// The wheel's pinch begins already spread by its first notch: a notch alone zooms, and so does the first of a burst,
// each by what its spread gives (20 then 22 screen points here, at 0.05 of a unit each).
TEST_F(PlayTest, EveryNotchOfTheWheelZoomsTheFirstOfABurstToo) {
  const Ref<Object> eye = Build(R"(<Camera name="Eye" pos="100 0" z="-10" orthographicSize="10">
    <pavlune.CameraZoom mainCamera="." maxOrthoSize="14"/></Camera>)");
  const Ref<Camera> camera = eye->Get<Camera>();
  Frames(2);
  headless::TurnWheel(GetHost(), {540, 960}, 1);
  Wait(0.5);
  EXPECT_NEAR(camera->OrthographicSize(), 9, 1e-3) << "one notch";
  headless::TurnWheel(GetHost(), {540, 960}, 1);
  headless::TurnWheel(GetHost(), {540, 960}, 1);
  Wait(0.5);
  EXPECT_NEAR(camera->OrthographicSize(), 6.9, 1e-3) << "a burst of two";
  // A notch in the frame where the last burst's pinch ends begins a new pinch beside the ended one; it zooms one notch
  // in all the same, as one that comes later does.
  for (const int restingFrames : {Input::kPinchRestFrames - 1, Input::kPinchRestFrames}) {
    camera->SetOrthographicSize(10);
    for (int notch = 0; notch < 3; ++notch) headless::TurnWheel(GetHost(), {540, 960}, 1);
    ASSERT_NEAR(camera->OrthographicSize(), 6.69, 1e-3);
    Frames(restingFrames);
    headless::TurnWheel(GetHost(), {540, 960}, 1);
    Wait(0.5);
    EXPECT_NEAR(camera->OrthographicSize(), 5.69, 1e-3) << "after " << restingFrames << " frames at rest";
  }
}

// The map, 36 wide, is narrower than the view of a wide window or a tablet's: a drag leaves it in the middle, and the
// zoom can still go back out to where the level began. In a tall window the drag stops at the map's edges, as before.
TEST_F(PlayTest, AMapNarrowerThanTheWindowStandsInItsMiddleAndStillZoomsOutToItsStart) {
  StartLevel(Level(90, {{"G", 3}}));
  const Ref<Object> eye = Build(R"(<Camera name="Eye" pos="100 0" z="-10" orthographicSize="30">
    <pavlune.CameraZoom mainCamera="."/></Camera>)");
  const Ref<Camera> camera = eye->Get<Camera>();
  game->pavluneCamera = camera;
  const auto map = Build(R"(<Object name="Map"><BoxCollider2D size="36 66"/><pavlune.MapClickDetection/></Object>)")
                       ->Get<MapClickDetection>();
  const struct {
    Vec2 window;
    bool mapNarrower;
  } windows[] = {{{1080, 1920}, false},
                 {{1920, 1080}, true},
                 {{1536, 2048}, true},
                 // Tall once more: the borders of a wide view are not kept.
                 {{1080, 1920}, false}};
  for (const auto& [window, mapNarrower] : windows) {
    SetScreenShape(window.x, window.y);
    Frames(2);
    camera->SetOrthographicSize(30);
    eye->SetWorldPosition(Vec3(100, 0, -10));
    map->Init();
    EXPECT_GE(eye->Get<CameraZoom>()->maxOrthoSize, 30) << window.x;
    for (const float dx : {-1000.f, 1000.f}) {
      map->SetCameraPos(Vec3(100 + dx, 0, -10));
      const float left = camera->ViewportToWorldPoint(Vec3(0, 0, 1)).x;
      const float right = camera->ViewportToWorldPoint(Vec3(1, 1, 1)).x;
      EXPECT_EQ(right - left > 36, mapNarrower) << window.x;
      if (mapNarrower) {
        EXPECT_FLOAT_EQ(eye->WorldPosition().x, 100) << dx;
      } else {
        EXPECT_FLOAT_EQ(dx < 0 ? left : right, dx < 0 ? 82 : 118) << dx;
      }
    }
  }
}

// The map's camera sees 30 units of the world above its middle at the start and fewer as it zooms in, the interface's
// about 12: a picked item keeps its place and its size on the screen as it leaves the map for the interface's camera,
// and again as an undo brings it back, whatever the zoom did meanwhile.
TEST_F(PlayTest, AnItemKeepsItsPlaceAndSizeOnTheScreenAsItLeavesTheMapAndComesBack) {
  const Ref<Object> eyes = Build(R"(<Object>
    <Camera name="Map" pos="100 0" z="-50" orthographicSize="30"/>
    <Camera name="Interface" z="-50" depth="11" clearFlags="depth"/>
  </Object>)");
  game->pavluneCamera = eyes->Find("Map")->Get<Camera>();
  game->pavluneCanvasCamera = eyes->Find("Interface")->Get<Camera>();
  // Where the item's foot is on the screen, and how wide one unit of its drawing is there.
  struct Seen {
    Vec2 at;
    float width;
  };
  const auto seen = [](const Camera& camera, const ClickableItem_Pavlune& item) {
    const Object& object = item.GetObject();
    const Vec3 at = camera.WorldToScreenPoint(object.WorldPosition());
    const Vec3 unit = camera.WorldToScreenPoint(object.WorldPosition() + Vec3(std::abs(object.WorldScale().x), 0, 0));
    return Seen{Vec2(at), unit.x - at.x};
  };
  const auto expectSame = [](const Seen& now, const Seen& was, const char* when) {
    EXPECT_NEAR(now.at.x, was.at.x, 0.5f) << when;
    EXPECT_NEAR(now.at.y, was.at.y, 0.5f) << when;
    EXPECT_NEAR(now.width, was.width, was.width * 0.01f) << when;
  };
  const struct {
    float pickZoom, undoZoom;
  } cases[] = {{30, 30}, {12, 12}, {30, 12}};
  for (const auto& [pickZoom, undoZoom] : cases) {
    SCOPED_TRACE(fmt::format("picked at a zoom of {}, undone at {}", pickZoom, undoZoom));
    StartLevel(Level(90, {{"G", 3}}));
    game->pavluneCamera->SetOrthographicSize(pickZoom);
    const Ref<ClickableItem_Pavlune> item = OnMap("A");
    const Seen onMap = seen(*game->pavluneCamera, *item);
    item->OnItemClicked();
    expectSame(seen(*game->pavluneCanvasCamera, *item), onMap, "as it is picked");
    item->Undo().Forget();
    Wait(1);

    game->OnItemClicked(item);
    Wait(1);
    ASSERT_TRUE(item->isOnBar);
    const Seen onBar = seen(*game->pavluneCanvasCamera, *item);
    game->pavluneCamera->SetOrthographicSize(undoZoom);
    Bar().OnUndo(item);
    expectSame(seen(*game->pavluneCamera, *item), onBar, "as it leaves the bar");
    Wait(1);
    EXPECT_TRUE(item->clickable);
    game->QuitGame();
    Wait(1);
  }
}

// Flowers grow where a picked building stood; when the building comes back they hold the first frame of their sway.
TEST_F(PlayTest, AnUndoneBuildingHoldsItsFlowersOnTheFirstFrameOfTheirAnimation) {
  const Ref<ClickableItem_Pavlune> building = StartFlowerLevel();
  Pick({"A"});
  Wait(5);
  game->Undo();
  Wait(1);
  ExpectFlowersHeld(*building);
}

// The flowers begin half a second after the pick, and an undo takes 0.2 s: a building that comes back before they
// begin, or while they do, ends with them as a later undo leaves them.
TEST_F(PlayTest, FlowersUnderABuildingThatComesBackBeforeTheyBeginAreHeldToo) {
  for (const double undoAfter : {0.1, 0.4}) {
    SCOPED_TRACE(undoAfter);
    const Ref<ClickableItem_Pavlune> building = StartFlowerLevel();
    game->OnItemClicked(building);
    Wait(undoAfter);
    game->Undo();
    Wait(3);
    ASSERT_TRUE(building->clickable) << "the building is back on the map";
    ExpectFlowersHeld(*building);
    game->QuitGame();
    Wait(1);
  }
}

// A building picked again after an undo leaves its flowers on the map, as its first pick did: one patch stands where it
// was, and none rides with it to the bar.
TEST_F(PlayTest, ABuildingPickedAgainAfterAnUndoLeavesOnePatchOfFlowersOnTheMap) {
  const Ref<ClickableItem_Pavlune> building = StartFlowerLevel();
  game->OnItemClicked(building);
  Wait(1.5);
  game->Undo();
  Wait(1);
  ASSERT_TRUE(building->clickable);
  game->OnItemClicked(building);
  Wait(1.5);
  ASSERT_TRUE(building->isOnBar);
  EXPECT_FALSE(building->GetObject().GetInChildren<SkeletonAnimation>(Inactive::Include))
      << "the flowers of the first pick fly to the bar with the building";
  const auto patches = game->LevelObject()->GetAllInChildren<SkeletonAnimation>(Inactive::Include);
  EXPECT_EQ(patches.size(), 1u);
  for (const Ref<SkeletonAnimation>& patch : patches) EXPECT_TRUE(patch->GetObject().IsActiveInHierarchy());
}

// An undo takes back what the pick put on the item and nothing of the item itself: a building comes back with the grass
// at its foot.
TEST_F(PlayTest, AnUndoneBuildingKeepsTheGrassAtItsFoot) {
  Shared<Assets>().Mount(AssetFolder() / "bundles/pavlune");
  std::string board;
  for (int i = 0; i < 3; ++i) {
    board += fmt::format(
        R"(<Object name="Shop{}" pos="{} -4"><pavlune.Item_MorvaneEditor _itemName="Shop" barSize="1 1"/>)"
        R"(<Object name="Look"><SpriteRenderer size="60 60"/></Object><BoxCollider2D/>)"
        R"(<Object name="GrassUnderBuilding"><SkeletonAnimation skeleton="data/skeletons/pavlune_grass.json")"
        R"( animation="Glass1" timeScale="0"/></Object></Object>)",
        i, 92 + i * 2);
  }
  StartLevel(LevelTemplate(R"(timeLimit="90")", board + Items("B", 3), Items("G", 3)));
  const Ref<ClickableItem_Pavlune> building = OnMap("Shop");
  game->OnItemClicked(building);
  Wait(1.5);
  ASSERT_TRUE(building->isOnBar);
  game->Undo();
  Wait(1);
  ASSERT_TRUE(building->clickable);
  const Ref<Object> grass = building->GetObject().Find("GrassUnderBuilding");
  ASSERT_TRUE(grass) << "the undo destroyed the building's own grass";
  EXPECT_TRUE(grass->IsActiveInHierarchy());
  EXPECT_TRUE(building->GetObject().Child(0)->IsActive()) << "the map look is shown again";
}

class LevelListTest : public PlayTest {
 protected:
  void UseList(const std::vector<std::string>& names) {
    std::string entries;
    for (const std::string& name : names) entries += fmt::format(R"(<levelEntries levelName="{}"/>)", name);
    const Ref<Object> list = Build(fmt::format(R"(<Object><pavlune.LevelManagerData>{}</pavlune.LevelManagerData>)"
                                               R"(<pavlune.MiniGame_Pavlune _levelManagerData="."/></Object>)",
                                               entries));
    game->Init(list->Get<MiniGame_Pavlune>());
    Settle();
  }
  void StoreReal(int value) { progress->Put(social::Place::City, value); }
  int Real() { return progress->places[social::Place::City]; }
  int LevelsWon() { return progress->Stored(social::Level::City).Get(); }
};

TEST_F(LevelListTest, TheNextLevelSkipsUnnamedEntriesAndWrapsPastTheEndToEntry100) {
  struct Case {
    std::string what;
    int real, level;
    int wantReal, wantLevel;
  };
  std::vector<std::string> names(106, "L");
  names[3] = names[4] = names[105] = "";
  const std::vector<Case> cases = {
      {"a named entry", 2, 2, 2, 2},
      {"two unnamed entries", 3, 3, 5, 5},
      {"past the end", 106, 106, 100, 106},
      {"past every int, as a damaged number reads", std::numeric_limits<int>::max(), 3, 100, 3},
      {"the last entry, unnamed", 105, 105, 100, 106},
      {"a negative index, which counts as 0", -4, 0, -4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreReal(c.real);
    progress->Stored(social::Level::City).Set(c.level);
    UseList(names);
    EXPECT_EQ(Real(), c.wantReal);
    EXPECT_EQ(LevelsWon(), c.wantLevel);
  }
}

// The entry is chosen from counters read before: another device may have moved them on since. Passing over an unnamed
// entry then takes the place back over no level that the player has won, where it put the place back to replay one;
// the same entry passed over on both moves it on once. A wrap still puts it back.
TEST_F(LevelListTest, AnEntryPassedOverFromCountersReadBeforeTakesThePlaceBackOverNoWin) {
  std::string entries;
  for (const char* name : {"L", "L", "", "L", "L", "L"})
    entries += fmt::format(R"(<levelEntries levelName="{}"/>)", name);
  const Ref<Object> list =
      Build(fmt::format("<Object><pavlune.LevelManagerData>{}</pavlune.LevelManagerData></Object>", entries));
  struct Case {
    const char* what;
    StoredLevel read;               // as this device read them
    std::pair<int, int> elsewhere;  // levels won and place, as another device has left them since
    std::pair<int, int> after;
  };
  const Case cases[] = {
      {"another device has won the next level", {2, 2}, {4, 4}, {4, 4}},
      {"another device has passed over the same entry", {2, 2}, {3, 3}, {3, 3}},
      {"nothing moved elsewhere", {2, 2}, {2, 2}, {3, 3}},
      {"a wrap past the end", {9, 9}, {9, 9}, {9, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress->Stored(social::Level::City).Set(c.elsewhere.first);
    StoreReal(c.elsewhere.second);
    TakeNextLevel(*list->Get<LevelManagerData>(), c.read);
    EXPECT_EQ(std::pair(LevelsWon(), Real()), c.after);
  }
  TakeLog(LogLevel::Error);
}

TEST_F(LevelListTest, AListWithoutANamedEntryGivesNoLevelAfterOnePass) {
  StoreReal(0);
  UseList({"", "", ""});
  EXPECT_FALSE(game->HasPreloadedLevel());
  EXPECT_EQ(LevelsWon(), 3);
}

// A level list whose entries name templates of the test: "Park" loads, and so does the name of a template that the test
// made; any other name has no template, "" is unnamed.
class LevelUpkeepTest : public LevelListTest {
 protected:
  void UseLoadableList(const std::vector<std::string>& names) {
    auto& templates = Shared<Templates>();
    if (!templates.Has("UpkeepPark")) templates.AddText("UpkeepPark", "<Object><pavlune.LevelSettings/></Object>");
    std::string entries;
    for (const std::string& name : names) {
      entries += fmt::format(R"(<levelEntries levelName="{}" levelPath="templates/{}.xml"/>)", name,
                             name == "Park"        ? "UpkeepPark"
                             : templates.Has(name) ? name
                                                   : "Missing" + name);
    }
    static int lists = 0;
    const std::string list = fmt::format("UpkeepLevels{}", ++lists);
    templates.AddText(list,
                      fmt::format("<Object><pavlune.LevelManagerData>{}</pavlune.LevelManagerData></Object>", entries));
    const auto container = Object::Create("Levels")->Add<LevelAssetContainerPavlune>();
    container->levelList = list;
    Pavlune_QuoteHelper::Instance()->AddService(container);
    UseList(names);
    Failures();
  }
  // What the level routines logged for the entries they could not load, since the last time of asking.
  std::vector<std::string> Failures() {
    std::vector<std::string> lines;
    for (const std::string& line : TakeLog(LogLevel::Error)) {
      if (line.starts_with("未加载到")) lines.push_back(line);
    }
    return lines;
  }
  static std::string Lost(int index) { return fmt::format("未加载到对应资源 levelName: Lost{}", index); }
};

TEST_F(LevelUpkeepTest, TheWalksLoadEveryTemplateOfTheListOrOfItsLoopAndNameTheOnesThatFail) {
  std::vector<std::string> names(103, "Park");
  names[1] = "";
  names[2] = "Lost2";
  names[100] = "Lost100";
  names[101] = "Lost101";
  StoreReal(0);
  UseLoadableList(names);
  EXPECT_THAT(Await(game->LevelLoadTest()), ElementsAre("#1", "Lost2", "Lost100", "Lost101"));
  EXPECT_THAT(Failures(), ElementsAre("未加载到levelName  index: 1", Lost(2), Lost(100), Lost(101)));
  EXPECT_THAT(Await(game->LevelCircleTest()), ElementsAre("Lost100", "Lost101")) << "the loop starts at entry 100";
  EXPECT_THAT(Failures(), ElementsAre(Lost(100), Lost(101)));
  EXPECT_EQ(Real(), 0) << "a walk moves nobody on";
  TakeLog(LogLevel::Error);
}

TEST_F(LevelUpkeepTest, TheOldLoaderPassesOverATemplateThatDoesNotLoadAndUpdateLevelMovesOnByOne) {
  std::vector<std::string> names(6, "Park");
  names[2] = "Lost2";
  StoreReal(2);
  progress->Stored(social::Level::City).Set(4);
  UseLoadableList(names);
  EXPECT_FALSE(game->HasPreloadedLevel()) << "the loader of play keeps to its entry";
  EXPECT_EQ(Real(), 2);
  EXPECT_TRUE(Await(game->LoadLevel_Old()));
  EXPECT_THAT(Failures(), ElementsAre(Lost(2)));
  EXPECT_EQ(Real(), 3);
  EXPECT_EQ(LevelsWon(), 5);

  Await(game->UpdateLevel());
  EXPECT_EQ(Real(), 4);
  EXPECT_EQ(LevelsWon(), 6);
  EXPECT_EQ(StoredInt("winningStreak"), 0) << "it is no win";
  TakeLog(LogLevel::Error);
}

// A win moves the player on from the levels won that its level was chosen at. So a level that another device has won
// meanwhile, with this device seeing that win as it came, moves the place on no further: a second move would pass over
// a level never played. Levels won put back meanwhile count from where they stand.
TEST_F(LevelUpkeepTest, AWinCountsFromTheLevelsWonThatItsLevelWasChosenAt) {
  const std::string level = LevelTemplate("", Items("A", 3), Items("Goal", 1))->Name();
  struct Case {
    const char* what;
    std::pair<int, int> elsewhere;  // levels won and place, as another device leaves them while the level runs
    std::pair<int, int> after;
  };
  const Case cases[] = {
      {"nothing won elsewhere", {1, 1}, {2, 2}},
      {"the same level won elsewhere", {2, 2}, {2, 2}},
      {"both put back to the start", {0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreReal(1);
    progress->Stored(social::Level::City).Set(1);
    UseLoadableList(std::vector<std::string>(4, level));
    ASSERT_TRUE(game->HasPreloadedLevel());
    Await(game->StartGame());
    Frames(3);
    progress->Stored(social::Level::City).Set(c.elsewhere.first);
    StoreReal(c.elsewhere.second);
    Pick({"Goal"});
    EXPECT_EQ(TopPanel(), "VictoryPanel_Pavlune");
    EXPECT_EQ(std::pair(LevelsWon(), Real()), c.after);
    game->QuitGame();
    Settle();
  }
}

// Where nothing loads, the old loader goes once round what it walks: from the stored entry to the end of the list, and
// past it the loop from entry 100 on. The levels won rise by one for each entry it passes, and no more.
TEST_F(LevelUpkeepTest, TheOldLoaderGoesAtMostOnceRoundWhatItWalks) {
  struct Case {
    std::string what;
    int real;
    std::vector<int> lost, unnamed;
    int wantReal;
    std::vector<std::string> wantFailures;
  };
  const auto unnamed = [](int index) { return fmt::format("未加载到levelName  index: {}", index); };
  const std::vector<Case> cases = {
      {"every entry of the loop", 100, {100, 101, 102}, {}, 103, {Lost(100), Lost(101), Lost(102)}},
      {"past the end, the loop", 107, {100, 101, 102}, {}, 103, {Lost(100), Lost(101), Lost(102)}},
      {"from entry 99, to the end", 99, {99, 100, 101, 102}, {}, 103, {Lost(99), Lost(100), Lost(101), Lost(102)}},
      {"an unnamed entry on the way", 101, {100, 101}, {102}, 101, {Lost(101), unnamed(102), Lost(100)}},
      {"the rest of the loop unnamed", 100, {100}, {101, 102}, 103, {Lost(100), unnamed(101), unnamed(102)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names(103, "Park");
    for (const int index : c.lost) names[static_cast<size_t>(index)] = fmt::format("Lost{}", index);
    for (const int index : c.unnamed) names[static_cast<size_t>(index)] = "";
    StoreReal(c.real);
    progress->Stored(social::Level::City).Set(200);
    UseLoadableList(names);
    EXPECT_FALSE(Await(game->LoadLevel_Old()));
    EXPECT_THAT(Failures(), ElementsAreArray(c.wantFailures));
    EXPECT_EQ(LevelsWon(), 200 + static_cast<int>(c.wantFailures.size())) << "one for each entry passed";
    EXPECT_EQ(Real(), c.wantReal);
  }
}

// Without an item template a goal card shows a copy of the map item: the item keeps its size, and the copy is a
// picture.
TEST_F(PlayTest, AGoalCardWithoutAnItemTemplateCopiesTheItemAsAnInertPicture) {
  const Ref<Object> item = Build(R"(<Object name="Kite" scale="2 2 2">
    <pavlune.Item_MorvaneEditor _itemName="kite" barSize="1 1"/><pavlune.ClickableItem_Pavlune/>
  </Object>)");
  const Ref<Object> card = Build(
      R"(<Object><pavlune.GoalItem_Pavlune_GO boundingBox="Box"/><Object name="Box"><BoxCollider2D/></Object></Object>)");
  Await(card->Get<GoalItem_Pavlune_GO>()->Init("kite", 3, nullptr, item->Get<ClickableItem_Pavlune>()));
  EXPECT_EQ(item->LocalScale(), Vec3(2));
  ASSERT_FALSE(card->Find("Box")->Children().empty());
  const Ref<Object> copy = card->Find("Box")->Children().front();
  EXPECT_EQ(copy->LocalScale(), Vec3(1));
  EXPECT_FALSE(copy->GetInChildren<ClickableItem_Pavlune>(Inactive::Include));
  TakeLog(LogLevel::Error);
}

// Fingers on the map as a player's hands move them. A finger that was part of a pinch (the fingers' span changed by a
// drag's slack or more, whether or not the zoom could move) or of a drag picks nothing when it lifts, and the drag of a
// pinch whose fingers lift together does not swallow the tap that follows it. Fingers that only shared the screen, even
// trembling, and clicks that overlap for a frame, are taps: the last to lift alone picks. The wheel's pinch is no
// finger of the player's.
TEST_F(PlayTest, AFingerOfAPinchPicksNothingAndTheTapAfterAPinchPicks) {
  StartLevel(Level(90, {{"G", 3}}));
  const Ref<Object> scene = Build(R"(<Object>
    <Camera name="Eye" pos="100 0" z="-10" orthographicSize="6"><pavlune.RaycastWithSortingOrder2D mainCamera="."/>
      <pavlune.CameraZoom mainCamera="."/></Camera>
    <Object name="Map" pos="100 0" z="1"><BoxCollider2D size="36 66"/><pavlune.MapClickDetection/></Object>
  </Object>)");
  const Ref<Camera> eye = scene->Find("Eye")->Get<Camera>();
  const auto picker = eye->Get<RaycastWithSortingOrder2D>();
  picker->gamePlay = game;
  game->pavluneCamera = eye;
  scene->Find("Map")->Get<MapClickDetection>()->Init();
  const auto screen = [&](float x, float y) { return Vec2(eye->WorldToScreenPoint(Vec3(x, y, 0))); };
  Input& input = Shared<Input>();
  constexpr int kFirst = 1;
  constexpr int kSecond = 2;
  // Two fingers down, one over the house and one beside it; the second spreads them far enough to drag.
  const auto pinch = [&] {
    input.PointerDown(kFirst, screen(100, 0));
    input.PointerDown(kSecond, screen(102, 2));
    Frames(2);
    for (int step = 1; step <= 8; ++step) {
      input.PointerMove(kSecond, screen(102 + 0.25f * step, 2 + 0.25f * step));
      Frames(1);
    }
  };
  // Thumb one rests on empty map while thumb two comes down on the house; thumb one may move while both are down, and
  // lift where it moved to or somewhere else.
  const auto twoThumbs = [&](Vec2 moved, Vec2 lifted) {
    const Vec2 empty = screen(96, -3);
    const Vec2 house = screen(100, 0);
    input.PointerDown(kFirst, empty);
    Frames(2);
    input.PointerDown(kSecond, house);
    Frames(2);
    if (moved != Vec2(0)) {
      input.PointerMove(kFirst, empty + moved);
      Frames(2);
    }
    input.PointerUp(kFirst, empty + lifted);
    Frames(2);
    input.PointerUp(kSecond, house);
    Frames(2);
  };
  const struct {
    const char* what;
    std::function<void()> gesture;
    bool picks = false;
  } cases[] = {
      {"both fingers lift together",
       [&] {
         pinch();
         input.PointerUp(kFirst, screen(100, 0));
         input.PointerUp(kSecond, screen(104, 4));
         Frames(2);
       }},
      {"the moving finger lifts first, then the one over the house",
       [&] {
         pinch();
         input.PointerUp(kSecond, screen(104, 4));
         Frames(2);
         input.PointerUp(kFirst, screen(100, 0));
         Frames(2);
       }},
      {"a pinch whose fingers each move less than a drag's slack, spread by more than it, lifted one by one",
       [&] {
         // Where the fingers are, taken before the zoom moves the map under them.
         const Vec2 house = screen(100, 0);
         const Vec2 beside = screen(102, 2);
         const Vec2 apart(PointerGesture::kDragSlack * 0.75f, 0);
         input.PointerDown(kFirst, house);
         input.PointerDown(kSecond, beside);
         Frames(2);
         input.PointerMove(kFirst, house - apart);
         input.PointerMove(kSecond, beside + apart);
         Frames(2);
         input.PointerUp(kSecond, beside + apart);
         Frames(2);
         input.PointerUp(kFirst, house - apart);
         Frames(2);
       }},
      {"a second finger that comes and goes without moving",
       [&] {
         input.PointerDown(kFirst, screen(100, 0));
         Frames(1);
         input.PointerDown(kSecond, screen(102, 2));
         Frames(2);
         input.PointerUp(kSecond, screen(102, 2));
         Frames(2);
         input.PointerUp(kFirst, screen(100, 0));
         Frames(2);
       },
       true},
      {"two thumbs in turn: one on empty map lifts while the other rests on the house",
       [&] { twoThumbs(Vec2(0), Vec2(0)); }, true},
      // A finger is never quite still: a pixel of tremble is no pinch.
      {"two thumbs in turn, the first lifting a pixel from where it came down", [&] { twoThumbs(Vec2(0), Vec2(1, 0)); },
       true},
      {"two thumbs in turn, the first moving a pixel while both are down", [&] { twoThumbs(Vec2(0, 1), Vec2(0, 1)); },
       true},
      // The ended click and the next one are both touches for a frame.
      {"a click let go in the frame it began, and one on the house in the next frame",
       [&] {
         input.PointerDown(kMouse, screen(96, -3));
         input.PointerUp(kMouse, screen(96, -3));
         Frames(1);
         input.PointerDown(kMouse, screen(100, 0));
         Frames(2);
         input.PointerUp(kMouse, screen(100, 0));
         Frames(2);
       },
       true},
      {"a click let go in the frame the next one, on the house, begins",
       [&] {
         input.PointerDown(kMouse, screen(96, -3));
         Frames(2);
         input.PointerUp(kMouse, screen(96, -3));
         input.PointerDown(kMouse, screen(100, 0));
         Frames(2);
         input.PointerUp(kMouse, screen(100, 0));
         Frames(2);
       },
       true},
      // The wheel's pinch is no finger: a click begun while it comes to rest picks once it is let go.
      {"a click on the house just after a turn of the wheel",
       [&] {
         headless::TurnWheel(GetHost(), screen(100, 0), 1);
         input.PointerDown(kMouse, screen(100, 0));
         Frames(Input::kPinchRestFrames + 2);
         input.PointerUp(kMouse, screen(100, 0));
         Frames(2);
       },
       true},
  };
  for (const auto& [what, gesture, picks] : cases) {
    const Ref<Object> house = Build(R"(<Object name="House" pos="100 0"><pavlune.ClickableItem_Pavlune id="house"/>
      <Object name="Look"><SpriteRenderer size="60 60"/></Object><BoxCollider2D size="2 2"/></Object>)");
    const auto item = house->Get<ClickableItem_Pavlune>();
    gesture();
    EXPECT_NE(item->clickable, picks) << what;
    if (!picks) {
      headless::Tap(GetHost(), screen(100, 0));
      Frames(2);
      EXPECT_FALSE(item->clickable) << what << ": the tap after it picks the house";
    }
    Wait(1);
    house->Destroy();
    // A pinch has zoomed: the next gesture starts from the same view.
    eye->SetOrthographicSize(6);
    eye->GetObject().SetWorldPosition(Vec3(100, 0, -10));
    Frames(1);
  }
  TakeLog(LogLevel::Warning);
}

// The goals bar that a game panel may hold among its images: its cards slide in from the left one after another and
// turn over, count each collect and undo (below 0 too), pulse the count and let it come back to its size however fast
// the collects come, and the one that reaches 0 shrinks away while the others close ranks.
TEST_F(PlayTest, ThePanelsGoalCardsCountBothWaysAndOneAtZeroLeavesAsTheOthersCloseRanks) {
  const Ref<Object> holder = Build(R"(<Object size="1000 200"><Canvas/>
    <Object name="Goals"><pavlune.GoalsBar_Pavlune cardTemplate="Card"/>
      <Image name="Card" active="false" size="150 150" rotation="0 180 0">
        <pavlune.GoalItem_Pavlune cardSprite="." countText="Count"/><Text name="Count"/>
      </Image>
    </Object>
  </Object>)");
  const Ref<GoalsBar_Pavlune> bar = holder->Find("Goals")->Get<GoalsBar_Pavlune>();
  const ItemLists goalDic = {{"kite", std::vector<Ref<ClickableItem_Pavlune>>(3)},
                             {"bench", std::vector<Ref<ClickableItem_Pavlune>>(6)},
                             {"lamp", std::vector<Ref<ClickableItem_Pavlune>>(9)}};
  Await(bar->Init(goalDic));
  TakeLog(LogLevel::Error);  // no item templates in this test
  // The cards made from the template, in their order on the bar.
  const auto cards = [&] {
    std::vector<Ref<Object>> made;
    for (const Ref<Object>& child : holder->Find("Goals")->Children()) {
      if (child->IsActive()) made.push_back(child);
    }
    return made;
  };
  ASSERT_EQ(cards().size(), 3u);
  EXPECT_EQ(cards()[2]->AnchoredPosition(), Vec2(-500, 0)) << "the last card waits at the start";
  Wait(1);
  const auto count = [&](int card) { return cards()[static_cast<size_t>(card)]->Find("Count")->Get<Text>(); };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cards()[static_cast<size_t>(i)]->AnchoredPosition(), Vec2(75 + 170 * i, 0)) << i;
    EXPECT_TRUE(count(i)->GetObject().IsActive()) << "turned over";
  }
  EXPECT_EQ(count(0)->GetText(), "3");
  EXPECT_EQ(count(2)->GetText(), "9");

  // Three collects within a pulse, and the count is back at its size once they have all played out.
  for (int collect = 0; collect < 3; ++collect) {
    bar->OnGoalItemClicked("lamp");
    Wait(0.1);
  }
  Wait(1);
  EXPECT_EQ(count(2)->GetText(), "6");
  EXPECT_EQ(count(2)->GetObject().LocalScale(), Vec3(1));

  // Below 0 the count shows; an undo brings it back, and at 0 the card goes.
  for (int collect = 0; collect < 4; ++collect) bar->OnGoalItemClicked("kite");
  Frames(1);
  EXPECT_EQ(count(0)->GetText(), "-1");
  bar->OnGoalItemUndo("kite");
  bar->OnGoalItemClicked("nothing");
  Wait(2);
  ASSERT_EQ(cards().size(), 2u);
  EXPECT_EQ(count(0)->GetText(), "6") << "the bench's card is the first now";
  EXPECT_EQ(cards()[0]->AnchoredPosition(), Vec2(75, 0));
  EXPECT_EQ(cards()[1]->AnchoredPosition(), Vec2(245, 0));
}

}  // namespace
}  // namespace zembrel::pavlune::test
