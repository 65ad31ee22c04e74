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

}  // namespace
}  // namespace zembrel::minigames::droviq
