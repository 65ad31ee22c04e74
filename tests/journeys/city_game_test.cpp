#include <sanitizer/allocator_interface.h>
#include <sys/mount.h>

#include <fstream>
#include <limits>
#include <map>
#include <utility>

#include "engine/assets/bitmap.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/mesh.h"
#include "engine/render/viewport.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/camera.h"
#include "headless/gestures.h"
#include "headless/log_recorder.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/screens/game_panel.h"
#include "minigames/pavlune/screens/goals_bar.h"
#include "minigames/pavlune/slot_bar.h"
#include "platform/bundles/bundle_library.h"
#include "platform/database.h"
#include "services/minigames/mini_game_manager.h"
#include "services/text/right_to_left.h"
#include "shell/save/game_config_dao.h"
#include "support/journey/census.h"
#include "support/journey/journey_test.h"

namespace zembrel::test {
namespace {

using pavlune::ClickableItem_Pavlune;
using pavlune::GamePlay_Pavlune;

// The city game from the host's page "3", through real pointer events on the real bundles.
class CityGame : public JourneyTest {
 protected:
  pavlune::GamePlay_Pavlune& Game() const { return *pavlune::Service<pavlune::GamePlay_Pavlune>(); }
  // With ZEMBREL_SHOTS=folder, leaves a picture there.
  void Look(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS")) Drive("shot {}/{}.png 540", folder, name);
  }
  int Db(const std::string& key) { return Drive("db pavlune/users/{}/{}", Uid(), key).get<int>(); }
  std::string SpriteOf(const std::string& path) const { return Find(path)->Get<Image>()->GetSprite().Name(); }
  // Taps and lets the panel that it opens settle.
  void Open(const std::string& button, const std::string& panel) {
    Tap(button);
    Until(panel);
    Wait(1);
  }

  // On the host's language screen, from the host's home.
  void ChooseLanguage(const std::string& code) {
    Drive("push LanguagePanel");
    Until("LanguagePanel");
    Tap(fmt::format("Languages/{}", code));
    Tap("LanguagePanel/Back");
    RunUntil([&] { return Top() != "LanguagePanel"; });
  }
  void EnterFromPage3() {
    if (!IsVisible("MiniGames/pavlune")) Tap("MenuBar/3");
    RunUntil([&] { return IsVisible("MiniGames/pavlune/Info"); }, 120);
    Tap("MiniGames/pavlune");
    Until("HomePanel_Pavlune");
    Wait(2);
  }

  // A second visit, once the first has fetched the game, while the service holds every answer.
  void EnterWithTheServiceHoldingItsAnswers() {
    StartAtHome();
    EnterFromPage3();
    Tap("TopBar/Leave");
    Until("HomePanel");
    Drive("net stall");
    EnterFromPage3();
  }

  // A second visit, at a level far past what the first fetched ahead, with the service down.
  void EnterAtAnUncachedLevelWithTheServiceDown() {
    StartAtHome();
    EnterFromPage3();
    Tap("TopBar/Leave");
    Until("HomePanel");
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 40));
    Drive("net down");
    EnterFromPage3();
  }

  void StartLevel() {
    Tap("HomePanel_Pavlune/Play");
    Until("BoosterSelectPanel_Pavlune");
    Tap("BoosterSelectPanel_Pavlune/Window/Play");
    Until("GamePanel_Pavlune");
    Wait(1);
  }

  // Brings the item into the middle of the map camera's view, and taps it there; then lets that many seconds pass.
  void TapItem(const ClickableItem_Pavlune& item, double settle = 0.6) {
    GamePlay_Pavlune& game = Game();
    const Ref<Object> camera = game.pavluneCamera->GetObject();
    const Vec3 at = item.GetObject().WorldPosition();
    camera->SetWorldPosition(Vec3(at.x, at.y, camera->WorldPosition().z));
    Frames(1);
    // A little above its foot, where its picture stands.
    const Vec3 screen = game.pavluneCamera->WorldToScreenPoint(item.GetObject().WorldPosition() + Vec3(0, 0.5f, 0));
    headless::Tap(GetHost(), Vec2(screen));
    Wait(settle);
  }

  // Moves the map, within its borders, so that the first item of the map that can be brought there lies top-most under
  // the screen point; none if no item can.
  Ref<ClickableItem_Pavlune> BringAnItemUnder(Vec2 point) {
    GamePlay_Pavlune& game = Game();
    const auto map = game.LevelObject()->GetInChildren<pavlune::MapClickDetection>(Inactive::Include);
    const auto picker = game.pavluneCamera->GetObject().Get<pavlune::RaycastWithSortingOrder2D>();
    if (!map || !picker) return nullptr;
    for (const auto& [id, items] : game.BoardItems().Lists()) {
      for (const Ref<ClickableItem_Pavlune>& item : items) {
        if (!item->clickable) continue;
        const Vec3 eye = game.pavluneCamera->GetObject().WorldPosition();
        const Vec3 seen = game.pavluneCamera->ScreenToWorldPoint(Vec3(point, 0));
        const Vec3 want = item->GetObject().WorldPosition() + Vec3(0, 0.5f, 0);
        map->SetCameraPos(eye + Vec3(want.x - seen.x, want.y - seen.y, 0));
        const auto under = picker->ItemsAt(point);
        if (!under.empty() && under.front() == item) return item;
      }
    }
    return nullptr;
  }

  // Items still listed on the map, board and goal alike.
  int ItemsLeft() const {
    int left = 0;
    for (const auto* registry : {&Game().BoardItems(), &Game().GoalItems()}) {
      for (const auto& [id, items] : registry->Lists()) left += static_cast<int>(items.size());
    }
    return left;
  }

  // Taps the goal items, three of a kind at a time, until the level is won.
  void WinByTapping() {
    for (int guard = 0; guard < 60 && !Game().GoalItems().IsEmpty(); ++guard) {
      const auto& [id, items] = Game().GoalItems().Lists().front();
      ASSERT_FALSE(items.empty());
      TapItem(*items.front());
    }
  }
};

// On the way into a level only the lines that the game's own rules log at error level are errors: what goes as it
// should, such as the language that the city takes, is information.
TEST_F(CityGame, GoingIntoALevelLogsNoOrdinaryEventAsAnError) {
  StartAtHome();
  headless::LogRecorder logs;
  EnterFromPage3();
  StartLevel();
  // A tap on the interface, or on the map where it holds nothing, is told at the error level by the map's rule.
  const std::vector<std::string> kByRule = {
      "MiniGameManager Init", "gcd: ", "Pavlune_QuoteHelper _downloadLevelPavlune: ", "No hits!",
      "Hit UI element",       "WiFi/"};
  for (const std::string& line : logs.Take(LogLevel::Error)) {
    EXPECT_TRUE(std::ranges::any_of(kByRule, [&](const std::string& rule) { return line.starts_with(rule); })) << line;
  }
}

