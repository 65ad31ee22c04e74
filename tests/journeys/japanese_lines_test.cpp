#include <algorithm>

#include "engine/canvas/text.h"
#include "headless/screen.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/pavlune/player_data.h"
#include "platform/database.h"
#include "services/localization/localization.h"
#include "services/minigames/mini_game_manager.h"
#include "social/ui/core/container.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

// Japanese runs without spaces, so a label too narrow for it breaks after any character, inside a word too ("リ" at
// a line's end, "セット" on the next). The rules, questions and tips of these screens say where their lines end, and
// none of their labels breaks a line by itself.
class JapaneseLines : public ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    record.language = "JA";
  }
  // Each label of that panel has the lines that its text asks for.
  void ExpectOwnLines(const std::string& panel) {
    Wait(1);
    int labels = 0;
    for (const headless::Sighting& sighting : headless::VisibleObjects()) {
      if (("/" + sighting.path).find("/" + panel + "/") == std::string::npos) continue;
      const Ref<Text> label = sighting.object->Get<Text>();
      const std::string text = headless::OwnText(*sighting.object);
      if (!label || text.empty()) continue;
      ++labels;
      EXPECT_EQ(label->Layout().lines.size(), std::ranges::count(text, '\n') + 1) << panel << ": " << text;
    }
    EXPECT_GT(labels, 0) << panel;
  }
  // Droviq's streak rules, its help toasts, the tips of its booster choice and the page of its quit question.
  void ExpectDroviqsOwnLines() {
    EnterFromPage3("droviq", "Droviq_HomePanel");
    Tap("Streak");
    Until("Droviq_WinningStreakInfoPanel");
    ExpectOwnLines("Droviq_WinningStreakInfoPanel");
    Close();
    Tap("Settings");
    Until("Droviq_SettingPanel");
    Tap("Droviq_SettingPanel/Window/Support");
    Until("SupportPanel");
    for (const char* button : {"SupportPanel/Window/Help", "SupportPanel/Window/Create"}) {
      Tap(button);
      ExpectOwnLines("SupportPanel/PromptToast");
      Wait(3);
    }
    Close();
    Close();
    // From level 18 the choice of boosters tells what a streak brings, and a quit on a streak what it loses.
    Await(platform::SetValueAsync(minigames::droviq::PlayerDB_Droviq::GetReference("level"), 18));
    Await(platform::SetValueAsync(minigames::droviq::PlayerDB_Droviq::GetReference("winStreak"), 2));
    Drive("sync");
    Tap("Droviq_HomePanel/Exit");
    Until("HomePanel");
    EnterFromPage3("droviq", "Droviq_HomePanel");
    Tap("Play");
    Until("BoosterSelectPanel");
    Tap("BoosterSelectPanel/Window/Streak/Info");
    ExpectOwnLines("BoosterSelectPanel/Window/Tips");
    Tap("BoosterSelectPanel/Window/Tips");
    Tap("BoosterSelectPanel/Window/Play");
    Wait(5);
    Tap("TopBar/Pause");
    Until("PausePanel");
    Tap("PausePanel/Window/Quit");
    Until("QuitLevelPopupPanel");
    Tap("QuitLevelPopupPanel/Window/Quit");
    ExpectOwnLines("QuitLevelPopupPanel/Window/Pages/Page2");
  }
  // The city's streak rule, and what it says of a level that was never downloaded, with the service down.
  void ExpectPavlunesOwnLines() {
    EnterFromPage3("pavlune", "HomePanel_Pavlune");
    Tap("HomePanel_Pavlune/Streak/Info");
    Until("Pavlune_WinningStreakInfoPanel");
    ExpectOwnLines("Pavlune_WinningStreakInfoPanel");
    Close();
    // A level that was never downloaded, with the service down.
    Tap("TopBar/Leave");
    Until("HomePanel");
    Await(platform::SetValueAsync(pavlune::PlayerDB_Pavlune::Qzv_RealLevel(), 40));
    Drive("net down");
    EnterFromPage3("pavlune", "HomePanel_Pavlune");
    Tap("HomePanel_Pavlune/Play");
    Until("NoNetworkTipsPanel_Pavlune");
    ExpectOwnLines("NoNetworkTipsPanel_Pavlune");
  }
  void ExpectHostsOwnLines() {
    for (const char* panel : {"WinningStreakInfoPanel", "RateUsPanel"}) {
      Open(panel, false);
      ExpectOwnLines(panel);
      Await(drive::FrontStack()->Pop());
    }
    Tap("StartPage/Settings");
    Until("HomeSettingPanel");
    ExpectOwnLines("HomeSettingPanel");
    Tap("AccountLinkButton");
    UntilVisible("IdentityDialog/Window/Close");
    ExpectOwnLines("IdentityDialog");
    Tap("IdentityDialog/Window/Close");
    Tap("HomeSettingPanel/Window/Close");
    Until("HomePanel");
    Tap("StartPage/Profile");
    Until("ProfilePanel");
    ExpectOwnLines("ProfilePanel");
    Tap("Actions/Edit");
    Until("ProfileEditPanel");
    ExpectOwnLines("ProfileEditPanel");
    Tap("NameBox/Rename");
    Until("RenamePanel");
    ExpectOwnLines("RenamePanel");
    // A name that the rule refuses, for its middle dot, and the toast that says why.
    Tap("RenamePanel/Window/NameField");
    Drive("key ctrl+a");
    Drive("key backspace");
    Drive("type アンナ・カレーニナ");
    Tap("RenamePanel/Window/OK");
    ExpectOwnLines("PromptToast");
  }
  // The toasts too wide for one line: a refused clan, a card that cannot be asked for or sent, a saved report and a
  // mini-game that did not start.
  void ExpectLongToastsOwnLines() {
    for (const char* key : {"clanRequestNeedsNoClan", "clanLevelTooLow", "cardCannotAsk", "cardNotAskedFor",
                            "cardNotCollectedYet", "feedbackSaved", "gamesStartFailed"}) {
      social::Prompt().ShowMsg(services::Tr(key));
      ExpectOwnLines("PromptToast");
      Wait(2);
    }
  }
  void ExpectCalendarsOwnLines() {
    Open("CalendarPanel");
    Until("CalendarPanel");
    Tap("Right");
    ASSERT_TRUE(IsVisible("Future"));
    ExpectOwnLines("CalendarPanel");
    Tap("Left");
    Tap("Day20");
    ExpectOwnLines("CalendarPanel");
    Tap("Left");
    ASSERT_TRUE(IsVisible("Closed"));
    ExpectOwnLines("CalendarPanel");
  }
  void ExpectEmptyListsOwnLines() {
    Tap("MenuBar/0");
    Wait(1);
    for (const char* tab : {"ClassicTab", "AdventureTab", "ClansTab", "WeeklyTab"}) {
      Tap(std::string("Kinds/") + tab);
      Wait(2);
      ExpectOwnLines("HomePanel");
    }
    Tap("MenuBar/2");
    Wait(2);
    ExpectOwnLines("HomePanel");
    Tap("CreateTab");
    Wait(1);
    ExpectOwnLines("HomePanel");
  }
  void ExpectEmptyFriendsOwnLines() {
    Tap("MenuBar/2");
    Wait(1);
    Tap("FriendsTab");
    UntilVisible("Empty/Label");
    ExpectOwnLines("FriendsView");
    Tap("SuggestedTab");
    UntilVisible("Empty/Label");
    ExpectOwnLines("FriendsView");
    Tap("FindFriend");
    Until("AddFriendsPanel");
    ExpectOwnLines("AddFriendsPanel");
  }
  void Close() {
    Drive("key escape");
    Wait(1);
  }
  void EnterFromPage3(const std::string& game, const std::string& home) {
    Tap("MenuBar/3");
    RunUntil(
        [&] {
          const auto& games = The<services::MiniGameManager>()->games;
          return std::ranges::all_of(games, [](const Ref<services::MiniGame>& one) { return one->IsGameDownload(); });
        },
        120);
    Wait(1);
    Tap("MiniGames/" + game);
    Until(home);
    Wait(2);
  }
};

