#include "headless/screen.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/minigames/mini_game_manager.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

// A game's tag, the panel that a visit opens on, its way out there, and whether that way out ends before the host's
// cover is gone.
struct Way {
  const char* game;
  const char* home;
  const char* leave;
  bool endsBeforeTheCover;
  friend void PrintTo(const Way& way, std::ostream* out) { *out << way.game; }
};

constexpr Way kDroviq{"droviq", "Droviq_HomePanel", "Droviq_HomePanel/Exit", true};
constexpr Way kPavlune{"pavlune", "HomePanel_Pavlune", "HomePanel_Pavlune/TopBar/Leave", false};
constexpr Way kSpindrel{"spindrel", "Spindrel_UIPanel", "Spindrel_UIPanel/Main/Back", true};

class GameExits : public test::ScreensTest, public testing::WithParamInterface<Way> {
 protected:
  void StartOnThePage() {
    StartAtHome();
    Await(The<services::MiniGameManager>()->Downloading());
    Tap("MenuBar/3");
  }
  Ref<services::MiniGame> Game() {
    for (const Ref<services::MiniGame>& game : The<services::MiniGameManager>()->games) {
      if (game->GameTag() == GetParam().game) return game;
    }
    return nullptr;
  }
  static std::string Row() { return fmt::format("MiniGames/{}", GetParam().game); }
  void Enter() {
    Tap(Row());
    Until(GetParam().home);
    Wait(1);
  }
  // Taps the way out as often, where it stood, whether or not it is still there.
  void Leave(int taps) {
    const Vec2 point = headless::TapPoint(*Find(GetParam().leave));
    for (int tap = 0; tap < taps; ++tap) headless::Tap(GetHost(), point);
  }
  // The game's panel is on top and its way out can be tapped; nothing of the host shows.
  void ExpectTheVisitOnShow() {
    EXPECT_EQ(Top(), GetParam().home);
    EXPECT_TRUE(headless::IsTappable(*Find(GetParam().leave)));
    EXPECT_FALSE(IsVisible("HomePanel/MenuBar"));
  }
};

// The call's task ends with the game's own way out: at once where the game tears down before the host's part, once the
// cover is gone for the city. Either way the host holds the exit until its screen is back, and an entry begun
// meanwhile waits for that and opens whole.
TEST_P(GameExits, TheExitEndsWithTheGamesWayOutAndTheNextEntryWaitsForTheHostsScreen) {
  StartOnThePage();
  Enter();
  const Ref<services::MiniGame> game = Game();
  ASSERT_TRUE(game);
  const Task<> exit = game->ExitGame();
  EXPECT_EQ(exit.IsDone(), GetParam().endsBeforeTheCover);
  const Task<bool> entry = The<services::MiniGameManager>()->GameInit(game);
  Frames(2);
  EXPECT_FALSE(entry.IsDone()) << "the entry waits for the host's screen";
  EXPECT_TRUE(Await(entry));
  EXPECT_TRUE(exit.IsDone());
  Until(GetParam().home);
  Wait(1);
  ExpectTheVisitOnShow();
  Leave(1);
  Until("HomePanel");
  Wait(1);
  EXPECT_TRUE(headless::IsTappable(*Find(Row())));
}

// The games that tear down before the host's part; the city's double Leave is a city journey of its own.
class DoubleLeave : public GameExits {};

// Leave tapped twice, and the game's row tapped as soon as the host's page takes taps again: the visit that follows
// keeps its screens, and leaves as the first did.
TEST_P(DoubleLeave, AVisitBegunAtOnceAfterADoubleLeaveKeepsItsScreens) {
  StartOnThePage();
  for (const int taps : {1, 2}) {
    SCOPED_TRACE(fmt::format("Leave tapped {} times", taps));
    Enter();
    Leave(taps);
    Enter();
    Wait(2);
    ExpectTheVisitOnShow();
    Leave(1);
    Until("HomePanel");
    Wait(1);
    EXPECT_TRUE(headless::IsTappable(*Find(Row())));
  }
}

// A message from the service while the player leaves the game, a clan's kick or the account taken up on another
// device: it is shown over the host's page once the exit is done, its OK takes the tap, and the game opens again.
TEST_P(GameExits, AMessageThatArrivesDuringTheExitIsShownOverTheHostAndTheGameOpensAgain) {
  StartOnThePage();
  const std::pair<const char*, realtime::Value> messages[] = {{"isKickedOutOfClan", true},
                                                              {"lastConnectedDevice", "tablet"}};
  for (const auto& [key, value] : messages) {
    SCOPED_TRACE(key);
    Enter();
    Leave(1);
    Frames(2);
    platform::RealtimeClient().EmbeddedService()->Commit({{fmt::format("users/{}/{}", Uid(), key), value}});
    Until("OkCancelPanel");
    Wait(0.5);
    Look(fmt::format("{}-exit-{}", GetParam().game, key));
    EXPECT_TRUE(headless::IsTappable(*Find("Buttons/OK")));
    TryTap("Buttons/OK");
    Until("HomePanel");
    Wait(0.5);
    Enter();
    Wait(1);
    ExpectTheVisitOnShow();
    Leave(1);
    Until("HomePanel");
    Wait(1);
  }
}

std::string GameOf(const testing::TestParamInfo<Way>& info) { return info.param.game; }

INSTANTIATE_TEST_SUITE_P(Games, GameExits, testing::Values(kDroviq, kPavlune, kSpindrel), GameOf);
INSTANTIATE_TEST_SUITE_P(Games, DoubleLeave, testing::Values(kDroviq, kSpindrel), GameOf);

}  // namespace
}  // namespace zembrel::test
