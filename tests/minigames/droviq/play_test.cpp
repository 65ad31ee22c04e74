#include "minigames/droviq/play_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "engine/assets/texture.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/host/desktop.h"
#include "engine/host/files.h"
#include "engine/host/launch_options.h"
#include "engine/host/stored_settings.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/mesh_scene.h"
#include "engine/mesh/particles_3d.h"
#include "engine/mesh/skeleton_rig.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_draw_list.h"
#include "engine/render/text/font_library.h"
#include "engine/view/camera.h"
#include "engine/view/pass.h"
#include "engine/view/pickers.h"
#include "engine/view/view.h"
#include "headless/screen.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/play/game_zone.h"
#include "minigames/droviq/screens/booster_view.h"
#include "minigames/droviq/screens/goals_bar.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "os/temp_folder.h"
#include "platform/database.h"
#include "services/assets/loaded_asset.h"
#include "services/localization/localization.h"
#include "services/localization/localization_dictionary.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

TEST_F(DroviqPlay, WinningTheFirstLevelGivesTheLifeBackAndMovesOnOneLevel) {
  Enter();
  StartLevel(0);
  EXPECT_EQ(Held(social::Counter::Lives), 4);
  EXPECT_EQ(Data().InGamePlayData().reserveLives, 1);
  ASSERT_EQ(Field().GoalDic().size(), 3u);
  for (const auto& [id, count] : std::map(Field().GoalDic())) {
    for (const auto& item : Of(id)) Pick(item, 0.3);
    Wait(0.6);
  }
  RunUntil([&] { return Saw(GameState::Victory); }, 5);
  Wait(1);
  EXPECT_TRUE(BarIds().empty());
  EXPECT_EQ(Held(social::Counter::Lives), 5);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), 1);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 1);
  EXPECT_EQ(progress->added[social::Counter::GameFirstTryWins], 1);
  EXPECT_EQ(Data().InGamePlayData().reserveLives, 0);
}

// The life a level takes is settled by its end, however long the reads before the take wait on a stalled link: a level
// won meanwhile gives it back, one lost keeps it, and neither leaves a life reserved for the next.
TEST_F(DroviqPlay, ALevelEndedWhileItsLifeIsStillBeingTakenSettlesThatLife) {
  Enter();
  for (const bool won : {true, false}) {
    SCOPED_TRACE(won ? "won" : "lost");
    progress->Balance(social::Counter::Lives).Set(5);
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    StartLevel(0);
    ASSERT_EQ(progress->Balance(social::Counter::Lives).Get(), 5);  // the take still waits
    if (won) {
      WinWithTheLevelShowing(true);
      RunUntil([&] { return Saw(GameState::Victory); }, 5);
    } else {
      PublishGameState(*Service<IEventBus>(), GameState::Failure);
    }
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(15);
    EXPECT_EQ(Held(social::Counter::Lives), won ? 5 : 4);
    EXPECT_EQ(Data().InGamePlayData().reserveLives, 0);
    PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
    Wait(1);
  }
}

// Another device of the account took the last life first, and the service refuses this level's take: the level took
// nothing, so its win gives nothing back, whether the refusal comes before the win or after it (the service refuses
// the give-back of a take that it refused, whenever it hears of it), and its loss takes nothing more. A take that the
// service took, or that is still unanswered as the level ends, is given back as ever.
TEST_F(DroviqPlay, AWinGivesBackOnlyALifeThatTheServiceTookForItsLevel) {
  struct Case {
    const char* what;
    std::optional<bool> taken;  // the service's answer, or none yet
    bool answeredAfterTheEnd;
    bool won;
    int lives;
    std::size_t takes;
  };
  const Case cases[] = {
      {"refused, then won", false, false, true, 0, 1},    {"won, then refused", false, true, true, 0, 1},
      {"refused, then lost", false, false, false, 0, 1},  {"lost, then refused", false, true, false, 0, 1},
      {"taken, then won", true, false, true, 1, 1},       {"won, then taken", true, true, true, 1, 1},
      {"won unanswered", std::nullopt, true, true, 1, 1},
  };
  progress->holdsAnswers = true;
  Enter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress->Balance(social::Counter::Lives).Set(1);
    progress->spent.clear();
    progress->answers.clear();
    StartLevel(0);
    ASSERT_EQ(progress->answers.size(), 1u);
    ASSERT_EQ(Held(social::Counter::Lives), 0);
    const auto answer = [&] {
      if (c.taken) progress->answers.front().SetResult(*c.taken);
      Wait(0.5);
    };
    if (!c.answeredAfterTheEnd) answer();
    if (c.won) {
      WinWithTheLevelShowing(true);
      RunUntil([&] { return Saw(GameState::Victory); }, 5);
    } else {
      PublishGameState(*Service<IEventBus>(), GameState::Failure);
    }
    Wait(1);
    if (c.answeredAfterTheEnd) answer();
    EXPECT_EQ(Held(social::Counter::Lives), c.lives);
    EXPECT_EQ(progress->spent.size(), c.takes);
    EXPECT_EQ(Data().InGamePlayData().reserveLives, 0);
    PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
    Wait(1);
    states.clear();
  }
  for (const auto& answer : progress->answers) answer.SetResult(true);
}

// The last goal picked wins the level there and then, ahead of the 1.2 s show that ends with the victory: a game left
// or closed during the show has the win, and the victory that ends it does not count it again.
TEST_F(DroviqPlay, ALevelIsWonAtItsLastPickAndItsVictoryCountsItOnce) {
  for (const bool leftDuringTheShow : {true, false}) {
    SCOPED_TRACE(leftDuringTheShow ? "left during the show" : "shown to its end");
    Enter();
    states.clear();
    const int level = progress->Stored(social::Level::Droviq).Get();
    const int streak = Stored(PlayerDB_Droviq::winningStreak());
    const std::int64_t firstTries = progress->added[social::Counter::GameFirstTryWins];
    StartLevel(0);
    std::vector<Ref<ClickableInGameItem>> goals;
    for (const auto& [id, count] : std::map(Field().GoalDic())) std::ranges::copy(Of(id), std::back_inserter(goals));
    for (const auto& item : goals) Pick(item, item == goals.back() ? 0.1 : 0.3);
    ASSERT_FALSE(Saw(GameState::Victory));
    const auto expectWonOnce = [&] {
      EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), level + 1);
      EXPECT_EQ(Held(social::Counter::Lives), 5);
      EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), streak + 1);
      EXPECT_EQ(progress->added[social::Counter::GameFirstTryWins], firstTries + 1);
    };
    expectWonOnce();
    if (!leftDuringTheShow) {
      RunUntil([&] { return Saw(GameState::Victory); }, 5);
      Wait(1);
      expectWonOnce();
    }
    Leave();
    expectWonOnce();
  }
}

// A win shows the loading prompt until its new level is seen; a game and a social root that go while it still waits
// leave nothing behind that reaches for the prompt they took with them.
TEST_F(DroviqPlay, AWinStillWaitingForItsLevelWhenEverythingGoesTouchesNoPromptThatWent) {
  Enter();
  StartLevel(0);
  WinWithTheLevelShowing(false);
  Wait(2);
  EXPECT_TRUE(IsVisible("LoadingOverlay"));
  Leave();
  root->GetObject().Destroy();
  Frames();
}

// A win whose new level this device never sees (a level stored past what a take can bring down) waits for it no longer
// than the network's timeout, the game's exit or the social root's end: the loading overlay goes with the wait, and
// the win is in the streak once, then, and not again when a later visit raises the level. The root goes last.
TEST_F(DroviqPlay, AWinWhoseLevelIsNeverSeenEndsItsWaitAndIsInTheStreakOnce) {
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"the wait runs out", [&] { Wait(root->NetworkTimeout()); }},
      {"the game is left", [&] { Leave(); }},
      {"the social root goes", [&] { root->GetObject().Destroy(); }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    Enter();
    const int level = progress->Stored(social::Level::Droviq).Get();
    const int streak = Stored(PlayerDB_Droviq::winningStreak());
    StartLevel(0);
    WinWithTheLevelShowing(false);
    Wait(2);
    ASSERT_TRUE(IsVisible("LoadingOverlay"));
    end();
    Frames(2);
    EXPECT_FALSE(IsVisible("LoadingOverlay"));
    EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), streak + 1);
    // A later visit, on a level that is sound again.
    progress->keepsRaises = true;
    progress->Raise(social::Level::Droviq, level + 2);
    Wait(1);
    EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), streak + 1);
    Leave();
  }
}

// A win's waits for its level and its streak each race the network's timeout and the game's exit; once the overlay
// has gone, nothing of either race is still running, whether the level showed at once or never did.
TEST_F(DroviqPlay, AWinLeavesNothingOfItsWaitsRunningOnceTheOverlayHasGone) {
  for (const bool levelShows : {true, false}) {
    SCOPED_TRACE(levelShows ? "the level shows at once" : "the level never shows");
    const int tasksBefore = LiveTaskCount();
    Enter();
    StartLevel(0);
    WinWithTheLevelShowing(levelShows);
    // The victory's show has ended by then.
    Wait(4);
    RunUntil([&] { return !IsVisible("LoadingOverlay"); }, root->NetworkTimeout());
    Frames(2);
    EXPECT_EQ(LiveTaskCount(), tasksBefore);
    Leave();
    Frames(2);
    EXPECT_EQ(LiveTaskCount(), tasksBefore) << "and none once the game is left";
    progress->keepsRaises = true;
  }
}

// The developer's Win, tapped during the show of a level picked to its end, or twice, counts that level once; and the
// developer's Pause then Quit after it takes nothing back.
TEST_F(DroviqPlay, TheDevelopersWinDuringTheShowCountsTheLevelOnce) {
  Shared<LaunchOptions>().dev = true;
  Enter();
  const int level = progress->Stored(social::Level::Droviq).Get();
  StartLevel(0);
  std::vector<Ref<ClickableInGameItem>> goals;
  for (const auto& [id, count] : std::map(Field().GoalDic())) std::ranges::copy(Of(id), std::back_inserter(goals));
  for (const auto& item : goals) Pick(item, item == goals.back() ? 0.1 : 0.3);
  Tap("TopBar/Dev/NextLevel");
  Wait(0.1);
  Tap("TopBar/Dev/NextLevel");
  RunUntil([&] { return std::ranges::count(states, GameState::Victory) >= 2; }, 5);
  Wait(1.5);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), level + 1);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 1);
  EXPECT_EQ(Held(social::Counter::Lives), 5);
  Screens::Publish(GameState::Failure);
  Wait(0.5);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 1);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), level + 1);
}

// The developer's keys in a level: B writes the goals left, P each slot's state and item, L and J open the time-up and
// the out-of-space panels over the level, which stays in sight under them and after them, without the home screen.
TEST_F(DroviqPlay, TheDevelopersKeysLogTheGoalsAndSlotsAndOpenTheEndPanels) {
  Shared<LaunchOptions>().dev = true;
  Enter();
  PlayFromTheHome(0);
  const Ref<Object> home = Service<DroviqGameManager>()->homePanelObject;
  ASSERT_TRUE(home && !home->IsActive());
  const auto goals = std::map(Field().GoalDic());
  Pick(Of(goals.begin()->first).front());
  TakeLog(LogLevel::Info);
  PressKey("b");
  Frames(1);
  std::vector<std::string> expected = {fmt::format("Goals left: {}", goals.size())};
  for (const auto& [id, count] : std::map(Field().GoalDic())) expected.push_back(fmt::format("{}: {}", id, count));
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::IsSupersetOf(expected));

  PressKey("p");
  Frames(1);
  const std::vector<std::string> slots = TakeLog(LogLevel::Info);
  EXPECT_EQ(std::ranges::count_if(slots, [](const std::string& line) { return line.ends_with("state is: Occupied"); }),
            1);
  EXPECT_EQ(std::ranges::count_if(slots, [](const std::string& line) { return line.find(" item is: ") != line.npos; }),
            1);

  for (const char* key : {"l", "j"}) {
    PressKey(key);
    Wait(1);
    const auto top = Service<ui::UIStack>()->TopPanel();
    ASSERT_TRUE(top) << key;
    EXPECT_EQ(top->GetObject().Name(), std::string(key) == "l" ? "TimeUpPanel" : "OutOfSpacePanel");
    Await(Service<ui::UIStack>()->Pop(1));
    EXPECT_FALSE(home->IsActive()) << key;
  }
}

// What an animal's rig shows: the name of the animation on its bones.
std::string_view Playing(const ClickableAnimal& animal) { return animal.animator->Player().CurrentAnimation(0); }

// How far the bones of an animal stand from their rest, in degrees and units.
float Away(const ClickableAnimal& animal) {
  float away = 0;
  for (const char* bone : {"Torso", "Neck", "Head", "WingL", "WingR", "Tail", "LegL", "LegR"}) {
    const Ref<Object> part = animal.animator->BoneObject(bone);
    const int index = animal.animator->Player().Data().FindBone(bone);
    const SkeletonData::Bone& rest = animal.animator->Player().Data().bones[index];
    away += glm::length(part->LocalRotation() - Vec3(rest.rotationX, rest.rotationY, rest.rotation)) +
            glm::length(part->LocalPosition() - Vec3(rest.position, rest.z)) * 100;
  }
  return away;
}

