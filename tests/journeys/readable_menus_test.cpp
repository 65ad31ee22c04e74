#include "engine/canvas/text.h"
#include "engine/host/launch_options.h"
#include "platform/ads/house_ad_view.h"
#include "platform/ads/house_ads.h"
#include "screens/daily/calendar_month.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/save/game_config_dao.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

// The menus, the daily challenge, the result screens, the clan pages and chat and the house ads draw every label whole
// and at the smallest type or larger, in every language: words that do not fit take a second line or a wider frame,
// never smaller letters.
class ReadableMenus : public ScreensTest, public testing::WithParamInterface<const char*> {
 public:
  // The labels of that panel which the driver finds drawn too small or cut short.
  void ExpectReadable(const std::string& panel, const std::string& state) {
    for (const char* command : {"small", "cut"}) {
      for (const Json& label : Drive("{}", command)) {
        const std::string path = label.is_string() ? label.get<std::string>() : label.at("path").get<std::string>();
        // An ad's canvas stands at the root.
        if (("/" + path).find("/" + panel + "/") == std::string::npos) continue;
        ADD_FAILURE() << state << ", " << command << ": " << label.dump();
      }
    }
  }
  // Words on the glass of the ad break that take a second line leave more there than a lone scrap.
  void ExpectNoScrapOnTheGlass() {
    for (const char* words : {"Screen/Coming", "Screen/Reward"}) {
      const std::vector<TextLine>& lines = Find(words)->Get<Text>()->Layout().lines;
      const float widest =
          std::ranges::max(lines, {}, [](const TextLine& line) { return line.rect.size.x; }).rect.size.x;
      for (const TextLine& line : lines) EXPECT_GT(line.rect.size.x, widest / 4) << words;
    }
  }
  void Close() {
    Await(drive::FrontStack()->Pop());
    Frames(2);
  }
};

TEST_P(ReadableMenus, InEveryState) {
  record.language = GetParam();
  // February holds a complete day, whose caption names its picture; January lies before the first start.
  record.timeStampStartGame = DateTime::Utc(2026, 2, 3, 12).UnixMillis();
  record.completes.resize(shell::kDaysInCompletes);
  const auto february = screens::CalendarMonth::Build(record, ShippedRules().tables, DateTime::Local(Time::Now()), 2);
  const puzzle::DayInfo& crowned = february.Day(3);
  record.completes[crowned.yearDayIdx] = static_cast<int>(crowned.clssicLevelInfo.board.size());
  Launch();
  ExpectReadable("HomePanel", "home");
  Tap("MenuBar/3");
  Wait(1);
  ExpectReadable("HomePanel", "other games, downloading");
  RunUntil([&] {
    const auto& games = The<services::MiniGameManager>()->games;
    return std::ranges::all_of(games, [](const Ref<services::MiniGame>& game) { return game->IsGameDownload(); });
  });
  Wait(1);
  ExpectReadable("HomePanel", "other games");
  // The triple-tile game's own copy of the ad break, over its home.
  Tap("MiniGames/droviq");
  Until("Droviq_HomePanel");
  Open("AdBreakPanel", false);
  Wait(0.75);
  ExpectReadable("AdBreakPanel", "the triple-tile game's ad break");
  ExpectNoScrapOnTheGlass();
  Until("AddCoinPanel");
  ExpectReadable("AddCoinPanel", "the triple-tile game's coins");
  Until("Droviq_HomePanel");
  Tap("Exit");
  Until("HomePanel");
  Wait(1);
  Drive("wheel Games -20");
  Wait(1);
  ExpectReadable("HomePanel", "sister games and trails");
  Tap("WoodTrail");
  Until("WoodLevelPanel");
  ExpectReadable("WoodLevelPanel", "a trail");
  Close();
  Tap("MenuBar/1");
  Wait(1);

  Open("HomeSettingPanel", false);
  Wait(1);
  ExpectReadable("HomeSettingPanel", "settings");
  Tap("Language");
  Until("LanguagePanel");
  ExpectReadable("LanguagePanel", "languages");
  Close();
  Close();

  for (const char* panel : {"WinningStreakInfoPanel", "RateUsPanel"}) {
    Open(panel, false);
    Wait(1.5);
    ExpectReadable(panel, panel);
    Close();
  }

  Open("AdBreakPanel", false);
  Wait(0.75);
  ExpectReadable("AdBreakPanel", "ad break");
  ExpectNoScrapOnTheGlass();
  Until("AddCoinPanel");
  ExpectReadable("AddCoinPanel", "coins");
  Until("HomePanel");

  Open("CalendarPanel");
  Wait(1);
  ExpectReadable("CalendarPanel", "calendar");
  Tap("Right");
  ASSERT_TRUE(IsVisible("Future"));
  ExpectReadable("CalendarPanel", "a month to come");
  Tap("Left");
  Tap("Left");
  Tap("Day3");
  Wait(0.5);
  ASSERT_FALSE(IsVisible("Play"));
  ExpectReadable("CalendarPanel", "a crowned day");
  Tap("Left");
  ASSERT_TRUE(IsVisible("Closed"));
  ExpectReadable("CalendarPanel", "a closed month");
  Close();

  Open("DailyChallengePixelPanel");
  Wait(3);
  ExpectReadable("DailyChallengePixelPanel", "picture");
  Close();

  for (const bool noRecord : {true, false}) {
    Runtime().toGameOver = noRecord;
    Runtime().normalScore = 6120;
    Open("ClassicOverPanel");
    Wait(3);
    ExpectReadable("ClassicOverPanel", noRecord ? "game over" : "best score");
    Close();
  }

  Runtime().scoreModeData = {400};
  for (const int score : {400, 253}) {
    Runtime().normalScore = score;
    Open("AdventureOverPanel");
    Wait(4);
    ExpectReadable("AdventureOverPanel", score == 400 ? "score won" : "score lost");
    Close();
  }
  Runtime().toGemModeOver = true;
  Runtime().gemModeData = {{"gem_red", "gem_blue", "gem_yellow"}, {-1, 4, 0}, {9, 9, 9}};
  Open("AdventureOverPanel");
  Wait(4);
  ExpectReadable("AdventureOverPanel", "gems lost");
  Close();

  OpenPlayScreen();
  Tap("GameplayPanel/Settings");
  Until("SettingPanel");
  ExpectReadable("SettingPanel", "settings over a game");
  Close();
  Tap("GameplayPanel/Theme");
  Until("VFXSelectPanel");
  ExpectReadable("VFXSelectPanel", "themes");
  Close();
  Close();
}

