// The game's settings and language, which the game and the host both keep.

#include "engine/canvas/camera.h"
#include "engine/core/shared.h"
#include "engine/host/desktop.h"
#include "engine/scene/templates.h"
#include "minigames/droviq/screens/offers.h"
#include "screens_fixture.h"
#include "services/localization/localization.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::minigames::droviq {
namespace {

class Settings : public test::DroviqScreens {};

TEST_F(Settings, ASwitchFlipsItsSettingMovesItsKnobAndClosingFromAPauseResumes) {
  GameData_Droviq& data = Service<GameDataManager_Droviq>()->GameData;
  ASSERT_TRUE(data.bgm);
  PublishGameState(*Service<IEventBus>(), GameState::Pause);
  Open("Droviq_SettingPanel");
  Wait(0.5);
  EXPECT_NEAR(Find("Music/Knob")->LocalPosition().x, 287, 0.5f);
  Tap("Droviq_SettingPanel/Window/Music/Track");
  Wait(0.5);
  EXPECT_FALSE(data.bgm);
  EXPECT_TRUE(data.sfx);
  EXPECT_NEAR(Find("Music/Knob")->LocalPosition().x, 157, 0.5f);
  EXPECT_TRUE(IsVisible("Music/Track/Off"));

  states.clear();
  Tap("Droviq_SettingPanel/Window/Close");
  RunUntil([&] { return CurrentGameState() == GameState::Resume; });
  EXPECT_EQ(Top(), "");
}

// The back key presses the window's close button, so that a pause ends as it would by a tap.
TEST_F(Settings, TheBackKeyClosesTheSettingsAsTheirCloseButtonDoes) {
  PublishGameState(*Service<IEventBus>(), GameState::Pause);
  Open("Droviq_SettingPanel");
  Wait(0.5);
  PressKey("escape");
  RunUntil([&] { return CurrentGameState() == GameState::Resume; });
  EXPECT_EQ(Top(), "");
}

// The legal pages have no address by default: their buttons say so on the game's panel, as the host's do, until one
// is set.
TEST_F(Settings, TheLegalPagesSayTheyAreNotAvailableUntilTheyHaveAnAddress) {
  const std::vector<std::string>& opened = Shared<VirtualDesktop>().openedLinks;
  Open("Droviq_SettingPanel");
  Wait(0.5);
  for (const char* page : {"Legal/Privacy", "Legal/Terms"}) {
    Tap(page);
    Wait(0.3);
    EXPECT_EQ(TextOf("PromptToast"), services::Tr("linkUnavailable")) << page;
    EXPECT_THAT(Find("PromptToast/Box")->Path(), testing::HasSubstr("Droviq_SettingPanel/"))
        << "on the game's panel, which covers the host's";
  }
  EXPECT_THAT(opened, testing::IsEmpty());
  Service<DroviqGamePlayConfig>()->termsConditions = "https://example.test/terms";
  Tap("Legal/Terms");
  EXPECT_THAT(opened, testing::ElementsAre("https://example.test/terms"));
}

// In a language read from the right, as on the host's screens, a switch's row, the streak badge and the languages'
// ticks turn round: the switch comes before its name, on lies at its left end, and the flame leads from the right.
TEST_F(Settings, InArabicTheSwitchesTheStreakBadgeAndTheTicksRunFromTheRight) {
  Await(services::Localization::Instance().Dictionary()->LoadAsync("AR"));
  const auto middle = [&](const std::string& path) { return ScreenRect(*Find(path)).Center().x; };
  for (const char* panel : {"Droviq_SettingPanel", "PausePanel"}) {
    Open(panel);
    Wait(0.5);
    const std::string music = std::string(panel) + "/Window/Music/";
    EXPECT_GT(middle(music + "Label"), middle(music + "Track")) << panel;
    EXPECT_GT(middle(music + "Icon"), middle(music + "Label")) << panel;
    EXPECT_LT(middle(music + "Knob"), middle(music + "Track")) << panel << ": on, at the left end";
    Tap(music + "Track");
    Wait(0.5);
    EXPECT_GT(middle(music + "Knob"), middle(music + "Track")) << panel << ": off, at the right end";
    Tap(music + "Track");
    Wait(0.5);
    Await(Stack().Pop(1));
    Settle();
  }
  // The legal pages and who the player is come in the order of the other rows, from the right.
  Open("Droviq_SettingPanel");
  EXPECT_GT(middle("Legal/Privacy"), middle("Legal/Terms"));
  EXPECT_GT(middle("Who/Id"), middle("Who/Version"));
  Await(Stack().Pop(1));
  Settle();
  Open("Droviq_HomePanel");
  EXPECT_GT(middle("Streak/Flame"), middle("Streak/Count"));
  EXPECT_GT(middle("Streak/Count"), middle("Streak/Info"));
  Open("LanguagePanel");
  EXPECT_GT(middle("Content/EN/Label"), middle("Content/EN/Tick")) << "the chosen language's tick ends its row";
}

// The social sign-in is offered only where the settings record switches it on and no level is running; the window
// then grows by its row, and no row lies over another or outside the window.
TEST_F(Settings, TheSignInButtonShowsByItsSwitchAndPushesTheLegalPagesDown) {
  struct Case {
    int showLoginSwitch;
    bool inGame;
    bool shown;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{1, true, false}}) {
    Service<GameDataManager_Droviq>()->GameData.showLoginSwitch = c.showLoginSwitch;
    Service<GameDataManager_Droviq>()->PlayerData.isInGame.Set(c.inGame);
    Open("Droviq_SettingPanel");
    Wait(0.5);
    const std::string label = fmt::format("switch {}, in a level {}", c.showLoginSwitch, c.inGame);
    ASSERT_EQ(IsVisible("SocialLogin"), c.shown) << label;
    EXPECT_FALSE(IsVisible("PlatformLogin")) << label;
    std::vector<std::string> rows = {"Music", "Sound", "Vibrate", "Language", "Support", "Legal", "Who"};
    if (c.shown) rows.push_back("SocialLogin");
    const Rect window = ScreenRect(*Find("Droviq_SettingPanel/Window"));
    const auto inside = [&](const Rect& row) {
      return row.min.x >= window.min.x - 0.5f && row.min.y >= window.min.y - 0.5f &&
             row.Max().x <= window.Max().x + 0.5f && row.Max().y <= window.Max().y + 0.5f;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
      const Rect row = ScreenRect(*Find("Window/" + rows[i]));
      EXPECT_TRUE(inside(row)) << label << ": " << rows[i] << " leaves the window";
      for (size_t j = i + 1; j < rows.size(); ++j) {
        EXPECT_FALSE(row.Overlaps(ScreenRect(*Find("Window/" + rows[j]))))
            << label << ": " << rows[i] << " and " << rows[j];
      }
    }
    if (c.shown) Shot("SignIn");
    Await(Stack().Pop(1));
    Settle();
  }
}

