#include "platform/database.h"
#include "social/ui/leaderboards/lists/leaderboard_view.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

class ToggleBoardTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    for (const char* id : {"ann", "bob"}) {
      SeedPlayer(id);
      Seed(fmt::format("usersLeaderboard/{}/level", id), id == std::string("ann") ? 30 : 20);
    }
  }

  void Open() {
    panel = Await(stack->PushAsync("ToggleBoardsPanel"));
    Wait(1);
  }
  std::string Label(const std::string& tab) const { return TextOf("Players/Scopes/" + tab); }

  Ref<ui::UIPanel> panel;
};

TEST_F(ToggleBoardTest, TheLocalTabNamesAShortRegionAndTheCountryTabAKnownCountry) {
  const std::string fifty(50, 'x');
  struct Case {
    std::string region;
    std::string local;
  };
  const Case cases[] = {{"fr_idf_paris", "idf"},
                        {"fr_default_paris", "Local"},
                        {"fr_" + fifty + "_paris", fifty},
                        {"fr_" + fifty + "y_paris", "Local"},
                        {"fr-idf", "fr-idf"},
                        {"default", "Local"},
                        {"", "Local"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.region);
    Seed("users/" + me.id + "/region", test.region);
    Open();
    EXPECT_EQ(Label("LocalTab"), test.local);
    EXPECT_EQ(Label("CountryTab"), "Country");
    EXPECT_EQ(Label("WorldTab"), "World");
    Await(stack->Pop());
    Wait(3);
  }
}

TEST_F(ToggleBoardTest, ABoardThatHasRowsIsNotReadAgain) {
  Open();
  EXPECT_THAT(TextOf("Players/WorldList"), StartsWith("1 Player ann 31"));
  me.Client().GoOffline();
  Tap("Players/Scopes/LocalTab");
  Tap("Players/Scopes/WorldTab");
  Wait(root->NetworkTimeout() + 1);
  EXPECT_THAT(TextOf("Players/WorldList"), StartsWith("1 Player ann 31"));
  EXPECT_FALSE(IsVisible("Players/Failed"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("could not be loaded"))) << "only the local board's";
}

}  // namespace
}  // namespace zembrel::social
