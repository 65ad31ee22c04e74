#include "headless/screen.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/minigames/mini_game_manager.h"
#include "support/journey/journey_test.h"

namespace zembrel::test {
namespace {

// A game's tag, the panel that a visit opens on, and its way out there.
struct Way {
  const char* game;
  const char* home;
  const char* leave;
  friend void PrintTo(const Way& way, std::ostream* out) { *out << way.game; }
};

constexpr Way kWays[] = {
    {"droviq", "Droviq_HomePanel", "Droviq_HomePanel/Exit"},
    {"pavlune", "HomePanel_Pavlune", "HomePanel_Pavlune/TopBar/Leave"},
    {"spindrel", "Spindrel_UIPanel", "Spindrel_UIPanel/Main/Back"},
};

class GameExits : public JourneyTest, public testing::WithParamInterface<Way> {
 protected:
  void StartOnThePage() {
    StartAtHome();
    Await(The<services::MiniGameManager>()->Downloading());
    Tap("MenuBar/3");
  }
  // With ZEMBREL_SHOTS=folder, leaves a picture there.
  void Look(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS")) Drive("shot {}/{}.png 540", folder, name);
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

// Leave tapped twice, and the game's row tapped as soon as the host's page takes taps again: the visit that follows
// keeps its screens, and leaves as the first did.
TEST_P(GameExits, AVisitBegunAtOnceAfterADoubleLeaveKeepsItsScreens) {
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

INSTANTIATE_TEST_SUITE_P(Games, GameExits, testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.game); });

}  // namespace
}  // namespace zembrel::test