TEST_F(Settings, ClosingFromTheHomeScreenPublishesNothing) {
  Open("Droviq_SettingPanel");
  states.clear();
  Tap("Droviq_SettingPanel/Window/Close");
  RunUntil([&] { return Top().empty(); });
  Settle();
  EXPECT_THAT(states, testing::IsEmpty());
}

// The game's second settings panel, which none of its screens opens: closed from a pause it sounds and resumes the
// level, and a button that its layout binds to the notification flips that setting each time.
TEST_F(Settings, TheOtherSettingsPanelSoundsAsItClosesAndItsLayoutsButtonFlipsTheNotification) {
  Shared<Templates>().AddText("SettingPanel", R"(<Dialog title="@dqSettingsTitle" window="860 1220" onClose="">
    <SettingPanel bgmBtn="Music" soundBtn="Sound" vibrateBtn="Vibrate" languageBtn="Language" termsBtn="Legal/Terms"
                  privacyBtn="Legal/Privacy" closeBtn="Close" socialLoginButton="SocialLogin"
                  platformLoginButton="PlatformLogin"/>
    <DqSwitch name="Music" type="Music" text="@dqSettingsMusic" anchor="top" pos="0 -140"/>
    <DqSwitch name="Sound" type="Sound" text="@dqSettingsSound" anchor="top" pos="0 -280"/>
    <DqSwitch name="Vibrate" type="Vibrate" text="@dqSettingsVibrate" anchor="top" pos="0 -420"/>
    <IconTextButton name="Language" icon="icon_globe" text="@dqSettingsLanguage" anchor="top" pos="0 -580"/>
    <IconTextButton name="Notification" icon="icon_help" text="" anchor="top" pos="0 -770"
                    onClick="NotificationOnClick"/>
    <IconTextButton name="SocialLogin" icon="icon_user" text="" anchor="top" pos="0 -960" active="false"/>
    <IconTextButton name="PlatformLogin" icon="icon_link" text="" anchor="top" pos="0 -960" active="false"/>
    <Object name="Legal" anchor="bottom" pos="0 150" size="760 110">
      <Text name="Privacy" style="note" raycastTarget="true" anchor="left" size="360 110"><Button/></Text>
      <Text name="Terms" style="note" raycastTarget="true" anchor="right" size="360 110"><Button/></Text>
    </Object>
  </Dialog>)",
                              "droviq");
  GameData_Droviq& data = Service<GameDataManager_Droviq>()->GameData;
  ASSERT_FALSE(data.notification);
  PublishGameState(*Service<IEventBus>(), GameState::Pause);
  Open("SettingPanel");
  Tap("SettingPanel/Window/Notification");
  EXPECT_TRUE(data.notification);
  Tap("SettingPanel/Window/Notification");
  EXPECT_FALSE(data.notification);

  TakeSounds();
  Tap("SettingPanel/Window/Close");
  RunUntil([&] { return CurrentGameState() == GameState::Resume; });
  EXPECT_THAT(TakeSounds(), testing::Contains("CloseButton"));
  EXPECT_EQ(Top(), "");
}

