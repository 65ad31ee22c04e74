#include <set>

#include "engine/assets/sprite.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/host/desktop.h"
#include "older/my_ad_manager.h"
#include "screens/games/cross_promote_config.h"
#include "screens/games/cross_promote_page.h"
#include "services/localization/localization.h"
#include "services/minigames/mini_game_manager.h"
#include "services/text/right_to_left.h"
#include "social/backend/db_cache.h"
#include "social/backend/writers.h"
#include "support/journey/screens_test.h"

namespace zembrel::test {
namespace {

using testing::ElementsAre;

class FakeGame : public services::MiniGame {
 public:
  bool IsGameDownload() const override { return progress >= 1; }
  float DownloadProgress() const override { return progress; }
  Task<> Init(Ref<services::MiniGameManager> manager) override {
    co_await MiniGame::Init(manager);
    if (broken) throw Error("the bundle is damaged");
  }
  // As with the service out of reach, or a bundle that does not match its manifest, after so many seconds.
  Task<bool> DownloadGame() override {
    ++downloads;
    downloadLacksRoom = lacksRoom;
    if (downloadSeconds > 0) co_await Delay(downloadSeconds);
    co_return false;
  }
  Task<std::string> GameInfo() override {
    if (info.empty()) return MiniGame::GameInfo();
    return FromResult(info);
  }

  float progress = 0;
  std::string info;  // the base's unless given
  bool lacksRoom = false;
  bool broken = false;
  float downloadSeconds = 0;
  int downloads = 0;
};

class OtherGames : public ScreensTest {
 public:
  // Starts the game with the mini-games a, b and c, and turns to their page.
  void OpenPage(float downloadSeconds = 0) {
    Shared<DataFolder>().Write(kSaveFile, shell::ToJson(record));
    Start();
    RunUntil([&] { return static_cast<bool>(The<services::MiniGameManager>()); });
    const auto manager = The<services::MiniGameManager>();
    // Only the games of the test, in place of those the game ships with.
    manager->games.clear();
    for (const std::string tag : {"a", "b", "c"}) {
      const Ref<FakeGame> game = games[tag] = Object::Create(tag + "-game", manager->GetObject())->Add<FakeGame>();
      game->gameTag = tag;
      game->downloadSeconds = downloadSeconds;
      game->gameNameTitleKey = "Game " + tag;
      ParseField("promo_icon_droviq", game->icon);
      ParseField("promo_poster_droviq", game->poster);
      manager->games.push_back(game);
    }
    Until("HomePanel");
    Tap("MenuBar/3");
    Wait(0.5);
  }

  void Reopen(double hoursLater) {
    RestartWorld();
    Drive("away {}", hoursLater * 3600);
    OpenPage();
  }

  std::vector<std::string> Order() const {
    std::vector<std::string> tags;
    for (const Ref<Object>& row : Find("Content/MiniGames")->Children()) tags.push_back(row->Name());
    return tags;
  }
  int Dots() const { return static_cast<int>(headless::Matches("red-dot").size()); }

