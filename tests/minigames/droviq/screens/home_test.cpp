// The home screen's actions that only a developer reaches, by name.

#include <filesystem>
#include <fstream>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/play_fixture.h"
#include "minigames/droviq/screens/home_panel.h"
#include "os/temp_folder.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "realtime/client/transport.h"
#include "screens_fixture.h"
#include "services/assets/loaded_asset.h"
#include "services/text/right_to_left.h"
#include "social/ui/core/global_prompt.h"

namespace zembrel::minigames::droviq {
namespace {

class Home : public test::DroviqScreens {};
// The home in the whole game, with every level of it.
class HomeInPlay : public test::DroviqPlay {};

// A client's way to the service that counts the reads it carries.
class CountedReads {
 public:
  realtime::Transport Around(realtime::Transport transport) {
    return [this, transport](std::shared_ptr<realtime::Mailbox> mailbox) -> std::shared_ptr<realtime::Peer> {
      return std::make_shared<Counting>(transport(std::move(mailbox)), count);
    };
  }
  int Taken() { return std::exchange(*count, 0); }

 private:
  class Counting final : public realtime::Peer {
   public:
    Counting(std::shared_ptr<realtime::Peer> to, std::shared_ptr<int> count) : to(std::move(to)), count(count) {}
    void Send(std::string frame) override {
      if (frame.find(R"("op":"get")") != std::string::npos) ++*count;
      to->Send(std::move(frame));
    }
    void Close() override { to->Close(); }

   private:
    std::shared_ptr<realtime::Peer> to;
    std::shared_ptr<int> count;
  };