// The first level's three animals call at once and then every five to seven seconds, a howl or a kick of the legs, on
// their bones: what is seen moves, while their colliders, and so the pile at rest, stay still.
TEST_F(DroviqPlay, AnAnimalCallsOnItsBonesEveryFiveToSevenSecondsAndLeavesThePileAtRest) {
  Enter();
  StartLevel(0);
  std::vector<Ref<ClickableAnimal>> animals;
  for (const auto& item : Field().AllObjList()) {
    if (auto* animal = dynamic_cast<ClickableAnimal*>(item.Get())) animals.emplace_back(animal);
  }
  ASSERT_EQ(animals.size(), 3u);
  for (const auto& animal : animals) {
    ASSERT_TRUE(animal->animator);
    EXPECT_GE(animal->idleInterval, 5);
    EXPECT_LE(animal->idleInterval, 7);
  }
  PhysicsWorld& physics = Shared<PhysicsWorld>();
  RunUntil([&] { return physics.AwakeBodies() == 0; }, 10);
  ASSERT_EQ(physics.AwakeBodies(), 0);

  std::vector<std::vector<double>> calls(animals.size());
  std::vector<float> mostAway(animals.size(), 0);
  std::vector<std::string> was(animals.size());
  int mostAwake = 0;
  for (int frame = 0; frame < 15 * headless::HeadlessHost::kFramesPerSecond; ++frame) {
    Frames();
    mostAwake = std::max(mostAwake, physics.AwakeBodies());
    for (std::size_t i = 0; i < animals.size(); ++i) {
      const std::string now(Playing(*animals[i]));
      if (now != was[i] && (now == "Howl" || now == "DriveLeg")) calls[i].push_back(Time::Seconds());
      was[i] = now;
      mostAway[i] = std::max(mostAway[i], Away(*animals[i]));
    }
  }
  for (std::size_t i = 0; i < animals.size(); ++i) {
    ASSERT_GE(calls[i].size(), 2u) << i;
    for (std::size_t k = 1; k < calls[i].size(); ++k) {
      EXPECT_NEAR(calls[i][k] - calls[i][k - 1], animals[i]->idleInterval, 0.05) << i;
    }
    EXPECT_GT(mostAway[i], 20) << i;
    EXPECT_EQ(animals[i]->GetObject().Find("Model")->LocalPosition(), Vec3(0)) << i;
  }
  EXPECT_EQ(mostAwake, 0);

  // The walk goes on until the pose at rest is asked for; it starts after a call, so that the next is seconds away.
  ClickableAnimal& duck = *animals[0];
  RunUntil([&] { return Playing(duck) != "Empty"; }, 8);
  RunUntil([&] { return Playing(duck) == "Empty"; }, 2);
  duck.PlayWalkAnimation();
  Wait(2);
  EXPECT_EQ(Playing(duck), "Walk");
  EXPECT_GT(Away(duck), 5);
  duck.SetEmptyAnimation();
  Wait(0.5);
  EXPECT_EQ(Playing(duck), "Empty");
  EXPECT_LT(Away(duck), 1e-2f);
}

// Kinds of which the field holds at least `count` pickable items, in a fixed order.
std::vector<std::string> KindsWith(DroviqPlay& play, int count, std::size_t kinds) {
  std::map<std::string, int> counts;
  for (const auto& item : play.Pickable()) {
    if (!IsSpecialId(item->id)) ++counts[item->id];
  }
  std::vector<std::string> ids;
  for (const auto& [id, n] : counts) {
    if (n >= count && ids.size() < kinds) ids.push_back(id);
  }
  return ids;
}

// Every item handed to the bar, and not being cleared, is in a slot: none waits beside the bar for good.
void ExpectEveryPickInASlot(DroviqPlay& play) {
  const std::vector<Ref<ClickableInGameItem>> held = play.Bar().GetItemList();
  for (const auto& item : play.Field().AllObjList()) {
    if (item && item->inBar && !item->cleared) {
      EXPECT_TRUE(std::ranges::find(held, item) != held.end()) << item->GetObject().Name() << " is in no slot";
    }
  }
}

TEST_F(DroviqPlay, ASeventhPickWithoutAThreeIsOutOfSpaceAndTheClearBarOfferThrowsAllBack) {
  Enter();
  StartLevel(30);
  const std::vector<std::string> pairs = KindsWith(*this, 2, 4);
  ASSERT_EQ(pairs.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    Pick(Of(pairs[k])[0]);
    Pick(Of(pairs[k])[0]);
  }
  EXPECT_EQ(BarIds().size(), 6u);
  EXPECT_FALSE(Saw(GameState::OutOfSpace));
  Pick(Of(pairs[3])[0]);
  EXPECT_TRUE(Saw(GameState::OutOfSpace));
  EXPECT_EQ(BarIds().size(), 7u);

  const std::map<std::string, int> goals = Field().GoalDic();
  Field().ReturnAllItem();
  Wait(2.5);
  EXPECT_TRUE(BarIds().empty());
  for (const auto& [id, count] : goals) EXPECT_GE(Field().GoalDic().at(id), count);
  EXPECT_GE(Of(pairs[0]).size(), 2u);
}

TEST_F(DroviqPlay, ThreeEqualItemsClearAndAnInsertedPickGoesBesideItsKind) {
  Enter();
  StartLevel(30);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 3);
  ASSERT_EQ(kinds.size(), 3u);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[1])[0]);
  Pick(Of(kinds[2])[0]);
  Pick(Of(kinds[1])[0]);
  EXPECT_THAT(BarIds(), ElementsAre(kinds[0], kinds[1], kinds[1], kinds[2]));
  Pick(Of(kinds[1])[0], 1.5);
  EXPECT_THAT(BarIds(), ElementsAre(kinds[0], kinds[2]));
}

// A level started again while an item flies into the bar, or hops aside for an insert, leaves no slot waiting for the
// item that went with the old level: the next level's picks fill the bar from its first slot, side by side.
TEST_F(DroviqPlay, ALevelStartedAgainWhileAnItemIsOnItsWayIntoTheBarLeavesEverySlotFree) {
  Enter();
  for (const bool hop : {false, true}) {
    SCOPED_TRACE(hop ? "mid-hop" : "mid-flight");
    StartLevel(30);
    const std::vector<std::string> kinds = KindsWith(*this, 2, 2);
    ASSERT_EQ(kinds.size(), 2u);
    if (hop) {
      Pick(Of(kinds[0])[0]);
      Pick(Of(kinds[1])[0]);
      // Inserted beside its equal: the other kind hops one slot to the right.
      Field().Picking().Take(Of(kinds[0])[0]);
      RunUntil([&] { return Bar().Slots()[2]->Item() != nullptr; }, 2);
    } else {
      Field().Picking().Take(Of(kinds[0])[0]);
    }
    Frames(2);
    Field().RestartGame();
    RunUntil([&] { return !Pickable().empty(); }, 20);
    Wait(1.5);
    for (const auto& slot : Bar().Slots()) {
      EXPECT_EQ(slot->GetContainerState(), E_ContainerState::Vacant) << slot->GetObject().Name();
    }
    const std::vector<std::string> next = KindsWith(*this, 1, 3);
    ASSERT_EQ(next.size(), 3u);
    for (const std::string& id : next) Pick(Of(id)[0]);
    EXPECT_THAT(BarIds(), ElementsAreArray(next));
    EXPECT_EQ(Bar().GetFirstVacantIndex(), 3);
    Field().RestartGame();
    RunUntil([&] { return !Pickable().empty(); }, 20);
  }
}

// The middle item of a three clears a moment after the outer two; an insert that makes room meanwhile takes nothing of
// the three along, so no cleared item is left holding a slot.
TEST_F(DroviqPlay, AnInsertWhileAThreeClearsLeavesNothingOfItInTheBar) {
  Enter();
  StartLevel(30);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 2);
  ASSERT_EQ(kinds.size(), 2u);
  Pick(Of(kinds[1])[0]);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[0])[0]);
  const Ref<ClickableInGameItem> third = Of(kinds[0])[0];
  Field().Picking().Take(third);
  RunUntil([&] { return third->cleared; });
  Pick(Of(kinds[1])[0], 2);
  EXPECT_THAT(BarIds(), ElementsAre(kinds[1], kinds[1]));
  std::vector<std::string> held;
  for (const auto& slot : Bar().Slots()) {
    if (slot->Item()) held.push_back(slot->GetObject().Name());
  }
  EXPECT_EQ(held.size(), 2u) << testing::PrintToString(held);
  EXPECT_EQ(Bar().GetFirstVacantIndex(), 2);
}

// Items sent beside their equals in one frame (a tap as a magnet pulls) all land, each where a tap would put it once
// the one before has taken its room. When they fill the bar without a three, the bar is out of space as for one pick,
// and the offer's clear lets play go on.
TEST_F(DroviqPlay, InsertsAskedForInOneFrameAllLand) {
  struct Case {
    std::vector<int> resting;
    std::vector<int> inOneFrame;
    std::vector<int> bar;
    bool outOfSpace = false;
  };
  const std::vector<Case> cases = {
      // Both go where the first of them was sent, and the three clear.
      {{0, 1}, {0, 0}, {1}},
      // The second one's shift moves an item into the room the first waits for.
      {{0, 1, 2}, {1, 0}, {0, 0, 1, 1, 2}},
      // Either one takes the last slot, whichever is sent first.
      {{0, 1, 2, 3, 4}, {1, 0}, {0, 0, 1, 1, 2, 3, 4}, true},
      {{0, 1, 2, 3, 4}, {0, 1}, {0, 0, 1, 1, 2, 3, 4}, true},
  };
  Enter();
  StartLevel(30);
  progress->Balance(social::Counter::GameCoins).Set(1000);
  const std::vector<std::string> kinds = KindsWith(*this, 6, 5);
  ASSERT_EQ(kinds.size(), 5u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.inOneFrame));
    for (const int kind : c.resting) Pick(Of(kinds[kind])[0]);
    states.clear();
    for (const int kind : c.inOneFrame) Field().Picking().Take(Of(kinds[kind])[0]);
    Wait(2);
    std::vector<std::string> bar;
    for (const int kind : c.bar) bar.push_back(kinds[kind]);
    EXPECT_THAT(BarIds(), testing::ElementsAreArray(bar));
    ExpectEveryPickInASlot(*this);
    EXPECT_EQ(Saw(GameState::OutOfSpace), c.outOfSpace);
    if (c.outOfSpace) {
      ASSERT_TRUE(Service<ui::UIStack>()->TopPanel());
      EXPECT_EQ(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "OutOfSpacePanel");
      Tap("OutOfSpacePanel/Window/Continue");
      RunUntil([&] { return Saw(GameState::Resume); }, 5);
      Wait(2.5);
      EXPECT_THAT(BarIds(), IsEmpty());
      Pick(Of(kinds[0])[0]);
      EXPECT_THAT(BarIds(), ElementsAre(kinds[0]));
    }
    Field().ReturnAllItem();
    Wait(2.5);
  }
}

// An undo or a clear of the bar in the frame a pick waits for the room made beside its equals gives the pick back with
// the rest: it does not land in the bar afterwards, left out of what undo can give back, or uncounted.
TEST_F(DroviqPlay, AnUndoOrAClearBeforeAnInsertLandsGivesThePickBack) {
  Enter();
  StartLevel(30);
  SetStored(PlayerDB_Droviq::undoInv(), 1);
  const std::vector<std::string> kinds = KindsWith(*this, 4, 2);
  ASSERT_EQ(kinds.size(), 2u);
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "clear" : "undo");
    const std::map<std::string, int> goalsBefore = Field().GoalDic();
    const std::map<std::string, int> boardBefore = Field().BoardDic();
    Pick(Of(kinds[0])[0]);
    Pick(Of(kinds[1])[0]);
    const std::map<std::string, int> goals = Field().GoalDic();
    const std::map<std::string, int> board = Field().BoardDic();
    const Ref<ClickableInGameItem> waiting = Of(kinds[0])[0];
    Field().Picking().Take(waiting);
    if (clear) {
      Field().ReturnAllItem();
    } else {
      Field().OnReturnActivate();
    }
    Wait(2.5);
    EXPECT_FALSE(waiting->inBar);
    ExpectEveryPickInASlot(*this);
    if (clear) {
      EXPECT_THAT(BarIds(), IsEmpty());
      EXPECT_EQ(Field().GoalDic(), goalsBefore);
      EXPECT_EQ(Field().BoardDic(), boardBefore);
    } else {
      EXPECT_THAT(BarIds(), ElementsAre(kinds[0], kinds[1]));
      EXPECT_EQ(Field().GoalDic(), goals);
      EXPECT_EQ(Field().BoardDic(), board);
      Field().ReturnAllItem();
      Wait(2.5);
    }
  }
}

// A pick waits a frame on the pile for the room made beside its equals; picked again in that frame, it is counted,
// remembered and sent to the bar once.
TEST_F(DroviqPlay, AnItemPickedAgainBeforeItLandsIsCountedOnce) {
  Enter();
  StartLevel(30);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 2);
  ASSERT_EQ(kinds.size(), 2u);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[1])[0]);
  const std::size_t remembered = Field().Level().history.size();
  const auto left = [&] {
    return Field().GoalDic().contains(kinds[0]) ? Field().GoalDic().at(kinds[0]) : Field().BoardDic().at(kinds[0]);
  };
  const int before = left();
  const Ref<ClickableInGameItem> item = Of(kinds[0])[0];
  Field().Picking().Take(item);
  Field().Picking().Take(item);
  Wait(2);
  EXPECT_THAT(BarIds(), ElementsAre(kinds[0], kinds[0], kinds[1]));
  EXPECT_EQ(Field().Level().history.size(), remembered + 1);
  EXPECT_EQ(left(), before - 1);
}