  std::map<std::string, Ref<FakeGame>> games;
};

TEST_F(OtherGames, ARowSaysThatItsDownloadFailedAndATapTriesItAgain) {
  OpenPage();
  Await(The<services::MiniGameManager>()->Downloading());
  Frames(1);
  EXPECT_EQ(TextOf("a/Failed"), "The download failed");
  EXPECT_EQ(TextOf("a/Retry/Label"), "Try again");
  EXPECT_FALSE(IsVisible("MiniGames/a/Download")) << "no bar that stays at 0%";
  Look("mini-games-failed");

  const int failed = games["a"]->downloads;
  games["a"]->downloadSeconds = 1;
  Tap("MiniGames/a");
  Frames(2);
  EXPECT_EQ(games["a"]->downloads, failed + 1);
  EXPECT_TRUE(IsVisible("MiniGames/a/Download")) << "the new try shows its progress";
  EXPECT_FALSE(IsVisible("MiniGames/a/Retry"));
  EXPECT_EQ(Top(), "HomePanel");
  Wait(1.5);
  EXPECT_TRUE(IsVisible("MiniGames/a/Retry")) << "and says so again when it fails";
}

// Too little room on the disk, the one cause of a failed download that the player can mend, is told as it is, in every
// language in full and at a readable size, and the next failure for another cause is told as any other.
TEST_F(OtherGames, ARowSaysWhenItsDownloadHadTooLittleRoom) {
  OpenPage();
  const auto retry = [&](bool lacksRoom) {
    games["a"]->lacksRoom = lacksRoom;
    games["a"]->downloadSeconds = 0.5f;
    Tap("MiniGames/a");
    Wait(1);
    return TextOf("a/Failed");
  };
  Await(The<services::MiniGameManager>()->Downloading());
  EXPECT_EQ(retry(true), "Not enough free space");
  for (const char* language : {"ES", "DE", "FR", "RU", "JA", "ZH", "AR", "EN"}) {
    services::Localization::Instance().SetLanguage(language);
    Frames(2);
    EXPECT_EQ(Drive("cut"), Json::array()) << language;
    EXPECT_EQ(Drive("small"), Json::array()) << language;
    if (std::string_view(language) == "ES") Look("mini-games-no-room-es");
  }
  EXPECT_EQ(retry(false), "The download failed");
}

TEST_F(OtherGames, ARowFollowsItsDownloadAndAFailedStartLeavesThePageUsable) {
  OpenPage(60);
  games["a"]->progress = 0.456f;
  games["b"]->progress = 1;
  games["b"]->broken = true;
  Frames(2);
  EXPECT_EQ(TextOf("a/Download"), "45%");
  EXPECT_EQ(TextOf("b/Info"), "Level : 1");
  EXPECT_FALSE(IsVisible("b/Download"));
  Look("mini-games");

  Tap("MiniGames/b");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("PromptToast"));
  games["b"]->broken = false;
  Tap("MiniGames/b");
  Frames(2);
  EXPECT_FALSE(IsVisible("HomePanel"));
  Await(games["b"]->ExitGame());
  EXPECT_TRUE(headless::IsTappable(*Find("MiniGames/a")));
}

// Each game tells its level in the same words, which its row says in the player's language, and again in another once
// the player has chosen it. What a game tells otherwise is shown as it is.
TEST_F(OtherGames, ADownloadedRowTellsTheGamesLevelInThePlayersLanguage) {
  OpenPage();
  games["a"]->info = "Level : 12";
  games["c"]->info = "Season 2";
  for (const auto& [tag, game] : games) game->progress = 1;
  Frames(2);
  const std::pair<const char*, const char*> cases[] = {
      {"EN", "Level : 12"}, {"RU", "Уровень 12"}, {"DE", "Level 12"}, {"JA", "レベル 12"}, {"ZH", "第 12 关"}};
  for (const auto& [language, level] : cases) {
    services::Localization::Instance().SetLanguage(language);
    Frames(2);
    EXPECT_EQ(TextOf("a/Info"), level) << language;
    EXPECT_EQ(TextOf("b/Info"), services::Tr("gamesLevel", 1)) << language;
    EXPECT_EQ(TextOf("c/Info"), "Season 2") << language;
  }
  services::Localization::Instance().SetLanguage("AR");
  Frames(2);
  Look("mini-games-levels-ar");
  EXPECT_EQ(TextOf("a/Info"), services::ToRTLString("المستوى 12")) << "the number keeps its order";
  EXPECT_EQ(Drive("cut"), Json::array());
}

TEST_F(OtherGames, TheOrderIsKeptAndDotsReturnOnlyOnANewLocalDay) {
  // It is 23:00 here, and 09:00 in UTC.
  const ScopedEnvironment zone("TZ", "Pacific/Kiritimati");
  OpenPage();
  Reopen(2);
  EXPECT_EQ(Dots(), 4);
  Tap("MiniGames/c");
  Tap("MiniGames/b");
  EXPECT_EQ(Dots(), 2);
  Tap("MiniGames/a");
  Tap("MiniGames/b");
  Wait(0.5);
  EXPECT_EQ(Dots(), 0);

  Reopen(1);
  EXPECT_THAT(Order(), ElementsAre("b", "a", "c"));
  EXPECT_EQ(Dots(), 0);
  Reopen(24);
  EXPECT_EQ(Dots(), 4);
}

// Droviq is played here, so it has its own row and no promotion of its store page beside it.
TEST_F(OtherGames, ASisterGamePlayedHereIsListedOnceByItsOwnRow) {
  Shared<DataFolder>().Write(kSaveFile, shell::ToJson(record));
  Start("HomePanel");
  Tap("MenuBar/3");
  Wait(0.5);
  std::vector<std::string> promoted;
  for (const Ref<Object>& row : Find("Content/Promoted")->Children()) promoted.push_back(row->Name());
  EXPECT_THAT(promoted, ElementsAre("PromoLumbrisk", "PromoMarzipo"));
  EXPECT_TRUE(IsVisible("MiniGames/droviq"));
}

// The older build's native-ad slot, while no ad is loaded, promotes the sister games of this page, which the game hands
// it as it starts; its row, filled at each showing, still opens one store page a tap.
TEST_F(OtherGames, TheOlderBuildsNativeAdSlotPromotesTheSisterGamesOfThePage) {
  Shared<DataFolder>().Write(kSaveFile, shell::ToJson(record));
  Start("HomePanel");
  const Ref<Object> slot = Build(R"(<Object name="Slot" size="600 300">
    <older.NativeADCrossPromoteSwitcher crossPromoteItem="Row"/>
    <PromoRow name="Row" active="false"/>
  </Object>)");
  const Ref<Object> row = slot->Child(0);
  std::set<std::string> promoted;
  for (int shown = 0; shown < 30; ++shown) {
    slot->Get<older::NativeADCrossPromoteSwitcher>()->Init({}, slot);
    promoted.insert(row->Name());
  }
  EXPECT_THAT(promoted, ElementsAre("PromoDroviq", "PromoLumbrisk", "PromoMarzipo"));
  EXPECT_TRUE(row->IsActiveInHierarchy());

  const screens::CrossPromoteData withPage{
      .TitleAndroid = "Marzipo", .UrlAndroid = "marzipo", .AndroidPrefix = "https://store.test/"};
  row->Get<screens::CrossPromoteListItem>()->Init(withPage);
  row->Get<Button>()->Click();
  EXPECT_THAT(Shared<VirtualDesktop>().openedLinks, ElementsAre("https://store.test/marzipo"));
}

TEST_F(OtherGames, WithoutMiniGamesThereAreTheSisterGamesAndTheTrailsButNoDot) {
  Shared<DataFolder>().Write(kSaveFile, shell::ToJson(record));
  Start();
  RunUntil([&] { return static_cast<bool>(The<services::MiniGameManager>()); });
  The<services::MiniGameManager>()->games.clear();
  Until("HomePanel");
  Tap("MenuBar/3");
  Wait(0.5);
  EXPECT_EQ(Dots(), 0);
  EXPECT_EQ(Find("PromoLumbrisk/Poster")->Get<Image>()->GetSprite().Name(), "promo_poster_lumbrisk");
  Tap("PromoDroviq");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("PromptToast"));
  Wait(2);

