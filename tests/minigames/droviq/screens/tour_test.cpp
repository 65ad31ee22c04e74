// Every screen of the game opens in three languages, one of them read from the right, without a missing text, sprite
// or sound. With ZEMBREL_SHOTS set, each is also saved as a picture.

#include "engine/canvas/canvas_group.h"
#include "minigames/droviq/screens/offers.h"
#include "screens_fixture.h"
#include "shell/cloud/player_db.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {
namespace {

class Tour : public test::DroviqScreens, public testing::WithParamInterface<std::string> {
 protected:
  Tour() : DroviqScreens(GetParam()) {}

  void See(const std::string& panel, const std::function<void()>& open) {
    open();
    RunUntil([&] { return Top() == panel; });
    Shot(GetParam() + "-" + panel);
    Await(Stack().Pop(1));
    Settle();
  }
};

TEST_P(Tour, EveryPanelOpens) {
  SetStored(PlayerDB_Droviq::level(), 17);
  SetStored(PlayerDB_Droviq::winStreak(), 2);
  SetStored(PlayerDB_Droviq::winningStreak(), 7);
  SetStored(PlayerDB_Droviq::lightningInv(), 2);
  SetStored(shell::PlayerDB::Coins(), 1250);
  SetStored(social::User::Lives(), 3);
  for (const std::string panel :
       {"Droviq_HomePanel", "PausePanel", "QuitLevelPopupPanel", "TimeUpPanel", "OutOfSpacePanel", "LevelFailedPanel",
        "VictoryPanel", "Droviq_SettingPanel", "LanguagePanel", "SupportPanel", "Droviq_WinningStreakInfoPanel",
        "OutOfLivesPanel", "GetMoreLivesPanel"}) {
    See(panel, [&] { Open(panel); });
  }
  See("BoosterSelectPanel", [&] { Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 17, .winStreak = 2}); });
  See("BoosterPurchasePanel", [&] {
    Open<BoosterInputParameter>("BoosterPurchasePanel", {.Cost = 190,
                                                         .ItemCount = 3,
                                                         .ItemName = "SUPER LIGHTNING",
                                                         .IconName = "SuperLightning",
                                                         .Type = BoosterType::Lightning});
  });
  See("InGameItemPurchasePanel", [&] {
    Open<InGameItemInputParameter>("InGameItemPurchasePanel",
                                   {"notEnoughBoostersPopupShuffle", "Shuffle", 3, 190, InGameItemType::Shuffle});
  });
}

// The level's own panel and the frost that the freeze booster lays over it.
TEST_P(Tour, TheInLevelPanelAndTheFrostOverIt) {
  SetStored(PlayerDB_Droviq::level(), 9);
  SetStored(PlayerDB_Droviq::magnetInv(), 2);
  SetStored(PlayerDB_Droviq::undoInv(), 0);
  const Ref<Object> canvas = game->FindDeep("GamePlayCanvas");
  Instantiate("RuntimeGamePanel", canvas, "droviq");
  Open("GamePlayEffectPanel");
  Publish(GameState::Start);
  Shot(GetParam() + "-RuntimeGamePanel");
  Publish(GameState::Freeze);
  Wait(2.5);
  const auto frost = game->FindDeep("Frost")->Get<CanvasGroup>();
  EXPECT_FLOAT_EQ(frost->Alpha(), 1);
  Shot(GetParam() + "-Frost");
  Publish(GameState::Defreeze);
  Wait(1);
  EXPECT_FLOAT_EQ(frost->Alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, Tour, testing::Values("EN", "DE", "AR"));

}  // namespace
}  // namespace zembrel::minigames::droviq