// Quick picks, undos, magnets and bar clears in any order, a frame or a few apart: each time the bar has rested, its
// items lie from the left without a gap, each at rest in its own slot and within undo's reach, equals side by side and
// no three of them, every item picked is in a slot, and the goal and board counts of each kind are what the pile still
// holds of it.
TEST_F(DroviqPlay, RandomPlayLeavesTheBarWhole) {
  Enter();
  StartLevel(30);
  SetStored(PlayerDB_Droviq::undoInv(), 1000);
  SetStored(PlayerDB_Droviq::magnetInv(), 1000);
  const auto expectWhole = [&] {
    std::vector<std::string> ids;
    std::set<std::string> passed;
    for (const auto& slot : Bar().Slots()) {
      const auto item = slot->Item();
      EXPECT_EQ(slot->GetContainerState(), item ? E_ContainerState::Occupied : E_ContainerState::Vacant);
      if (!item) continue;
      EXPECT_EQ(ids.size(), static_cast<std::size_t>(&slot - Bar().Slots().data()))
          << "a gap before " << slot->GetObject().Name();
      EXPECT_FALSE(item->cleared) << item->GetObject().Name();
      EXPECT_TRUE(std::ranges::find(Field().Level().history, item) != Field().Level().history.end())
          << item->GetObject().Name() << " is out of what undo gives back";
      EXPECT_NEAR(glm::distance(item->GetObject().WorldPosition(), slot->CenterPosition()), 0, 0.05)
          << item->GetObject().Name();
      const std::size_t i = ids.size();
      ids.push_back(item->id);
      if (i > 0 && ids[i] != ids[i - 1]) passed.insert(ids[i - 1]);
      EXPECT_FALSE(passed.contains(ids[i]) || (i >= 2 && ids[i] == ids[i - 1] && ids[i] == ids[i - 2]))
          << testing::PrintToString(ids);
    }
    ExpectEveryPickInASlot(*this);
    std::map<std::string, int> onPile;
    for (const auto& item : Field().AllObjList()) {
      if (item && !IsSpecialId(item->id) && !item->inBar) ++onPile[item->id];
    }
    const auto left = [](const std::map<std::string, int>& counts, const std::string& id) {
      return counts.contains(id) ? counts.at(id) : 0;
    };
    for (const auto& [id, count] : onPile)
      EXPECT_EQ(left(Field().GoalDic(), id) + left(Field().BoardDic(), id), count) << id;
  };
  expectWhole();
  std::mt19937 random(3);
  const auto draw = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  for (int round = 0; round < 8 && !Field().Level().won; ++round) {
    SCOPED_TRACE(round);
    for (int step = 0; step < 25 && !Field().Level().won; ++step) {
      // Mostly kinds the bar holds already, which go in beside their equals.
      const std::vector<std::string> inBar = BarIds();
      const bool besideEquals = !inBar.empty() && draw(3) > 0;
      std::vector<Ref<ClickableInGameItem>> pickable;
      for (const auto& item : Pickable()) {
        if (!IsSpecialId(item->id) && (!besideEquals || std::ranges::find(inBar, item->id) != inBar.end())) {
          pickable.push_back(item);
        }
      }
      if (const int what = draw(20); what == 0) {
        Field().OnReturnActivate();
      } else if (what == 1) {
        Field().OnMagnetActivate();
      } else if (what == 2 || inBar.size() >= 5) {
        // The offer a full bar makes, taken before the bar fills.
        Field().ReturnAllItem();
      } else if (!pickable.empty()) {
        Field().Picking().Take(pickable[static_cast<std::size_t>(draw(static_cast<int>(pickable.size())))]);
      }
      Frames(draw(5));
    }
    Wait(1.5);
    expectWhole();
  }
  EXPECT_FALSE(Saw(GameState::OutOfSpace));
}

// The camera looks down on the pile, so up the screen is along z: a fly-in arcs 5 up from the item before it comes
// down into the bar, and a hop to the next slot rises a little on the way.
TEST_F(DroviqPlay, AFlightIntoTheBarArcsUpTheScreenAndAHopRisesALittle) {
  Enter();
  StartLevel(30);
  const Ref<ClickableInGameItem> item = Pickable()[0];
  const auto highestZ = [&](double seconds) {
    float top = item->GetObject().WorldPosition().z;
    const double until = Time::Seconds() + seconds;
    RunUntil(
        [&] {
          top = std::max(top, item->GetObject().WorldPosition().z);
          return Time::Seconds() >= until;
        },
        seconds + 1);
    return top;
  };

  const float picked = item->GetObject().WorldPosition().z;
  Bar().OnItemClicked(item);
  const float flightTop = highestZ(0.7);
  const Vec3 rest = item->GetObject().WorldPosition();
  EXPECT_GT(flightTop, std::max(picked, rest.z) + 2);

  Task<> hop = item->StartJump(rest + Vec3(1, 0, 0), 0.5f);
  // The cubic curve through one control point 0.12 above the start peaks three quarters of the way up it.
  EXPECT_NEAR(highestZ(0.6) - rest.z, 0.09, 0.01);
  Await(std::move(hop));
  EXPECT_NEAR(glm::distance(item->GetObject().WorldPosition(), rest + Vec3(1, 0, 0)), 0, 1e-4);
}

// What an item did from now until it was gone or the time was up: its uniform scale at the largest and when last
// seen, its highest y, and how near it came to a point.
struct Trace {
  float largest = 0;
  float lastScale = 0;
  float highest = -1e9f;
  float nearest = 1e9f;
};
Trace Follow(DroviqPlay& play, const Ref<ClickableInGameItem>& item, double seconds, Vec3 point = {}) {
  Trace trace;
  const double until = Time::Seconds() + seconds;
  play.RunUntil(
      [&] {
        if (!item) return true;
        const Object& object = item->GetObject();
        trace.largest = std::max(trace.largest, object.LocalScale().x);
        trace.lastScale = object.LocalScale().x;
        trace.highest = std::max(trace.highest, object.WorldPosition().y);
        trace.nearest = std::min(trace.nearest, glm::distance(object.WorldPosition(), point));
        return Time::Seconds() >= until;
      },
      seconds + 1);
  return trace;
}

// Scales are the item's whole size, not a share of its own: a fly-in swells to 2 and settles at the slot's scale, and
// the middle item of a three rises 2 as it swells to 1.3 before it bursts.
TEST_F(DroviqPlay, AFlyInSwellsToTwoAndTheMiddleOfAThreeRisesTwoWhileItSwellsToOnePointThree) {
  Enter();
  StartLevel(30);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 1);
  ASSERT_FALSE(kinds.empty());
  const std::vector<Ref<ClickableInGameItem>> three = Of(kinds[0]);
  Bar().OnItemClicked(three[0]);
  const Trace flight = Follow(*this, three[0], 0.7);
  EXPECT_NEAR(flight.largest, 2, 0.05f);
  EXPECT_NEAR(flight.lastScale, Service<DroviqGamePlayConfig>()->ObjectScale, 1e-3f);

  Pick(three[1]);
  const float rest = three[1]->GetObject().WorldPosition().y;
  Bar().OnItemClicked(three[2]);
  const Trace middle = Follow(*this, three[1], 2);
  EXPECT_FALSE(three[1]);
  EXPECT_NEAR(middle.highest - rest, 2, 0.05f);
  EXPECT_NEAR(middle.lastScale, 1.3f, 0.05f);
}

// On a screen wider than the reference, its centre is not the reference's: the used-up items fly to the real one, 5
// below the camera that looks straight down through it, swelling to 3; the cookie then shrinks to a half.
TEST_F(DroviqPlay, UsedUpItemsSwellToThreeOnTheWayToTheScreensRealCentre) {
  SetScreenShape(1600, 900);
  Enter();
  StartLevel(30);
  const Vec3 centre = Camera::Main()->GetObject().WorldPosition() - Vec3(0, 5, 0);
  const std::vector<std::pair<std::string, void (ClickableInGameItem::*)()>> uses{
      {"lightning", &ClickableInGameItem::OnLightningItemClicked},
      {"extra time", &ClickableInGameItem::OnExtraTimeItemClicked},
      {"event item", &ClickableInGameItem::OnEventItemItemClicked}};
  for (const auto& [name, use] : uses) {
    const Ref<ClickableInGameItem> item = Pickable()[0];
    item->_isDestroyable = false;
    ((*item).*use)();
    const Trace trace = Follow(*this, item, 2, centre);
    EXPECT_FALSE(item) << name;
    EXPECT_LT(trace.nearest, 0.05f) << name;
    EXPECT_NEAR(trace.largest, 3, 0.05f) << name;
    if (name == "event item") EXPECT_NEAR(trace.lastScale, 0.5f, 0.1f);
    Wait(1);
  }
  SetScreenShape(kScreenWidth, kScreenHeight);
}

// An extra-time item gives ten seconds back, and at the clock its own burst flashes small beside the time's sparks;
// both are gone two seconds later.
TEST_F(DroviqPlay, AnExtraTimeItemGivesTenSecondsAndBurstsSmallAtTheClock) {
  Enter();
  StartLevel(30);
  const Ref<ClickableInGameItem> item = Pickable()[0];
  const Object* picked = &item->GetObject();
  const Vec3 clock = Field().GamePanelTopBar()->TimeText()->WorldPosition();
  const float before = Service<Timer>()->CurrentLevelTime;
  const auto scalesAtTheClock = [&] {
    std::set<float> scales;
    std::set<const Object*> seen;
    for (const Ref<Component>& part : World::Current().Root().GetAllInChildren<Component>(Inactive::Include)) {
      const Object& object = part->GetObject();
      if (seen.insert(&object).second && &object != picked && glm::distance(object.WorldPosition(), clock) < 1e-3f &&
          !object.GetInParents<Canvas>()) {
        scales.insert(object.LocalScale().x);
      }
    }
    return scales;
  };
  // The bursts drawn in a small box round the clock: their sparks go from there, not from where their templates stand.
  const auto burstsSeenAtTheClock = [&] {
    const Frustum box(glm::ortho(-0.5f, 0.5f, -0.5f, 0.5f, -1.0f, 1.0f) * glm::translate(Mat4(1), -clock));
    int seen = 0;
    for (const Ref<Particles3D>& sparks : World::Current().Root().GetAllInChildren<Particles3D>()) {
      MeshDrawList list;
      sparks->AddDraws(View{}, box, list);
      seen += list.IsEmpty() ? 0 : 1;
    }
    return seen;
  };
  item->OnExtraTimeItemClicked();
  EXPECT_NEAR(Service<Timer>()->CurrentLevelTime, before - 10, 0.1f);
  EXPECT_THAT(scalesAtTheClock(), ElementsAre(0.2f, 2.0f));
  Wait(0.05);
  EXPECT_EQ(burstsSeenAtTheClock(), 2);
  Wait(2.1);
  EXPECT_THAT(scalesAtTheClock(), IsEmpty());
}

// A used-up item has left the pile: a shuffle right after its pick blows the pile but neither jolts nor spins it on its
// way, once it has turned level.
TEST_F(DroviqPlay, AShuffleLeavesAUsedUpItemOnItsWay) {
  Enter();
  StartLevel(30);
  Wait(3);  // the pile has settled
  SetStored(PlayerDB_Droviq::shuffleInv(), 3);
  const Ref<ClickableInGameItem> item = Pickable()[0];
  item->_isDestroyable = false;
  item->OnExtraTimeItemClicked();
  const float mass = item->Body()->Mass();
  Field().OnBlowActivate();
  EXPECT_EQ(Stored(PlayerDB_Droviq::shuffleInv()), 2);
  EXPECT_EQ(item->Body()->Mass(), mass);
  Wait(0.35);  // it has turned level
  float turned = 0;
  while (item) {
    turned = std::max(turned, glm::length(item->GetObject().LocalRotation()));
    Frames(1);
  }
  EXPECT_LT(turned, 5);
}

TEST_F(DroviqPlay, UndoGivesTheLastPickBackWithItsCountAndTheBoostersShareOneCooldown) {
  Enter();
  StartLevel(30);
  SetStored(PlayerDB_Droviq::undoInv(), 2);
  const std::string goal = Field().GoalDic().begin()->first;
  const int before = Field().GoalDic().at(goal);
  Pick(Of(goal)[0]);
  EXPECT_EQ(Field().GoalDic().at(goal), before - 1);
  Field().OnReturnActivate();
  Field().OnReturnActivate();  // within the cooldown: nothing
  Wait(2.5);
  EXPECT_TRUE(BarIds().empty());
  EXPECT_EQ(Field().GoalDic().at(goal), before);
  EXPECT_EQ(Of(goal).size(), static_cast<std::size_t>(before));
  EXPECT_EQ(Stored(PlayerDB_Droviq::undoInv()), 1);
}

// A level that is won takes no booster: a tap whose stock was read just before the last goal went spends nothing, and
// the pile, the bar and the clock stay as the win left them.
TEST_F(DroviqPlay, ABoosterUsedOnceTheLevelIsWonSpendsNothing) {
  const struct {
    const char* name;
    DbRef (*stock)();
    void (Droviq_GamePlayerManager::*use)();
  } boosters[] = {
      {"magnet", PlayerDB_Droviq::magnetInv, &Droviq_GamePlayerManager::OnMagnetActivate},
      {"undo", PlayerDB_Droviq::undoInv, &Droviq_GamePlayerManager::OnReturnActivate},
      {"shuffle", PlayerDB_Droviq::shuffleInv, &Droviq_GamePlayerManager::OnBlowActivate},
      {"freeze", PlayerDB_Droviq::freezeTimeInv, &Droviq_GamePlayerManager::OnFreezeActivate},
  };
  Enter();
  StartLevel(30);
  for (const auto& booster : boosters) SetStored(booster.stock(), 2);
  // A pick that stays in the bar, which an undo would give back.
  std::string board;
  for (const auto& [id, count] : Field().BoardDic()) {
    if (!Field().GoalDic().contains(id) && !Of(id).empty()) board = id;
  }
  ASSERT_FALSE(board.empty());
  Pick(Of(board).front());
  WinWithTheLevelShowing(true);
  ASSERT_TRUE(Field().GoalDic().empty());
  Wait(FieldBoosters::kCooldown);
  for (const auto& booster : boosters) {
    SCOPED_TRACE(booster.name);
    (Field().*booster.use)();
    EXPECT_EQ(Stored(booster.stock()), 2);
    EXPECT_LE(Field().RemainingSkillCooldown(), 0);
    Wait(FieldBoosters::kCooldown);  // so that the next is not held back by this one's cooldown
  }
  EXPECT_EQ(BarIds(), std::vector<std::string>{board});
}

// Undo spends only when it gives something back: after a three has cleared the picks it took are gone, and the undo
// costs nothing and starts no cooldown, as one before the first pick does.
TEST_F(DroviqPlay, AnUndoWithNothingLeftToGiveBackCostsNothing) {
  Enter();
  StartLevel(30);
  SetStored(PlayerDB_Droviq::undoInv(), 2);
  std::string kind;
  for (const auto& [id, count] : Field().BoardDic()) {
    if (Of(id).size() >= 3) kind = id;
  }
  ASSERT_FALSE(kind.empty());
  const std::vector<Ref<ClickableInGameItem>> three = Of(kind);
  for (int i = 0; i < 3; ++i) Pick(three[static_cast<std::size_t>(i)], 0.3);
  Wait(2);
  ASSERT_TRUE(BarIds().empty());
  Field().OnReturnActivate();
  EXPECT_LE(Field().RemainingSkillCooldown(), 0);
  EXPECT_EQ(Stored(PlayerDB_Droviq::undoInv()), 2);

  // The next pick is given back, for one.
  const Ref<ClickableInGameItem> next = Of(kind).empty() ? Pickable().front() : Of(kind).front();
  Pick(next);
  Field().OnReturnActivate();
  Wait(2.5);
  EXPECT_TRUE(BarIds().empty());
  EXPECT_FALSE(next->inBar);
  EXPECT_EQ(Stored(PlayerDB_Droviq::undoInv()), 1);
}