TEST_F(CityGame, ALevelIsDownloadedEnteredWonAndLeftAndTheHostIsAsItWas) {
  StartAtHome();
  const bool hostMultiTouch = Shared<Input>().IsMultiTouchEnabled();
  Tap("MenuBar/3");
  RunUntil([&] { return IsVisible("MiniGames/pavlune/Title"); });
  const std::string row = TextOf("MiniGames/pavlune/Title");
  EnterFromPage3();
  EXPECT_EQ(TextOf("HomePanel_Pavlune/Name"), row) << "the game's home is named as its row on page 3";
  EXPECT_EQ(Db("magnetInv"), 10);
  EXPECT_EQ(Db("freezeTimeInv"), 10);
  EXPECT_FALSE(Camera::Main());
  // The game's services are its own, and none of them is left in the host's registry.
  EXPECT_EQ(FindShared<GamePlay_Pavlune>(), nullptr);
  EXPECT_EQ(FindShared<pavlune::SpriteCenter_Pavlune>(), nullptr);
  EXPECT_EQ(FindShared<pavlune::PavluneLocalizationDictionary>(), nullptr);
  ASSERT_NE(pavlune::Service<pavlune::SpriteCenter_Pavlune>(), nullptr);

  StartLevel();
  // A drag pans the map, the wheel pinches it.
  const Ref<Object> camera = Game().pavluneCamera->GetObject();
  const Vec3 before = camera->WorldPosition();
  headless::Drag(GetHost(), {540, 900}, {540, 1200});
  EXPECT_NE(camera->WorldPosition(), before);
  const float size = Game().pavluneCamera->OrthographicSize();
  for (int notch = 0; notch < 3; ++notch) headless::TurnWheel(GetHost(), {540, 1000}, 1);
  Wait(0.5);
  EXPECT_LT(Game().pavluneCamera->OrthographicSize(), size);

  WinByTapping();
  Until("VictoryPanel_Pavlune");
  EXPECT_EQ(Db("Qzv_Level"), 1);
  EXPECT_EQ(Db("winningStreak"), 1);
  RunUntil([&] { return IsVisible("Continue/Label"); }, 20);
  // Its buttons answer once the stars have come.
  Wait(2);
  Tap("Continue");
  Until("HomePanel_Pavlune");
  EXPECT_EQ(TextOf("LevelCard/Level/Number"), "2");
  EXPECT_EQ(TextOf("Streak/Count"), "x 1");

  Tap("TopBar/Leave");
  Until("HomePanel");
  EXPECT_EQ(pavlune::Service<pavlune::GamePlay_Pavlune>(), nullptr);
  EXPECT_TRUE(Camera::Main());
  EXPECT_EQ(Shared<Input>().IsMultiTouchEnabled(), hostMultiTouch);

  // A second visit: no second gift, and the catalogues fill again without a clash of names.
  EnterFromPage3();
  EXPECT_EQ(Db("magnetInv"), 10);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Not(testing::Contains(testing::HasSubstr("give each its own name"))));
}

// A level stored as a number that no int holds, as a damaged or foreign write leaves it, shows as level 1, and the win
// is stored: a raise alone would have kept the damaged number above it.
TEST_F(CityGame, ALevelStoredPastAnIntsRangeShowsAsTheFirstAndItsWinIsStored) {
  StartAtHome();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_Level(), 1e12));
  EnterFromPage3();
  EXPECT_EQ(TextOf("LevelCard/Level/Number"), "1");
  StartLevel();
  WinByTapping();
  Until("VictoryPanel_Pavlune");
  EXPECT_EQ(Drive("db pavlune/users/{}/Qzv_Level", Uid()), 1);
}

// A place above every int that arrives once the visit has begun (another device, a late copy of the service) is read
// as past the end of the list when the level starts: what is fetched ahead goes on from entry 100.
TEST_F(CityGame, APlaceStoredPastAnIntsRangeDuringAVisitFetchesAheadFromEntry100) {
  StartAtHome();
  EnterFromPage3();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), std::int64_t{5'000'000'000}));
  StartLevel();
  EXPECT_TRUE(IsVisible("GamePanel_Pavlune"));
  auto& bundles = Shared<platform::BundleLibrary>();
  for (int level = 101; level <= 105; ++level) {
    RunUntil([&] { return bundles.IsCached(fmt::format("pavlune_level_{:03}", level)); }, 40);
  }
}

// A goal card stands over the map: a tap on it, with an item of the map under it, picks nothing. The tap lands near the
// card's corner, away from the box that holds its picture.
TEST_F(CityGame, ATapOnAGoalCardPicksNothingOfTheMapBelowIt) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  GamePlay_Pavlune& game = Game();
  const auto* goals = dynamic_cast<const pavlune::GoalsBar_Pavlune_GO*>(game.goalsBar.Get());
  ASSERT_TRUE(goals && !goals->GoalItems().empty());
  const Object& card = goals->GoalItems().front()->GetObject();
  const Vec2 corner(game.pavluneCanvasCamera->WorldToScreenPoint(card.LocalToWorld(Vec3(0.7f, -0.8f, 0))));
  const Ref<ClickableItem_Pavlune> below = BringAnItemUnder(corner);
  ASSERT_TRUE(below) << "no item of the level can be brought under the card";
  headless::Tap(GetHost(), corner);
  Wait(1);
  EXPECT_TRUE(below->clickable);
  EXPECT_TRUE(game.GamePanel()->Containers()->GetItemList().empty());
}

// Quick play: a tap under an item that is still flying to the bar picks the item of the map that lies there.
TEST_F(CityGame, ATapUnderAnItemFlyingToTheBarPicksWhatTheMapHasThere) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  GamePlay_Pavlune& game = Game();
  ASSERT_FALSE(game.GoalItems().Lists().empty());
  const Ref<ClickableItem_Pavlune> flying = game.GoalItems().Lists().front().second.front();
  TapItem(*flying, 0);
  ASSERT_FALSE(flying->clickable);
  const auto outline = flying->GetObject().GetInChildren<Collider2D>();
  ASSERT_TRUE(outline);
  const Rect bounds = outline->Bounds();
  const Vec2 under(game.pavluneCanvasCamera->WorldToScreenPoint(Vec3(bounds.min + bounds.size / 2.f, 0)));
  const Ref<ClickableItem_Pavlune> below = BringAnItemUnder(under);
  ASSERT_TRUE(below) << "no item of the level can be brought under the flight";
  // The item is still on its way, over the point.
  const auto hits = IntersectRayAll2D(game.pavluneCanvasCamera->ScreenPointToRay(under), 1 << pavlune::kUiLayer);
  ASSERT_TRUE(std::ranges::any_of(hits, [&](const RaycastHit2D& hit) {
    return hit.collider->GetObject().GetInParents<ClickableItem_Pavlune>() == flying;
  }));
  headless::Tap(GetHost(), under);
  Wait(1);
  EXPECT_FALSE(below->clickable);
  EXPECT_EQ(game.GamePanel()->Containers()->GetItemList().size(), 2);
}