// Among the demonstration players: a clan's page and its members' rows, the player's own clan, its chat and its
// lives asked for, then each house ad as a banner over a game and full screen.
TEST_P(ReadableMenus, OnTheClanPagesInTheChatAndOnTheHouseAds) {
  record.language = GetParam();
  Shared<LaunchOptions>().demo = true;
  Launch();
  Tap("MenuBar/0");
  Wait(0.5);
  Tap("Kinds/ClansTab");
  Wait(1);
  Tap("Content/BoardClanRow[0]");
  Tap("ViewClan");
  Until("ClanInfoPanel");
  Wait(1);
  ExpectReadable("ClanInfoPanel", "a clan");
  Close();

  Tap("MenuBar/2");
  Wait(1);
  Tap("CreateTab");
  Tap("Form/Name");
  Drive("type Night Shift");
  Tap("Found");
  UntilVisible("AskForLives");
  Wait(1);
  ExpectReadable("SocialPage", "clan chat");
  Tap("AskForLives");
  Wait(1);
  ExpectReadable("SocialPage", "lives asked for");
  Tap("Banner/ClanInfo");
  Until("ClanInfoPanel");
  Wait(1);
  ExpectReadable("ClanInfoPanel", "own clan");
  Close();

  // Each view of an ad shows the next of the three.
  OpenPlayScreen();
  auto& ads = Shared<platform::HouseAds>();
  UntilVisible("HouseBanner/Slot/Card");
  for (int ad = 0; ad < 3; ++ad) {
    ads.HideBanner("");
    ads.ShowBanner("");
    Frames(2);
    ExpectReadable("HouseBanner", fmt::format("banner {}", ad));
  }
  for (int ad = 0; ad < 3; ++ad) {
    const Ref<platform::HouseAdView> view = platform::HouseAdView::Open("HouseFullScreenAd");
    Frames(2);
    ExpectReadable("HouseFullScreenAd", fmt::format("full screen {}", ad));
    view->GetObject().Destroy();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReadableMenus, testing::Values("EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"));

}  // namespace
}  // namespace zembrel::test