// The first level's grid stands upright through a shuffle, which spins every other pile, and through an undo, which
// tumbles the item that it throws back.
TEST_F(DroviqPlay, TheFirstLevelsGridStaysUprightThroughAShuffleAndAnUndo) {
  Enter();
  StartLevel(0);
  const auto mostTurned = [&](double seconds) {
    float turned = 0;
    for (double passed = 0; passed < seconds; passed += 0.1) {
      for (const auto& item : Field().AllObjList()) {
        if (item && !item->inBar) turned = std::max(turned, glm::length(item->GetObject().LocalRotation()));
      }
      Wait(0.1);
    }
    return turned;
  };
  Pick(Pickable()[0]);
  Field().OnBlowActivate();
  EXPECT_LT(mostTurned(3), 1) << "shuffled";
  Field().OnReturnActivate();
  EXPECT_LT(mostTurned(3), 1) << "thrown back";
}

// A lightning that ends while the bar's items fly back hands them to the finger early; one picked again then is the
// bar's, and the end of its flight back neither lights it up nor gives it its colliders there.
TEST_F(DroviqPlay, AnItemPickedAgainWhileItFliesBackStaysTheBars) {
  Enter();
  StartLevel(30);
  Ref<ClickableInGameItem> item;
  for (const auto& candidate : Pickable()) {
    if (!IsSpecialId(candidate->id)) item = candidate;
  }
  ASSERT_TRUE(item);
  Pick(item);
  Field().ReturnAllItem();
  Field().Lightning(1).Forget();
  RunUntil([&] { return item->_isClickable; }, 0.9);
  ASSERT_TRUE(item->_isClickable) << "the lightning ended within the flight";
  Field().Picking().Take(item);
  Wait(1.5);
  ASSERT_TRUE(item->inBar);
  EXPECT_FALSE(item->_isClickable);
  EXPECT_FALSE(item->_isDestroyable);
  for (const Ref<Collider>& collider : item->GetObject().GetAllInChildren<Collider>(Inactive::Include)) {
    EXPECT_FALSE(collider->IsEnabled()) << collider->GetObject().Path();
  }
  EXPECT_NEAR(item->GetObject().LocalScale().x, Service<DroviqGamePlayConfig>()->ObjectScale, 1e-3);
}

// The level clock and the boosters' cooldown count in the fixed steps, at the game's 60 frames a second.
// A countdown only reads its end. Another device's grant on a period that has just ended raises the end to that
// device's now, already past when it arrives here, and then adds the time: a countdown that cleared the past end to 0
// would have the grant added to 1970 and lost. A period that runs out as the countdown shows it is reported over, and
// its end stays as it was.
TEST_F(DroviqPlay, ACountdownKeepsThePeriodThatAnotherDeviceGrantsAsItsEndPasses) {
  Enter();
  const DbRef end = PlayerDB_Droviq::unlimitedLightningEndingTime();
  std::vector<bool> over;
  const Subscription countdown =
      DroviqExtensions::SubscribeToCountDownText(end, nullptr, [&](bool ended) { over.push_back(ended); });
  Settle();
  const std::int64_t raised = DateTime::Utc(Time::Now()).UnixMillis() - 1;
  Await(platform::SetValueAsync(end, realtime::Value(raised)));
  Await(platform::SetValueAsync(end, realtime::Value::Increment(3'600'000)));
  Settle();
  EXPECT_EQ(Await(social::GetLongValueAsync(end)), raised + 3'600'000);
  ASSERT_FALSE(over.empty());
  EXPECT_FALSE(over.back());

  const std::int64_t soon = DateTime::Utc(Time::Now()).UnixMillis() + 1500;
  Await(platform::SetValueAsync(end, realtime::Value(soon)));
  Settle();
  EXPECT_FALSE(over.back());
  Wait(2.5);
  EXPECT_TRUE(over.back());
  EXPECT_EQ(Await(social::GetLongValueAsync(end)), soon);
}

TEST_F(DroviqPlay, TheLevelClockAndTheBoostersCooldownKeepToRealTime) {
  Enter();
  StartLevel(30);
  const float started = Service<Timer>()->CurrentLevelTime;
  Wait(30);
  EXPECT_NEAR(Service<Timer>()->CurrentLevelTime - started, 30, 0.05);

  SetStored(PlayerDB_Droviq::undoInv(), 3);
  const std::vector<std::string> kinds = KindsWith(*this, 1, 3);
  ASSERT_EQ(kinds.size(), 3u);
  for (const std::string& kind : kinds) Pick(Of(kind)[0]);
  Field().OnReturnActivate();
  EXPECT_EQ(BarIds().size(), 2u);
  Wait(1.1);
  Field().OnReturnActivate();  // within the 1.2 s: nothing
  EXPECT_EQ(BarIds().size(), 2u);
  Wait(0.15);
  Field().OnReturnActivate();
  EXPECT_EQ(BarIds().size(), 1u);
  EXPECT_EQ(Stored(PlayerDB_Droviq::undoInv()), 1);
}

// A magnet that finds none of its kind within reach (all of them thrown back a moment ago, out of reach as they fly)
// pulls nothing and costs nothing; it still sounds and starts the cooldown.
TEST_F(DroviqPlay, AMagnetThatFindsNothingToPullCostsNothing) {
  Enter();
  StartLevel(30);
  SetStored(PlayerDB_Droviq::magnetInv(), 1);
  for (const Ref<ClickableInGameItem>& item : Field().AllObjList()) {
    if (Field().GoalDic().contains(item->id)) item->_isClickable = false;
  }
  Field().OnMagnetActivate();
  EXPECT_GT(Field().RemainingSkillCooldown(), 0);
  Wait(1);
  EXPECT_TRUE(BarIds().empty());
  EXPECT_EQ(Stored(PlayerDB_Droviq::magnetInv()), 1);
}

TEST_F(DroviqPlay, TheMagnetPullsAThreeOfAGoalAndFreezeHoldsTheClockForTenSecondsUnderFrost) {
  Enter();
  StartLevel(30);
  SetStored(PlayerDB_Droviq::magnetInv(), 1);
  SetStored(PlayerDB_Droviq::freezeTimeInv(), 1);
  const std::map<std::string, int> goals = Field().GoalDic();
  Field().OnMagnetActivate();
  Wait(2);
  int collected = 0;
  for (const auto& [id, count] : goals)
    collected += count - (Field().GoalDic().contains(id) ? Field().GoalDic().at(id) : 0);
  EXPECT_EQ(collected, 3);
  EXPECT_TRUE(BarIds().empty());  // the three cleared
  EXPECT_EQ(Stored(PlayerDB_Droviq::magnetInv()), 0);

  // The frost lies on a stack of its own before the effect camera, over the level and under the game's pop-ups.
  const Ref<Object> frostObject = game->Find("GamePlayEffectCanvas/GamePlayEffectPanel/Frost");
  ASSERT_TRUE(frostObject);
  const Ref<CanvasGroup> frost = frostObject->Get<CanvasGroup>();
  const Ref<Camera> effectCamera = game->FindDeep("EffectCamera")->Get<Camera>();
  const Ref<Canvas> effects = game->FindDeep("GamePlayEffectCanvas")->Get<Canvas>();
  const Ref<Canvas> popUps = game->FindDeep("GameUI")->Get<Canvas>();
  EXPECT_EQ(effects->GetCamera(), effectCamera);
  EXPECT_EQ(popUps->GetCamera(), effectCamera);
  EXPECT_LT(effects->GetSortingLayer(), popUps->GetSortingLayer());
  EXPECT_NE(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "GamePlayEffectPanel");
  EXPECT_TRUE(Service<NavigationView>()->runtimeGamePanel()->IsActiveInHierarchy());
  EXPECT_EQ(frost->Alpha(), 0);

  Wait(1.3);
  Timer& timer = *Service<Timer>();
  Field().OnFreezeActivate();
  const float frozenAt = timer.CurrentLevelTime;
  Wait(1);
  EXPECT_NEAR(frost->Alpha(), 0.5f, 0.05f);  // two seconds to come in full
  Wait(4);
  EXPECT_FLOAT_EQ(timer.CurrentLevelTime, frozenAt);
  EXPECT_EQ(CurrentGameState(), GameState::Start);
  EXPECT_EQ(frost->Alpha(), 1);
  EXPECT_TRUE(Service<NavigationView>()->runtimeGamePanel()->IsActiveInHierarchy());
  Wait(5.5);
  EXPECT_GT(timer.CurrentLevelTime, frozenAt);
  EXPECT_TRUE(Saw(GameState::Defreeze));
  EXPECT_EQ(frost->Alpha(), 0);
}

// The screen point of an item's middle, and whether the engine's pickers find that item there.
Vec2 ScreenPoint(const ClickableInGameItem& item) {
  return Vec2(Camera::Main()->WorldToScreenPoint(item.GetObject().WorldPosition()));
}
bool IsReachable(const ClickableInGameItem& item) {
  const std::optional<Pick> pick = Shared<Pickers>().PickAt(ScreenPoint(item));
  return pick && pick->object && pick->object->GetInParents<ClickableInGameItem>().Get() == &item;
}

// An item in the bar stands close before the camera, and the middle of a three rises nearer still as it swells: it
// covers much of the pile on the screen, and a finger there must still find the pile under it. An item thrown back
// onto the field is found again once it has landed.
TEST_F(DroviqPlay, AFingerFindsThePileThroughTheBarsItemsAndAThreeBeingClearedAndFindsAnItemThrownBack) {
  Enter();
  PlayFromTheHome(30);
  SetStored(PlayerDB_Droviq::undoInv(), 1);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 1);
  ASSERT_FALSE(kinds.empty());
  const std::vector<Ref<ClickableInGameItem>> three = Of(kinds[0]);
  Pick(three[0]);
  Pick(three[1]);
  std::vector<Ref<ClickableInGameItem>> field;
  for (const auto& item : Pickable()) {
    if (item != three[2] && IsReachable(*item)) field.push_back(item);
  }
  ASSERT_FALSE(field.empty());
  const auto barItemUnder = [&](const Ref<ClickableInGameItem>& item) {
    const auto pick = Shared<Pickers>().PickAt(ScreenPoint(*item));
    const Ref<ClickableInGameItem> found =
        pick && pick->object ? pick->object->GetInParents<ClickableInGameItem>() : nullptr;
    return found && found->inBar;
  };
  int frames = 0, covered = 0;
  Bar().OnItemClicked(three[2]);
  RunUntil(
      [&] {
        ++frames;
        for (const auto& item : field) {
          if (item && barItemUnder(item)) ++covered;
        }
        return !three[1] && frames > 90;
      },
      3);
  EXPECT_EQ(covered, 0);
  EXPECT_THAT(BarIds(), IsEmpty());

  const Ref<ClickableInGameItem> back = field.front();
  Pick(back);
  Field().OnReturnActivate();
  Wait(3);
  EXPECT_FALSE(back->inBar);
  EXPECT_TRUE(back->_isClickable);
  for (const Ref<Collider>& collider : back->GetObject().GetAllInChildren<Collider>(Inactive::Include)) {
    EXPECT_TRUE(collider->IsEnabled()) << collider->GetObject().Path();
  }
}

// A finger's pick goes by what the engine's pickers find under it. One that presses on a button of the level's panel
// highlights the items that it slides onto from the moment it leaves the button, one at a time, and a lift over
// another button picks nothing, presses neither and keeps the highlight; the item under a lifting finger is the one
// picked.
TEST_F(DroviqPlay, AFingerHighlightsWhatItSlidesOntoAndPicksWhatItLiftsOverButNothingOverTheInterface) {
  Enter();
  PlayFromTheHome(30);
  std::vector<Ref<ClickableInGameItem>> reachable;
  for (const auto& item : Pickable()) {
    if (!IsSpecialId(item->id) && IsReachable(*item)) reachable.push_back(item);
  }
  ASSERT_GE(reachable.size(), 2u);
  const Ref<ClickableInGameItem> first = reachable.front();
  Ref<ClickableInGameItem> second;
  for (const auto& item : reachable) {
    if (glm::distance(ScreenPoint(*item), ScreenPoint(*first)) > 250) second = item;
  }
  ASSERT_TRUE(second);
  const Vec2 from = ScreenPoint(*first);
  const Vec2 to = ScreenPoint(*second);
  const Vec2 button = headless::TapPoint(*Find("TopBar/Pause"));
  Input& input = Shared<Input>();
  const auto moveTo = [&](Vec2 point) {
    input.PointerMove(kMouse, point);
    Frames(2);
  };
  PickRule& rule = Field().Picking();

  input.PointerMove(kMouse, button);
  input.PointerDown(kMouse, button);
  Frames(2);
  EXPECT_FALSE(rule.Selection());
  moveTo(from);
  EXPECT_EQ(rule.Selection(), first);
  EXPECT_TRUE(first->IsDragging());
  moveTo(to);
  EXPECT_EQ(rule.Selection(), second);
  EXPECT_FALSE(first->IsDragging());
  const Vec2 booster = headless::TapPoint(*Find("BottomBar/Row/Magnet"));
  moveTo(booster);
  input.PointerUp(kMouse, booster);
  Frames(2);
  EXPECT_EQ(rule.Selection(), second);
  EXPECT_TRUE(BarIds().empty());
  EXPECT_EQ(CurrentGameState(), GameState::Start);

  // The next press drops the highlight; while it holds, the pile settles, and it lifts over the other item.
  const Vec2 again = ScreenPoint(*first);
  input.PointerMove(kMouse, again);
  input.PointerDown(kMouse, again);
  Frames(2);
  EXPECT_EQ(rule.Selection(), first);
  Wait(1.5);
  Ref<ClickableInGameItem> other;
  for (const auto& item : Pickable()) {
    if (item != first && !IsSpecialId(item->id) && IsReachable(*item)) other = item;
  }
  ASSERT_TRUE(other);
  moveTo(ScreenPoint(*other));
  input.PointerUp(kMouse, ScreenPoint(*other));
  Frames(2);
  EXPECT_TRUE(other->inBar);
  EXPECT_FALSE(first->inBar);
  EXPECT_FALSE(rule.Selection());
}