TEST_F(CityGame, AWalkerComesBackOnUndoAndAFullBarIsClearedForCoins) {
  StartAtHome();
  // The fourth level has people walking their rounds.
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 3));
  EnterFromPage3();
  StartLevel();
  GamePlay_Pavlune& game = Game();
  Ref<ClickableItem_Pavlune> walker;
  for (const auto* registry : {&game.BoardItems(), &game.GoalItems()}) {
    for (const auto& [id, items] : registry->Lists()) {
      for (const auto& item : items) {
        if (!walker && item->Editor()->HaveMovingPath() && !item->Editor()->path.empty()) walker = item;
      }
    }
  }
  ASSERT_TRUE(walker);
  TapItem(*walker);
  EXPECT_TRUE(walker->isOnBar);
  // A press on a booster picks nothing of the map under it.
  Tap("BottomBar/Undo");
  Wait(1);
  EXPECT_TRUE(Game().GamePanel()->Containers()->GetItemList().empty());
  EXPECT_TRUE(walker->clickable);
  EXPECT_FALSE(walker->isOnBar);
  EXPECT_TRUE(walker->Editor()->PausedMovement());
  EXPECT_EQ(Db("undoInv"), 9);

  // Seven kinds, one of each: the bar is full.
  std::vector<Ref<ClickableItem_Pavlune>> picks;
  for (const auto* registry : {&game.BoardItems(), &game.GoalItems()}) {
    for (const auto& [id, items] : registry->Lists()) {
      if (picks.size() < 7 && !items.empty() && items.front()->clickable && !items.front()->Editor()->HasGroup()) {
        picks.push_back(items.front());
      }
    }
  }
  ASSERT_EQ(picks.size(), 7u);
  for (size_t i = 0; i < picks.size(); ++i) {
    TapItem(*picks[i]);
    if (i == 3) Look("city-bar");
  }
  Until("OutOfSlotsPanel_Pavlune");
  const int coins = Drive("db users/{}/coins", Uid()).get<int>();
  Wait(1);
  Tap("OutOfSlotsPanel_Pavlune/Window/Continue");
  Until("GamePanel_Pavlune");
  Wait(1);
  EXPECT_EQ(Drive("db users/{}/coins", Uid()).get<int>(), coins - 100);
  EXPECT_TRUE(game.GamePanel()->Containers()->GetItemList().empty());
  EXPECT_FALSE(game.isPaused);
}

TEST_F(CityGame, TimeUpDeclinedEndsTheStreakAndARetryTakesLightningAndExtraTime) {
  StartAtHome();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::winningStreak(), 2));
  EnterFromPage3();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::lightningInv(), 2));
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::extraTimeInv(), 2));
  StartLevel();
  const int itemsAtStart = ItemsLeft();
  Game().remainTime.Set(2);
  Until("TimeUpPanel_Pavlune");
  Look("city-time-up");
  EXPECT_TRUE(Game().isPaused);
  Wait(1);
  Tap("TimeUpPanel_Pavlune/Window/Close");
  Until("FailedPanel_Pavlune");
  Wait(1);
  EXPECT_EQ(Db("winningStreak"), 0);

  // Both boosters ticked, then the retry spends one of each on the fresh level.
  Tap("FailedPanel_Pavlune/Window/Detail/Lightning");
  Tap("FailedPanel_Pavlune/Window/Detail/ExtraTime");
  EXPECT_TRUE(Game().lightningUsed);
  EXPECT_TRUE(Game().extraTimeUsed);
  Look("city-failed");
  Tap("FailedPanel_Pavlune/Window/Retry");
  Until("GamePanel_Pavlune");
  Wait(3);
  EXPECT_EQ(Db("lightningInv"), 1);
  EXPECT_EQ(Db("extraTimeInv"), 1);
  // Three seconds in, the clock still shows more than the level's own time.
  EXPECT_GT(Game().remainTime.Get(), Game().levelTime);
  EXPECT_FALSE(Game().isPaused);
  // The lightning has struck three kinds off the map, three of each.
  EXPECT_EQ(ItemsLeft(), itemsAtStart - 9);
  EXPECT_FALSE(Game().GoalItems().IsEmpty());
  Look("city-retried");
}

// The back key presses a pop-up's close button as a tap would: time up goes on to the failed level, and that one home;
// on the home, with nothing over it, it leaves the game as the home button does.
TEST_F(CityGame, TheBackKeyClosesTheCitysPopUpsAsTheirCloseButtonsDo) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  Game().remainTime.Set(2);
  Until("TimeUpPanel_Pavlune");
  Wait(1);
  Drive("key escape");
  Until("FailedPanel_Pavlune");
  Wait(1);
  Drive("key escape");
  Until("HomePanel_Pavlune");
  Wait(1);
  Drive("key escape");
  Until("HomePanel");
  EXPECT_EQ(pavlune::Service<pavlune::GamePlay_Pavlune>(), nullptr);
  EXPECT_TRUE(Camera::Main());
}

// The back key in a running level pauses it as the pause button does, and on the pause panel it resumes: it never
// gives the level up.
TEST_F(CityGame, TheBackKeyPausesARunningLevelAndAgainResumesIt) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  Drive("key escape");
  Until("PausePanel_Pavlune");
  EXPECT_TRUE(Game().isPaused);
  Wait(1);
  Drive("key escape");
  RunUntil([&] { return !Game().isPaused; }, 5);
  Wait(1);
  EXPECT_FALSE(IsVisible("PausePanel_Pavlune"));
  EXPECT_TRUE(IsVisible("GamePanel_Pavlune"));
}

// The win stores the next level at once; the bar over the level, still shown under its victory, names the level won.
TEST_F(CityGame, TheLevelBarUnderTheVictoryNamesTheLevelWon) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  const std::string played = TextOf("GamePanel_Pavlune/TopBar/Level");
  WinByTapping();
  Until("VictoryPanel_Pavlune");
  RunUntil([&] { return Db("Qzv_Level") == 1; }, 5);
  Wait(1);
  EXPECT_TRUE(IsVisible("GamePanel_Pavlune/TopBar/Level"));
  EXPECT_EQ(TextOf("GamePanel_Pavlune/TopBar/Level"), played);
}

TEST_F(CityGame, TimeUpIsBoughtWithCoinsTheLevelIsWonAndTheVictorysCloseGoesHomeToTheNextLevel) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  Game().remainTime.Set(2);
  Until("TimeUpPanel_Pavlune");
  const int coins = Drive("db users/{}/coins", Uid()).get<int>();
  ASSERT_GE(coins, 100);
  Wait(1);
  Tap("TimeUpPanel_Pavlune/Window/Continue");
  Until("GamePanel_Pavlune");
  Wait(1);
  EXPECT_EQ(Drive("db users/{}/coins", Uid()).get<int>(), coins - 100);
  EXPECT_FALSE(Game().isPaused);
  const int left = Game().remainTime.Get();
  EXPECT_GE(left, 55);
  EXPECT_LE(left, 60);
  Wait(2);
  EXPECT_LT(Game().remainTime.Get(), left) << "the clock runs again";

  Game().levelTime = 100;
  Game().remainTime.Set(40);  // two stars' worth
  WinByTapping();
  Until("VictoryPanel_Pavlune");
  EXPECT_EQ(Db("Qzv_Level"), 1);
  RunUntil([&] { return IsVisible("Continue/Label"); }, 20);
  Wait(2);
  // Won late, with fewer than three stars: each star not earned leaves its empty place, so the row stays whole, and
  // the time stands in the middle of its box, which has no finds to show.
  EXPECT_TRUE(IsVisible("VictoryPanel_Pavlune/Window/Stars/Star2"));
  EXPECT_FALSE(IsVisible("VictoryPanel_Pavlune/Window/Stars/Star3"));
  for (const char* place : {"Place1", "Place2", "Place3"}) EXPECT_TRUE(IsVisible(place)) << place;
  EXPECT_NEAR(ScreenRect(*Find("Detail/Time")).Center().y, ScreenRect(*Find("Window/Detail")).Center().y, 2);
  Tap("VictoryPanel_Pavlune/Window/Close");
  Until("HomePanel_Pavlune");
  EXPECT_EQ(TextOf("LevelCard/Level/Number"), "2");
}

