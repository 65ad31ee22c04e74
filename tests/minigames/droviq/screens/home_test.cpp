// The home screen's actions that only a developer reaches, by name.

#include "screens_fixture.h"

namespace zembrel::minigames::droviq {
namespace {

class Home : public test::DroviqScreens {};

// The page's two test actions: one gives a thousand coins with the level stamp, the other takes every coin away.
TEST_F(Home, ThePagesTestActionsGiveAThousandCoinsAndTakeThemAll) {
  Open("Droviq_HomePanel");
  SetStored(shell::PlayerDB::Coins(), 250);
  const auto invoke = [&](const std::string& action) {
    bool found = false;
    for (const Ref<Component>& component : Find("Droviq_HomePanel/Page")->GetAll<Component>()) {
      found = component->Invoke(action) || found;
    }
    Settle();
    return found;
  };
  ASSERT_TRUE(invoke("OnAddCoinClicked"));
  EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 1250);
  EXPECT_EQ(TextOf("Droviq_HomePanel/TopMenu/Coins/Label"), "1250");
  ASSERT_TRUE(invoke("OnClearCoinClicked"));
  EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 0);
}

// The panel's input block: taps are ignored for 6 s from the last block laid, or until the block is lifted.
TEST_F(Home, ThePanelIgnoresTapsForSixSecondsOrUntilItTakesThemAgain) {
  Open("Droviq_HomePanel");
  const auto panelDoes = [&](const std::string& action) {
    for (const Ref<Component>& component : Find("Droviq_HomePanel")->GetAll<Component>()) component->Invoke(action);
  };
  const auto playSounds = [&] {
    TakeSounds();
    TryTap("Droviq_HomePanel/Play");
    Wait(0.5);
    const auto played = std::ranges::count(TakeSounds(), "IntoGame");
    // The booster choice that a tap opens goes again.
    while (Top() != "Droviq_HomePanel") {
      Await(Stack().Pop(1));
      Settle();
    }
    return played;
  };
  panelDoes("DisableAllInput");
  EXPECT_EQ(playSounds(), 0);
  Wait(4.5);
  EXPECT_EQ(playSounds(), 0);
  Wait(1);
  EXPECT_EQ(playSounds(), 1);

  // A block laid again starts its 6 s afresh.
  panelDoes("DisableAllInput");
  Wait(3);
  panelDoes("DisableAllInput");
  Wait(3);
  EXPECT_EQ(playSounds(), 0) << "the first block's time lifted the second";
  Wait(3);
  EXPECT_EQ(playSounds(), 1);

  panelDoes("DisableAllInput");
  EXPECT_EQ(playSounds(), 0);
  panelDoes("EnableAllInput");
  EXPECT_EQ(playSounds(), 1);
  EXPECT_EQ(TakeLog(LogLevel::Error), std::vector<std::string>(4, "EnableBlocksRaycastsAsync"));
}

}  // namespace
}  // namespace zembrel::minigames::droviq