  std::shared_ptr<int> count = std::make_shared<int>(0);
};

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

// A tab's icon rises and grows while its page shows, and shrinks back when another shows. Only the run's very first
// selection goes without a punch; each later one punches, and ends where the selection puts the icon.
TEST_F(Home, ATabsIconRisesAndGrowsOnSelectionAndOnlyTheRunsFirstGoesWithoutAPunch) {
  const Ref<Object> tab = Build(R"(<Object name="Tab"><Object name="Icon"/><Object name="Page"/>
    <droviq.TabButtonHandler _icon="Icon" _selectedIconPos="0 40" _unselectedIconPos="0 0" _targetScreen="Page"/></Object>)");
  const Ref<Object> icon = tab->Find("Icon");
  const auto scaleDuringPunch = [&](const char* action) {
    bool found = false;
    for (const Ref<Component>& component : tab->GetAll<Component>()) found = component->Invoke(action) || found;
    EXPECT_TRUE(found) << action;
    Wait(0.1);
    const float scale = icon->LocalScale().x;
    Wait(0.5);
    return scale;
  };
  EXPECT_FLOAT_EQ(scaleDuringPunch("Select"), 1.3f);
  EXPECT_EQ(icon->AnchoredPosition(), Vec2(0, 40));
  EXPECT_FLOAT_EQ(scaleDuringPunch("UnSelect"), 1);
  EXPECT_EQ(icon->AnchoredPosition(), Vec2(0, 0));
  for (int again = 0; again < 2; ++again) {
    EXPECT_GT(scaleDuringPunch("Select"), 1.3f + 0.05f) << again;
    EXPECT_NEAR(icon->LocalScale().x, 1.3f, 1e-3f) << again;
  }
}

// A tab follows the page shown by its index among its siblings: its own page selects it, any other unselects it.
TEST_F(Home, ATabIsSelectedWhenItsOwnPageIsShownAndOnlyThen) {
  const Ref<Object> tab = Build(R"(<Object name="Tab"><Object name="Icon"/><Object name="Page"/>
    <droviq.TabButtonHandler _icon="Icon" _selectedIconPos="0 40" _unselectedIconPos="0 0" _targetScreen="Page"/></Object>)");
  const Ref<TabButtonHandler> handler = tab->Get<TabButtonHandler>();
  const Ref<Object> icon = tab->Find("Icon");
  for (const auto& [index, selected] : {std::pair{1, true}, {0, false}, {1, true}, {2, false}}) {
    handler->OnFocusTab(index);
    Wait(0.5);
    EXPECT_EQ(icon->AnchoredPosition(), selected ? Vec2(0, 40) : Vec2(0, 0)) << index;
    EXPECT_NEAR(icon->LocalScale().x, selected ? 1.3f : 1, 1e-3f) << index;
  }
}

// The streak's page is the game's own information pop-up: its rows pop in one after another, 150 ms apart, and its OK
// takes no tap until the last has begun; a page left while they pop stops them where they are.
TEST_F(Home, TheStreaksPagePopsInItsRowsAndClosesOnlyOnceTheyAreThere) {
  const std::vector<std::string> rows = {"Window/Win", "Window/Tier", "Window/Lose"};
  Stack().PushAsync("Droviq_WinningStreakInfoPanel", false).Forget();
  Frames(1);
  ASSERT_EQ(Top(), "Droviq_WinningStreakInfoPanel");
  ASSERT_TRUE(Stack().TopPanel()->Get<Droviq_InformationPanel>());
  EXPECT_NEAR(Find(rows[1])->LocalScale().x, 0, 1e-3f) << "the rows after the first wait their turn";
  TryTap("Droviq_WinningStreakInfoPanel/Window/OK");
  Wait(0.2);
  EXPECT_EQ(Top(), "Droviq_WinningStreakInfoPanel") << "OK takes no tap while the rows pop in";
  EXPECT_GT(Find(rows[0])->LocalScale().x, 0.5f);
  EXPECT_NEAR(Find(rows[2])->LocalScale().x, 0, 1e-3f) << "the last row waits its turn";
  Wait(0.6);
  for (const std::string& row : rows) EXPECT_NEAR(Find(row)->LocalScale().x, 1, 1e-3f) << row;
  Tap("Droviq_WinningStreakInfoPanel/Window/OK");
  RunUntil([&] { return Top().empty(); });

  // Left at once, the rows stop where they are.
  Open("Droviq_WinningStreakInfoPanel");
  const Ref<Object> last = Find(rows[2]);
  Await(Stack().Pop(1));
  Wait(1);
  EXPECT_LT(last->LocalScale().x, 1);
}

// The back key leaves the streak's page as its OK does, and like a tap on it does nothing while the rows pop in.
TEST_F(Home, TheBackKeyClosesTheStreaksPageOnceItsRowsAreThere) {
  Stack().PushAsync("Droviq_WinningStreakInfoPanel", false).Forget();
  Frames(1);
  PressKey("escape");
  Wait(0.2);
  EXPECT_EQ(Top(), "Droviq_WinningStreakInfoPanel") << "no leaving while the rows pop in";
  Wait(0.6);
  PressKey("escape");
  RunUntil([&] { return Top().empty(); });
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

// Play reads the level's records before it starts one. A second tap while they are read opens no second booster
// choice, and a game left while they are read shows nothing and starts nothing once their answer comes.
TEST_F(Home, PlayTappedAgainOrLeftWhileItsRecordsAreReadOpensOneChoiceOrNothing) {
  for (const auto fault : {realtime::LinkFault::Down, realtime::LinkFault::None}) {
    Open("Droviq_HomePanel");
    Wait(6);
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    Tap("Droviq_HomePanel/Play");
    Wait(0.5);
    game->Destroy();
    game = nullptr;
    Droviq_QuoteHelper::ClearInstance();
    Settle();
    me.Client().SetLinkFault(fault);
    Wait(2);
    EXPECT_EQ(Toast(), "") << static_cast<int>(fault);
    // The host's own messages still show.
    social::Prompt().ShowMsg("Saved", social::BaseGlobalPrompt::kToastSeconds);
    EXPECT_EQ(Toast(), "Saved") << static_cast<int>(fault);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    game = Instantiate("ScreensTestGame", {}, "droviq");
    Await(game->FindDeep("Texts")->Get<services::LocalizationDictionary>()->LoadAsync("EN"));
    Service<SpriteCenter_Droviq>()->Init();
  }
  Open("Droviq_HomePanel");
  Wait(6);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Droviq_HomePanel/Play");
  Wait(0.5);
  TryTap("Droviq_HomePanel/Play");
  Wait(0.5);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  RunUntil([&] { return Top() == "BoosterSelectPanel"; }, 5);
  Wait(2);
  Await(Stack().Pop(1));
  Settle();
  EXPECT_EQ(Top(), "Droviq_HomePanel");
}

// A panel opened from the home while Play's reads are on their way is where the player went: the booster choice does
// not open over it (where its Play would start the level under that panel), and Play opens it once that panel is shut.
TEST_F(Home, APanelOpenedWhilePlayReadsStaysOnTopAndNoChoiceOpensOverIt) {
  const struct {
    std::string button, panel, close;
  } cases[] = {
      {"Droviq_HomePanel/TopMenu/Settings", "Droviq_SettingPanel", "Droviq_SettingPanel/Window/Close"},
      {"Droviq_HomePanel/Streak", "Droviq_WinningStreakInfoPanel", "Droviq_WinningStreakInfoPanel/Window/OK"},
      {"Droviq_HomePanel/TopMenu/Lives", "GetMoreLivesPanel", "GetMoreLivesPanel/Window/Close"},
  };
  Open("Droviq_HomePanel");
  Wait(6);
  for (const auto& [button, panel, close] : cases) {
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    Tap("Droviq_HomePanel/Play");
    Wait(0.5);
    Tap(button);
    RunUntil([&] { return Top() == panel; }, 5);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
    EXPECT_EQ(Top(), panel);
    EXPECT_EQ(Stack().Count(), 2) << panel;
    Wait(2);
    Tap(close);
    RunUntil([&] { return Top() == "Droviq_HomePanel"; }, 5);
    Wait(1);
    Tap("Droviq_HomePanel/Play");
    RunUntil([&] { return Top() == "BoosterSelectPanel"; }, 5);
    Wait(1);
    Await(Stack().Pop(1));
    Settle();
  }
}

// Play's reads that end while a panel opens or closes wait for it: one that opens is where the player went, and stays
// on top with no choice over it; once one that closes has gone, the home is on top again and the first tap opens the
// choice.
TEST_F(Home, PlayWhoseReadsEndWhileAPanelOpensOrClosesOpensTheChoiceOnlyOnceTheHomeIsOnTop) {
  Open("Droviq_HomePanel");
  Wait(6);
  for (const bool closes : {true, false}) {
    SCOPED_TRACE(closes ? "closes" : "opens");
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    Tap("Droviq_HomePanel/Play");
    Wait(0.5);
    if (closes) {
      Tap("Droviq_HomePanel/TopMenu/Settings");
      RunUntil([&] { return Top() == "Droviq_SettingPanel"; }, 5);
      Wait(2);
    }
    Tap(closes ? "Droviq_SettingPanel/Window/Close" : "Droviq_HomePanel/TopMenu/Settings");
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
    EXPECT_EQ(Top(), closes ? "BoosterSelectPanel" : "Droviq_SettingPanel");
    EXPECT_EQ(Stack().Count(), 2);
    Await(Stack().Pop(1));
    Settle();
  }
}

// Online, Play's reads of a level's records go to the service together: a tap waits for one answer, not for one
// after another. Seven of them are records that nothing of the visit follows (two stocks, the win streak, the three
// unlimited periods and the lives bank), so each is a read of the service; a stalled link holds what has been asked.
TEST_F(Home, PlayReadsTheLevelsRecordsFromTheServiceTogether) {
  CountedReads reads;
  {
    auto options = platform::Connection::DefaultOptions();
    options.dataDir = DataPath() / "counted";
    options.service = service;
    options.transport = reads.Around(realtime::EmbeddedTransport(service, options.now));
    me.connection = std::make_shared<platform::Connection>(options);
    Provide(me.connection);
    me.id = Await(platform::SignInAnonymouslyAsync()).uid;
    Await(social::User::CreateAsync(me.id, "Ann", 5, 500, 5, "de_by_munich"));
  }
  Open("Droviq_HomePanel");
  Wait(6);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Droviq_HomePanel/Play");
  Wait(1);
  reads.Taken();
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_GE(reads.Taken(), 7);
  RunUntil([&] { return Top() == "BoosterSelectPanel"; }, 5);
}

// Out of the service's reach on a first visit, Play's message is the host's own, in the player's language: in Arabic
// it reads from the right, on the home, within the screen.
TEST_F(Home, OutOfTheServicesReachPlaysMessageShowsInArabicOnTheHome) {
  Await(services::Localization::Instance().Dictionary()->LoadAsync("AR"));
  Open("Droviq_HomePanel");
  Wait(6);
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Settle();
  Tap("Droviq_HomePanel/Play");
  EXPECT_EQ(Toast(), services::ToRTLString("تعذر تحميل تقدمك. تحقق من الاتصال."));
  EXPECT_EQ(Top(), "Droviq_HomePanel");
  Shot("play-message-ar");
  EXPECT_THAT(Find("PromptToast/Box")->Path(), testing::HasSubstr("Droviq_HomePanel/"));
  me.Client().SetLinkFault(realtime::LinkFault::None);
  TakeLog(LogLevel::Warning);
}

// A level and win streaks stored at the int range's end, as a damaged record may hold them, show there: the home's
// level, its count-up (whole, in a smaller size) and the badge, the booster choice's title, and the level's own title
// when it starts.
TEST_F(HomeInPlay, ALevelAndStreaksAtTheIntRangesEndShowThereOnTheHomeAndBeyond) {
  constexpr int kMost = std::numeric_limits<int>::max();
  progress->Stored(social::Level::Droviq).Set(kMost);
  Enter();
  SetStored(PlayerDB_Droviq::winningStreak(), kMost);
  SetStored(PlayerDB_Droviq::winStreak(), kMost);
  Wait(0.1);
  EXPECT_EQ(TextOf("Droviq_HomePanel/LevelBadge/Number"), "2147483647");
  Wait(3);  // the count-up has run
  EXPECT_EQ(TextOf("Droviq_HomePanel/LevelBadge/Number"), "2147483647");
  EXPECT_EQ(TextOf("Droviq_HomePanel/Streak/Count"), "x 2147483647");
  EXPECT_FALSE(Find("Droviq_HomePanel/LevelBadge/Number")->Get<Text>()->Layout().truncated) << "the number fits";
  Tap("Droviq_HomePanel/Play");
  RunUntil([&] { return IsVisible("BoosterSelectPanel/Window/Play"); }, 5);
  EXPECT_THAT(TextOf("BoosterSelectPanel/Window/Ribbon/Title"), testing::HasSubstr("2147483647"));
  EXPECT_EQ(Find("BoosterSelectPanel/Window/Streak/Bar/Fill")->Get<Image>()->FillAmount(), 1);
  Tap("BoosterSelectPanel/Window/Play");
  RunUntil([&] { return !Pickable().empty(); }, 20);
  EXPECT_THAT(TextOf("TopBar/Level/Label"), testing::HasSubstr("2147483647"));
}

// A level that cannot be read at all, its file gone from the bundle, shows no badge on the home, and Play opens the
// booster choice, without a badge, whose Play starts the first level in its place, where the tap did nothing and held
// the player at the home for good. The level before it, still readable, shows its own badge.
TEST_F(HomeInPlay, ALevelThatCannotBeReadShowsNoBadgeAndPlayStartsTheFirstLevelInItsPlace) {
  progress->Stored(social::Level::Droviq).Set(9);
  Enter();
  os::TempFolder folder;
  std::filesystem::create_directories(folder / "dqmissing");
  for (const std::string name : {"level_0000", "level_0010"}) {
    std::ofstream(folder / "dqmissing" / (name + ".json"))
        << Await(services::LoadedAsset::LoadAsync("droviq:levels/" + name + ".json")).As<std::string>();
  }
  Shared<Assets>().Mount(folder.Path());
  Service<LevelData>()->levelFolder = "dqmissing/";
  Wait(6);  // the count-up has run, and the panel takes taps
  progress->Stored(social::Level::Droviq).Set(10);
  Wait(0.5);
  EXPECT_TRUE(IsVisible("Droviq_HomePanel/LevelBadge/Hard")) << "level 11 is hard";
  progress->Stored(social::Level::Droviq).Set(11);
  Wait(0.5);
  EXPECT_EQ(TextOf("Droviq_HomePanel/LevelBadge/Number"), "12");
  EXPECT_FALSE(IsVisible("Droviq_HomePanel/LevelBadge/Hard"));
  EXPECT_FALSE(IsVisible("Droviq_HomePanel/LevelBadge/ExtraHard"));
  Tap("Droviq_HomePanel/Play");
  RunUntil([&] { return IsVisible("BoosterSelectPanel/Window/Play"); }, 5);
  ASSERT_TRUE(IsVisible("BoosterSelectPanel/Window/Play")) << "Play did nothing";
  EXPECT_THAT(TextOf("BoosterSelectPanel/Window/Ribbon/Title"), testing::HasSubstr("12"));
  EXPECT_FALSE(IsVisible("BoosterSelectPanel/Window/Badges/Hard"));
  Tap("BoosterSelectPanel/Window/Play");
  RunUntil([&] { return !Pickable().empty(); }, 20);
  EXPECT_EQ(Field().CurrentLevel()->levelName, "level_0000");
  EXPECT_FALSE(Field().GoalDic().empty());
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::HasSubstr("Level 11 could not be read")));
  Shared<Assets>().Unmount(folder.Path());
}

}  // namespace
}  // namespace zembrel::minigames::droviq