TEST_F(CityGame, EachBoosterWorksAndOneRunOutIsBoughtByCoinsAndByAnAd) {
  StartAtHome();
  // The tenth level has goals enough that a magnet does not end it.
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 9));
  EnterFromPage3();
  StartLevel();
  GamePlay_Pavlune& game = Game();
  const auto bar = [&] { return game.GamePanel()->Containers()->GetItemList().size(); };

  // Undo: a picked item goes back to the map.
  const Ref<ClickableItem_Pavlune> picked = game.BoardItems().Lists().front().second.front();
  TapItem(*picked);
  ASSERT_TRUE(picked->isOnBar);
  Tap("BottomBar/Undo");
  Wait(1);
  EXPECT_FALSE(picked->isOnBar);
  EXPECT_EQ(bar(), 0u);
  EXPECT_EQ(Db("undoInv"), 9);

  // Magnet: a whole kind of goal items comes to the bar and matches.
  const int goalsBefore = game.GoalItems().KeyCount();
  Tap("BottomBar/Magnet");
  Wait(3);
  EXPECT_EQ(Db("magnetInv"), 9);
  EXPECT_EQ(game.GoalItems().KeyCount(), goalsBefore - 1);
  EXPECT_EQ(bar(), 0u);

  // Compass: the needle points at a goal item until it is picked.
  Tap("BottomBar/Compass");
  Wait(0.5);
  EXPECT_TRUE(game.IsCompassing());
  EXPECT_EQ(Db("compassInv"), 9);
  Look("city-compass");

  // Freeze: the clock stands still.
  Tap("BottomBar/Freeze");
  Wait(0.2);
  EXPECT_TRUE(game.IsFreezing());
  const int frozenAt = game.remainTime.Get();
  Wait(2);
  EXPECT_EQ(game.remainTime.Get(), frozenAt);
  EXPECT_EQ(Db("freezeTimeInv"), 9);
  Look("city-freeze");
  // The frost's frame stretches to the screen's edges instead of standing as a square in the middle of the map.
  EXPECT_FALSE(Find("GamePanel_Pavlune/Frost")->Get<Image>()->PreserveAspect());

  // None left: the button offers a pack instead, first bought with coins, then watched for.
  for (const char* pay : {"Buy", "Ad"}) {
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::undoInv(), 0));
    Wait(0.5);
    const int coins = Drive("db users/{}/coins", Uid()).get<int>();
    Tap("BottomBar/Undo");
    Until("InGameItemPurchasePanel_Pavlune");
    Wait(1);
    if (std::string(pay) == "Buy") Look("city-buy-booster");
    Tap(fmt::format("InGameItemPurchasePanel_Pavlune/Window/{}", pay));
    Until("GamePanel_Pavlune");
    Wait(1);
    EXPECT_GT(Db("undoInv"), 0) << pay;
    EXPECT_EQ(Drive("db users/{}/coins", Uid()).get<int>() < coins, std::string(pay) == "Buy") << pay;
  }
}

TEST_F(CityGame, PauseMutesTheCityAndTheHostAndQuitGoesHomeWithoutTheStreak) {
  StartAtHome();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::winningStreak(), 3));
  auto& record = Provided<shell::GameConfigDao>();
  record.bgm = record.sfx = true;
  EnterFromPage3();
  StartLevel();
  Tap("TopBar/Pause");
  Until("PausePanel_Pavlune");
  Wait(1);
  EXPECT_TRUE(Game().isPaused);
  const int pausedAt = Game().remainTime.Get();
  Wait(2);
  EXPECT_EQ(Game().remainTime.Get(), pausedAt);
  Tap("PausePanel_Pavlune/Window/Music/Track");
  Tap("PausePanel_Pavlune/Window/Sound/Track");
  Wait(0.5);
  Look("city-pause");
  EXPECT_FALSE(record.bgm);
  EXPECT_FALSE(record.sfx);

  Tap("PausePanel_Pavlune/Window/Quit");
  Until("HomePanel_Pavlune");
  Wait(1);
  EXPECT_EQ(Db("winningStreak"), 0);
  EXPECT_EQ(TextOf("Streak/Count"), "x 0");
  Tap("TopBar/Leave");
  Until("HomePanel");
  // The host stays muted: the city's switches are the host's.
  EXPECT_FALSE(Provided<shell::GameConfigDao>().bgm);
  EXPECT_FALSE(Provided<shell::GameConfigDao>().sfx);
}

// Leave may be tapped again while the exit's cover is up, and the host's row tapped as soon as it answers. The visit
// that follows keeps its screens: a second tap does not tear it down once it has begun.
TEST_F(CityGame, AVisitBegunAsTheLastOneEndsKeepsItsScreens) {
  StartAtHome();
  for (const int leaveTaps : {1, 2}) {
    SCOPED_TRACE(fmt::format("Leave tapped {} times", leaveTaps));
    EnterFromPage3();
    for (int tap = 0; tap < leaveTaps; ++tap) TryTap("HomePanel_Pavlune/TopBar/Leave");
    Tap("MiniGames/pavlune");
    Until("HomePanel_Pavlune");
    Wait(2);
    EXPECT_EQ(Top(), "HomePanel_Pavlune");
    EXPECT_TRUE(IsVisible("HomePanel_Pavlune/TopBar/Leave"));
    Tap("HomePanel_Pavlune/TopBar/Leave");
    Until("HomePanel");
    Wait(1);
  }
}

TEST_F(CityGame, AnUncachedLevelWithTheServiceDownShowsATipAndPlaysOnceItIsBack) {
  EnterAtAnUncachedLevelWithTheServiceDown();
  Tap("HomePanel_Pavlune/Play");
  Until("NoNetworkTipsPanel_Pavlune");
  Look("city-no-network");
  // It goes away by itself, and leaves the city's home as it was.
  RunUntil([&] { return Top() == "HomePanel_Pavlune"; }, 10);
  EXPECT_FALSE(IsVisible("NoNetworkTipsPanel_Pavlune"));

  Drive("net up");
  Wait(2);
  StartLevel();
  EXPECT_FALSE(Game().GoalItems().IsEmpty());
  EXPECT_FALSE(Game().isPaused);
}

// A level that the disk has no room for says so, not that the internet is away, and plays once there is room.
TEST_F(CityGame, AnUncachedLevelThatTheDiskHasNoRoomForSaysSoAndPlaysOnceThereIsRoom) {
  bool mounted = false;
  RestartWorld([&] { mounted = mount("tmpfs", DataPath().c_str(), "tmpfs", 0, "size=96m") == 0; });
  if (!mounted) GTEST_SKIP() << "no right to mount a small disk";
  const std::shared_ptr<void> unmount(nullptr, [&](void*) { umount2(DataPath().c_str(), MNT_DETACH); });
  StartAtHome();
  EnterFromPage3();
  Tap("TopBar/Leave");
  Until("HomePanel");
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 40));
  const std::filesystem::path ballast = DataPath() / "ballast";
  std::ofstream(ballast, std::ios::binary)
      << std::string(std::filesystem::space(DataPath()).available - (8 << 20), 'x');
  EnterFromPage3();
  Tap("HomePanel_Pavlune/Play");
  Until("NoNetworkTipsPanel_Pavlune");
  EXPECT_THAT(TextOf("NoNetworkTipsPanel_Pavlune"), testing::HasSubstr("free space"));
  Look("city-no-room");
  RunUntil([&] { return Top() == "HomePanel_Pavlune"; }, 10);
  // Whole in every language.
  for (const char* code : {"ES", "DE", "FR", "RU", "JA", "ZH", "AR", "EN"}) {
    SCOPED_TRACE(code);
    Tap("TopBar/Leave");
    Until("HomePanel");
    ChooseLanguage(code);
    EnterFromPage3();
    Tap("HomePanel_Pavlune/Play");
    Until("NoNetworkTipsPanel_Pavlune");
    const Ref<Text> tip = Find("NoNetworkTipsPanel_Pavlune/Card/Text")->Get<Text>();
    EXPECT_EQ(tip->TextKey(), "LevelNeedsFreeSpace");
    EXPECT_FALSE(tip->Layout().truncated);
    Look(fmt::format("city-no-room-{}", code));
    RunUntil([&] { return Top() == "HomePanel_Pavlune"; }, 10);
  }
  // Out of reach, the room that the last fetch lacked is not the cause any more.
  std::filesystem::remove(ballast);
  Drive("net down");
  Tap("HomePanel_Pavlune/Play");
  Until("NoNetworkTipsPanel_Pavlune");
  EXPECT_THAT(TextOf("NoNetworkTipsPanel_Pavlune"), testing::HasSubstr("Connect to the internet"));
  RunUntil([&] { return Top() == "HomePanel_Pavlune"; }, 10);
  Drive("net up");
  Wait(2);

  StartLevel();
  EXPECT_FALSE(Game().GoalItems().IsEmpty());
  TakeLog(LogLevel::Error);
}

