/*
 * Checks what the country, local and world tabs of the leaderboards say for a player's region and
 * language, and that going back to a board with rows does not read it again. The fixture seeds two
 * ranked players and opens the panel, and the tests then seed a region, read the tab labels and
 * compare them. Region and language are state that outlasts a panel: the language sits in one
 * shared localization instance, so each test that changes it sets it back to EN at its end.
 */
#include "engine/canvas/text.h"
#include "platform/database.h"
#include "social/ui/core/region.h"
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
      // The id is a char pointer, so one side is made a std::string to compare text and not
      // addresses. The higher level puts ann first on the world board.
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
  // Parentheses give fifty x's; braces would give the two characters "2x". Fifty is the longest
  // region name that the tab shows, and the added y below makes 51, which falls back to "Local".
  const std::string fifty(50, 'x');
  struct Case {
    std::string region;
    std::string local;
  };
  // The local name is the part after the first underscore, so "fr_idf_paris" gives "idf", while a
  // text with no underscore is shown whole. The lower-case "fr" matches no country, which is why
  // the country tab stays at "Country" in every case.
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

TEST_F(ToggleBoardTest, TheCountryTabNamesTheCountryOfTheRegionInThePlayersLanguage) {
  struct Case {
    std::string region;
    const char* language;
    std::string country;
  };
  // The first part of the region picks the country. An unknown one such as ZZ gets the general
  // word in the player's language, "País" in ES.
  const Case cases[] = {{"DE_BY_Munich", "EN", "Germany"},
                        {"DE_BY_Munich", "DE", "Deutschland"},
                        {"KR_default_Seoul", "JA", "韓国"},
                        {"RU_MOW_Moscow", "RU", "Россия"},
                        {"XK_default_Pristina", "FR", "Kosovo"},
                        {"EG_default_Cairo", "ES", "Egipto"},
                        {"XX_XX_XX", "EN", "Country"},
                        {"ZZ_default_Nowhere", "ES", "País"},
                        {"default_default_default", "ZH", "全国"},
                        {"", "EN", "Country"},
                        // Another text's key is no country.
                        {"no_default_Oslo", "EN", "Country"},
                        {"ok_default_x", "EN", "Country"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(fmt::format("{} in {}", test.region, test.language));
    services::Localization::Instance().SetLanguage(test.language);
    Seed("users/" + me.id + "/region", test.region);
    Open();
    EXPECT_EQ(Label("CountryTab"), test.country);
    Await(stack->Pop());
    Wait(3);
  }
  services::Localization::Instance().SetLanguage("EN");
}

TEST_F(ToggleBoardTest, TheCountryTabFollowsALanguageChosenWhileItIsOpen) {
  Seed("users/" + me.id + "/region", "FR_IDF_Paris");
  Open();
  EXPECT_EQ(Label("CountryTab"), "France");
  services::Localization::Instance().SetLanguage("ZH");
  // The panel is not opened again here, so the new name can only come from the open tab reacting
  // to the language.
  Wait(1);
  EXPECT_EQ(Label("CountryTab"), "法国");
  services::Localization::Instance().SetLanguage("EN");
}

// The page of boards that the home screen opens, and the recycled boards, have tabs of their own; they name the
// country and region as the toggle boards do, and all of them follow a change of region while they are open.
TEST_F(ToggleBoardTest, EveryBoardsTabsNameTheCountryAndRegionAndFollowAChangeOfEitherOrOfLanguage) {
  Seed("users/" + me.id + "/region", "DE_BY_Munich");
  Instantiate("LeaderboardsPage", stack->GetObject());
  for (const char* panel : {"RecycledBoardsPanel", "ToggleBoardsPanel"}) Await(stack->PushAsync(panel, false));
  Wait(1);
  struct Tabs {
    std::string path;
    bool namesRegion;  // else the third tab is the month's board
  };
  const Tabs tabSets[] = {{"LeaderboardsPage/AllTime/BestScores/Scopes", true},
                          {"RecycledBoardsPanel/Players/Scopes", false},
                          {"ToggleBoardsPanel/Players/Scopes", true}};
  struct Step {
    const char* language;
    // Empty keeps the region of the step before, so the order of steps matters: the JA step still
    // stands on FR_IDF_Paris and expects "IDF".
    std::string region;
    const char* country;
    const char* local;
  };
  const Step steps[] = {{"EN", "", "Germany", "BY"},
                        {"DE", "", "Deutschland", "BY"},
                        {"DE", "FR_IDF_Paris", "Frankreich", "IDF"},
                        {"JA", "", "フランス", "IDF"},
                        {"ES", "default_default_default", "País", "Local"},
                        {"EN", "XX_" + std::string(51, 'x') + "_Y", "Country", "Local"},
                        {"EN", "KR_default_Seoul", "South Korea", "Local"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(fmt::format("{} {}", step.language, step.region));
    services::Localization::Instance().SetLanguage(step.language);
    if (!step.region.empty()) Seed("users/" + me.id + "/region", step.region);
    Wait(1);
    for (const Tabs& tabs : tabSets) {
      EXPECT_EQ(TextOf(tabs.path + "/CountryTab"), step.country) << tabs.path;
      EXPECT_EQ(TextOf(tabs.path + "/LocalTab"), tabs.namesRegion ? step.local : services::Tr("demoMonth"))
          << tabs.path;
    }
  }
  // The page's other boards are named when they are first shown.
  for (int panel = 0; panel < 2; ++panel) Await(stack->Pop());
  Tap("LeaderboardsPage/Kinds/ClansTab");
  Wait(1);
  EXPECT_EQ(TextOf("LeaderboardsPage/AllTime/ClanLevels/Scopes/CountryTab"), "South Korea");
  services::Localization::Instance().SetLanguage("EN");
}

TEST_F(ToggleBoardTest, EveryCountrysNameFitsTheTabInEveryLanguageOnOrOff) {
  Open();
  // Inactive labels are included because a tab has separate texts for its on and off states, and a
  // name has to fit both.
  auto labels = Find("Players/Scopes/CountryTab")->GetAllInChildren<Text>(Inactive::Include);
  // The home screen's page has tabs of its own.
  const Ref<Object> page = Instantiate("LeaderboardsPage", stack->GetObject());
  for (const Ref<Text>& label :
       page->Find("AllTime/BestScores/Scopes/CountryTab")->GetAllInChildren<Text>(Inactive::Include)) {
    labels.push_back(label);
  }
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    Wait(1);
    const auto dictionary = services::Localization::Instance().Dictionary();
    for (const std::string& key : dictionary->Keys()) {
      // With an empty code the key is just the prefix that all country names share, which picks
      // them out of the dictionary.
      if (!key.starts_with(CountryNameKey(""))) continue;
      const std::string name = (*dictionary)[key];
      for (const Ref<Text>& label : labels) {
        label->SetText(name);
        EXPECT_FALSE(label->Layout().truncated) << fmt::format("{} {}: \"{}\" is cut short", language, key, name);
      }
    }
  }
  services::Localization::Instance().SetLanguage("EN");
}

TEST_F(ToggleBoardTest, ABoardThatHasRowsIsNotReadAgain) {
  Open();
  // The level seeded as 30 shows as 31.
  EXPECT_THAT(TextOf("Players/WorldList"), StartsWith("1 Player ann 31"));
  me.Client().GoOffline();
  Tap("Players/Scopes/LocalTab");
  Tap("Players/Scopes/WorldTab");
  // Waiting past the timeout lets any read begun offline fail, so a second read of the world board
  // would show up as another logged error.
  Wait(root->NetworkTimeout() + 1);
  EXPECT_THAT(TextOf("Players/WorldList"), StartsWith("1 Player ann 31"));
  EXPECT_FALSE(IsVisible("Players/Failed"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("could not be loaded"))) << "only the local board's";
}

}  // namespace
}  // namespace zembrel::social
