#include "engine/canvas/input.h"
#include "engine/mesh/lighting.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "services/minigames/mini_game_manager.h"
#include "support/journey/journey_test.h"

namespace zembrel::test {
namespace {

class DroviqJourney : public JourneyTest {
 public:
  // Home, page 3, and into Droviq once its download is done.
  void EnterDroviq() {
    Drive("tap MenuBar/3");
    RunUntil([&] { return The<services::MiniGameManager>()->games.front()->IsGameDownload(); }, 120);
    Drive("wait 1");
    Drive("tap MiniGames/droviq");
    Until("Droviq_HomePanel");
  }
  int Stored(const std::string& path) { return Drive("db {}", path).get<int>(); }
};

TEST_F(DroviqJourney, FromPageThreeAPlayerWinsTheFirstLevelLeavesAndComesBackToTheHostAsHeLeftIt) {
  StartAtHome();
  const Ambient hostAmbient = Shared<RenderSettings>().GetAmbient();
  EnterDroviq();
  EXPECT_FALSE(Shared<Input>().IsMultiTouchEnabled());
  Drive("tap Play");
  Until("BoosterSelectPanel");
  Drive("tap BoosterSelectPanel/Window/Play");
  Drive("wait 3");
  EXPECT_EQ(Drive("pile")["state"], "Start");
  EXPECT_EQ(Stored(fmt::format("users/{}/lives", Uid())), 4);
  Drive("autopick 12");
  Until("VictoryPanel");
  Drive("wait 1");
  EXPECT_EQ(Stored(fmt::format("users/{}/lives", Uid())), 5);
  EXPECT_EQ(Stored(fmt::format("droviq/users/{}/level", Uid())), 1);
  EXPECT_EQ(Stored(fmt::format("userStats/{}/firstTryWins", Uid())), 1);

  Drive("wait 3");
  Drive("tap Continue");
  Until("Droviq_HomePanel");
  Drive("tap Exit");
  Until("HomePanel");
  EXPECT_EQ(Shared<RenderSettings>().GetAmbient(), hostAmbient);
  EXPECT_TRUE(Shared<Input>().IsMultiTouchEnabled());
  EXPECT_EQ(minigames::droviq::Droviq_QuoteHelper::Existing(), nullptr);

  EnterDroviq();
  EXPECT_NE(minigames::droviq::Droviq_QuoteHelper::Existing(), nullptr);
}

}  // namespace
}  // namespace zembrel::test
