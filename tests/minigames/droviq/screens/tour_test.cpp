// Every screen of the game opens in three languages, one of them read from the right, without a missing text, sprite
// or sound. With ZEMBREL_SHOTS set, each is also saved as a picture.

#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "minigames/droviq/screens/offers.h"
#include "screens_fixture.h"
#include "shell/cloud/player_db.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {
namespace {

class Tour : public test::DroviqScreens, public testing::WithParamInterface<std::string> {
 protected:
  // The host's texts, which turn the screens round for a language read from the right, speak it too.
  Tour() : DroviqScreens(GetParam()) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(GetParam()));
    Settle();
  }

  void See(const std::string& panel, const std::function<void()>& open) {
    open();
    RunUntil([&] { return Top() == panel; });
    Shot(GetParam() + "-" + panel);
    // The grey stand-in for an ad that cannot be watched looks out of use and takes no tap.
    const auto grey = Stack().TopPanel()->GetObject().FindDeep("AdGrey");
    if (grey && grey->IsActiveInHierarchy()) {
      ++greyAds;
      EXPECT_FALSE(headless::IsTappable(*grey)) << panel;
    }
    Await(Stack().Pop(1));
    Settle();
  }

  int greyAds = 0;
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
  EXPECT_EQ(greyAds, 6) << "without an ad to watch, the offers show their grey ad";
}

// Down the lives' window, what shows stands one under the other as closely with the bank's button as without it, and
// the window is as tall as they are: a hidden bank leaves no empty band, whatever the length of the language's words.
// The buttons' icons stand on the side that the language is read from.
TEST_P(Tour, TheLivesWindowClosesUpOverAHiddenBank) {
  SetStored(social::User::Lives(), 3);
  // The bands between the window's top, each part that shows, and its bottom, less the one below the bank's button.
  const auto bands = [&](int banked) {
    SetStored(social::User::LivesBankCnt(), banked);
    Open("GetMoreLivesPanel");
    Wait(1);
    Shot(GetParam() + "-GetMoreLivesPanel-" + std::to_string(banked));
    const Object& window = *Stack().TopPanel()->GetObject().FindDeep("Window");
    for (const char* icon : {"Refill/Coin", "Bank/Icon"}) {
      const Object& shown = *window.Find(icon);
      if (!shown.IsActiveInHierarchy()) continue;
      EXPECT_EQ(ScreenRect(shown).Center().x > ScreenRect(window).Center().x, GetParam() == "AR") << icon;
    }
    const Rect frame = ScreenRect(window);
    std::vector<Rect> down{{frame.min, {frame.size.x, 0}}};
    std::optional<std::size_t> bank;
    for (const std::string name : {"Heart", "Next", "Refill", "Bank", "Ad", "AdGrey"}) {
      const Ref<Object> part = window.Find(name);
      if (!part->IsActiveInHierarchy()) continue;
      if (name == "Bank") bank = down.size();
      down.push_back(ScreenRect(*part));
    }
    down.push_back({{frame.min.x, frame.Max().y}, {frame.size.x, 0}});
    if (std::abs(down.back().min.y - down[1].Center().y) < std::abs(down.front().min.y - down[1].Center().y)) {
      std::swap(down.front(), down.back());
    }
    std::vector<float> gaps;
    for (std::size_t i = 1; i < down.size(); ++i) {
      if (i - 1 == bank) continue;
      gaps.push_back(std::max(down[i - 1].min.y - down[i].Max().y, down[i].min.y - down[i - 1].Max().y));
    }
    Await(Stack().Pop(1));
    Settle();
    return std::pair{gaps, bank.has_value()};
  };
  const auto [withBank, bankShows] = bands(2);
  const auto [without, bankShowsEmpty] = bands(0);
  EXPECT_TRUE(bankShows);
  EXPECT_FALSE(bankShowsEmpty);
  ASSERT_EQ(without.size(), withBank.size());
  for (std::size_t i = 0; i < without.size(); ++i) EXPECT_NEAR(without[i], withBank[i], 1) << "band " << i;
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

// The home's way out stands in the bottom corner that a line starts from, and the developer's button across from it.
TEST_P(Tour, TheHomesExitStandsWhereALineStarts) {
  Open("Droviq_HomePanel");
  const Ref<Object> home = Stack().TopPanel()->GetObject().FindDeep("Exit");
  const Ref<Object> debug = Stack().TopPanel()->GetObject().FindDeep("Debug");
  debug->SetActive(true);  // as with the developer's keys on
  Settle();
  const float middle = ScreenRect(*Stack().TopPanel()->GetObject().FindDeep("Sky")).Center().x;
  const float side = GetParam() == "AR" ? 1 : -1;
  EXPECT_GT(side * (ScreenRect(*home).Center().x - middle), 0);
  EXPECT_LT(side * (ScreenRect(*debug).Center().x - middle), 0);
}

// The pot that an ad break on the game's stack fills reads as the host's own does: its coin stands where a line starts.
TEST_P(Tour, TheAdBreaksPotStandsItsCoinWhereALineStarts) {
  Open<int>("AddCoinPanel", 1250);
  Shot(GetParam() + "-AddCoinPanel");
  const Object& pot = *Stack().TopPanel()->GetObject().FindDeep("Pot");
  EXPECT_EQ(ScreenRect(*pot.Find("Icon")).Center().x > ScreenRect(*pot.Find("Label")).Center().x, GetParam() == "AR");
}

INSTANTIATE_TEST_SUITE_P(Languages, Tour, testing::Values("EN", "DE", "AR"));

}  // namespace
}  // namespace zembrel::minigames::droviq