// The highlight is the item's outline, five wide in yellow, whichever of its three ways lights it; an item whose
// template turns its outline off shows none when a finger touches it, and a touch elsewhere puts the light out.
TEST_F(DroviqPlay, TheHighlightIsAYellowOutlineFiveWideThatAnItemMayTurnOff) {
  Enter();
  StartLevel(30);
  const std::vector<Ref<ClickableInGameItem>> items = Pickable();
  ASSERT_GE(items.size(), 2u);
  const auto outline = [](ClickableInGameItem& item) {
    return item.GetObject().GetInChildren<Outline>(Inactive::Include);
  };
  const Color yellow{1, 235 / 255.0f, 4 / 255.0f, 1};
  for (void (ClickableInGameItem::*light)() :
       {&ClickableInGameItem::ActiveOutLine, &ClickableInGameItem::ActiveSparkOutLine,
        &ClickableInGameItem::ActiveLightBallOutLine}) {
    ClickableInGameItem& item = *items[0];
    ASSERT_TRUE(outline(item));
    outline(item)->SetWidth(0);
    (item.*light)();
    EXPECT_TRUE(outline(item)->IsEnabled());
    EXPECT_EQ(outline(item)->Width(), 5);
    EXPECT_EQ(outline(item)->GetColor(), yellow);
    item.CloseOutLine();
    EXPECT_FALSE(outline(item)->IsEnabled());
  }

  PickRule& rule = Field().Picking();
  ClickableInGameItem& plain = *items[0];
  ClickableInGameItem& unlit = *items[1];
  unlit.unUseOutline = true;
  rule.Touch(&unlit.GetObject());
  EXPECT_EQ(rule.Selection().Get(), &unlit);
  EXPECT_FALSE(outline(unlit)->IsEnabled());
  rule.Touch(&plain.GetObject());
  EXPECT_TRUE(outline(plain)->IsEnabled());
  rule.Touch(nullptr);
  EXPECT_FALSE(rule.Selection());
  EXPECT_FALSE(outline(plain)->IsEnabled());
}

// A finger that holds an item up when a pop-up opens lifts under the pop-up: the item falls back unlit, and once play
// goes on a tap on it picks it. A level won while a finger holds an item lets that item go too.
TEST_F(DroviqPlay, AnItemHeldAsThePlayStopsFallsBackAndTheNextTapOnItPicksIt) {
  Enter();
  StartLevel(30);
  PickRule& rule = Field().Picking();
  const auto board = [&] {
    for (const auto& item : Pickable()) {
      if (!IsSpecialId(item->id) && !Field().GoalDic().contains(item->id)) return item;
    }
    return Ref<ClickableInGameItem>();
  };
  const Ref<ClickableInGameItem> held = board();
  ASSERT_TRUE(held);
  const Ref<Object> object = &held->GetObject();
  rule.Touch(object);
  ASSERT_TRUE(held->IsDragging());
  Service<Timer>()->CurrentLevelTime = Field().CurrentLevel()->duration;
  Frames(3);
  ASSERT_EQ(CurrentGameState(), GameState::TimeUp);
  rule.Lift(object);
  EXPECT_FALSE(held->IsDragging());
  EXPECT_FALSE(rule.Selection());
  // The time-up offer's extra time.
  Field().AddExtraTime(15);
  Field()._countingDown = true;
  PublishGameState(*Service<IEventBus>(), GameState::Resume);
  Frames(3);
  rule.Touch(object);
  rule.Lift(object);
  Wait(0.5);
  EXPECT_TRUE(held->inBar);

  const Ref<ClickableInGameItem> other = board();
  ASSERT_TRUE(other);
  rule.Touch(&other->GetObject());
  ASSERT_TRUE(other->IsDragging());
  WinWithTheLevelShowing(true);
  ASSERT_TRUE(Field().GoalDic().empty());
  EXPECT_FALSE(other->IsDragging());
  EXPECT_FALSE(rule.Selection());
}

// The game's state is its visit's: a visit left paused leaves the next one to begin before its start, as the first did.
TEST_F(DroviqPlay, AVisitLeftPausedLeavesTheNextToBeginBeforeItsStart) {
  Enter();
  StartLevel(0);
  PublishGameState(*Service<IEventBus>(), GameState::Pause);
  EXPECT_EQ(CurrentGameState(), GameState::Pause);
  Leave();
  Enter();
  EXPECT_EQ(CurrentGameState(), GameState::BeforeStart);
}

// The field speaks on its own visit's bus only: once the registry has been emptied and filled again for a new visit,
// it has no bus until it registers on the new one, wherever that one was made.
TEST_F(DroviqPlay, AFieldSpeaksOnlyOnTheBusOfTheVisitItRegisteredIn) {
  Enter();
  Droviq_GamePlayerManager& field = Field();
  ASSERT_EQ(field.Bus(), Service<IEventBus>());
  Droviq_QuoteHelper& helper = *Droviq_QuoteHelper::Existing();
  helper.Dispose();
  EXPECT_EQ(field.Bus(), nullptr);
  helper.Init();
  ASSERT_NE(Service<IEventBus>(), nullptr);
  EXPECT_EQ(field.Bus(), nullptr);
  field.Register();
  EXPECT_EQ(field.Bus(), Service<IEventBus>());
}

// The host's sound is optional to the game's play: without it a level starts, takes picks and clears a three in
// silence, and no lookup of it logs an error (which the fixture fails on).
TEST_F(DroviqPlay, WithoutTheHostsSoundALevelPlaysInSilenceAndNothingIsLoggedMissing) {
  dynamic_cast<Component&>(Provided<shell::IAudioManager>()).GetObject().Destroy();
  Frames();
  ASSERT_EQ(FindShared<shell::IAudioManager>(), nullptr);
  Enter();
  StartLevel(30);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 1);
  ASSERT_EQ(kinds.size(), 1u);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[0])[0], 1.5);
  EXPECT_THAT(BarIds(), IsEmpty());
}

// The game's registry holds the host's sound without owning it: once the host's goes, mid-level, the game finds none
// and plays on in silence.
TEST_F(DroviqPlay, WhenTheHostsSoundGoesMidLevelTheGameFindsNoneAndPlaysOnInSilence) {
  Enter();
  StartLevel(30);
  ASSERT_EQ(ServiceIfAny<shell::IAudioManager>(), FindShared<shell::IAudioManager>());
  dynamic_cast<Component&>(Provided<shell::IAudioManager>()).GetObject().Destroy();
  Frames();
  EXPECT_EQ(ServiceIfAny<shell::IAudioManager>(), nullptr);
  const std::vector<std::string> kinds = KindsWith(*this, 3, 1);
  ASSERT_EQ(kinds.size(), 1u);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[0])[0]);
  Pick(Of(kinds[0])[0], 1.5);
  EXPECT_THAT(BarIds(), IsEmpty());
}

// The gameplay settings tell whether the device has any way onto the internet, as it reports it.
TEST_F(DroviqPlay, TheGameplaySettingsFollowTheDevicesReachability) {
  Enter();
  const DroviqGamePlayConfig& config = *Service<DroviqGamePlayConfig>();
  for (const auto& [reachability, reachable] : {std::pair{NetworkReachability::NotReachable, false},
                                                std::pair{NetworkReachability::ReachableViaCarrierDataNetwork, true},
                                                std::pair{NetworkReachability::ReachableViaLocalAreaNetwork, true}}) {
    Shared<VirtualDesktop>().reachability = reachability;
    EXPECT_EQ(config.InternetReachable(), reachable) << static_cast<int>(reachability);
  }
}

TEST(DroviqEffectLayer, TheEffectCameraShowsOneWorldUnitToAScreenUnit) {
  for (const auto& [height, size] : {std::pair{2400.f, 1200.f}, {2399.f, 1199.f}, {1920.f, 960.f}}) {
    EXPECT_EQ(EffectCameraSize(height), size) << height;
  }
}

TEST_F(DroviqPlay, TheEffectLayerFitsTheScreenAndTheTopBarStandsBelowTheSafeArea) {
  Enter();
  EXPECT_EQ(game->FindDeep("EffectCamera")->Get<Camera>()->OrthographicSize(), 960);
  EXPECT_EQ(game->Find("GamePlayEffectCanvas/Effects")->LocalRect().size, Vec2(1050, 1840));
  const Ref<Object> topBar = Service<NavigationView>()->runtimeGamePanel()->FindDeep("TopBar");
  EXPECT_EQ(topBar->AnchoredPosition(), Vec2(0, -Service<ui::UIStack>()->GetSafeArea()->topOffset));
}

// The goal cards turn over to their items' pictures while the pile is still falling: the pages of those pictures are
// read before the frame that first draws them, and let go once every card has turned.
TEST_F(DroviqPlay, TheGoalCardsPicturesAreReadAheadOfTheFrameThatFirstDrawsThemAndLetGoOnceAllHaveTurned) {
  Enter();
  const Ref<GoalsBar> bar = Service<NavigationView>()->runtimeGamePanel()->GetInChildren<GoalsBar>(Inactive::Include);
  ASSERT_TRUE(bar);
  std::set<const Texture*> drawn;
  for (const DrawList::Run& run : BuildFrame().Runs()) drawn.insert(run.texture);
  Field().testLevelIndex = 60;
  DroviqExtensions::GameStart(*Service<IEventBus>());
  std::set<const Texture*> pictures;
  int firstDrawn = 0;
  for (int frame = 0; frame < 4 * 60; ++frame) {
    Frames();
    for (const Ref<GoalObject>& card : bar->GoalList()) pictures.insert(card->IconSprite().GetTexture());
    for (const DrawList::Run& run : BuildFrame().Runs()) {
      if (!run.texture || !drawn.insert(run.texture).second || !pictures.contains(run.texture)) continue;
      EXPECT_TRUE(bar->ReadingAhead().Holds(*run.texture)) << run.texture->File();
      ++firstDrawn;
    }
  }
  EXPECT_GE(firstDrawn, 2);
  EXPECT_EQ(std::ssize(bar->GoalList()), std::ssize(Field().GoalDic()));
  for (const Texture* page : pictures) EXPECT_FALSE(page && bar->ReadingAhead().Holds(*page));
}

// From the first pick to the won level's panel, every picture first drawn (a slot's shadow, a goal's check mark, the
// panel and its stars' bursts) has been read as the level started, and no frame makes a letter; what was read is let
// go once the player goes home.
TEST_F(DroviqPlay, WhatTheFirstPicksAndTheWonPanelShowIsReadAndLetteredBeforeTheFirstPick) {
  Enter();
  const NavigationView& navigation = *Service<NavigationView>();
  const Ref<GoalsBar> bar = navigation.runtimeGamePanel()->GetInChildren<GoalsBar>(Inactive::Include);
  ASSERT_TRUE(bar);
  StartLevel(0);
  std::set<const Texture*> drawn;
  for (const DrawList::Run& run : BuildFrame().Runs()) drawn.insert(run.texture);
  const size_t letters = Shared<FontLibrary>().Atlas().Count();
  int firstDrawn = 0;
  std::vector<const Texture*> readAtStart;
  const auto playFor = [&](double seconds) {
    for (int frame = 0; frame < seconds * 60; ++frame) {
      Frames();
      for (const DrawList::Run& run : BuildFrame().Runs()) {
        if (!run.texture || run.texture->File().empty() || !drawn.insert(run.texture).second) continue;
        EXPECT_TRUE(navigation.ReadingAhead().Holds(*run.texture) || bar->ReadingAhead().Holds(*run.texture))
            << run.texture->File();
        if (navigation.ReadingAhead().Holds(*run.texture)) readAtStart.push_back(run.texture);
        ++firstDrawn;
      }
    }
  };
  for (const auto& [id, count] : std::map(Field().GoalDic())) {
    for (const auto& item : Of(id)) {
      Field().Picking().Take(item);
      playFor(0.3);
    }
    playFor(0.6);
  }
  playFor(3);
  ASSERT_TRUE(Saw(GameState::Victory));
  EXPECT_EQ(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "VictoryPanel");
  EXPECT_GE(firstDrawn, 4);
  EXPECT_EQ(Shared<FontLibrary>().Atlas().Count(), letters);

  ASSERT_FALSE(readAtStart.empty());
  for (const Texture* page : readAtStart)
    EXPECT_TRUE(navigation.ReadingAhead().Holds(*page)) << "before " << page->File();
  PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
  for (const Texture* page : readAtStart) EXPECT_FALSE(navigation.ReadingAhead().Holds(*page)) << page->File();
}

// The clock is told the time left in every frame and shows it to the whole second, down or up again (extra time).
TEST_F(DroviqPlay, TheTopBarsClockShowsTheWholeSecondsLeftAsTheyChange) {
  Enter();
  StartLevel(0);
  const Ref<Text> clock =
      Service<NavigationView>()->runtimeGamePanel()->FindDeep("TopBar")->Find("Clock/Pill/Time")->Get<Text>();
  const float duration = Field().CurrentLevel()->duration;
  ASSERT_GT(duration, 70);
  for (const auto& [left, shown] :
       {std::pair{65.5f, "1:05"}, {64.5f, "1:04"}, {64.3f, "1:04"}, {65.5f, "1:05"}, {5.5f, "0:05"}, {65.5f, "1:05"}}) {
    Service<Timer>()->CurrentLevelTime = duration - left;
    Frames();
    EXPECT_EQ(clock->GetText(), shown) << left;
  }
}

// Each win adds one to the streak of wins; from the 17th level on it adds one to the bonus streak too, which stops at
// three, and a bonus streak stored above three comes back to it.
TEST_F(DroviqPlay, AWinAddsOneToTheStreaksAndTheBonusStreakFromTheSeventeenthLevelStopsAtThree) {
  Enter();
  struct Case {
    int level, bonusBefore, bonusAfter;
  };
  int streak = 4;
  SetStored(PlayerDB_Droviq::winningStreak(), streak);
  for (const Case c : {Case{15, 1, 1}, {16, 0, 1}, {16, 2, 3}, {16, 3, 3}, {30, 3, 3}, {30, 4, 3}}) {
    progress->Stored(social::Level::Droviq).Set(c.level);
    SetStored(PlayerDB_Droviq::winStreak(), c.bonusBefore);
    PublishGameState(*Service<IEventBus>(), GameState::Victory);
    Settle();
    EXPECT_EQ(Stored(PlayerDB_Droviq::winStreak()), c.bonusAfter) << c.level << " " << c.bonusBefore;
    EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), ++streak) << c.level << " " << c.bonusBefore;
    EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), c.level + 1);
  }
}