// Play tapped again while the first tip still rises: each tip goes by itself, the one below as well as the one on top.
TEST_F(CityGame, TwoTipsOfAnUncachedLevelBothGoByThemselves) {
  EnterAtAnUncachedLevelWithTheServiceDown();
  Tap("HomePanel_Pavlune/Play");
  Wait(0.5);
  Tap("HomePanel_Pavlune/Play");
  Until("NoNetworkTipsPanel_Pavlune");
  Wait(6);
  EXPECT_EQ(Top(), "HomePanel_Pavlune");
  EXPECT_FALSE(IsVisible("NoNetworkTipsPanel_Pavlune"));
}

// The service down at a level start: the next five levels are asked for every 30 s, and fetched once it is back.
TEST_F(CityGame, TheNextLevelsAreFetchedOnceTheServiceIsBackCheckingEveryThirtySeconds) {
  StartAtHome();
  // The download fetches the first levels; the ones after the 31st are fetched by the play.
  EnterFromPage3();
  Tap("TopBar/Leave");
  Until("HomePanel");
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 30));
  EnterFromPage3();
  Drive("net down");
  StartLevel();
  auto& bundles = Shared<platform::BundleLibrary>();
  int checks = 0;
  const auto countChecks = [&] {
    for (const std::string& line : TakeLog(LogLevel::Info)) checks += line.find("次重连") != std::string::npos;
    return checks;
  };
  RunUntil([&] { return countChecks() >= 2; }, 40);
  for (int check = 3; check <= 4; ++check) {
    Wait(29);
    EXPECT_EQ(countChecks(), check - 1) << "a check waits its thirty seconds";
    Wait(1.5);
    EXPECT_EQ(countChecks(), check);
  }
  const auto cached = [&](int level) { return bundles.IsCached(fmt::format("pavlune_level_{:03}", level)); };
  for (int level = 32; level <= 36; ++level) EXPECT_FALSE(cached(level)) << level;
  Drive("net up");
  for (int level = 32; level <= 36; ++level) RunUntil([&] { return cached(level); }, 40);
  EXPECT_EQ(countChecks(), 4);
  EXPECT_FALSE(cached(37));
}

// Every fifth level plays in red, every tenth in purple: the booster choice, the game panel, its slots and the offers.
TEST_F(CityGame, HardLevelsAreRedAndVeryHardOnesPurple) {
  StartAtHome();
  for (const auto& [real, theme] : {std::pair{4, "Red"}, std::pair{9, "Purple"}}) {
    SCOPED_TRACE(theme);
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), real));
    EnterFromPage3();
    Open("HomePanel_Pavlune/Play", "BoosterSelectPanel_Pavlune");
    EXPECT_EQ(SpriteOf("BoosterSelectPanel_Pavlune/Window/Play"), fmt::format("Qzv_FailedPanel_GreenButton_{}", theme));
    Look(fmt::format("city-booster-choice-{}", theme));
    Open("BoosterSelectPanel_Pavlune/Window/Play", "GamePanel_Pavlune");
    EXPECT_EQ(SpriteOf("GamePanel_Pavlune/TopBar"), fmt::format("Qzv_GamePanel_TopBar_{}", theme));
    EXPECT_EQ(SpriteOf("GamePanel_Pavlune/BottomBar"), fmt::format("Qzv_GamePanel_BottomBar_{}", theme));
    for (const auto& slot : Game().GamePanel()->Containers()->Containers()) {
      EXPECT_EQ(slot->platform->GetSprite().Name(),
                fmt::format("Qzv_GamePanel_Platform_{}_{}", slot->platformImageIndex, theme));
    }
    Look(fmt::format("city-level-{}", theme));
    Game().remainTime.Set(2);
    Until("TimeUpPanel_Pavlune");
    Wait(1);
    EXPECT_EQ(SpriteOf("TimeUpPanel_Pavlune/Window"), fmt::format("Qzv_OutOfSlotsPanel_Background_{}", theme));
    Look(fmt::format("city-time-up-{}", theme));
    Open("TimeUpPanel_Pavlune/Window/Close", "FailedPanel_Pavlune");
    Tap("FailedPanel_Pavlune/Window/Close");
    Until("HomePanel_Pavlune");
    Tap("TopBar/Leave");
    Until("HomePanel");
  }
}

// Past the list's last entry play goes on from entry 100, and the home counts on.
TEST_F(CityGame, WinningTheLastEntryContinuesAtEntry100) {
  StartAtHome();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 119));
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_Level(), 119));
  EnterFromPage3();
  StartLevel();
  EXPECT_EQ(Game().LevelObject()->Name(), "PavluneLevel120");
  WinByTapping();
  Until("VictoryPanel_Pavlune");
  RunUntil([&] { return IsVisible("Continue/Label"); }, 20);
  Wait(2);
  Tap("Continue");
  Until("HomePanel_Pavlune");
  EXPECT_EQ(Db("Qzv_RealLevel"), 100);
  EXPECT_EQ(Db("Qzv_Level"), 120);
  EXPECT_EQ(TextOf("LevelCard/Level/Number"), "121");
  StartLevel();
  EXPECT_EQ(Game().LevelObject()->Name(), "PavluneLevel101");
}