  Tap("BlueTrail");
  Until("BlueLevelPanel");
  Look("trail");
  std::string path;
  for (const Ref<Object>& row : Find("Levels/Content")->Children()) {
    for (const Ref<Object>& place : row->Children()) {
      if (place->IsActive()) path += std::to_string(place->SiblingIndex());
    }
  }
  EXPECT_EQ(path, "012321012321012");
}

}  // namespace
}  // namespace zembrel::test

namespace zembrel::test {
namespace {

class OtherGamesOfAnAccount : public ScreensTest {};

// The rows tell the levels of the account signed in: after a change of account, the new one's, never the old one's.
TEST_F(OtherGamesOfAnAccount, AfterAnAccountChangeTheRowsTellTheNewAccountsLevels) {
  Launch();
  Await(social::SetValueAsync(social::DBCache::Root().Child(fmt::format("droviq/users/{}/level", Uid())), 9));
  Relaunch();
  RunUntil([&] {
    const auto& games = The<services::MiniGameManager>()->games;
    return std::ranges::all_of(games, [](const Ref<services::MiniGame>& game) { return game->IsGameDownload(); });
  });
  Tap("MenuBar/3");
  Wait(1);
  ASSERT_EQ(TextOf("droviq/Info"), services::Tr("gamesLevel", 10));
  SwitchAccount();
  Wait(1);
  EXPECT_EQ(TextOf("droviq/Info"), services::Tr("gamesLevel", 1));
}

// A device's locale and the language chosen before, if any, and words that each game shows in the language that
// follows from them.
struct NewDevice {
  const char* locale;
  const char* chosen;
  const char* play;
  const char* level;
  const char* spindrelHint;
};

class OtherGamesOnANewDevice : public ScreensTest, public testing::WithParamInterface<NewDevice> {};

// Before the player has chosen a language, each game speaks the device's, as the rest of the game does, or English
// when the game has no texts in it; a language chosen stays whatever the device's.
TEST_P(OtherGamesOnANewDevice, EachGameSpeaksTheDevicesLanguageUntilOneIsChosen) {
  Shared<VirtualDesktop>().locale = GetParam().locale;
  record.language = GetParam().chosen;
  Launch();
  RunUntil([&] {
    const auto& games = The<services::MiniGameManager>()->games;
    return std::ranges::all_of(games, [](const Ref<services::MiniGame>& game) { return game->IsGameDownload(); });
  });
  const auto enter = [&](const std::string& game, const std::string& home) {
    Drive("home");
    if (!IsVisible("MiniGames/" + game)) Tap("MenuBar/3");
    Wait(1);
    Tap("MiniGames/" + game);
    Until(home);
  };
  enter("droviq", "Droviq_HomePanel");
  EXPECT_EQ(TextOf("Droviq_HomePanel/Play/Label"), services::ToRTLString(GetParam().play));
  enter("pavlune", "HomePanel_Pavlune");
  Tap("HomePanel_Pavlune/Play");
  Until("BoosterSelectPanel_Pavlune");
  EXPECT_EQ(TextOf("BoosterSelectPanel_Pavlune/Window/Banner/Title"),
            services::ToRTLString(std::string(GetParam().level) + " 1"));
  enter("spindrel", "Spindrel_UIPanel");
  EXPECT_EQ(TextOf("Spindrel_UIPanel/Main/Hint"), services::ToRTLString(GetParam().spindrelHint));
}

INSTANTIATE_TEST_SUITE_P(Locales, OtherGamesOnANewDevice,
                         testing::Values(NewDevice{"fr_FR.UTF-8", "", "Jouer", "Niveau", "Glisse pour tourner la tour"},
                                         NewDevice{"de_DE.UTF-8", "", "Spielen", "Level", "Ziehen dreht den Turm"},
                                         NewDevice{"ar", "", "العب", "المستوى", "اسحب لتدوير البرج"},
                                         NewDevice{"xx_YY", "", "Play", "Level", "Drag to turn the tower"},
                                         NewDevice{"fr_FR", "DE", "Spielen", "Level", "Ziehen dreht den Turm"}),
                         [](const testing::TestParamInfo<NewDevice>& info) {
                           return std::string(info.param.locale).substr(0, 2) + info.param.chosen;
                         });

}  // namespace
}  // namespace zembrel::test