// A win on a link that hangs queues the bonus streak with the rest of the win, so a game killed a moment later, long
// before the link is taken for lost, keeps all of it.
TEST_F(DroviqPlay, AWinOnAStalledLinkKeepsTheBonusStreakThroughAKill) {
  Enter();
  progress->Stored(social::Level::Droviq).Set(20);
  SetStored(PlayerDB_Droviq::winStreak(), 1);
  SetStored(PlayerDB_Droviq::winningStreak(), 4);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  PublishGameState(*Service<IEventBus>(), GameState::Victory);
  Wait(1);
  game = nullptr;
  Kill();
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winStreak()), 2);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 5);
}

// A win's changes reach the disk in its own frame too: a game killed at any moment after it (the parameter: frames),
// on a link that holds every write back, keeps the level after the one played and the win in both streaks.
class DroviqKilledAfterAWin : public DroviqPlay, public testing::WithParamInterface<int> {};

TEST_P(DroviqKilledAfterAWin, KeepsTheLevelAndBothStreaks) {
  Enter();
  progress->Stored(social::Level::Droviq).Set(20);
  SetStored(PlayerDB_Droviq::winStreak(), 1);
  SetStored(PlayerDB_Droviq::winningStreak(), 4);
  Wait(1);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  PublishGameState(*Service<IEventBus>(), GameState::Victory);
  Frames(GetParam());
  game = nullptr;
  Kill();
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), 21);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winStreak()), 2);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 5);
}

INSTANTIATE_TEST_SUITE_P(InTheFrameOrLater, DroviqKilledAfterAWin, testing::Values(0, 1, 2, 5));

// A loss's changes on the service go in one write, once its play is on the device's disk: a game killed at the end of
// the loss's frame, on a link that holds every write back, keeps the level's plays and the failure on the device and
// none of the resets, as a game killed in the level would; one killed once the disk has answered keeps every reset, the
// bonus streak's with the others, where it kept the bonus streak.
class DroviqKilledAfterALoss : public DroviqPlay, public testing::WithParamInterface<int> {};

TEST_P(DroviqKilledAfterALoss, KeepsItsPlayAndEveryResetOfItOrNone) {
  const bool reset = GetParam() > 0;
  Enter();
  StartLevel(0);
  SetStored(PlayerDB_Droviq::winStreak(), 2);
  SetStored(PlayerDB_Droviq::winningStreak(), 4);
  SetStored(PlayerDB_Droviq::diff_WinStreak(), 3);
  SetStored(PlayerDB_Droviq::diff_FailStreak(), 0);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  PublishGameState(*Service<IEventBus>(), GameState::Failure);
  Frames(GetParam());
  game = nullptr;
  Kill();
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winStreak()), reset ? 0 : 2);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), reset ? 0 : 4);
  EXPECT_EQ(Stored(PlayerDB_Droviq::diff_WinStreak()), reset ? 0 : 3);
  EXPECT_EQ(Stored(PlayerDB_Droviq::diff_FailStreak()), reset ? 1 : 0);
  GameData_Droviq game;
  ParseGameData(Shared<StoredSettings>().GetString("GameData_Droviq"), game);
  EXPECT_EQ(PlaysOf(game, 0), 1);
  PlayerData_Droviq player;
  ParsePlayerData(Shared<StoredSettings>().GetString("PlayerData_Droviq"), player);
  EXPECT_TRUE(player.lastGameFail);
}

INSTANTIATE_TEST_SUITE_P(InTheFrameOrLater, DroviqKilledAfterALoss, testing::Values(0, 1, 2));

// Once play has read them, a level that goes on out of the service's reach reads the same records: the sixteenth
// level brings its own lightning and a streak of three brings three, a lightning period still running spends no stock,
// an extra time taken along spends one and is given, neither stays ticked, and refusing the time-up offer warns of the
// streak before it is lost.
TEST_F(DroviqPlay, OutOfTheServicesReachALevelGoesOnFromTheRecordsPlayRead) {
  Enter();
  const struct {
    int level;
    std::size_t lightnings;
    int timeUpTaps;
  } cases[] = {{15, 1, 2}, {20, 3, 3}};
  for (const auto& c : cases) {
    progress->Stored(social::Level::Droviq).Set(c.level);
    SetStored(PlayerDB_Droviq::lightningInv(), 2);
    SetStored(PlayerDB_Droviq::extraTimeInv(), 2);
    if (c.level >= 16) Seed(PlayerDB_Droviq::winStreak().GetPath().ToString(), realtime::Value(3));
    // A grant is a raise that the service makes: this device learns the end only by reading it.
    Await(DroviqExtensions::AddTimeAsync(PlayerDB_Droviq::unlimitedLightningEndingTime(), 3600));
    Settle();
    Field().testLevelIndex = c.level;
    Tap("Droviq_HomePanel/Play");
    RunUntil([&] { return IsVisible("BoosterSelectPanel/Window/Play"); }, 5);
    me.Client().SetLinkFault(realtime::LinkFault::Down);
    Settle();
    for (const char* booster : {"Lightning", "ExtraTime"}) {
      const std::string path = std::string("BoosterSelectPanel/Window/Boosters/") + booster;
      if (!Find(path)->GetInChildren<BoosterView>()->isChecked()) Tap(path);
      Settle();
    }
    Tap("BoosterSelectPanel/Window/Play");
    RunUntil([&] { return !Pickable().empty(); }, 20);
    Wait(3);
    SCOPED_TRACE(c.level);
    EXPECT_EQ(Of(std::string(kLightningId)).size(), c.lightnings);
    const float duration = Field().CurrentLevel()->duration;
    EXPECT_GT(duration - Service<Timer>()->CurrentLevelTime, duration);
    InGamePlayData_Droviq& play = Data().InGamePlayData();
    EXPECT_FALSE(play.useBoosterLightning);
    EXPECT_FALSE(play.useBoosterExtraTime);

    Service<Timer>()->CurrentLevelTime = duration - 0.5f;
    Wait(2);
    states.clear();
    int taps = 1;
    for (; taps <= 5; ++taps) {
      Tap("TimeUpPanel/Window/Close");
      Settle();
      Wait(1);
      if (Saw(GameState::Failure)) break;
    }
    EXPECT_EQ(taps, c.timeUpTaps);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
    EXPECT_EQ(Stored(PlayerDB_Droviq::lightningInv()), 2);
    EXPECT_EQ(Stored(PlayerDB_Droviq::extraTimeInv()), 1);
    Leave();
    Enter();
  }
}

TEST_F(DroviqPlay, RunningOutOfTimeIsTimeUpOnceAndFailureResetsTheStreaksButKeepsTheLifeTaken) {
  Enter();
  SetStored(PlayerDB_Droviq::winningStreak(), 4);
  StartLevel(0);
  Service<Timer>()->CurrentLevelTime = Field().CurrentLevel()->duration - 0.5f;
  Wait(1);
  EXPECT_EQ(std::ranges::count(states, GameState::TimeUp), 1);
  EXPECT_FALSE(Field()._countingDown);
  PublishGameState(*Service<IEventBus>(), GameState::Failure);
  Settle();
  Wait(0.5);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 0);
  EXPECT_EQ(Held(social::Counter::Lives), 4);
  EXPECT_EQ(Data().GameData.currentLevelHasBeenPlayedCount, 1);
  EXPECT_EQ(Data().InGamePlayData().reserveLives, 0);
  EXPECT_FALSE(Data().PlayerData.isInGame.Get());

  // Trying again takes another life, the player is in the level again, and the goals bar hears of the level once it
  // stands.
  int announced = 0;
  Service<IEventBus>()->Register<OnInGameObjectGenerateCompleted>(HandlerKey(this, 1),
                                                                  [&](const OnInGameObjectGenerateCompleted&) {
                                                                    ++announced;
                                                                    EXPECT_FALSE(Field().GoalDic().empty());
                                                                  });
  Field().RestartGame();
  RunUntil([&] { return announced == 1; }, 10);
  EXPECT_EQ(CurrentGameState(), GameState::Start);
  EXPECT_EQ(Held(social::Counter::Lives), 3);
  EXPECT_TRUE(Data().PlayerData.isInGame.Get());
}

// A game killed in the middle of a level left the player in it in the stored record; the next visit opens at the home,
// out of any level, so that its settings offer what they offer there.
TEST_F(DroviqPlay, AVisitAfterAGameKilledMidLevelFindsThePlayerOutOfTheLevel) {
  Shared<StoredSettings>().SetString("PlayerData_Droviq", R"({"isInGame": true, "lastGameFail": true})");
  Enter();
  EXPECT_FALSE(Data().PlayerData.isInGame.Get());
  EXPECT_TRUE(Data().PlayerData.lastGameFail);
  StartLevel(0);
  EXPECT_TRUE(Data().PlayerData.isInGame.Get());
}

// A level's life stamps the player's node from its take until the level ends, and the stored record names the stamp
// from the start: a loss removes it, a win's give-back and a refused take settle it, and one that a game killed in its
// level left goes at the next visit, so that stamps do not pile up on the player's node.
TEST_F(DroviqPlay, ALevelsEndRemovesTheStampOfItsLifeAndTheNextVisitOneThatAKillLeft) {
  const auto stamp = [](const std::string& key) { return PlayerDB_Droviq::GetReference("lifeTaken").Child(key); };
  const auto stands = [&](const std::string& key) {
    Settle();
    return Await(social::GetValueAsync(stamp(key))).Exists();
  };
  SetStored(stamp("k1"), 1);
  Shared<StoredSettings>().SetString("PlayerData_Droviq", R"({"isInGame": true, "lifeTakeStamp": "k1"})");
  Enter();
  EXPECT_FALSE(stands("k1"));
  for (const bool won : {false, true}) {
    SCOPED_TRACE(won ? "won" : "lost");
    StartLevel(0);
    const std::string key = Data().PlayerData.lifeTakeStamp;
    ASSERT_FALSE(key.empty());
    PlayerData_Droviq stored;
    ParsePlayerData(Shared<StoredSettings>().GetString("PlayerData_Droviq"), stored);
    EXPECT_EQ(stored.lifeTakeStamp, key) << "a kill from here on leaves it to the next visit";
    SetStored(stamp(key), 1);
    if (won) {
      WinWithTheLevelShowing(true);
      RunUntil([&] { return Saw(GameState::Victory); }, 5);
    } else {
      PublishGameState(*Service<IEventBus>(), GameState::Failure);
    }
    Wait(1);
    EXPECT_TRUE(Data().PlayerData.lifeTakeStamp.empty());
    if (!won) EXPECT_FALSE(stands(key));
    EXPECT_EQ(Held(social::Counter::Lives), 4) << "the loss keeps its life, and the win gives its own back";
    PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
    Wait(1);
  }
  // A level left for the home keeps its life, and the next level's start removes its stamp.
  StartLevel(0);
  const std::string left = Data().PlayerData.lifeTakeStamp;
  SetStored(stamp(left), 1);
  PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
  Wait(1);
  StartLevel(0);
  EXPECT_FALSE(stands(left));
  EXPECT_NE(Data().PlayerData.lifeTakeStamp, left);
  EXPECT_EQ(Held(social::Counter::Lives), 2);
}

// A damaged record may name a stamp that is no key of the player's node: the visit opens all the same, forgets it, and
// keeps the rest of the record; the next level stamps its take as ever.
TEST_F(DroviqPlay, AStoredStampThatNamesNoKeyIsForgottenAndTheVisitOpens) {
  for (const char* damaged : {".info", "a//b", "../level", "\\u0007"}) {
    SCOPED_TRACE(damaged);
    Shared<StoredSettings>().SetString("PlayerData_Droviq",
                                       fmt::format(R"({{"latestWinStreak": 2, "lifeTakeStamp": "{}"}})", damaged));
    ASSERT_NO_THROW(Enter());
    EXPECT_TRUE(Data().PlayerData.lifeTakeStamp.empty());
    EXPECT_EQ(Data().PlayerData.latestWinStreak, 2);
    StartLevel(0);
    EXPECT_FALSE(Data().PlayerData.lifeTakeStamp.empty());
    PublishGameState(*Service<IEventBus>(), GameState::Failure);
    Wait(1);
    Leave();
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
}

// A record cut short, filled with zeros or of another shape than an object is kept aside whole, and the visit opens on
// the defaults and plays; the other record keeps what it holds.
TEST_F(DroviqPlay, ADamagedRecordIsKeptAsideAndTheVisitPlaysOnItsDefaults) {
  const std::string kept = R"({"latestWinStreak": 2})";
  const std::string plays = R"({"sfx": false, "currentLevelHasBeenPlayedCount": 1, "playedCountLevel": 0})";
  for (const std::string& damaged : {std::string(R"({"latestWinStreak": 2, "lifeTake)"), std::string(24, '\0'),
                                     std::string(R"([2, "EN"])"), std::string(R"("text")")}) {
    SCOPED_TRACE(damaged);
    for (const bool player : {true, false}) {
      StoredSettings& settings = Shared<StoredSettings>();
      settings.SetString("PlayerData_Droviq", player ? damaged : kept);
      settings.SetString("GameData_Droviq", player ? plays : damaged);
      settings.DeleteKey("PlayerData_Droviq.bad");
      settings.DeleteKey("GameData_Droviq.bad");
      ASSERT_NO_THROW(Enter());
      EXPECT_EQ(settings.GetString(player ? "PlayerData_Droviq.bad" : "GameData_Droviq.bad"), damaged);
      EXPECT_FALSE(settings.HasKey(player ? "GameData_Droviq.bad" : "PlayerData_Droviq.bad"));
      EXPECT_EQ(Data().PlayerData.latestWinStreak, player ? 0 : 2);
      EXPECT_EQ(Data().GameData.sfx, !player);
      EXPECT_EQ(PlaysOf(Data().GameData, 0), player ? 1 : 0);
      StartLevel(0);
      PublishGameState(*Service<IEventBus>(), GameState::Failure);
      Wait(1);
      EXPECT_EQ(PlaysOf(Data().GameData, 0), player ? 2 : 1);
      Leave();
      GameData_Droviq stored;
      ParseGameData(settings.GetString("GameData_Droviq"), stored);
      EXPECT_EQ(PlaysOf(stored, 0), player ? 2 : 1) << "saved over the damaged record";
    }
  }
  TakeLog(LogLevel::Error);
}

// A win settles the won level's plays on the device before it waits for its new level: a game killed during that wait
// has them at 0, where it kept the won level's failures for the next level, its easier board and its first-try win.
TEST_F(DroviqPlay, AWinSettlesTheLevelsPlaysOnTheDeviceBeforeItWaitsForItsLevel) {
  Enter();
  StartLevel(0);
  Data().GameData.currentLevelHasBeenPlayedCount = 2;
  Data().AsyncSave().Forget();
  WinWithTheLevelShowing(false);
  Wait(0.5);
  ASSERT_TRUE(IsVisible("LoadingOverlay"));
  game = nullptr;
  Kill();
  GameData_Droviq stored;
  ParseGameData(Shared<StoredSettings>().GetString("GameData_Droviq"), stored);
  EXPECT_EQ(stored.currentLevelHasBeenPlayedCount, 0);
}

// A win's level reaches the service's queue in its frame, and the device's record of the level's plays a file write
// later: a game killed between the two starts the next level with the won level's failures on the disk. They are the
// won level's, and count for no other: the next level is a first try, on its own board.
TEST_F(DroviqPlay, AWonLevelsPlaysOnTheDiskDoNotCarryIntoTheNextLevel) {
  Enter();
  StartLevel(0);
  for (int failures = 0; failures < 2; ++failures) PublishGameState(*Service<IEventBus>(), GameState::Failure);
  Settle();
  ASSERT_EQ(Data().GameData.currentLevelHasBeenPlayedCount, 2);
  Field().RestartGame();
  RunUntil([&] { return !Pickable().empty(); }, 20);
  Wait(1.5);
  Shared<DataFolder>().WaitUntilIdle();
  const std::string beforeTheWin = Shared<StoredSettings>().GetString("GameData_Droviq");
  const int level = progress->Stored(social::Level::Droviq).Get();
  WinWithTheLevelShowing(true);
  Wait(2);
  ASSERT_EQ(progress->Stored(social::Level::Droviq).Get(), level + 1);
  ASSERT_EQ(progress->added[social::Counter::GameFirstTryWins], 0);
  PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
  Wait(1);

  // The record as the next start reads it from that disk.
  ParseGameData(beforeTheWin, Data().GameData);
  EXPECT_EQ(PlaysOf(Data().GameData, level + 1), 0);
  StartLevel(0);
  WinWithTheLevelShowing(true);
  Wait(2);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), level + 2);
  EXPECT_EQ(progress->added[social::Counter::GameFirstTryWins], 1);
}