// Every city screen in the host's language: its own words, and turned round where Arabic reads from the right.
// With ZEMBREL_SHOTS set, leaves a picture of each.
TEST_F(CityGame, EveryScreenSpeaksTheHostsLanguageAndArabicReadsFromTheRight) {
  StartAtHome();
  const auto middle = [&](const std::string& path) {
    const Json rect = Drive("tree {}", path).at(0)["rect"];
    return rect[0].get<double>() + rect[2].get<double>() / 2;
  };
  const struct {
    const char* code;
    const char* level;
    bool fromTheRight;
  } languages[] = {{"EN", "Level", false}, {"DE", "Level", false}, {"AR", "المستوى", true}};
  for (const auto& [code, level, fromTheRight] : languages) {
    SCOPED_TRACE(code);
    const auto look = [&](const std::string& screen) { Look(fmt::format("city-{}-{}", screen, code)); };
    ChooseLanguage(code);
    EnterFromPage3();
    EXPECT_EQ(TextOf("LevelCard/Level/Word"), fromTheRight ? services::ToRTLString(level) : level);
    EXPECT_EQ(middle("HomePanel_Pavlune/TopBar/Leave") > middle("HomePanel_Pavlune/TopBar/Settings"), fromTheRight);
    EXPECT_EQ(middle("Streak/Gauge") > middle("Streak/Info"), fromTheRight);
    look("home");
    Open("Streak/Info", "Pavlune_WinningStreakInfoPanel");
    look("streak");
    Tap("Pavlune_WinningStreakInfoPanel/Window/Close");
    Until("HomePanel_Pavlune");
    Open("HomePanel_Pavlune/TopBar/Settings", "SettingPanel_Pavlune");
    look("settings");
    Tap("SettingPanel_Pavlune/Window/Close");
    Until("HomePanel_Pavlune");

    Open("HomePanel_Pavlune/Play", "BoosterSelectPanel_Pavlune");
    look("boosters");
    Open("BoosterSelectPanel_Pavlune/Window/Play", "GamePanel_Pavlune");
    // The level panel's pause and clock change sides; the stars stay in the middle.
    EXPECT_EQ(middle("GamePanel_Pavlune/TopBar/Pause") > middle("GamePanel_Pavlune/TopBar/Clock"), fromTheRight);
    look("map");
    Open("TopBar/Pause", "PausePanel_Pavlune");
    look("pause");
    Tap("PausePanel_Pavlune/Window/Resume");
    Until("GamePanel_Pavlune");
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::undoInv(), 0));
    Wait(0.5);
    Open("BottomBar/Undo", "InGameItemPurchasePanel_Pavlune");
    // The balance stands clear of the level's stars.
    EXPECT_FALSE(ScreenRect(*Find("InGameItemPurchasePanel_Pavlune/Window/Coins"))
                     .Overlaps(ScreenRect(*Find("GamePanel_Pavlune/TopBar/Stars"))));
    look("buy");
    Tap("InGameItemPurchasePanel_Pavlune/Window/Close");
    Until("GamePanel_Pavlune");
    Game().remainTime.Set(2);
    Until("TimeUpPanel_Pavlune");
    Wait(1);
    look("time-up");
    Open("TimeUpPanel_Pavlune/Window/Close", "FailedPanel_Pavlune");
    look("failed");
    Open("FailedPanel_Pavlune/Window/Retry", "GamePanel_Pavlune");
    Game().OutOfSlots();
    Until("OutOfSlotsPanel_Pavlune");
    Wait(1);
    look("out-of-slots");
    Open("OutOfSlotsPanel_Pavlune/Window/Close", "FailedPanel_Pavlune");
    Open("FailedPanel_Pavlune/Window/Retry", "GamePanel_Pavlune");
    WinByTapping();
    Until("VictoryPanel_Pavlune");
    RunUntil([&] { return IsVisible("Continue/Label"); }, 20);
    Wait(2);
    look("victory");
    Tap("Continue");
    Until("HomePanel_Pavlune");
    Tap("TopBar/Leave");
    Until("HomePanel");

    // A level that is not on the device, with the service down.
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 60));
    Drive("net down");
    EnterFromPage3();
    Tap("HomePanel_Pavlune/Play");
    Until("NoNetworkTipsPanel_Pavlune");
    Wait(0.5);
    EXPECT_EQ(middle("NoNetworkTipsPanel_Pavlune/Card/Icon") > middle("NoNetworkTipsPanel_Pavlune/Card/Close"),
              fromTheRight);
    look("no-network");
    RunUntil([&] { return Top() == "HomePanel_Pavlune"; }, 10);
    Drive("net up");
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 1));
    Tap("TopBar/Leave");
    Until("HomePanel");
  }
}

// The streak's explanation runs to four lines in some languages; it stays whole and clear of the colours under it.
TEST_F(CityGame, TheStreakExplanationStandsClearOfItsColoursInEveryLanguage) {
  StartAtHome();
  for (const char* code : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    SCOPED_TRACE(code);
    ChooseLanguage(code);
    EnterFromPage3();
    Open("Streak/Info", "Pavlune_WinningStreakInfoPanel");
    const Ref<Object> about = Find("Pavlune_WinningStreakInfoPanel/Window/About");
    const TextLayout& layout = about->Get<Text>()->Layout();
    EXPECT_FALSE(layout.truncated);
    const Rect ink = LocalToScreen(*about).Bounds(layout.bounds);
    for (const char* tier : {"T1", "T5"}) {
      EXPECT_FALSE(ink.Overlaps(ScreenRect(*Find(fmt::format("Pavlune_WinningStreakInfoPanel/Window/Tiers/{}", tier)))))
          << tier;
    }
    EXPECT_FALSE(ink.Overlaps(ScreenRect(*Find("Pavlune_WinningStreakInfoPanel/Window/Flame"))));
    Tap("Pavlune_WinningStreakInfoPanel/Window/Close");
    Until("HomePanel_Pavlune");
    Tap("TopBar/Leave");
    Until("HomePanel");
  }
}

TEST_F(CityGame, AnAssetThatWillNotLoadFailsTheDownloadOrTheEntryAndLeavesTheHostAsItWas) {
  StartAtHome();
  const auto pavlune = World::Current().FindComponent<pavlune::MiniGame_Pavlune>();
  ASSERT_TRUE(pavlune);
  const services::AssetRef sprites = pavlune->spriteCenterAR;
  pavlune->spriteCenterAR = services::AssetRef("pavlune.nothing");
  EXPECT_FALSE(Await(pavlune->DownloadGame()));
  EXPECT_EQ(pavlune->DownloadProgress(), 0);
  EXPECT_FALSE(pavlune->IsGameDownload());

  pavlune->spriteCenterAR = sprites;
  EXPECT_TRUE(Await(pavlune->DownloadGame()));
  pavlune->levelAssetAR = services::AssetRef("pavlune.nothing");
  const Task<bool> entry = The<services::MiniGameManager>()->GameInit(Ref<services::IGame>(pavlune.Get()));
  RunUntil([&] { return entry.IsDone(); });
  EXPECT_TRUE(entry.Failure());
  EXPECT_TRUE(Camera::Main());
  EXPECT_FALSE(World::Current().FindComponent<GamePlay_Pavlune>());
  EXPECT_EQ(pavlune::Pavlune_QuoteHelper::Existing(), nullptr);
  EXPECT_EQ(Top(), "HomePanel");
}

// Loading ahead, which the host never asks for, loads each of the city's assets once it is downloaded, and names the
// one that will not load.
TEST_F(CityGame, LoadingAheadLoadsEveryAssetAndNamesTheOneThatWillNotLoad) {
  StartAtHome();
  const auto pavlune = World::Current().FindComponent<pavlune::MiniGame_Pavlune>();
  ASSERT_TRUE(pavlune);
  ASSERT_TRUE(Await(pavlune->DownloadGame()));
  Await(pavlune->Preloading());
  pavlune->audioCenterAR = services::AssetRef("pavlune.nothing");
  const Task<> ahead = pavlune->Preloading();
  RunUntil([&] { return ahead.IsDone(); });
  ASSERT_TRUE(ahead.Failure());
  try {
    std::rethrow_exception(ahead.Failure());
  } catch (const std::exception& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("sound catalogue could not be loaded"));
  }
  EXPECT_EQ(Top(), "HomePanel");
}

