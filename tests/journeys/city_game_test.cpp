#include "engine/canvas/input.h"
#include "engine/view/camera.h"
#include "headless/gestures.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/slot_bar.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/service_locator.h"
#include "support/journey/journey_test.h"

namespace zembrel::test {
namespace {

using pavlune::ClickableItem_Pavlune;
using pavlune::GamePlay_Pavlune;

// The city game from the host's page "3", through real pointer events on the real bundles.
class CityGame : public JourneyTest {
 protected:
  pavlune::GamePlay_Pavlune& Game() const { return *Shared<shell::ServiceLocator>().GetService<GamePlay_Pavlune>(); }
  int Db(const std::string& key) { return Drive("db pavlune/users/{}/{}", Uid(), key).get<int>(); }

  void EnterFromPage3() {
    if (!IsVisible("MiniGames/pavlune")) Tap("MenuBar/3");
    RunUntil([&] { return IsVisible("MiniGames/pavlune/Info"); }, 120);
    Tap("MiniGames/pavlune");
    Until("HomePanel_Pavlune");
    Wait(2);
  }

  void StartLevel() {
    Tap("HomePanel_Pavlune/Play");
    Until("BoosterSelectPanel_Pavlune");
    Tap("BoosterSelectPanel_Pavlune/Window/Play");
    Until("GamePanel_Pavlune");
    Wait(1);
  }

  // Brings the item into the middle of the map camera's view, and taps it there.
  void TapItem(const ClickableItem_Pavlune& item) {
    GamePlay_Pavlune& game = Game();
    const Ref<Object> camera = game.pavluneCamera->GetObject();
    const Vec3 at = item.GetObject().WorldPosition();
    camera->SetWorldPosition(Vec3(at.x, at.y, camera->WorldPosition().z));
    Frames(1);
    // A little above its foot, where its picture stands.
    const Vec3 screen = game.pavluneCamera->WorldToScreenPoint(item.GetObject().WorldPosition() + Vec3(0, 0.5f, 0));
    headless::Tap(GetHost(), Vec2(screen));
    Wait(0.6);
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

TEST_F(CityGame, ALevelIsDownloadedEnteredWonAndLeftAndTheHostIsAsItWas) {
  StartAtHome();
  const bool hostMultiTouch = Shared<Input>().IsMultiTouchEnabled();
  EnterFromPage3();
  EXPECT_EQ(Db("magnetInv"), 10);
  EXPECT_EQ(Db("freezeTimeInv"), 10);
  EXPECT_FALSE(Camera::Main());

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
  EXPECT_TRUE(Camera::Main());
  EXPECT_EQ(Shared<Input>().IsMultiTouchEnabled(), hostMultiTouch);

  // A second visit: no second gift, and the catalogues fill again without a clash of names.
  EnterFromPage3();
  EXPECT_EQ(Db("magnetInv"), 10);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Not(testing::Contains(testing::HasSubstr("give each its own name"))));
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
  const int objects = World::Current().ObjectCount();
  const int callbacks = CallbackList::LiveCount();
  const int tasks = LiveTaskCount();
  for (int i = 0; i < 9; ++i) visit();
  EXPECT_EQ(World::Current().ObjectCount(), objects);
  EXPECT_EQ(CallbackList::LiveCount(), callbacks);
  EXPECT_EQ(LiveTaskCount(), tasks);
}

}  // namespace
}  // namespace zembrel::test