// A loss's record of the failure on the service and the device's count of the level's plays cannot go in one write:
// the count reaches the disk first, so that a game killed between the two never has the service's failure without
// its play, which would bring the easier board a failure late and count a later win as a first try. The disk's thread
// is held on a pipe, as a slow disk would hold it: the loss does not wait for it, and a level restarted before the disk
// is done sends the loss first, once, where its streaks are read again.
TEST_F(DroviqPlay, ALossCountsItsPlayOnTheDiskBeforeTheServiceHearsOfTheFailure) {
  Enter();
  StartLevel(0);
  Shared<DataFolder>().WaitUntilIdle();
  const std::filesystem::path pipe = Shared<DataFolder>().PathOf("slow-disk");
  ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0);
  // The disk's thread stays on the pipe until `released`, or for `most` at the most.
  const auto holdDisk = [&](std::shared_ptr<std::atomic<bool>> released, std::chrono::milliseconds most) {
    Shared<DataFolder>().Append("slow-disk", "x");
    return std::thread([pipe, released, most] {
      const auto until = std::chrono::steady_clock::now() + most;
      while (!*released && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      close(reader);
    });
  };
  // Whether the loss has gone to the service, asked without a frame, which would wait for the disk: its write waits
  // for the service's answer until a later frame.
  const auto failureSent = [] {
    return platform::RealtimeClient().AwaitsAnswerFor({PlayerDB_Droviq::diff_FailStreak().GetPath()});
  };
  const auto playsOnDisk = [&] {
    const nlohmann::json file =
        nlohmann::json::parse(ReadFileIfPresent(Shared<DataFolder>().PathOf("settings.json")).value_or("{}"));
    GameData_Droviq onDisk;
    if (file.contains("GameData_Droviq")) ParseGameData(file["GameData_Droviq"].get<std::string>(), onDisk);
    return PlaysOf(onDisk, 0);
  };

  auto released = std::make_shared<std::atomic<bool>>(false);
  std::thread disk = holdDisk(released, std::chrono::seconds(2));
  const auto lost = std::chrono::steady_clock::now();
  PublishGameState(*Service<IEventBus>(), GameState::Failure);
  const auto held = std::chrono::steady_clock::now() - lost;
  const bool sentMeanwhile = failureSent();
  const int playsMeanwhile = playsOnDisk();
  *released = true;
  disk.join();
  EXPECT_LT(held, std::chrono::seconds(1)) << "the loss held the game until the disk was done";
  EXPECT_FALSE(sentMeanwhile);
  EXPECT_EQ(playsMeanwhile, 0);
  RunUntil([&] { return Stored(PlayerDB_Droviq::diff_FailStreak()) == 1; });
  EXPECT_EQ(playsOnDisk(), 1);

  Field().RestartGame();
  RunUntil([&] { return !Pickable().empty(); }, 20);
  Shared<DataFolder>().WaitUntilIdle();
  disk = holdDisk(std::make_shared<std::atomic<bool>>(false), std::chrono::milliseconds(300));
  PublishGameState(*Service<IEventBus>(), GameState::Failure);
  const bool sentBeforeTheRestart = failureSent();
  Field().RestartGame();
  const bool sentAtTheRestart = failureSent();
  const int playsAtTheRestart = playsOnDisk();
  disk.join();
  EXPECT_FALSE(sentBeforeTheRestart);
  EXPECT_TRUE(sentAtTheRestart);
  EXPECT_EQ(playsAtTheRestart, 2);
  Wait(1);
  EXPECT_EQ(Stored(PlayerDB_Droviq::diff_FailStreak()), 2);
}

// A play count stored at the int range's end (a damaged record) stays there through a quit and a failure, where one
// more overflowed.
TEST_F(DroviqPlay, APlayCountAtTheIntRangesEndStaysThereThroughAQuitAndAFailure) {
  Enter();
  StartLevel(0);
  Data().GameData.currentLevelHasBeenPlayedCount = std::numeric_limits<int>::max();
  Data().GameData.MatchGroupCount = 4;
  PublishGameState(*Service<IEventBus>(), GameState::Quit);
  PublishGameState(*Service<IEventBus>(), GameState::Failure);
  Settle();
  EXPECT_EQ(Data().GameData.currentLevelHasBeenPlayedCount, std::numeric_limits<int>::max());
}

// A level played again from five lives or more starts a recovery period by the network's clock, whatever the device's
// calendar says; from fewer it starts none.
TEST_F(DroviqPlay, ALevelPlayedAgainFromFullLivesStartsTheRecoveryByTheNetworksClock) {
  Enter();
  const auto recoveryStart = [&] {
    Settle();
    return Await(social::GetLongValueAsync(PlayerDB_Droviq::lastLifeRecoveryTime()));
  };
  for (const int lives : {5, 3}) {
    SCOPED_TRACE(lives);
    StartLevel(0);
    PublishGameState(*Service<IEventBus>(), GameState::Failure);
    Settle();
    progress->Balance(social::Counter::Lives).Set(lives);
    const std::int64_t before = recoveryStart();
    PassDays(-2);
    Field().RestartGame();
    RunUntil([&] { return !Pickable().empty(); }, 20);
    const std::int64_t network = social::NetworkNow().UnixMillis();
    if (lives >= 5) {
      EXPECT_NEAR(static_cast<double>(recoveryStart()), static_cast<double>(network), 60'000.0);
    } else {
      EXPECT_EQ(recoveryStart(), before);
    }
    EXPECT_EQ(Held(social::Counter::Lives), lives - 1);
    PassDays(2);
    PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
    Wait(1);
  }
}

// The clock running out between a magnet's pulls ends them: what is still to be pulled stays on the field, and the
// level is not won behind the time-up panel by the pulls that come after it. Behind the question whether to quit, where
// the level still moves, the pulls wait, and go on once the player stays.
TEST_F(DroviqPlay, AMagnetsPullsEndWithTheTimeAndWaitBehindTheQuitQuestion) {
  for (const bool timeUp : {true, false}) {
    SCOPED_TRACE(timeUp ? "time up" : "quit question");
    Enter();
    StartLevel(0);
    SetStored(PlayerDB_Droviq::magnetInv(), 1);
    const std::map<std::string, int> goals = Field().GoalDic();
    ASSERT_GE(goals.size(), 2u);
    const std::string last = goals.rbegin()->first;
    for (const auto& [id, count] : goals) {
      if (id == last) continue;
      for (const auto& item : Of(id)) Pick(item, 0.3);
      Wait(0.6);
    }
    ASSERT_THAT(Field().GoalDic(), ElementsAre(std::pair{last, 3}));
    Wait(1.3);  // the boosters' cooldown
    Field().OnMagnetActivate();
    Wait(0.1);
    ASSERT_EQ(BarIds().size(), 1u);
    if (timeUp) {
      Service<Timer>()->CurrentLevelTime = Field().CurrentLevel()->duration;
      RunUntil([&] { return Saw(GameState::TimeUp); }, 1);
    } else {
      PublishGameState(*Service<IEventBus>(), GameState::Pause);
      PublishGameState(*Service<IEventBus>(), GameState::Quit);
    }
    Wait(1.5);
    EXPECT_THAT(BarIds(), ElementsAre(last));
    EXPECT_THAT(Field().GoalDic(), ElementsAre(std::pair{last, 2}));
    EXPECT_FALSE(Field().Level().won);
    EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), 0);
    if (!timeUp) {
      PublishGameState(*Service<IEventBus>(), GameState::Resume);
      RunUntil([&] { return Saw(GameState::Victory); }, 5);
      EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), 1);
    }
    Leave();
  }
}

// A difficulty that takes every piece of the board away leaves the board with none of them, and nothing counted for
// them: a lightning then finds no board left and strikes the goals.
TEST_F(DroviqPlay, ABoardThatTheDifficultyEmptiesIsLaidOutAsNothingAndTheLightningStrikesTheGoals) {
  Enter();
  Data().GameData.dynamicDifficultySwitch = 1;
  Data().DynamicDifficultyConfig.data = {{0, {.BoardDelta = -100}}};
  StartLevel(30);
  EXPECT_THAT(Field().BoardDic(), IsEmpty());
  for (const auto& item : Pickable()) {
    EXPECT_TRUE(Field().GoalDic().contains(item->id) || IsSpecialId(item->id)) << item->id;
  }
  int goalsLeft = 0;
  for (const auto& [id, count] : Field().GoalDic()) goalsLeft += count;
  Field().Lightning(1).Forget();
  Wait(2);
  int after = 0;
  for (const auto& [id, count] : Field().GoalDic()) after += count;
  EXPECT_EQ(after, goalsLeft - std::min(goalsLeft, 3));
}

// A special item acts once: a lightning that ends while a picked cookie still flies to its counter leaves the cookie
// out of reach, where the lightning made it pickable again and a second pick counted it twice.
TEST_F(DroviqPlay, AUsedUpItemStaysOutOfReachWhenALightningEndsDuringItsFlight) {
  Enter();
  StartLevel(10);
  const std::vector<Ref<ClickableInGameItem>> cookies = Of(std::string(kEventItemId));
  ASSERT_FALSE(cookies.empty());
  const Ref<ClickableInGameItem> cookie = cookies.front();
  Field().Picking().Take(cookie);
  Await(Field().Lightning(1));
  ASSERT_TRUE(cookie) << "The cookie's flight outlasts a lightning of one group";
  EXPECT_FALSE(cookie->_isClickable);
  Field().Picking().Take(cookie);
  EXPECT_EQ(Data().InGamePlayData().battlePassItemCollectedCount, 1);
}

// Two lightnings at once (a lightning item picked while the pre-level one strikes): the pile stays out of reach until
// the last has struck, where the first to end handed it back and a pick could take an item that the other had chosen.
TEST_F(DroviqPlay, ThePileStaysOutOfReachUntilTheLastOfTwoLightningsHasStruck) {
  Enter();
  StartLevel(30);
  Wait(2);  // the pile has fallen in and been handed to the finger
  Field().Lightning(3).Forget();
  Task<> shortOne = Field().Lightning(1);
  RunUntil([&] { return shortOne.IsDone(); }, 5);
  EXPECT_EQ(Pickable().size(), 0u);
  RunUntil([&] { return !Pickable().empty(); }, 10);
}

// Behind the question whether to quit a lightning's groups still to strike wait, and strike once the player stays.
TEST_F(DroviqPlay, ALightningsGroupsWaitBehindTheQuitQuestion) {
  Enter();
  StartLevel(30);
  const auto left = [&] {
    int n = 0;
    for (const auto& counts : {Field().GoalDic(), Field().BoardDic()}) {
      for (const auto& [id, count] : counts) n += count;
    }
    return n;
  };
  const int before = left();
  Field().Lightning(3).Forget();
  EXPECT_EQ(left(), before - 3);
  PublishGameState(*Service<IEventBus>(), GameState::Pause);
  PublishGameState(*Service<IEventBus>(), GameState::Quit);
  Wait(2);
  EXPECT_EQ(left(), before - 3);
  PublishGameState(*Service<IEventBus>(), GameState::Resume);
  Wait(2);
  EXPECT_EQ(left(), before - 9);
  EXPECT_FALSE(Pickable().empty());
}

// The goal cards fly in from the side where a line starts and stand in the level's order from there: from the right in
// Arabic.
TEST_F(DroviqPlay, TheGoalCardsFlyInFromWhereALineStarts) {
  for (const auto& [language, side] : {std::pair{"EN", -1.0f}, std::pair{"AR", 1.0f}}) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    Enter();
    const Ref<GoalsBar> bar = Service<NavigationView>()->runtimeGamePanel()->GetInChildren<GoalsBar>(Inactive::Include);
    Field().testLevelIndex = 60;
    DroviqExtensions::GameStart(*Service<IEventBus>());
    std::vector<float> firstSeen;
    for (int frame = 0; frame < 3 * 60; ++frame) {
      Frames();
      for (std::size_t i = firstSeen.size(); i < bar->GoalList().size(); ++i) {
        if (!bar->GoalList()[i]->GetObject().IsActive()) break;
        firstSeen.push_back(bar->GoalList()[i]->GetObject().LocalPosition().x);
      }
    }
    const auto& cards = bar->GoalList();
    ASSERT_GE(cards.size(), 2u) << language;
    ASSERT_EQ(firstSeen.size(), cards.size()) << language;
    for (float x : firstSeen) EXPECT_GT(side * x, 400) << language;
    for (std::size_t i = 1; i < cards.size(); ++i) {
      EXPECT_GT(
          side * (ScreenRect(cards[i - 1]->GetObject()).Center().x - ScreenRect(cards[i]->GetObject()).Center().x), 100)
          << language << " card " << i;
    }
    Leave();
  }
}