TEST_F(CityGame, TenVisitsLeaveNoMoreBehindThanTheFirst) {
  StartAtHome();
  const auto visit = [&] {
    EnterFromPage3();
    Tap("TopBar/Leave");
    Until("HomePanel");
    Wait(3);
  };
  visit();
  const Census afterFirst = Census::Take();
  const size_t bytes = __sanitizer_get_current_allocated_bytes();
  for (int i = 0; i < 9; ++i) visit();
  EXPECT_TRUE(Census::Take().Equals(afterFirst));
  // A city left behind would keep its map, its sprites and its level's bundle.
  constexpr size_t kByteSlack = 256 << 10;
  const size_t after = __sanitizer_get_current_allocated_bytes();
  EXPECT_LE(after, bytes + kByteSlack) << (static_cast<double>(after) - static_cast<double>(bytes)) / 1024
                                       << " KiB more";
}

// Each level is a bundle of its own, and what a level and the game's screens were built from goes with the exit. Kept,
// their pages and the walkers' skeletons would pile up, level after level, for as long as the host runs.
TEST_F(CityGame, AVisitThatPlaysALevelLeavesNoneOfItsArtBehind) {
  StartAtHome();
  // The fourth level has people walking their rounds.
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 3));
  const auto leave = [&] {
    Tap("TopBar/Leave");
    Until("HomePanel");
    Wait(3);
  };
  EnterFromPage3();
  leave();
  const Census beforePlay = Census::Take();

  EnterFromPage3();
  StartLevel();
  Tap("TopBar/Pause");
  Until("PausePanel_Pavlune");
  Tap("PausePanel_Pavlune/Window/Quit");
  Until("HomePanel_Pavlune");
  leave();
  EXPECT_TRUE(Census::Take().Equals(beforePlay));
}

// Entered while the service holds its answers, and left before they come: the level that the visit began to load is
// let go with it, and does not look for the level list that left with the visit.
TEST_F(CityGame, ALevelLoadThatTheExitOvertakesEndsWithTheVisit) {
  EnterWithTheServiceHoldingItsAnswers();
  Tap("TopBar/Leave");
  Until("HomePanel");
  Wait(3);
  TakeLog(LogLevel::Error);
  Drive("net up");
  Wait(5);
  for (const std::string& line : TakeLog(LogLevel::Error)) {
    EXPECT_THAT(line, testing::Not(testing::HasSubstr("level list"))) << "a load of the last visit ran on";
  }
  // The next visit plays.
  EnterFromPage3();
  StartLevel();
  EXPECT_FALSE(Game().GoalItems().IsEmpty());
}

// Play tapped again while the first tap still waits for the service to name the level: one choice opens, and the level
// starts once, with nothing of a second choice over it.
TEST_F(CityGame, PlayTappedTwiceWhileTheLevelIsComingOpensOneChoice) {
  EnterWithTheServiceHoldingItsAnswers();
  Tap("HomePanel_Pavlune/Play");
  Wait(0.3);
  Tap("HomePanel_Pavlune/Play");
  Wait(1);
  Drive("net up");
  Until("BoosterSelectPanel_Pavlune");
  Wait(2);
  Tap("BoosterSelectPanel_Pavlune/Window/Play");
  Until("GamePanel_Pavlune");
  Wait(2);
  EXPECT_FALSE(IsVisible("BoosterSelectPanel_Pavlune")) << "a second choice stands over the level";
  EXPECT_EQ(Top(), "GamePanel_Pavlune");
  EXPECT_EQ(Game().levelContainer->ChildCount(), 1) << "the level started twice";
}

// A visit while the service holds its answers shows no level number until the stored one comes: the layout's "1"
// would tell a player who has won levels that they stand at the first.
TEST_F(CityGame, TheHomeShowsTheStoredLevelOrNoneWhileTheServiceHoldsItsAnswers) {
  StartAtHome();
  Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_Level(), 41));
  EnterFromPage3();
  EXPECT_EQ(TextOf("LevelCard/Level/Number"), "42");
  Tap("TopBar/Leave");
  Until("HomePanel");
  Drive("net stall");
  EnterFromPage3();
  EXPECT_EQ(TextOf("LevelCard/Level/Number"), "");
  Drive("net up");
  RunUntil([&] { return TextOf("LevelCard/Level/Number") == "42"; }, 10);
}

// The automatic player taps only what a finger on the map would take, and drags the map to find the rest: played
// well it wins, carelessly it fills the bar.
TEST_F(CityGame, TheAutomaticPlayerWinsWithCareAndFillsTheBarWithout) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  // From a corner of the map, where some of the level lies out of view.
  headless::Drag(GetHost(), {300, 700}, {900, 1400});
  EXPECT_GT(Drive("autopick 80").get<int>(), 0);
  Until("VictoryPanel_Pavlune");
  EXPECT_EQ(Db("Qzv_Level"), 1);
  RunUntil([&] { return IsVisible("Continue/Label"); }, 20);
  Wait(2);
  Tap("Continue");
  Until("HomePanel_Pavlune");

  StartLevel();
  Drive("autopick 80 careless");
  Until("OutOfSlotsPanel_Pavlune");
  EXPECT_EQ(Game().GamePanel()->Containers()->GetItemList().size(), 7u);
  EXPECT_THROW(Drive("autopick 1 wildly"), std::exception);
}

// A window that takes another shape during a level lays the game panel out anew: the goal cards keep to their anchor,
// and what rests on the bar, or is picked afterwards, keeps to its slot's platform.
TEST_F(CityGame, TheGoalCardsAndTheBarKeepTheirPlacesWhenTheWindowChangesShape) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  GamePlay_Pavlune& game = Game();
  const auto* panel = dynamic_cast<const pavlune::GamePanel_Pavlune*>(game.GamePanel());
  const auto* goals = dynamic_cast<const pavlune::GoalsBar_Pavlune_GO*>(game.goalsBar.Get());
  ASSERT_TRUE(panel && goals && panel->GoalsBarLeftAnchor());
  const auto bar = game.GamePanel()->Containers();
  // Where each platform, and each item on the bar, stands from its slot's centre.
  struct Places {
    std::vector<Vec3> platforms;
    std::map<const Object*, Vec3> items;
  };
  const auto places = [&] {
    Places found;
    for (const auto& slot : bar->Containers()) {
      const Vec3 centre = slot->defaultCenterPos->WorldPosition();
      found.platforms.push_back(slot->platform->GetObject().WorldPosition() - centre);
      if (slot->Item()) found.items[&slot->Item()->GetObject()] = slot->Item()->GetObject().WorldPosition() - centre;
    }
    return found;
  };
  ASSERT_EQ(Drive("autopick 2").get<int>(), 2);
  Wait(1);
  const Places before = places();
  ASSERT_EQ(before.items.size(), 2u);
  Drive("window 1080 2340");
  Wait(1);
  // A landing bounces its platform, and an insert hops an item along.
  ASSERT_EQ(Drive("autopick 1").get<int>(), 1);
  Wait(1);
  const Places after = places();
  for (std::size_t i = 0; i < after.platforms.size(); ++i) {
    EXPECT_NEAR(glm::distance(after.platforms[i], before.platforms[i]), 0, 1e-3) << "platform " << i;
  }
  for (const auto& [item, offset] : before.items) {
    if (!after.items.contains(item)) continue;
    EXPECT_NEAR(glm::distance(after.items.at(item), offset), 0, 1e-3) << item->Name();
  }
  EXPECT_NEAR(glm::distance(goals->GetObject().WorldPosition(), panel->GoalsBarLeftAnchor()->WorldPosition()), 0, 1e-3);
}