// The game's exit saves the data and lets go of the game's services, and its objects go at the end of the frame; a
// settings panel whose closing ends in that frame saves nothing.
TEST_F(Settings, APanelThatFinishesClosingAsTheVisitEndsAsksNothingOfTheGame) {
  Open("Droviq_SettingPanel");
  const Ref<ui::UIStack> stack(&Stack());
  const Ref<ui::UIPanel> panel = stack->TopPanel();
  stack->Pop().Forget();
  Frames(1);
  ASSERT_TRUE(panel);
  Droviq_QuoteHelper::ClearInstance();
  panel->Invoke("OnExitAnimFinish");
  Settle();
  EXPECT_FALSE(game);
  EXPECT_EQ(Droviq_QuoteHelper::Existing(), nullptr);
}

// All eight languages stand in view without a scroll, each under its own name as a label draws it: Arabic's joined
// and from the right, in the letters' shaped forms.
TEST_F(Settings, TheLanguagesAreAllInViewEachUnderItsOwnName) {
  Open("LanguagePanel");
  const Rect list = ScreenRect(*Find("LanguagePanel/Window/List"));
  const std::pair<const char*, const char*> names[] = {{"EN", "English"},  {"ES", "Español"}, {"DE", "Deutsch"},
                                                       {"FR", "Français"}, {"RU", "Русский"}, {"JA", "日本語"},
                                                       {"ZH", "简体中文"}, {"AR", "ﺔﻴﺑﺮﻌﻟﺍ"}};
  for (const auto& [code, name] : names) {
    EXPECT_EQ(TextOf(std::string("List/Content/") + code + "/Label"), name) << code;
    const Rect row = ScreenRect(*Find(std::string("List/Content/") + code));
    EXPECT_TRUE(row.min.y >= list.min.y && row.Max().y <= list.Max().y) << code << " lies outside the list's view";
  }
}

TEST_F(Settings, ALanguageIsKeptByTheGameAndByTheHostsSaveRecord) {
  Open("LanguagePanel");
  Tap("DE");
  Settle();
  EXPECT_EQ(Service<GameDataManager_Droviq>()->PlayerData.Language.Get(), "DE");
  EXPECT_EQ(services::Localization::Instance().Language(), "DE");
  EXPECT_EQ(Provided<shell::GameConfigDao>().language, "DE");
}

// A language chosen in the game puts the game's own texts into it at once, on the panels open and on those that open
// later, and its tick moves to it.
TEST_F(Settings, AChosenLanguageTurnsTheGamesOwnTextsAndMovesTheTick) {
  Open("Droviq_HomePanel");
  Open("Droviq_SettingPanel");
  Open("LanguagePanel");
  Tap("List/Content/DE");
  Settle();
  Shot("ChosenLanguage");
  EXPECT_TRUE(IsVisible("List/Content/DE/Tick"));
  EXPECT_FALSE(IsVisible("List/Content/EN/Tick"));
  EXPECT_EQ(TextOf("Droviq_SettingPanel/Window/Ribbon/Title"), "Einstellungen");
  EXPECT_EQ(TextOf("Droviq_SettingPanel/Window/Music/Label"), "Musik");
  EXPECT_EQ(TextOf("Droviq_HomePanel/Play/Label"), "Spielen");
  Open<BoosterSelectParameter>("BoosterSelectPanel", {.level = 3, .winStreak = 0});
  EXPECT_EQ(TextOf("BoosterSelectPanel/Window/Play/Label"), "Spielen");
}

}  // namespace
}  // namespace zembrel::minigames::droviq