// A level or a streak that the service holds at the int range's end is won as any other, where working out the next
// one overflowed and stopped the game: each stays at the end. The service's addition to the streak stops there too, so
// the win's overlay goes at once, where the streak was taken past the int range, read back as none, and the overlay
// waited out the network's timeout.
TEST_F(DroviqPlay, AWinOnALevelOrStreakAtTheIntRangesEndStaysThere) {
  constexpr int kMost = std::numeric_limits<int>::max();
  Enter();
  for (const auto [level, streak] : {std::pair{kMost, 0}, {0, kMost}}) {
    SCOPED_TRACE(level == kMost ? "level" : "streak");
    progress->Stored(social::Level::Droviq).Set(level);
    SetStored(PlayerDB_Droviq::winningStreak(), streak);
    Settle();
    PublishGameState(*Service<IEventBus>(), GameState::Victory);
    Settle();
    Wait(1);
    EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), level == kMost ? kMost : 1);
    EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), streak == kMost ? kMost : 1);
    EXPECT_FALSE(IsVisible("LoadingOverlay"));
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty());
}

// A streak stored as something that reads as a number but is not one to the service (a text, a flag) goes on from
// what it reads, as the home and the play field read it, where the service's addition took it for 0 and the win's
// overlay waited out the network's timeout for a streak that never came. A number is added to as before.
TEST_F(DroviqPlay, AWinGoesOnFromEachStreakAsItReadsWhateverItIsStoredAs) {
  Enter();
  // From the 17th level on, where the bonus streak counts too, up to its cap of three.
  progress->Stored(social::Level::Droviq).Set(20);
  const struct {
    DbRef streak;
    realtime::Value stored;
    int after;
  } cases[] = {
      {PlayerDB_Droviq::winningStreak(), "12", 13},
      {PlayerDB_Droviq::winningStreak(), true, 2},
      {PlayerDB_Droviq::winningStreak(), 12, 13},
      {PlayerDB_Droviq::winningStreak(), realtime::Value(), 1},
      {PlayerDB_Droviq::winStreak(), "2", 3},
      {PlayerDB_Droviq::winStreak(), "7", 3},
      {PlayerDB_Droviq::winStreak(), true, 2},
      {PlayerDB_Droviq::winStreak(), 1, 2},
      {PlayerDB_Droviq::winStreak(), realtime::Value(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streak.GetPath().Key() + " " + c.stored.ToJson());
    Seed(c.streak.GetPath().ToString(), c.stored);
    PublishGameState(*Service<IEventBus>(), GameState::Victory);
    Settle();
    Wait(1);
    EXPECT_EQ(Stored(c.streak), c.after);
    EXPECT_FALSE(IsVisible("LoadingOverlay"));
  }
  EXPECT_EQ(PlayerDBCache_Droviq::Get().winningStreak, Stored(PlayerDB_Droviq::winningStreak()));
}

// A booster stock stored as a text or a flag, which the game reads and shows as a number, is spent and given to from
// what it reads, and is a number after it: the service's take found nothing in such a value, so the booster was
// used and the stock stayed as it was, and its addition took the value for 0, so a grant lost what it held.
TEST_F(DroviqPlay, AStockStoredAsATextIsSpentAndGivenToFromWhatItReads) {
  Enter();
  StartLevel(30);
  struct Case {
    DbRef stock;
    realtime::Value stored;
    std::function<void()> act;
    int after;
  };
  const std::string goal = Field().GoalDic().begin()->first;
  const Case cases[] = {
      {PlayerDB_Droviq::undoInv(), "3",
       [&] {
         Pick(Of(goal)[0]);
         Field().OnReturnActivate();
       },
       2},
      {PlayerDB_Droviq::magnetInv(), true, [] { DroviqExtensions::AddReward("Magnet", 2); }, 3},
      {PlayerDB_Droviq::lightningInv(), "4", [] { DroviqExtensions::AddReward("SuperLightning", 1); }, 5},
      {PlayerDB_Droviq::shuffleInv(), 3, [&] { Field().OnBlowActivate(); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stock.GetPath().Key());
    Seed(c.stock.GetPath().ToString(), c.stored);
    Wait(1.5);  // past the boosters' cooldown
    c.act();
    Wait(1.5);
    EXPECT_EQ(Stored(c.stock), c.after);
    EXPECT_TRUE(Await(social::GetValueAsync(c.stock)).GetValue().IsInt());
  }
}

// A stock or a streak stored as a text goes on from what it reads and still keeps every other change made to it
// meanwhile: two grants at once both count, and a grant, a use or a win made offline keeps what another device added
// while this one was away, where a write of the count as this device read it lost the one or the other.
TEST_F(DroviqPlay, ACountStoredAsATextKeepsWhatElseChangesItMeanwhile) {
  Enter();
  StartLevel(30);
  const DbRef magnet = PlayerDB_Droviq::magnetInv();
  Seed(magnet.GetPath().ToString(), "2");
  DroviqExtensions::AddReward("Magnet", 1);
  DroviqExtensions::AddReward("Magnet", 1);
  EXPECT_EQ(Stored(magnet), 4);
  const struct {
    DbRef stock;
    std::function<void()> act;
    int after;
  } cases[] = {
      {magnet, [] { DroviqExtensions::AddReward("Magnet", 1); }, 6},
      {PlayerDB_Droviq::shuffleInv(), [&] { Field().OnBlowActivate(); }, 4},
      {PlayerDB_Droviq::winningStreak(), [&] { PublishGameState(*Service<IEventBus>(), GameState::Victory); }, 6},
  };
  for (const auto& c : cases) {
    const std::string path = c.stock.GetPath().ToString();
    SCOPED_TRACE(path);
    Seed(path, "2");
    Wait(1.5);  // past the boosters' cooldown
    me.Client().SetLinkFault(realtime::LinkFault::Down);
    Settle();
    // Another device makes it a number and adds three to it.
    service->Set(path, 5);
    c.act();
    Settle();
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
    EXPECT_EQ(service->Get(path), realtime::Value(c.after));
    EXPECT_EQ(Stored(c.stock), c.after);
  }
}

// A level stored below zero (a damaged record) is played as the first level, and winning it moves on to the second, as
// the home shows, where the win raised the stored level by one only and the first level was won again and again.
TEST_F(DroviqPlay, AWinOnALevelStoredBelowZeroMovesOnToTheSecondLevel) {
  Enter();
  progress->Stored(social::Level::Droviq).Set(-3);
  Settle();
  PublishGameState(*Service<IEventBus>(), GameState::Victory);
  Settle();
  Wait(1);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), 1);
}

// A level won on another device while this one plays it moves the stored level on once: this device's win goes on from
// the level it played, where it went on from the other's and marked the level after it as won unplayed. Nor does it
// step the streaks or count a first try again, which the other device's win did, and its overlay goes at once.
TEST_F(DroviqPlay, AWinOfALevelThatAnotherDeviceWonMeanwhileSkipsNoLevel) {
  progress->Stored(social::Level::Droviq).Set(20);
  SetStored(PlayerDB_Droviq::winStreak(), 1);
  SetStored(PlayerDB_Droviq::winningStreak(), 4);
  Enter();
  StartLevel(0);
  // The other device's win of the same level, as it stores it.
  progress->Stored(social::Level::Droviq).Set(21);
  SetStored(PlayerDB_Droviq::winStreak(), 2);
  SetStored(PlayerDB_Droviq::winningStreak(), 5);
  Settle();
  WinWithTheLevelShowing(true);
  RunUntil([&] { return Saw(GameState::Victory); }, 5);
  Wait(1);
  EXPECT_EQ(progress->Stored(social::Level::Droviq).Get(), 21);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winStreak()), 2);
  EXPECT_EQ(Stored(PlayerDB_Droviq::winningStreak()), 5);
  EXPECT_EQ(progress->added[social::Counter::GameFirstTryWins], 0);
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
}

// A battle position that the difficulty table lacks (the player's records hold what another device or build wrote)
// plays the level as written, where the level never came and the home's play button did nothing.
TEST_F(DroviqPlay, ABattlePositionTheDifficultyTableLacksPlaysTheLevelAsWritten) {
  Enter();
  Data().GameData.dynamicDifficultySwitch = 1;
  Data().DynamicDifficultyConfig.data = {{0, {.BoardDelta = 1}}};
  SetStored(PlayerDB_Droviq::diff_BattlePosition(), 77);
  EXPECT_NE(Await(Service<LevelManager_Droviq>()->GetLevelInfo(30)), nullptr);
  StartLevel(30);
  EXPECT_FALSE(Pickable().empty());
  EXPECT_THAT(TakeLog(LogLevel::Error), Each(HasSubstr("is played as written")));
}

// A "?" draws an item that its list does not name, and a walking animal's id names the animal that it stands for that
// day: with as many "?" as there are items, every item but that animal is drawn once, and the last "?" finds none left.
TEST_F(DroviqPlay, AnAnyItemNeverDrawsTheWalkingAnimalThatItsListNames) {
  Enter();
  os::TempFolder folder;
  std::filesystem::create_directories(folder / "dqany");
  std::ofstream(folder / "dqany" / "level_0000.json")
      << Await(services::LoadedAsset::LoadAsync("droviq:levels/level_0000.json")).As<std::string>();
  const size_t items = Service<LevelManager_Droviq>()->GetModelDic().size();
  std::string board = R"({"id": "movingAnimal_1", "count": 3})";
  for (size_t i = 0; i < items; ++i) board += R"(, {"id": "?", "count": 1})";
  std::ofstream(folder / "dqany" / "level_0005.json")
      << R"({"duration": 120, "goals": [{"id": "dice", "count": 3}], "board": [)" << board << "]}";
  Shared<Assets>().Mount(folder.Path());
  Service<LevelData>()->levelFolder = "dqany/";
  StartLevel(5);
  std::string animal;
  for (const auto& item : Field().AllObjList()) {
    if (item->GetObject().Name() == "movingAnimal_1") animal = item->id;
  }
  ASSERT_TRUE(animal.starts_with("moving")) << animal;
  EXPECT_EQ(Field().BoardDic().at(animal), 3);
  EXPECT_EQ(Field().BoardDic().size(), items);
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("has no item left for its entry ?")));
  Shared<Assets>().Unmount(folder.Path());
}

// A level file without a goal to collect, or without time to play it in, is damaged: the first level is played in its
// place, where the level could never be won or was up at once.
TEST_F(DroviqPlay, ALevelFileWithoutAGoalOrATimeIsDamagedAndTheFirstLevelIsPlayedInstead) {
  Enter();
  os::TempFolder folder;
  const auto write = [&](int index, const std::string& text) {
    std::filesystem::create_directories(folder / "dqdamaged");
    std::ofstream(folder / "dqdamaged" / fmt::format("level_{:04}.json", index)) << text;
  };
  write(0, Await(services::LoadedAsset::LoadAsync("droviq:levels/level_0000.json")).As<std::string>());
  write(5, R"({"duration": 120, "goals": [], "board": [{"id": "dice", "count": 6}]})");
  write(6, R"({"duration": 120, "goals": [{"id": "dice", "count": 0}], "board": [{"id": "ball", "count": 6}]})");
  write(7, R"({"goals": [{"id": "dice", "count": 3}], "board": [{"id": "ball", "count": 6}]})");
  Shared<Assets>().Mount(folder.Path());
  Service<LevelData>()->levelFolder = "dqdamaged/";
  for (const int index : {5, 6, 7}) {
    SCOPED_TRACE(index);
    states.clear();
    StartLevel(index);
    EXPECT_EQ(Field().CurrentLevel()->levelName, "level_0000");
    EXPECT_FALSE(Field().GoalDic().empty());
    Wait(2);
    EXPECT_FALSE(Saw(GameState::TimeUp));
    EXPECT_THAT(TakeLog(LogLevel::Error),
                ElementsAre(HasSubstr("no goal to collect or no time"), HasSubstr("playing the first level instead")));
    PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
    Wait(1);
  }
  Shared<Assets>().Unmount(folder.Path());
}

// A level that cannot be read at all, its file gone from the bundle or its number below the first (a developer's test
// level), is played as the first level, as a damaged one is, where its start failed and left the masked field for good.
TEST_F(DroviqPlay, ALevelThatCannotBeReadIsPlayedAsTheFirstLevel) {
  Enter();
  os::TempFolder folder;
  std::filesystem::create_directories(folder / "dqmissing");
  std::ofstream(folder / "dqmissing" / "level_0000.json")
      << Await(services::LoadedAsset::LoadAsync("droviq:levels/level_0000.json")).As<std::string>();
  Shared<Assets>().Mount(folder.Path());
  Service<LevelData>()->levelFolder = "dqmissing/";
  for (const int index : {8, -5, 10, 40}) {
    SCOPED_TRACE(index);
    StartLevel(index);
    EXPECT_EQ(Field().CurrentLevel()->levelName, "level_0000");
    EXPECT_FALSE(Field().GoalDic().empty());
    // Laid out as the first level is: its nine goal items in their grid, a row of each kind, and none of the cookies
    // of a level from 10 on.
    ASSERT_EQ(Field().AllObjList().size(), 9u);
    std::map<std::string, std::pair<float, float>> rows;
    for (const Ref<ClickableInGameItem>& item : Field().AllObjList()) {
      const float z = item->GetObject().WorldPosition().z;
      auto [row, added] = rows.try_emplace(item->id, z, z);
      row->second = {std::min(row->second.first, z), std::max(row->second.second, z)};
    }
    EXPECT_EQ(rows.size(), 3u);
    for (const auto& [id, row] : rows) EXPECT_LT(row.second - row.first, 0.5f) << id << " is not laid out in a row";
    EXPECT_THAT(TakeLog(LogLevel::Error),
                ElementsAre(HasSubstr("could not be read"), HasSubstr("playing the first level instead")));
    PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
    Wait(1);
  }
  Shared<Assets>().Unmount(folder.Path());
}

}  // namespace
}  // namespace zembrel::minigames::droviq::test