// The top bar's strip in its theme's colour fills a notch; the screen is letterboxed into its window and has none, so
// the bar shows no strip over its top.
TEST_F(CityGame, TheTopBarShowsNoNotchStripOnAScreenWithoutANotch) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  ASSERT_TRUE(IsVisible("GamePanel_Pavlune/TopBar/Level"));
  EXPECT_FALSE(IsVisible("GamePanel_Pavlune/TopBar/SafeArea"));
}

// Past the map's edges lies the host's sky, with a rim that meets the map on each side, and the frost of a frozen clock
// rims the map that shows between the bars, in each window the level is played in.
TEST_F(CityGame, TheSkyLiesBeyondTheMapAndTheFrostRimsItBetweenTheBarsInEveryWindow) {
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  const auto map = Game().LevelObject()->GetInChildren<pavlune::MapClickDetection>(Inactive::Include);
  ASSERT_TRUE(map);
  // The box that a rim's sprite covers in the world.
  const auto covers = [&](const std::string& side) {
    auto& sprite = *Find("GamePlay_Pavlune/MapRim/" + side)->Get<SpriteRenderer>();
    Vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const Quad& quad : sprite.GetMesh()) {
      for (const MeshVertex& corner : quad.corners) {
        const Vec2 at(sprite.ToWorld(corner.position));
        low = glm::min(low, at);
        high = glm::max(high, at);
      }
    }
    return std::pair(low, high);
  };
  const auto [leftLow, leftHigh] = covers("Left");
  const auto [rightLow, rightHigh] = covers("Right");
  const auto [topLow, topHigh] = covers("Top");
  const auto [bottomLow, bottomHigh] = covers("Bottom");
  EXPECT_NEAR(leftHigh.x, map->minPos.x, 1e-3);
  EXPECT_NEAR(rightLow.x, map->maxPos.x, 1e-3);
  EXPECT_NEAR(topLow.y, map->maxPos.y, 1e-3);
  EXPECT_NEAR(bottomHigh.y, map->minPos.y, 1e-3);
  // The sides lie over the top and bottom and end within half a rim's width past the map, so that the light lines
  // along the map meet at its corners and run no further into the dusk beyond them.
  const float width = leftHigh.x - leftLow.x;
  const auto order = [&](const char* side) {
    return Find(fmt::format("GamePlay_Pavlune/MapRim/{}", side))->Get<SpriteRenderer>()->SortingOrder();
  };
  for (const char* side : {"Left", "Right"}) {
    for (const char* end : {"Top", "Bottom"}) EXPECT_GT(order(side), order(end)) << side << " over " << end;
  }
  // Across the rim its picture holds at least a texel for each pixel that the closest zoom shows of it in this
  // window, so that the step from the dusk to the light line is no wider than a pixel and shows no seam where the
  // rims meet.
  const auto zoom = Game().pavluneCamera->GetObject().Get<pavlune::CameraZoom>();
  ASSERT_TRUE(zoom);
  const float pixelsAcrossAtClosest = width * 1920 / (2 * zoom->minOrthoSize);
  const Bitmap rimPicture = Find("GamePlay_Pavlune/MapRim/Left")->Get<SpriteRenderer>()->GetSprite().ReadPixels();
  EXPECT_GE(static_cast<float>(rimPicture.width), pixelsAcrossAtClosest);
  for (const auto& [low, high] : {std::pair(leftLow, leftHigh), std::pair(rightLow, rightHigh)}) {
    EXPECT_LT(low.y, map->minPos.y);
    EXPECT_GT(high.y, map->maxPos.y);
    EXPECT_LT(map->minPos.y - low.y, width / 2);
    EXPECT_LT(high.y - map->maxPos.y, width / 2);
  }
  for (const auto& [low, high] : {std::pair(topLow, topHigh), std::pair(bottomLow, bottomHigh)}) {
    EXPECT_LT(low.x, map->minPos.x);
    EXPECT_GT(high.x, map->maxPos.x);
  }

  Tap("BottomBar/Freeze");
  Wait(1);
  ASSERT_TRUE(Game().IsFreezing());
  const auto rect = [&](const std::string& path) {
    const Json found = Drive("tree {}", path);
    return found.empty() ? Json() : found.at(0)["rect"];
  };
  // Where a world x of the map shows across the screen, within it, in canvas units.
  const auto frostAcross = [&](float x) {
    const float shown = Game().pavluneCamera->WorldToViewportPoint(Vec3(x, 0, 0)).x;
    return std::clamp(shown, 0.0f, 1.0f) * ScreenSize().x;
  };
  for (const Vec2Int& window : {Vec2Int(2400, 1080), Vec2Int(1080, 2340), Vec2Int(1080, 1920)}) {
    const Json screen = Drive("window {} {}", window.x, window.y);
    Wait(0.2);
    Look(fmt::format("city-frost-{}x{}", window.x, window.y));
    EXPECT_EQ(rect("GamePlay_Pavlune/Backdrop/Sky"), Json::array({0, 0, screen[0], screen[1]})) << screen;
    const Json frost = rect("GamePanel_Pavlune/Frost");
    const Json top = rect("GamePanel_Pavlune/TopBar");
    const Json bottom = rect("GamePanel_Pavlune/BottomBar");
    ASSERT_TRUE(frost.is_array() && top.is_array() && bottom.is_array()) << screen;
    // Across, it reaches the edges of the map that shows, within the window.
    EXPECT_NEAR(frost[0].get<double>(), frostAcross(map->minPos.x), 1) << screen;
    EXPECT_NEAR(frost[0].get<double>() + frost[2].get<double>(), frostAcross(map->maxPos.x), 1) << screen;
    EXPECT_NEAR(frost[1].get<double>() + frost[3].get<double>(), top[1].get<double>(), 1) << screen;
    EXPECT_NEAR(frost[1].get<double>(), bottom[1].get<double>() + bottom[3].get<double>(), 1) << screen;
  }
  // A wide window zoomed in shows the map well past the bars' column, and the frost goes out with it.
  Drive("window 2400 1080");
  Drive("wheel GamePlay_Pavlune 6");
  Wait(0.5);
  Look("city-frost-wide-zoomed");
  const Json frost = rect("GamePanel_Pavlune/Frost");
  const Json top = rect("GamePanel_Pavlune/TopBar");
  ASSERT_TRUE(frost.is_array() && top.is_array());
  EXPECT_LT(frost[0].get<double>(), top[0].get<double>() - 100);
  EXPECT_GT(frost[2].get<double>(), top[2].get<double>() + 200);
  EXPECT_NEAR(frost[0].get<double>(), frostAcross(map->minPos.x), 1);
  EXPECT_NEAR(frost[0].get<double>() + frost[2].get<double>(), frostAcross(map->maxPos.x), 1);
}

// A window wider than the reference shows the map in the middle of the screen, where the automatic player then looks
// for it and taps.
TEST_F(CityGame, TheAutomaticPlayerWinsInAWideWindow) {
  Drive("window 1920 1080");
  StartAtHome();
  EnterFromPage3();
  StartLevel();
  EXPECT_GT(Drive("autopick 80").get<int>(), 0);
  Until("VictoryPanel_Pavlune");
  EXPECT_EQ(Db("Qzv_Level"), 1);
}

}  // namespace
}  // namespace zembrel::test