// Chinese runs without spaces as well.
class ChineseLines : public JapaneseLines {
 public:
  void SetUp() override {
    JapaneseLines::SetUp();
    record.language = "ZH";
  }
};

TEST_F(JapaneseLines, TheHostsRulesAndQuestionsBreakWhereTheirTextsDo) {
  Launch();
  ExpectHostsOwnLines();
}

TEST_F(ChineseLines, TheHostsRulesAndQuestionsBreakWhereTheirTextsDo) {
  Launch();
  ExpectHostsOwnLines();
}

TEST_F(JapaneseLines, LongToastsBreakWhereTheirTextsDo) {
  Launch();
  ExpectLongToastsOwnLines();
}

TEST_F(ChineseLines, LongToastsBreakWhereTheirTextsDo) {
  Launch();
  ExpectLongToastsOwnLines();
}

TEST_F(JapaneseLines, TheCalendarsCaptionsBreakWhereTheirTextsDo) {
  Launch();
  ExpectCalendarsOwnLines();
}

TEST_F(ChineseLines, TheCalendarsCaptionsBreakWhereTheirTextsDo) {
  Launch();
  ExpectCalendarsOwnLines();
}

TEST_F(JapaneseLines, EmptyBoardsAndClanListsBreakWhereTheirTextsDo) {
  Launch();
  ExpectEmptyListsOwnLines();
}

TEST_F(ChineseLines, EmptyBoardsAndClanListsBreakWhereTheirTextsDo) {
  Launch();
  ExpectEmptyListsOwnLines();
}

TEST_F(JapaneseLines, AnEmptyFriendsListAndNoSuggestionsBreakWhereTheirTextsDo) {
  Launch();
  ExpectEmptyFriendsOwnLines();
}

TEST_F(ChineseLines, AnEmptyFriendsListAndNoSuggestionsBreakWhereTheirTextsDo) {
  Launch();
  ExpectEmptyFriendsOwnLines();
}

TEST_F(JapaneseLines, DroviqsRulesTipsAndPopUpsBreakWhereTheirTextsDo) {
  Launch();
  ExpectDroviqsOwnLines();
}

TEST_F(ChineseLines, DroviqsRulesTipsAndPopUpsBreakWhereTheirTextsDo) {
  Launch();
  ExpectDroviqsOwnLines();
}

TEST_F(JapaneseLines, PavlunesRulesAndPopUpsBreakWhereTheirTextsDo) {
  Launch();
  ExpectPavlunesOwnLines();
}

TEST_F(ChineseLines, PavlunesRulesAndPopUpsBreakWhereTheirTextsDo) {
  Launch();
  ExpectPavlunesOwnLines();
}

}  // namespace
}  // namespace zembrel::test
