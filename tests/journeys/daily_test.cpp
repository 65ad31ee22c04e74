#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/assets/assets.h"
#include "engine/canvas/image.h"
#include "engine/host/data_folder.h"
#include "engine/host/files.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "puzzle/play/player_progress.h"
#include "puzzle/rules/daily_level.h"
#include "realtime/service/service.h"
#include "screens/daily/calendar_month.h"
#include "services/localization/localization.h"
#include "shell/art/pixel_texture_manager.h"
#include "shell/cloud/cloud_formats.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/ui/core/container.h"
#include "support/journey/screens_test.h"
#include "support/unwritable_folder.h"

namespace zembrel::test {
namespace {

using puzzle::Dao;
using screens::CalendarMonth;
using shell::PixelTextureManager;

constexpr auto kPicturePage = "DailyChallengePixelPanel";

class Daily : public ScreensTest {
 public:
  // Up to the end of the replay.
  void OpenPictures() {
    Tap("Adventure");
    Until(kPicturePage);
    RunUntil([&] { return headless::IsTappable(*Find("Play")); });
  }

  void GoHome() {
    Tap("Back");
    Until("HomePanel");
  }

  void LosePictureLevel() {
    OpenPictures();
    Tap("Play");
    Lose(10);
    Until("AdventureOverPanel");
    GoHome();
  }
  void WinPictureLevel() {
    OpenPictures();
    Tap("Play");
    Win();
  }
  // By the settings' Back home, which begins the level afresh next time.
  void LeaveForHome() {
    UntilReady();
    Tap("GameplayPanel/Settings");
    Tap("BackHome");
    Until("HomePanel");
  }

  // As when another device takes the account back: its record is read again, and the picture's place goes stale.
  void ReloadTheAccount() {
    const auto reloaded = social::Container::Instance()->OnRequireReload().Next();
    social::Container::Instance()->Reload();
    Await(reloaded);
  }
  // Once the disk takes saves again: the next one holds the wins that waited for it, which go.
  void UntilTheWaitingWinsGo() {
    TakeLog(LogLevel::Error);
    Dao().Save();
    RunUntil([&] { return Dao().dailyWinsToSend.empty(); });
    Drive("sync");
  }
  // Once the waiting wins have gone: the place that the service holds, and the tiles that the pictures show on it.
  void ExpectThePlaceOnceTheWinsWent(int page, int tile, int shown) {
    UntilTheWaitingWinsGo();
    EXPECT_EQ(Db("pageIndex"), page);
    EXPECT_EQ(Db("tileIndex"), tile);
    OpenPictures();
    EXPECT_EQ(TilesShown(), shown);
  }
  // Signs the player of that name in on this device, and waits for the game to reload for them.
  void SignInAs(const char* name) {
    const auto reloaded = social::Container::Instance()->OnRequireReload().Next();
    platform::SignOut();
    Frames(3);
    Await(platform::SignInAsync(platform::Credential::Social(name, "secret")));
    Await(reloaded);
  }
  // In a picture level as another device moves the record's place on to `tileIndex` and takes the account back.
  void PlayAsThePlaceMovesElsewhere(int tileIndex) {
    Launch();
    OpenPictures();
    Tap("Play");
    UntilReady();
    SetDb("tileIndex", tileIndex);
    ReloadTheAccount();
  }

  // The day that a win of the level in play notes, or, for another day's level, the same date a month on.
  std::string DayWon(bool sameLevel = true) {
    const puzzle::YearMonthDay& day = Runtime().currYearMonthDay;
    return fmt::format("{:04}-{:02}-{:02}", day.year, sameLevel ? day.month : day.month % 12 + 1, day.day);
  }
  // With the highlighted one.
  int TilesShown() const { return static_cast<int>(headless::Matches("Tile").size()); }
  static int TileCount(int page) {
    return static_cast<int>(Provided<PixelTextureManager>().AnalyzePixelColors(page).tiles.size());
  }
  std::string SpriteOf(const std::string& path) const { return Find(path)->Get<Image>()->GetSprite().Name(); }

  // Records the win of the level in play and starts the world again on the data folder as it stood the moment after,
  // as a kill then leaves it: the win's save has taken the level out, and its write waits in the queue.
  void WinAndKill() {
    puzzle::RecordDailyWin(Playing()).Forget();
    Kill();
  }
  // Starts the world again on the data folder as the disk holds it this moment, as a kill now leaves it.
  void Kill() {
    const std::filesystem::path onDisk = DataPath().parent_path() / (DataPath().filename().string() + "-killed");
    std::filesystem::copy(DataPath(), onDisk, std::filesystem::copy_options::recursive);
    RestartWorld([&] {
      std::filesystem::remove_all(DataPath());
      std::filesystem::rename(onDisk, DataPath());
    });
  }
};

TEST_F(Daily, TwoWinsUncoverFourTilesWhichAreReplayedOnce) {
  Launch();
  OpenPictures();
  EXPECT_EQ(TilesShown(), 1);
  Tap("Play");
  Win();
  const int firstLevel = Runtime().adventureLevelId;
  Tap("Next");
  Win();
  EXPECT_NE(Runtime().adventureLevelId, firstLevel);
  GoHome();
  EXPECT_EQ(Db("tileIndex"), 4);
  EXPECT_EQ(Db("firstTryWin"), 2);
  EXPECT_EQ(Drive("db userStats/{}/firstTryWins", Uid()), 2);
  EXPECT_EQ(Db("adventureTotalClickCount"), 1);
  EXPECT_EQ(TextOf("Streak/Count"), "x 2");

  for (const int pops : {5, 0}) {
    TakeSounds();
    OpenPictures();
    EXPECT_EQ(std::ranges::count(TakeSounds(), "BubblePopup"), pops);
    EXPECT_EQ(TilesShown(), 5);
    EXPECT_EQ(TextOf("Play"), "Level 3");
    GoHome();
  }
}

TEST_F(Daily, ALostLevelIsPlayedAgainAndItsWinIsNoFirstTry) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  const Json opening = Drive("board")["rows"];
  Lose(10);
  Until("AdventureOverPanel");
  Tap("Retry");
  Until("GameplayPanel");
  UntilReady();
  EXPECT_EQ(Drive("board")["rows"], opening);
  Win();
  EXPECT_EQ(Db("tileIndex"), 2);
  EXPECT_EQ(Db("firstTryWin"), nullptr);
  EXPECT_EQ(Await(social::GetIntValueAsync(social::DBCache::WeeklyScore(Uid(), "2026-10"))), 1);
}

TEST_F(Daily, ALevelLostAndBegunAgainFromThePictureIsNoFirstTryButOneLeftAndResumedIs) {
  Launch();
  OpenPictures();
  Tap("Play");
  Lose(10);
  Until("AdventureOverPanel");
  GoHome();
  // A calendar level lost meanwhile does not make the picture's one new again.
  OpenPictures();
  Tap("Calendar");
  Until("CalendarPanel");
  Tap("Play");
  Until("GameplayPanel");
  Lose(10);
  Until("AdventureOverPanel");
  GoHome();
  OpenPictures();
  Tap("Play");
  Win();
  EXPECT_EQ(Db("firstTryWin"), nullptr);

  Tap("Next");
  UntilReady();
  Tap("GameplayPanel/Back");
  Until(kPicturePage);
  RunUntil([&] { return headless::IsTappable(*Find("Play")); });
  Tap("Play");
  Win();
  EXPECT_EQ(Db("firstTryWin"), 1);
}

TEST_F(Daily, ALevelBegunAfreshFromTheSettingsIsNoFirstTry) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  Tap("GameplayPanel/Settings");
  Tap("Replay");
  Until("GameplayPanel");
  Win();

  Tap("Next");
  LeaveForHome();
  WinPictureLevel();
  EXPECT_EQ(Db("firstTryWin"), nullptr);
}

TEST_F(Daily, APictureLevelLostAsTheGameIsClosedIsNoFirstTryOnTheNextRun) {
  Launch();
  OpenPictures();
  Tap("Play");
  Lose(10);
  Wait(1.7);
  ASSERT_EQ(Top(), "GameplayPanel") << "closed while the loss is shown, before its result";
  Relaunch();
  Until("HomePanel");
  WinPictureLevel();
  EXPECT_EQ(Db("firstTryWin"), nullptr);
}

// A loss writes the spent try, then the save that takes the game out. A run that ends between the two comes back to
// the game, whose try stays spent: winning it now is no first try, and losing it again counts nothing more.
TEST_F(Daily, APictureLevelClosedBetweenItsLossesTwoWritesComesBackWithItsTrySpent) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  const Json board = Drive("board")["rows"];
  puzzle::SpendFirstTry();
  Relaunch();
  Until("HomePanel");
  OpenPictures();
  Tap("Play");
  UntilReady();
  EXPECT_EQ(Drive("board")["rows"], board);
  Lose(10);
  Until("AdventureOverPanel");
  EXPECT_EQ(Db("winningStreak"), 0);
  GoHome();
  WinPictureLevel();
  EXPECT_EQ(Db("firstTryWin"), nullptr);
  EXPECT_EQ(Db("winningStreak"), 1);
}

TEST_F(Daily, ALostPictureLevelStaysSpentThroughManyCalendarLevelsBegunAfresh) {
  record.timeStampStartGame = DateTime::Utc(2026, 2, 1, 12).UnixMillis();
  Launch();
  LosePictureLevel();
  // More of them than the device keeps of spent picture levels.
  for (int day = 3; day <= 20; ++day) {
    Open("CalendarPanel");
    Until("CalendarPanel");
    Tap("Left");
    Tap(fmt::format("Day{}", day));
    Tap("Play");
    Until("GameplayPanel");
    LeaveForHome();
  }
  WinPictureLevel();
  EXPECT_EQ(Db("firstTryWin"), nullptr);
}

TEST_F(Daily, AnotherAccountOnTheDeviceKeepsItsOwnFirstTry) {
  Launch();
  const std::string loser = Uid();
  LosePictureLevel();
  const int lost = Runtime().adventureLevelId;
  // Switched away from the home, whose other games' entries would read the first account's records.
  OpenPictures();
  SwitchAccount();
  GoHome();
  WinPictureLevel();
  ASSERT_NE(Uid(), loser);
  EXPECT_EQ(Runtime().adventureLevelId, lost);
  EXPECT_EQ(Db("firstTryWin"), 1);
}

// The picture open as the account is taken back from another device, or as another player signs in, shows and plays
// the place that the record now holds.
TEST_F(Daily, ThePictureOpenAsTheAccountReloadsGoesOnFromTheRecordsPlace) {
  Launch();
  OpenPictures();
  const auto untilLoaded = [&] { RunUntil([&] { return headless::IsTappable(*Find("Play")); }); };
  // Another device has won five levels meanwhile.
  SetDb("tileIndex", 10);
  ReloadTheAccount();
  untilLoaded();
  EXPECT_EQ(TilesShown(), 11);

  SwitchAccount();
  untilLoaded();
  EXPECT_EQ(TilesShown(), 1);
  Tap("Play");
  Win();
  EXPECT_EQ(Db("tileIndex"), 2) << "the new player's own place, and not the last one's";
}

// The same for a level in play, whose place was noted when it began: its win uncovers the record's next two tiles.
TEST_F(Daily, ALevelInPlayAsTheAccountReloadsWinsFromTheRecordsPlace) {
  PlayAsThePlaceMovesElsewhere(10);
  Win();
  EXPECT_EQ(Db("tileIndex"), 12) << "the record's place, and not the one noted as the level began";
  EXPECT_EQ(Runtime().adventurePixelInfo.index, 12);

  Tap("Next");
  Until("GameplayPanel");
  UntilReady();
  const std::string lastPlayer = Uid();
  SwitchAccount();
  Win();
  EXPECT_EQ(Db("tileIndex"), 2) << "the new player's own place";
  EXPECT_EQ(Drive("db users/{}/tileIndex", lastPlayer), 12) << "the last player's record is left as it was";
}

// A level in play as the account reloads is still the level chosen at its place: where another device of the account
// has won that level from there, this win is that one, and counts neither in the cloud's counts nor in the tiles, while
// the level of another day won from that place leaves this win its own. The service may answer the win late, when the
// device has seen the other device's place by then, or has not heard of it yet: the tiles are counted as the service
// takes the win, on the place that it holds. The next level, won before that answer, stands on a place that this device
// does not know either, and counts its own two tiles whichever way the first win goes.
TEST_F(Daily, ALevelInPlayAsTheAccountReloadsCountsOnceWithTheSameLevelWonElsewhere) {
  enum class Link { Live, StalledOnceThePlaceCame, StalledBeforeThePlaceCame };
  const struct {
    const char* name;
    bool sameDay;
    Link link;
    bool nextLevelMeanwhile;  // won before the service answers the first
    int tilesAfter;           // beyond the place that the level was chosen at
    int streak;
  } cases[] = {
      {"another day's level", false, Link::Live, false, 4, 5},
      {"the same level", true, Link::Live, false, 2, 4},
      {"the same level, answered late", true, Link::StalledOnceThePlaceCame, false, 2, 4},
      {"another day's level, answered late", false, Link::StalledOnceThePlaceCame, false, 4, 5},
      {"the same level, the other's place unheard of", true, Link::StalledBeforeThePlaceCame, false, 2, 4},
      {"another day's level, the other's place unheard of", false, Link::StalledBeforeThePlaceCame, false, 4, 5},
      {"the same level, answered after the next", true, Link::StalledOnceThePlaceCame, true, 4, 5},
      {"another day's level, answered after the next", false, Link::StalledOnceThePlaceCame, true, 6, 6},
      {"the same level, unheard of, answered after the next", true, Link::StalledBeforeThePlaceCame, true, 4, 5},
  };
  for (const auto& [name, sameDay, link, nextLevelMeanwhile, tilesAfter, streak] : cases) {
    SCOPED_TRACE(name);
    RestartWorld();
    Launch();
    OpenPictures();
    Tap("Play");
    UntilReady();
    const puzzle::AdventurePixelInfo from = Runtime().adventurePixelInfo;
    const std::string won = DayWon(sameDay);
    const std::string player = "users/" + Uid();
    AsAnotherDevice({{player + "/tileIndex", from.index + 2},
                     {fmt::format("{}/dailyWins/{}/{}", player, from.page, from.index), won},
                     {player + "/winningStreak", 4}});
    ReloadTheAccount();
    if (link == Link::StalledOnceThePlaceCame) Drive("sync");
    if (link != Link::Live) Drive("net stall");
    Win();
    if (nextLevelMeanwhile) {
      Tap("Next");
      Until("GameplayPanel");
      UntilReady();
      Win();
    }
    if (link != Link::Live) Drive("net up");

    Drive("sync");
    EXPECT_EQ(Db("tileIndex"), from.index + tilesAfter);
    EXPECT_EQ(Db("winningStreak"), streak);
    RunUntil([&] { return Dao().winningStreak.Get() == streak; });
    GoHome();
    OpenPictures();
    EXPECT_EQ(TilesShown(), from.index + tilesAfter + 1);
  }
}

// Such a win's tiles wait with its queued write until the service moves the record's place on by them: a quit during
// the read that shows them, on a link that has come back but answers nothing yet, leaves them to the next read, which
// shows them once.
TEST_F(Daily, AWinFromThePlaceReadAgainKeepsItsTilesThroughAQuitDuringTheRead) {
  PlayAsThePlaceMovesElsewhere(10);
  Drive("net down");
  Drive("net stall");
  DropTheWinningPiece();
  Wait(2);
  ASSERT_EQ(Top(), "GameplayPanel") << "the read waits";
  Relaunch();
  OpenPictures();
  EXPECT_EQ(Db("tileIndex"), 12);
  EXPECT_EQ(TilesShown(), 13);

  Relaunch();
  OpenPictures();
  EXPECT_EQ(Db("tileIndex"), 12);
}

// Such a win whose tiles finish the page shows the next page at once, and turns the record's page only as the service
// takes those tiles: where another device has won the same level from that place, the page stays, short of them.
TEST_F(Daily, AWinFromThePlaceReadAgainThatFinishesThePageTurnsItOnlyIfTheServiceTakesIt) {
  const struct {
    const char* name;
    bool sameLevel;
    int page;
    int tilesAfter;  // on that page, beyond the place that the level was chosen at
  } cases[] = {{"another day's level", false, 1, 0}, {"the same level", true, 0, 2}};
  for (const auto& [name, sameLevel, page, tilesAfter] : cases) {
    SCOPED_TRACE(name);
    RestartWorld();
    Launch();
    const std::string player = "users/" + Uid();
    AsAnotherDevice({{player + "/pageIndex", 0}, {player + "/tileIndex", TileCount(0) - 4}});
    Drive("sync");
    OpenPictures();
    Tap("Play");
    UntilReady();
    const puzzle::AdventurePixelInfo from = Runtime().adventurePixelInfo;
    const std::string won = DayWon(sameLevel);
    AsAnotherDevice({{player + "/tileIndex", from.index + 2},
                     {fmt::format("{}/dailyWins/{}/{}", player, from.page, from.index), won}});
    ReloadTheAccount();
    Drive("sync");
    Drive("net down");
    Win();
    EXPECT_EQ(Runtime().adventurePixelInfo.page, 1) << "shown at once";
    Drive("net up");
    Drive("sync");
    EXPECT_EQ(Db("pageIndex"), page);
    EXPECT_EQ(Db("tileIndex"), page == 0 ? from.index + tilesAfter : tilesAfter);
    RunUntil([&] { return Runtime().adventurePixelInfo.page == page; });
    EXPECT_EQ(Runtime().adventurePixelInfo.index, Db("tileIndex"));
  }
}

// A record whose tiles are no whole number, as a damaged one may hold them, has none that the turn can take: a page
// that the device reads as finished turns all the same.
TEST_F(Daily, AFinishedPageWhoseTilesAreNoWholeNumberTurns) {
  const struct {
    const char* name;
    std::function<realtime::Value(int count)> tiles;
  } cases[] = {{"a text", [](int count) { return realtime::Value(std::to_string(count)); }},
               {"a fraction", [](int count) { return realtime::Value(count - 0.25); }}};
  for (const auto& [name, tiles] : cases) {
    SCOPED_TRACE(name);
    RestartWorld();
    Launch();
    AsAnotherDevice({{"users/" + Uid() + "/pageIndex", 0}, {"users/" + Uid() + "/tileIndex", tiles(TileCount(0))}});
    Drive("sync");
    OpenPictures();
    Drive("sync");
    EXPECT_EQ(Db("pageIndex"), 1);
    EXPECT_EQ(Db("tileIndex"), 0);
    EXPECT_EQ(Runtime().adventurePixelInfo.page, 1);
  }
}

// Such a win that waits for the service's answer as the game quits waits in the queue of the next run, which does not
// know either whether the service takes it: a level won there before the answer sends its own tiles in the same way,
// so that where another device has counted the first win, its tiles are not counted through the second's.
TEST_F(Daily, AWinWithItsTilesUnansweredByAnEarlierRunLeavesThePlaceStale) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  const puzzle::AdventurePixelInfo from = Runtime().adventurePixelInfo;
  const std::string player = "users/" + Uid();
  AsAnotherDevice({{player + "/tileIndex", from.index + 2},
                   {fmt::format("{}/dailyWins/{}/{}", player, from.page, from.index), DayWon()},
                   {player + "/winningStreak", 4}});
  ReloadTheAccount();
  Drive("sync");
  Drive("net down");
  Win();

  RestartWorld();
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  Start("HomePanel");
  WinPictureLevel();
  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Db("tileIndex"), from.index + 4) << "the other device's win, and the second";
  EXPECT_EQ(Db("winningStreak"), 5);
  GoHome();
  OpenPictures();
  EXPECT_EQ(TilesShown(), from.index + 5);
}

// A reload of the account while the disk refuses a win's save merges the record with the cloud: it tells the cloud
// none of what the win raised, which a kill would take back with the level, until a save that the disk takes holds it.
TEST_F(Daily, AReloadWhileTheDiskRefusesAWinsSaveTellsTheCloudNothingThatTheWinRaised) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  const auto counters = [&] {
    return std::tuple(Db("adventureLevel"), Db("totalScore"), Db("complete"), Db("tileIndex"));
  };
  const auto before = counters();
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    Win();
    ReloadTheAccount();
    Frames(3);
    EXPECT_EQ(counters(), before) << "the cloud heard of a win that the disk does not hold";
  }
  TakeLog(LogLevel::Error);
  Dao().Save();
  RunUntil([&] { return Db("tileIndex") != std::get<3>(before); });
  EXPECT_EQ(Db("adventureLevel"), 1);
  EXPECT_NE(Db("complete"), std::get<2>(before));
}

// The same for the result's Next, whose place was noted when the level began: whether the reload comes on the result
// screen, or during the win's celebration, after the win has uncovered its tiles from that place.
class DailyReloadAfterAWin : public Daily, public testing::WithParamInterface<bool> {};

TEST_P(DailyReloadAfterAWin, TheNextLevelGoesOnFromTheRecordsPlace) {
  const bool duringTheCelebration = GetParam();
  Launch();
  OpenPictures();
  Tap("Play");
  DropTheWinningPiece();
  if (duringTheCelebration) {
    RunUntil([&] { return Db("tileIndex") == 2; });
  } else {
    UntilVisible("Next");
  }
  SetDb("tileIndex", 10);
  ReloadTheAccount();
  UntilVisible("Next");
  Tap("Next");
  Until("GameplayPanel");
  Win();
  EXPECT_EQ(Db("tileIndex"), 12);
  EXPECT_EQ(Runtime().adventurePixelInfo.index, 12);
}

INSTANTIATE_TEST_SUITE_P(Moments, DailyReloadAfterAWin, testing::Bool(),
                         [](const auto& info) { return info.param ? "DuringTheCelebration" : "OnTheResult"; });

// A daily win that a run saved and was killed before sending is noted in the save, and the next start of its account
// sends it: the service counts it, with its tiles, where the first sending never reached it, and nothing more where it
// did, where this device shows the streak as the service holds it once the service has refused the second sending.
// Another account's win waits for that account.
struct WinLeftNoted {
  const char* name;
  bool reachedTheService;
  bool ofThisAccount;
};

class DailyWinLeftNoted : public Daily, public testing::WithParamInterface<WinLeftNoted> {};

TEST_P(DailyWinLeftNoted, IsSentAtTheNextStartAndCountsOnce) {
  const WinLeftNoted& left = GetParam();
  Launch();
  const std::string uid = Uid();
  SetDb("tileIndex", left.reachedTheService ? 32 : 30);
  if (left.reachedTheService) {
    AsAnotherDevice({{"users/" + uid + "/dailyWins/0/30", "2026-03-02"},
                     {"users/" + uid + "/winningStreak", 1},
                     {"userStats/" + uid + "/level", 1}});
  }
  const shell::DailyWinToSend noted{
      .userId = left.ofThisAccount ? uid : "another", .page = 0, .tile = 30, .day = "2026-03-02", .firstTry = true};
  Dao().dailyWinsToSend = {noted};
  Dao().Save();
  Relaunch();
  Drive("sync");

  const bool counted = left.reachedTheService || left.ofThisAccount;
  EXPECT_EQ(Db("winningStreak"), counted ? Json(1) : Json());
  RunUntil([&] { return Dao().winningStreak.Get() == (counted ? 1 : 0); });
  EXPECT_EQ(Drive("db userStats/{}/level", Uid()), counted ? Json(1) : Json());
  EXPECT_EQ(Db("tileIndex"), counted ? 32 : 30);
  const std::vector<shell::DailyWinToSend> kept =
      left.ofThisAccount ? std::vector<shell::DailyWinToSend>{} : std::vector{noted};
  EXPECT_EQ(Dao().dailyWinsToSend, kept);
  Shared<DataFolder>().WaitUntilIdle();
  shell::SaveRecord onDisk;
  ASSERT_EQ(shell::ReadJson(ReadFileIfPresent(DataPath() / kSaveFile).value(), onDisk), "");
  EXPECT_EQ(onDisk.dailyWinsToSend, kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyWinLeftNoted,
                         testing::Values(WinLeftNoted{"NeverSent", false, true},
                                         WinLeftNoted{"SentBeforeTheKill", true, true},
                                         WinLeftNoted{"OfAnotherAccount", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level lost after a win that waits for the disk ends the streak that the win, sent later, would have gone on.
TEST_F(Daily, ALossAfterAWinThatWaitsForTheDiskEndsTheCloudsStreak) {
  Launch();
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    WinPictureLevel();
    GoHome();
    LosePictureLevel();
  }
  UntilTheWaitingWinsGo();
  EXPECT_EQ(Dao().winningStreak.Get(), 0);
  EXPECT_EQ(Db("winningStreak"), 0);
  EXPECT_EQ(Db("tileIndex"), 2) << "the win went";
}

// A win whose save the disk refused goes once that save, written again, is on the disk, with nothing played since. A
// kill the moment that it lands, before or after the win has gone, leaves the win noted, and the next start sends it:
// it counts once.
class DailyWinRefused : public Daily, public testing::WithParamInterface<bool> {};

TEST_P(DailyWinRefused, GoesOnceItsSaveIsWrittenAgainAndCountsOnce) {
  const bool killed = GetParam();
  Launch();
  const Json before = Db("tileIndex");
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    WinPictureLevel();
    GoHome();
    EXPECT_EQ(Db("tileIndex"), before) << "sent before a save held it";
  }
  TakeLog(LogLevel::Error);
  if (killed) {
    RunUntil([&] {
      shell::SaveRecord onDisk;
      const std::optional<std::string> saved = ReadFileIfPresent(DataPath() / kSaveFile);
      return saved && shell::ReadJson(*saved, onDisk).empty() && !onDisk.dailyWinsToSend.empty();
    });
    Kill();
    Start("HomePanel");
  }
  RunUntil([&] { return Dao().dailyWinsToSend.empty(); });
  Drive("sync");
  EXPECT_EQ(Db("tileIndex"), 2);
  EXPECT_EQ(Db("winningStreak"), 1);
  EXPECT_EQ(Drive("db userStats/{}/level", Uid()), 1);
}

INSTANTIATE_TEST_SUITE_P(Moments, DailyWinRefused, testing::Bool(),
                         [](const auto& info) { return info.param ? "KilledAsItLands" : "PlayedOn"; });

// A note found by a reload while the disk refuses the saves is sent once a save lands, not at the next start only.
TEST_F(Daily, AWinLeftNotedThatAReloadFindsOnARefusingDiskIsSentOnceTheDiskTakesASave) {
  Launch();
  SetDb("tileIndex", 30);
  Dao().dailyWinsToSend = {{.userId = Uid(), .page = 0, .tile = 30, .day = "2026-03-02", .firstTry = true}};
  Dao().Save();
  Shared<DataFolder>().WaitUntilIdle();
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    Dao().Save();
    Frames(2);
    ReloadTheAccount();
    Frames(3);
    EXPECT_EQ(Db("winningStreak"), Json()) << "sent before a save held it";
  }
  TakeLog(LogLevel::Error);
  Dao().Save();
  Frames(10);
  Drive("sync");
  EXPECT_EQ(Db("winningStreak"), 1);
  EXPECT_EQ(Db("tileIndex"), 32);
  EXPECT_TRUE(Dao().dailyWinsToSend.empty());
}

// A win noted by a save that a kill left, found by a start on a disk that refuses the saves now, with the service out
// of reach or not: the pictures show its tiles on the service's place, the next picture where they finished the last,
// and play that picture's first level. Once the disk takes a save, each win has counted once, the second on the next
// one.
class DailyWinLeftByAKillOnARefusingDisk : public Daily, public testing::WithParamInterface<bool> {};

TEST_P(DailyWinLeftByAKillOnARefusingDisk, ShowsOnTheServicesPlace) {
  const bool serviceDown = GetParam();
  Launch();
  const int last = TileCount(0) - 2;
  SetDb("tileIndex", last);
  Dao().dailyWinsToSend = {{.userId = Uid(), .page = 0, .tile = last, .day = "2026-03-02", .firstTry = true}};
  Dao().Save();
  Shared<DataFolder>().WaitUntilIdle();
  Kill();
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    if (serviceDown) Drive("net down");
    Start("HomePanel");
    Tap("Adventure");
    Until(kPicturePage);
    Wait(3);
    EXPECT_EQ(TextOf("Page/Number"), "2");
    EXPECT_EQ(TilesShown(), 1);
    if (serviceDown) Drive("net up");
    Tap("Play");
    UntilReady();
    EXPECT_EQ(Runtime().adventureLevelId, puzzle::DailySeed(puzzle::DayNumber(2026, 3, 2), 0));
    Win();
    GoHome();
  }
  ExpectThePlaceOnceTheWinsWent(1, 2, 3);
  EXPECT_EQ(Db("winningStreak"), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyWinLeftByAKillOnARefusingDisk, testing::Bool(),
                         [](const auto& info) { return info.param ? "ServiceDown" : "ServiceUp"; });

// A win waiting for the disk, then another from a place that went stale as the account was reloaded, which waits too:
// the next level is chosen past both wins' tiles, and not from the place that the second was won from.
TEST_F(Daily, TheLevelAfterAWinFromAStalePlaceWhileWinsWaitIsANewOne) {
  Launch();
  SetDb("tileIndex", 10);
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    WinPictureLevel();
    Tap("Next");
    Until("GameplayPanel");
    UntilReady();
    ASSERT_EQ(Runtime().adventurePixelInfo.index, 12);
    ReloadTheAccount();
    Win();
    Tap("Next");
    Until("GameplayPanel");
    UntilReady();
    EXPECT_EQ(Runtime().adventurePixelInfo.index, 14);
    Win();
    GoHome();
  }
  UntilTheWaitingWinsGo();
  EXPECT_EQ(Db("tileIndex"), 16);
  EXPECT_EQ(Db("winningStreak"), 3);
}

// When the disk takes a save again, after a win that finished the picture while it refused the win's save.
enum class DiskTakes { AfterTheNextWin, WithTheNextWin, DuringTheNextLevel };

// Such a win shows the next picture, whose first level is played next. Once the wins go, the service's page turns
// before the next picture's win lands, as it would have had the first gone at once.
class DailyWinsWaitingAcrossAPage : public Daily, public testing::WithParamInterface<DiskTakes> {};

TEST_P(DailyWinsWaitingAcrossAPage, GoOnTheNextPicture) {
  const DiskTakes disk = GetParam();
  Launch();
  SetDb("tileIndex", TileCount(0) - 2);
  {
    std::optional<UnwritableFolder> full(std::in_place, DataPath());
    if (!full->Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    WinPictureLevel();
    GoHome();
    OpenPictures();
    EXPECT_EQ(TextOf("Page/Number"), "2");
    EXPECT_EQ(TilesShown(), 1);
    EXPECT_EQ(TextOf("Play"), "Level 2");
    Tap("Play");
    UntilReady();
    EXPECT_EQ(Runtime().adventureLevelId, puzzle::DailySeed(puzzle::DayNumber(2026, 3, 2), 0));
    if (disk != DiskTakes::AfterTheNextWin) full.reset();
    if (disk == DiskTakes::DuringTheNextLevel) {
      Dao().Save();
      RunUntil([&] { return Dao().dailyWinsToSend.empty(); });
    }
    Win();
    GoHome();
  }
  UntilTheWaitingWinsGo();
  EXPECT_EQ(Db("pageIndex"), 1);
  EXPECT_EQ(Db("tileIndex"), 2);
  EXPECT_EQ(Db("winningStreak"), 2);
  OpenPictures();
  EXPECT_EQ(TextOf("Page/Number"), "2");
  EXPECT_EQ(TilesShown(), 3);
}

std::string NameOf(const testing::TestParamInfo<DiskTakes>& info) {
  switch (info.param) {
    case DiskTakes::AfterTheNextWin: return "AfterTheNextWin";
    case DiskTakes::WithTheNextWin: return "WithTheNextWin";
    case DiskTakes::DuringTheNextLevel: return "DuringTheNextLevel";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyWinsWaitingAcrossAPage,
                         testing::Values(DiskTakes::AfterTheNextWin, DiskTakes::WithTheNextWin,
                                         DiskTakes::DuringTheNextLevel),
                         NameOf);

// A win whose save the disk refused goes once the folder writes that save again, with no other save asked for, and
// counts once: also where another device of the account has won the same level from the same place meanwhile, as the
// service then refuses it. A kill before that write lands brings the level back, counted nowhere, to be won again; one
// after it leaves the win noted on the disk, and the next start sends it.
enum class KillAroundTheRewrite { None, BeforeItLands, AfterItLands };

struct Rewritten {
  const char* name;
  KillAroundTheRewrite kill;
  bool wonElsewhere;
};

class DailyWinRewritten : public Daily, public testing::WithParamInterface<Rewritten> {
 public:
  // Starts the world again on the data folder as it stands now, as a kill leaves it.
  void KillNow() {
    const std::filesystem::path onDisk = DataPath().parent_path() / (DataPath().filename().string() + "-killed");
    std::filesystem::copy(DataPath(), onDisk, std::filesystem::copy_options::recursive);
    killed = onDisk;
  }
  void StartFromTheKill() {
    RestartWorld([&] {
      std::filesystem::remove_all(DataPath());
      std::filesystem::rename(*killed, DataPath());
    });
    Start();
    Wait(3);
  }

  std::optional<std::filesystem::path> killed;
};

TEST_P(DailyWinRewritten, GoesOnceTheRefusedSaveIsWrittenAgainAndCountsOnce) {
  const auto [name, kill, wonElsewhere] = GetParam();
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  const puzzle::AdventurePixelInfo place = Runtime().adventurePixelInfo;
  Shared<DataFolder>().WaitUntilIdle();
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    Win();
    Wait(3);
    EXPECT_EQ(Db("winningStreak"), Json()) << "sent before a save held it";
    if (wonElsewhere) {
      const std::string uid = Uid();
      AsAnotherDevice({{fmt::format("users/{}/dailyWins/{}/{}", uid, place.page, place.index), DayWon()},
                       {"users/" + uid + "/tileIndex", place.index + 2},
                       {"users/" + uid + "/winningStreak", 1},
                       {"userStats/" + uid + "/level", 1},
                       {"userStats/" + uid + "/firstTryWins", 1}});
    }
    if (kill == KillAroundTheRewrite::BeforeItLands) KillNow();
  }
  TakeLog(LogLevel::Error);
  if (kill == KillAroundTheRewrite::AfterItLands) {
    Shared<DataFolder>().WriteRefusedAgain(std::nullopt);
    Shared<DataFolder>().WaitUntilIdle();
    shell::SaveRecord onDisk;
    ASSERT_EQ(shell::ReadJson(ReadFileIfPresent(DataPath() / kSaveFile).value(), onDisk), "");
    ASSERT_EQ(onDisk.dailyWinsToSend.size(), 1u) << "the win's save did not land";
    KillNow();
  }
  if (killed) StartFromTheKill();
  if (kill == KillAroundTheRewrite::BeforeItLands) {
    ASSERT_TRUE(Dao().HasUnfinishedGame()) << "the level did not come back";
    Drive("sync");
    EXPECT_EQ(Db("winningStreak"), Json());
    WinPictureLevel();
  } else {
    Wait(3);
  }
  const auto expectCountedOnce = [&](const std::string& when) {
    Drive("sync");
    EXPECT_EQ(Db("winningStreak"), 1) << when;
    EXPECT_EQ(Db("tileIndex"), place.index + 2) << when;
    EXPECT_EQ(Drive("db userStats/{}/level", Uid()), 1) << when;
    EXPECT_EQ(Drive("db userStats/{}/firstTryWins", Uid()), 1) << when;
    RunUntil([&] { return Dao().winningStreak.Get() == 1; });
    EXPECT_TRUE(Dao().dailyWinsToSend.empty()) << when << ": a note is left to send at every start";
  };
  expectCountedOnce("once the save is written");
  ASSERT_GT(Dao().completes.size(), 60u);
  EXPECT_EQ(Dao().completes[60], 1) << "the day's wins of March the 2nd";
  Relaunch();
  expectCountedOnce("at the next start");
}

INSTANTIATE_TEST_SUITE_P(Kills, DailyWinRewritten,
                         testing::Values(Rewritten{"NoKill", KillAroundTheRewrite::None, false},
                                         Rewritten{"BeforeItLands", KillAroundTheRewrite::BeforeItLands, false},
                                         Rewritten{"AfterItLands", KillAroundTheRewrite::AfterItLands, false},
                                         Rewritten{"WonElsewhere", KillAroundTheRewrite::None, true},
                                         Rewritten{"WonElsewhereAndKilledAfterItLands",
                                                   KillAroundTheRewrite::AfterItLands, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A win that waits for the disk while another player, further on in the pictures, signs in and out again goes onto its
// own player's picture, which it did not finish: the picture stays, and shows its tiles, whether the player looks at it
// while the win waits or only once it has gone.
class DailyWinWaitingAsAnotherPlayerVisits : public Daily, public testing::WithParamInterface<bool> {};

TEST_P(DailyWinWaitingAsAnotherPlayerVisits, LeavesTheUnfinishedPictureAsItIs) {
  const bool looksWhileItWaits = GetParam();
  Launch();
  SignInAs("ann");
  const std::string ann = Uid();
  SetDb("pageIndex", 0);
  SetDb("tileIndex", 10);
  {
    const UnwritableFolder full(DataPath());
    if (!full.Holds()) GTEST_SKIP() << "the data folder cannot be kept from being written";
    WinPictureLevel();
    GoHome();
    SignInAs("ben");
    SetDb("pageIndex", 2);
    OpenPictures();
    GoHome();
    SignInAs("ann");
    ASSERT_EQ(Uid(), ann);
    if (looksWhileItWaits) {
      OpenPictures();
      EXPECT_EQ(TextOf("Page/Number"), "1") << "the player's own picture";
      EXPECT_EQ(TilesShown(), 13) << "with the waiting win's tiles";
      GoHome();
    }
  }
  ExpectThePlaceOnceTheWinsWent(0, 12, 13);
}

INSTANTIATE_TEST_SUITE_P(Cases, DailyWinWaitingAsAnotherPlayerVisits, testing::Bool(),
                         [](const auto& info) { return info.param ? "LooksWhileItWaits" : "LooksOnceItWent"; });

TEST_F(Daily, TheNextLevelAfterAWinThatFinishesThePictureUncoversTheNextPicture) {
  Launch();
  SetDb("tileIndex", TileCount(0) - 2);
  OpenPictures();
  Tap("Play");
  Win();
  EXPECT_EQ(Db("tileIndex"), TileCount(0));
  Tap("Next");
  Win();
  EXPECT_EQ(Runtime().adventureLevelId, puzzle::DailySeed(puzzle::DayNumber(2026, 3, 2), 0));
  EXPECT_EQ(Db("pageIndex"), 1);
  EXPECT_EQ(Db("tileIndex"), 2);
  GoHome();
  OpenPictures();
  EXPECT_EQ(TilesShown(), 3);
}

TEST_F(Daily, AWinCountsInTheNetworksWeekWhateverTheDevicesClockSays) {
  Launch();
  OpenPictures();
  Tap("Play");
  const auto network = std::make_shared<social::FakeNetworkTimestamp>();
  network->SetFakeTime(DateTime::Utc(2026, 3, 11, 9));
  social::Container::NetworkTimestamp().SetInstance(network);
  Win();
  EXPECT_EQ(Await(social::GetIntValueAsync(social::DBCache::WeeklyScore(Uid(), "2026-11"))), 1);
}

TEST_F(Daily, AFinishedPictureIsCelebratedAndCanBeLookedAtAgain) {
  Launch();
  SetDb("tileIndex", TileCount(0) - 1);
  OpenPictures();
  Look("picture-almost");
  Tap("Play");
  Win();
  GoHome();

  Tap("Adventure");
  Until(kPicturePage);
  Wait(2);
  EXPECT_EQ(TilesShown(), TileCount(0));
  EXPECT_FALSE(headless::IsTappable(*Find("Play")));
  Look("picture-complete");
  UntilVisible("Page_1");
  Wait(1);
  EXPECT_EQ(TilesShown(), 1);
  EXPECT_EQ(Db("pageIndex"), 1);
  EXPECT_EQ(Db("tileIndex"), 0);
  EXPECT_FALSE(headless::IsTappable(*Find("NextPage")));

  Tap("PreviousPage");
  Wait(1.2);
  EXPECT_EQ(TextOf("Page/Number"), "1");
  EXPECT_EQ(TilesShown(), TileCount(0));
  EXPECT_FALSE(IsVisible("Marker") || headless::IsTappable(*Find("PreviousPage")));
  Look("picture-earlier");

  const Vec2 place = Find("Page_0")->AnchoredPosition();
  Drag("Page_0", {300, 0});
  EXPECT_NE(Find("Page_0")->AnchoredPosition(), place);
  Wait(1);
  EXPECT_EQ(Find("Page_0")->AnchoredPosition(), place) << "a dragged picture springs back";

  // Each change cuts the one before it short.
  Tap("NextPage");
  Tap("PreviousPage");
  Tap("CurrentPage");
  Wait(1.2);
  EXPECT_EQ(Find("Frame/Pages")->ChildCount(), 1);
  EXPECT_TRUE(IsVisible("Page_1"));
}

// On the first picture there is no other to turn to, so its arrows do not stand there while it opens, only to vanish.
TEST_F(Daily, TheFirstPictureOpensWithoutArrows) {
  Launch();
  Tap("Adventure");
  int framesWithArrows = 0;
  RunUntil([&] {
    framesWithArrows += IsVisible("Browse/PreviousPage") || IsVisible("Browse/NextPage") ? 1 : 0;
    return Top() == kPicturePage && headless::IsTappable(*Find("Play"));
  });
  EXPECT_EQ(framesWithArrows, 0);
}

TEST_F(Daily, ThePicturesAreOfOneSizeAndEveryColourButTheBackgroundHasATile) {
  const Json file = Shared<Assets>().ReadJson("data/pictures.json");
  EXPECT_GE(file["pictures"].size(), 12);
  EXPECT_FALSE(PixelTextureManager::GetColorSprite("#000000"));
  for (const Json& picture : file["pictures"]) {
    EXPECT_EQ(picture["rows"].size(), 12) << picture["name"];
    for (const std::string row : picture["rows"]) {
      EXPECT_EQ(row.size(), 12) << picture["name"];
      for (const char letter : row) {
        const std::string colour = file["palette"].value(std::string(1, letter), "");
        EXPECT_TRUE(letter == '.' || PixelTextureManager::GetColorSprite(colour)) << picture["name"] << letter;
      }
    }
  }
}

TEST_F(Daily, EveryCalendarPictureHasAName) {
  const Json english = Shared<Assets>().ReadJson("lang/localization_EN.json");
  for (const auto& level : ShippedRules().tables.ClassicLevelConfigs) {
    EXPECT_TRUE(english.contains("Adventureitem" + level.name)) << level.name;
  }
}

TEST_F(Daily, AWinWithoutAConnectionAddsToTheKnownProgress) {
  Launch();
  SetDb("tileIndex", 30);
  // In a week that this device has never seen online.
  RestartWorld();
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 3, 10).TimePoint());
  Drive("net down");
  Launch();
  OpenPictures();
  EXPECT_EQ(TilesShown(), 31);
  Tap("Play");
  Win();
  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Db("tileIndex"), 32);
  EXPECT_EQ(Db("firstTryWin"), 1);
  EXPECT_EQ(Drive("db userStats/{}/firstTryWins", Uid()), 1);
  EXPECT_EQ(Drive("db userStats/{}/level", Uid()), 1);
  EXPECT_EQ(Await(social::GetIntValueAsync(social::DBCache::WeeklyScore(Uid(), "2026-11"))), 1);
}

// A kill the moment that a win's save has taken its game out keeps the tiles of a win from the record's place: they
// wait on the disk in the win's own write, and the service moves the place on by them once it is reached.
TEST_F(Daily, AWinFromTheRecordsPlaceKilledAsItsSaveTakesTheGameOutKeepsItsTiles) {
  PlayAsThePlaceMovesElsewhere(10);
  Drive("net down");
  WinAndKill();
  Drive("net up");
  Start();
  Drive("sync");
  EXPECT_EQ(Db("tileIndex"), 12);
  EXPECT_EQ(Db("winningStreak"), 1);
  EXPECT_EQ(Drive("db userStats/{}/firstTryWins", Uid()), 1);
}

// The same kill, and a start whose link is still down: the win's write waits in the queue, noted in the save as well,
// and goes alone. Sent again beside it, the win would show twice on this device until the service refused the second,
// in the picture's place and in the streak that the start reads.
TEST_F(Daily, AWinKilledAsItsSaveTakesTheGameOutShowsOnceWhileItsWriteWaits) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  Drive("net down");
  WinAndKill();
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  Start("HomePanel");
  EXPECT_EQ(Db("tileIndex"), 2);
  EXPECT_EQ(Db("winningStreak"), 1);
  EXPECT_EQ(Dao().winningStreak.Get(), 1);
  OpenPictures();
  EXPECT_EQ(TilesShown(), 3);

  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Db("tileIndex"), 2);
  EXPECT_EQ(Db("winningStreak"), 1);
  EXPECT_EQ(Dao().winningStreak.Get(), 1);
  EXPECT_TRUE(Dao().dailyWinsToSend.empty());
}

// Nothing bounds the cloud's counts, and each win on the day adds one to the merged count.
TEST_F(Daily, AWinThatMeetsAHugeCloudCountForItsDayKeepsTheDaysWinsInRange) {
  Launch();
  OpenPictures();
  Tap("Play");
  UntilReady();
  const int day = Runtime().daysFromCurrYear - 1;
  const std::string cloud = fmt::format(R"({{"{}":{}}})", day, std::numeric_limits<int>::max());
  SetDb("complete", cloud);
  Win();
  Drive("sync");
  EXPECT_EQ(Dao().completes[day], 1'000'000'000);

  Tap("Next");
  Win();
  Drive("sync");
  EXPECT_EQ(Dao().completes[day], 1'000'000'000);
  EXPECT_EQ(Db("complete"), cloud) << "the cloud keeps its count";
}

// The win made offline on the old copy moves the place on by its tiles where the service holds it, on top of the other
// device's: its write of the place as that copy saw it is refused.
TEST_F(Daily, AnOldCopyOfThePictureProgressUndoesNoWinsOfAnotherDevice) {
  Launch();
  SetDb("tileIndex", TileCount(0));
  Drive("net down");
  platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/pageIndex", 1);
  platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/tileIndex", 20);
  OpenPictures();
  ASSERT_EQ(TilesShown(), 1);
  Tap("Play");
  Win();
  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Db("pageIndex"), 1);
  EXPECT_EQ(Db("tileIndex"), 22);

  GoHome();
  OpenPictures();
  Tap("Play");
  Win();
  EXPECT_EQ(Db("tileIndex"), 24);
}

// A record at the end of its numbers: the last page that it can name has none after it, so its picture stays
// finished, and its level can be played.
TEST_F(Daily, ARecordAtTheEndOfItsNumbersStillShowsAndPlays) {
  constexpr int kLastPage = std::numeric_limits<int>::max();
  Launch();
  SetDb("pageIndex", kLastPage);
  SetDb("tileIndex", 9999);
  SetDb("adventureLevel", std::numeric_limits<int>::max());
  OpenPictures();
  EXPECT_EQ(TextOf("Page/Number"), "2147483648");
  EXPECT_EQ(TextOf("Play/Label"), services::Tr("chestLevelChestObjective", 2147483648));
  EXPECT_EQ(TilesShown(), TileCount(kLastPage));
  EXPECT_EQ(Db("pageIndex"), kLastPage);
  Tap("Play");
  Until("GameplayPanel");
}

// A device that watched page 0 and comes back to a record further on celebrates at most the last three pages finished
// since, each for 3 s, and then the level can be started. It ends where the whole replay would, and the record stays.
TEST_F(Daily, AFewOfThePagesFinishedSinceTheDeviceLastWatchedAreCelebrated) {
  constexpr int kLastPage = std::numeric_limits<int>::max();
  const struct {
    int page;
    int tile;
    int shows;
  } cases[] = {{1, 0, 1}, {3, 4, 3}, {4, 4, 3}, {kLastPage, 9999, 3}};  // each ahead: the service takes no step back
  Launch();
  for (const auto& record : cases) {
    SCOPED_TRACE(record.page);
    Settings().SetInt("LastAnimationPageIndex", 0);
    Settings().SetInt("LastAnimationTileIndex", 0);
    SetDb("pageIndex", record.page);
    SetDb("tileIndex", record.tile);
    TakeSounds();
    Tap("Adventure");
    Until(kPicturePage);
    RunUntil([&] { return headless::IsTappable(*Find("Play")); }, 3 * record.shows + 2);
    EXPECT_EQ(std::ranges::count(TakeSounds(), "WellDoneScore"), record.shows);
    const int shownTiles = std::min(record.tile, TileCount(record.page));
    const bool hasNext = shownTiles < TileCount(record.page);
    EXPECT_EQ(TilesShown(), shownTiles + (hasNext ? 1 : 0));
    EXPECT_EQ(IsVisible("Marker"), hasNext) << "the marker is over the next tile";
    EXPECT_EQ(Settings().GetInt("LastAnimationPageIndex"), record.page);
    EXPECT_EQ(Settings().GetInt("LastAnimationTileIndex"), shownTiles);
    EXPECT_EQ(Db("pageIndex"), record.page);
    EXPECT_EQ(Db("tileIndex"), record.tile);
    GoHome();
  }
}

// Each player on the device has a last watched place of their own: one who comes back after another has watched
// theirs celebrates no page again, and a new player's first look just shows their page.
TEST_F(Daily, APlayerBackAfterAnotherOnTheDeviceCelebratesNoPageAgain) {
  const auto celebrations = [&] { return std::ranges::count(TakeSounds(), "WellDoneScore"); };
  Launch();
  SignInAs("ann");
  const std::string ann = Uid();
  SetDb("pageIndex", 2);
  SetDb("tileIndex", 4);
  OpenPictures();
  GoHome();

  SignInAs("ben");
  ASSERT_NE(Uid(), ann);
  TakeSounds();
  OpenPictures();
  EXPECT_EQ(celebrations(), 0);
  EXPECT_EQ(TilesShown(), 1);
  GoHome();

  SignInAs("ann");
  ASSERT_EQ(Uid(), ann);
  TakeSounds();
  OpenPictures();
  EXPECT_EQ(celebrations(), 0) << "both finished pages were watched by this player already";
  EXPECT_EQ(TilesShown(), 5);
}

TEST_F(Daily, ADialogThatComesUpAsTheLevelEndsIsAnsweredBeforeTheResult) {
  Launch();
  OpenPictures();
  Tap("Play");
  Lose(10);
  const Task<bool> answer = social::Prompt().ShowOkPanelAsync("Clan", "You have been removed");
  Wait(6);
  ASSERT_EQ(Top(), "OkCancelPanel");
  Tap("OK");
  Until("AdventureOverPanel");
  GoHome();
}

TEST_F(Daily, APastDayOnTheCalendarEarnsACrownAndTheTenthATrophy) {
  // Nine days of February are complete, and the tenth lacks one cell.
  record.timeStampStartGame = DateTime::Utc(2026, 2, 3, 12).UnixMillis();
  record.completes.resize(shell::kDaysInCompletes);
  const CalendarMonth february = CalendarMonth::Build(record, ShippedRules().tables, DateTime::Local(Time::Now()), 2);
  for (int day = 3; day <= 12; ++day) {
    const puzzle::DayInfo& info = february.Day(day);
    record.completes[info.yearDayIdx] = static_cast<int>(info.clssicLevelInfo.board.size()) - (day == 12 ? 1 : 0);
  }
  Launch();
  SetDb("tileIndex", 30);

  Open("CalendarPanel");
  Tap("Right");
  EXPECT_FALSE(IsVisible("Play") || IsVisible("Highlight"));
  Look("calendar-future");
  for (int month = 4; month > 1; --month) Tap("Left");
  EXPECT_TRUE(IsVisible("Closed"));
  EXPECT_FALSE(IsVisible("Play") || IsVisible("Left"));
  Look("calendar-closed");

  Tap("Right");
  TryTap("Day2");
  EXPECT_LT(glm::distance(Find("Highlight")->WorldPosition(), Find("Day12")->WorldPosition()), 0.01);
  EXPECT_TRUE(IsVisible("Copper/Days"));
  Look("calendar");
  Tap("Play");
  Until("GameplayPanel");
  Win();
  EXPECT_EQ(Runtime().adventureLevelId, puzzle::DailySeed(puzzle::DayNumber(2026, 2, 12), 79));
  EXPECT_EQ(Db("tileIndex"), 32);
  EXPECT_EQ(Db("firstTryWin"), 1);
  GoHome();

  OpenPictures();
  Tap("Calendar");
  Tap("Left");
  Tap("Day12");
  EXPECT_EQ(SpriteOf("Day12"), "crown_icon");
  EXPECT_THAT(TextOf("Side/Caption"), testing::StartsWith("You found: "));
  EXPECT_FALSE(IsVisible("Play") || IsVisible("Copper/Days"));
  EXPECT_TRUE(IsVisible("Silver/Days"));
  Look("calendar-crown");
  GoHome();
}

// A month with nothing left to play opens on its first crown, and says so in the log.
TEST_F(Daily, AMonthWhosePlayableDaysAreAllCompleteOpensOnItsFirstCrown) {
  record.timeStampStartGame = DateTime::Utc(2026, 2, 3, 12).UnixMillis();
  record.completes.resize(shell::kDaysInCompletes);
  const CalendarMonth february = CalendarMonth::Build(record, ShippedRules().tables, DateTime::Local(Time::Now()), 2);
  for (int day = 3; day <= february.DayCount(); ++day) {
    const puzzle::DayInfo& info = february.Day(day);
    record.completes[info.yearDayIdx] = static_cast<int>(info.clssicLevelInfo.board.size());
  }
  Launch();
  Open("CalendarPanel");
  TakeLog(LogLevel::Error);
  Tap("Left");
  EXPECT_LT(glm::distance(Find("Highlight")->WorldPosition(), Find("Day3")->WorldPosition()), 0.01);
  EXPECT_THAT(TextOf("Side/Caption"), testing::StartsWith("You found: "));
  EXPECT_FALSE(IsVisible("Play"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::HasSubstr("3-------------------")));
}

// The calendar open as the account reloads shows the record that the reload merges: its next level, and today's
// picture, completed on another device, with its crown and no level to play.
TEST_F(Daily, TheCalendarOpenAsTheAccountReloadsShowsTheRecordsDays) {
  record.completes.resize(shell::kDaysInCompletes);
  Launch();
  Open("CalendarPanel");
  Until("CalendarPanel");
  const DateTime today = DateTime::Local(Time::Now());
  const std::string cell = fmt::format("Day{}", today.Day());
  const CalendarMonth month = CalendarMonth::Build(record, ShippedRules().tables, today, today.Month());
  const puzzle::DayInfo& info = month.Day(today.Day());
  ASSERT_NE(TextOf("Play/Label"), "Level 41");
  SetDb("adventureLevel", 40);
  ReloadTheAccount();
  RunUntil([&] { return TextOf("Play/Label") == "Level 41"; });

  ASSERT_NE(SpriteOf(cell), "crown_icon");
  std::vector<int> wins(shell::kDaysInCompletes);
  wins[info.yearDayIdx] = static_cast<int>(info.clssicLevelInfo.board.size());
  SetDb("complete", shell::ConvertCompleteToJson(wins));
  ReloadTheAccount();
  RunUntil([&] { return SpriteOf(cell) == "crown_icon"; });
  EXPECT_FALSE(IsVisible("Play"));
  EXPECT_THAT(TextOf("Side/Caption"), testing::StartsWith("You found: "));
}

TEST_F(Daily, ACalendarLeftOpenOverMidnightAtAMonthsEndOpensTheNewDay) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 3, 31, 23, 59, 30).TimePoint());
  Launch();
  OpenPictures();
  Tap("Calendar");
  Until("CalendarPanel");
  Wait(30);
  EXPECT_TRUE(IsVisible("Play")) << "the last day of the month is still open";

  Tap("Right");
  Wait(0.3);
  EXPECT_TRUE(IsVisible("Play"));
  EXPECT_FALSE(IsVisible("Future"));
  EXPECT_LT(glm::distance(Find("Highlight")->WorldPosition(), Find("Day1")->WorldPosition()), 0.01);
}

TEST_F(Daily, ACalendarLeftOpenOverNewYearsMidnightOpensJanuaryWithNoneOfLastYearsWins) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 12, 31, 23, 59, 30).TimePoint());
  record.completes.resize(shell::kDaysInCompletes);
  const int newYearsEve = DateTime::Utc(2026, 12, 31).DayOfYear() - 1;
  record.completes[newYearsEve] = 64;
  Launch();
  Open("CalendarPanel");
  Until("CalendarPanel");
  EXPECT_EQ(SpriteOf("Day31"), "crown_icon");
  Wait(30);
  EXPECT_EQ(TextOf("Switcher/Name"), services::Tr("DailyChallengeMonth1"));
  EXPECT_TRUE(IsVisible("Play"));
  EXPECT_FALSE(IsVisible("Left"));
  EXPECT_LT(glm::distance(Find("Highlight")->WorldPosition(), Find("Day1")->WorldPosition()), 0.01);
  EXPECT_EQ(Dao().completes[newYearsEve], 0) << "the new year's last day starts with no win";
}

// The clock set back a day, over a month's end or over New Year: the shown today is then a later day, not playable.
TEST_F(Daily, ACalendarLeftOpenAsTheClockIsSetBackOpensTheDayItNowIs) {
  const std::pair<DateTime, DateTime> moves[] = {
      {DateTime::Utc(2026, 3, 15, 12), DateTime::Utc(2026, 3, 14, 12)},
      {DateTime::Utc(2026, 4, 1, 12), DateTime::Utc(2026, 3, 31, 12)},
      {DateTime::Utc(2027, 1, 1, 0, 0, 30), DateTime::Utc(2026, 12, 31, 23, 59)},
  };
  Launch();
  for (const auto& [shown, setBack] : moves) {
    SCOPED_TRACE(shown.UnixMillis());
    Shared<VirtualClock>().SetNow(shown.TimePoint());
    Open("CalendarPanel");
    Until("CalendarPanel");
    Shared<VirtualClock>().SetNow(setBack.TimePoint());
    Wait(0.5);
    const std::string day = fmt::format("Day{}", setBack.Day());
    EXPECT_EQ(TextOf("Switcher/Name"), services::Tr(fmt::format("DailyChallengeMonth{}", setBack.Month())));
    EXPECT_LT(glm::distance(Find("Highlight")->WorldPosition(), Find(day)->WorldPosition()), 0.01);
    if (shown.Month() == setBack.Month()) {
      EXPECT_EQ(SpriteOf(fmt::format("Day{}", shown.Day())), "Daily_circle") << "the day that was today lies ahead";
    }
    GoHome();
  }
}

// A result left open over midnight: the picture's next level is the new day's, and so is its win, even in a new year;
// a day picked on the calendar goes on being played.
TEST_F(Daily, TheNextLevelAfterMidnightIsTodaysUnlessTheCalendarPickedTheDay) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 12, 31, 23, 59).TimePoint());
  Launch();
  WinPictureLevel();
  const int newYearsEve = DateTime::Utc(2026, 12, 31).DayOfYear() - 1;
  EXPECT_EQ(Dao().completes[newYearsEve], 1);
  Wait(60);
  Tap("Next");
  Win();
  EXPECT_EQ(Runtime().currYearMonthDay, (puzzle::YearMonthDay{2027, 1, 1}));
  EXPECT_EQ(Runtime().adventureLevelId, puzzle::DailySeed(puzzle::DayNumber(2027, 1, 1), 2));
  EXPECT_EQ(Dao().completes[0], 1) << "the win counts on the day it was begun";
  GoHome();

  Shared<VirtualClock>().SetNow(DateTime::Utc(2027, 1, 2, 23, 59).TimePoint());
  OpenPictures();
  Tap("Calendar");
  Until("CalendarPanel");
  Tap("Day1");
  Tap("Play");
  Until("GameplayPanel");
  Win();
  Wait(60);
  Tap("Next");
  Win();
  EXPECT_EQ(Runtime().currYearMonthDay, (puzzle::YearMonthDay{2027, 1, 1}));
  EXPECT_EQ(Dao().completes[0], 3);
  Tap("Next");
  Win();
  EXPECT_EQ(Dao().completes[0], 4) << "every Next after a calendar level goes on with its day";
  EXPECT_EQ(Dao().completes[2], 0);
  GoHome();

  // A picture level begun after a calendar one is today's, and so is the day its Next goes on with.
  Shared<VirtualClock>().SetNow(DateTime::Utc(2027, 1, 3, 23, 59).TimePoint());
  WinPictureLevel();
  EXPECT_EQ(Dao().completes[2], 1);
  Wait(60);
  Tap("Next");
  Win();
  EXPECT_EQ(Runtime().currYearMonthDay, (puzzle::YearMonthDay{2027, 1, 4}));
  EXPECT_EQ(Dao().completes[3], 1);
  EXPECT_EQ(Dao().completes[0], 4) << "the day picked on the calendar before is picked no more";
}

TEST_F(Daily, ALanguageChosenWhileTheCalendarShowsAShorterMonthWithoutADayKeepsIt) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 3, 31, 12).TimePoint());
  Launch();
  Open("CalendarPanel");
  Until("CalendarPanel");
  Tap("Right");
  services::Localization::Instance().SetLanguage("DE");
  Wait(0.3);
  EXPECT_TRUE(IsVisible("Future"));
  Tap("Left");
  EXPECT_EQ(TextOf("Side/Caption"), services::Tr("DailyChallengeLevelName"));
}

// Rects of the driver's tree: [x, y, width, height].
bool Overlap(const Json& a, const Json& b) {
  const auto apart = [](const Json& first, const Json& second, int axis) {
    return first[axis].get<double>() + first[axis + 2].get<double>() <= second[axis].get<double>();
  };
  return !(apart(a, b, 0) || apart(b, a, 0) || apart(a, b, 1) || apart(b, a, 1));
}

TEST_F(Daily, ADayThatCannotBePlayedSaysWhyAndThePinCoversNoNumber) {
  record.timeStampStartGame = DateTime::Utc(2026, 2, 3, 12).UnixMillis();
  Launch();
  OpenPictures();
  EXPECT_FALSE(IsVisible("PreviousPage") || IsVisible("NextPage")) << "one picture has nowhere to page to";
  Tap("Calendar");
  Until("CalendarPanel");
  const DateTime today = DateTime::Local(Time::Now());
  const std::pair<int, const char*> locked[] = {{today.Day() + 1, "calendarDayLater"}, {2, "calendarDayBeforeStart"}};
  for (const auto& [day, why] : locked) {
    if (day == 2) Tap("Left");
    Tap(fmt::format("Day{}", day));
    Wait(0.3);
    EXPECT_EQ(TextOf("PromptToast/Box/Label"), services::Tr(why)) << day;
  }

  Tap("Right");
  Wait(1);
  const Json pin = Drive("tree Marker/Pin").at(0)["rect"];
  int numbers = 0;
  for (const Json& seen : Drive("tree DayPicture/Frame/Map")) {
    if (seen["text"].get<std::string>().empty()) continue;
    ++numbers;
    EXPECT_FALSE(Overlap(seen["rect"], pin)) << seen["path"] << " shows " << seen["text"];
  }
  EXPECT_GT(numbers, 0);
}

// Next after a calendar level plays the day's next cell, which is then played for the first time: lost, it is no first
// try when the day is picked again.
TEST_F(Daily, ACalendarCellFirstPlayedByNextIsNoFirstTryWhenPickedAfterItsLoss) {
  Launch();
  const auto playToday = [&] {
    Open("CalendarPanel");
    Until("CalendarPanel");
    Tap("Play");
    Until("GameplayPanel");
  };
  const auto next = [&] {
    Win();
    UntilVisible("Next");
    Tap("Next");
    Until("GameplayPanel");
  };
  playToday();
  for (int cell = 1; cell <= 2; ++cell) {
    next();
    EXPECT_TRUE(Runtime().isFirstPlayThisLevel) << cell;
  }
  Lose(10);
  Until("AdventureOverPanel");
  GoHome();

  playToday();
  EXPECT_FALSE(Runtime().isFirstPlayThisLevel);
  next();
  EXPECT_TRUE(Runtime().isFirstPlayThisLevel) << "the cell after is new";
  EXPECT_EQ(Dao().completes[Runtime().daysFromCurrYear - 1], 3);
}

// A calendar cell counts as played once begun, so its level taken up again from the save is no first try, however it
// was left: a lost try that was retried or begun afresh, then resumed, must not count as a first one either.
TEST_F(Daily, ACalendarLevelTakenUpAgainIsNoFirstTry) {
  enum class Before { Nothing, Retry, Replay };
  struct Case {
    const char* name;
    Before before;
    bool closed;  // the game is closed during the level; otherwise it is left by Back
  };
  const Case cases[] = {
      {"left by Back", Before::Nothing, false},
      {"closed", Before::Nothing, true},
      {"lost, retried and left by Back", Before::Retry, false},
      {"lost, retried and closed", Before::Retry, true},
      {"begun afresh and left by Back", Before::Replay, false},
  };
  const auto playFromTheCalendar = [this] {
    Open("CalendarPanel");
    Until("CalendarPanel");
    Tap("Play");
    Until("GameplayPanel");
  };
  Launch();
  // Each case wins its cell, so the next case begins the day's next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playFromTheCalendar();
    ASSERT_TRUE(Runtime().isFirstPlayThisLevel);
    if (c.before == Before::Retry) {
      Lose(10);
      Until("AdventureOverPanel");
      Tap("Retry");
      Until("GameplayPanel");
    } else if (c.before == Before::Replay) {
      UntilReady();
      Tap("GameplayPanel/Settings");
      Tap("Replay");
      Until("GameplayPanel");
    }
    UntilReady();
    Drive("autoplay 1");
    if (c.closed) {
      Relaunch();
      Until("HomePanel");
    } else {
      Tap("GameplayPanel/Back");
      Until(kPicturePage);
      GoHome();
    }
    playFromTheCalendar();
    EXPECT_FALSE(Runtime().isFirstPlayThisLevel);
    Win();
    EXPECT_EQ(Db("firstTryWin"), nullptr);
    GoHome();
  }
}

// Next's cell is marked as begun on disk only with its game, so a kill on the way to the play screen leaves it new.
TEST_F(Daily, NextSavesTheCellItBeginsAsPlayedOnlyWithItsGame) {
  Launch();
  Open("CalendarPanel");
  Until("CalendarPanel");
  Tap("Play");
  Until("GameplayPanel");
  Win();
  UntilVisible("Next");
  const auto saved = [] {
    shell::SaveRecord record;
    EXPECT_EQ(shell::ReadJson(Shared<DataFolder>().Read(shell::GameConfigDao::kFile).value(), record), "");
    return record;
  };
  const auto isMarked = [&](const shell::SaveRecord& record) {
    const int dayIdx = Runtime().daysFromCurrYear - 1;
    const auto played = record.isFirstPlay.find(dayIdx + 1);
    const size_t cell = Dao().completes[dayIdx];
    return played != record.isFirstPlay.end() && cell < played->second.size() && played->second[cell];
  };
  // The play screen saves its game as it enters, within the tap's frame: the file is read just before.
  std::optional<shell::SaveRecord> onTheWay;
  const Subscription entering = drive::FrontStack()->OnBeginPush().Subscribe([&](const Ref<ui::UIPanel>&) {
    if (!onTheWay) onTheWay = saved();
  });
  Tap("Next");
  ASSERT_TRUE(onTheWay);
  ASSERT_FALSE(onTheWay->mainMatrixData) << "the play screen had saved its game";
  EXPECT_FALSE(isMarked(*onTheWay)) << "marked before its game is saved";
  EXPECT_TRUE(Runtime().isFirstPlayThisLevel);
  Until("GameplayPanel");
  UntilReady();
  const shell::SaveRecord withGame = saved();
  EXPECT_TRUE(isMarked(withGame));
  EXPECT_TRUE(withGame.mainMatrixData) << "the game is saved with it";
}

// Play waits for the picture's place, and the calendar stays open meanwhile: the day that starts is the one chosen when
// the place comes, a month without a day to play starts nothing and gives the button back, and a pop-up opened over the
// calendar is closed before the level takes the calendar's place.
TEST_F(Daily, TheDayThatStartsIsTheOneChosenWhenThePlaceComes) {
  record.timeStampStartGame = DateTime::Utc(2026, 2, 27, 12).UnixMillis();
  Launch();
  const auto playOnAStalledLink = [&] {
    RestartWorld();
    Drive("net stall");  // From the start, so that no read is answered.
    Start("HomePanel");
    Open("CalendarPanel");
    Until("CalendarPanel");
    Tap("Play");
  };
  playOnAStalledLink();
  Tap("Day1");
  Drive("net up");
  Until("GameplayPanel");
  const puzzle::YearMonthDay started = Runtime().currYearMonthDay;
  EXPECT_EQ(std::tuple(started.year, started.month, started.day), std::tuple(2026, 3, 1));
  EXPECT_EQ(Runtime().adventureLevelId, puzzle::DailySeed(puzzle::DayNumber(2026, 3, 1), 79));
  EXPECT_EQ(Runtime().adventureDayInfo.value().yearDayIdx, 59);

  playOnAStalledLink();
  Tap("Right");
  Drive("net up");
  Wait(1);
  EXPECT_EQ(Top(), "CalendarPanel") << "April has no day to play yet";
  Tap("Left");
  EXPECT_TRUE(headless::IsTappable(*Find("Play")));
  Tap("Play");
  Until("GameplayPanel");
  EXPECT_EQ(Runtime().currYearMonthDay.day, 1) << "the first day not yet complete";

  playOnAStalledLink();
  const int below = drive::FrontStack()->Count() - 1;
  Open("WinningStreakInfoPanel", false);
  Drive("net up");
  Wait(1);
  EXPECT_EQ(Top(), "WinningStreakInfoPanel") << "the level waits for the pop-up to close";
  Tap("OK");
  Until("GameplayPanel");
  EXPECT_EQ(drive::FrontStack()->Count(), below + 1) << "in the calendar's place, and not the pop-up's";
}

// The result's Next after another player has signed in reads the new player's place first: the level waits for a pop-up
// opened meanwhile to close, then takes the result's place.
TEST_F(Daily, NextAfterAnotherPlayerSignsInWaitsForAPopUpOpenedWhileThePlaceLoads) {
  Launch();
  WinPictureLevel();
  UntilVisible("Next");
  SwitchAccount();
  const int below = drive::FrontStack()->Count() - 1;
  Tap("Next");
  ASSERT_EQ(Top(), "AdventureOverPanel") << "the new player's place is still to come";
  drive::FrontStack()->PushAsync("WinningStreakInfoPanel", false).Forget();
  Wait(1);
  EXPECT_EQ(Top(), "WinningStreakInfoPanel") << "the level waits for the pop-up to close";
  Tap("OK");
  Until("GameplayPanel");
  EXPECT_EQ(drive::FrontStack()->Count(), below + 1) << "in the result's place, and not the pop-up's";
}

TEST(Calendar, TodayIsOpenAfterAnEveningInstallWestOfUtc) {
  const ScopedEnvironment zone("TZ", "America/Los_Angeles");
  const DateTime now = DateTime::Local(2026, 8, 14, 21);
  shell::SaveRecord record;
  record.timeStampStartGame = now.UnixMillis();
  record.completes.resize(shell::kDaysInCompletes);

  const CalendarMonth august = CalendarMonth::Build(record, ShippedRules().tables, now, 8);
  EXPECT_EQ(august.firstDayWeekIdx, 6);
  EXPECT_EQ(august.SuggestedDay(), 14);
  EXPECT_FALSE(august.IsPlayable(13) || august.IsPlayable(15));
  EXPECT_EQ(CalendarMonth::Build(record, ShippedRules().tables, now.AddDays(1), 8).SuggestedDay(), 14);
}

TEST(Calendar, WinsFromBeforeAnEstimatedStartDateStillShow) {
  // A record that was rebuilt from the cloud knows how many days the player came, not since when.
  const DateTime now = DateTime::Local(2026, 8, 14, 12);
  shell::SaveRecord record;
  record.timeStampStartGame = now.AddDays(-2).UnixMillis();
  record.completes.resize(shell::kDaysInCompletes);
  record.completes[DateTime::Utc(2026, 3, 10).DayOfYear() - 1] = 64;

  const CalendarMonth march = CalendarMonth::Build(record, ShippedRules().tables, now, 3);
  EXPECT_EQ(march.CompleteDays(), 1);
  EXPECT_FALSE(march.IsPlayable(9));
  EXPECT_TRUE(march.IsPlayable(11));
}

TEST(Calendar, EachCellOfADayIsAFirstPlayOnlyOnce) {
  shell::SaveRecord record;
  puzzle::DayInfo day;
  day.clssicLevelInfo.board.resize(3);
  EXPECT_TRUE(screens::TakeFirstPlay(record, day));
  EXPECT_FALSE(screens::TakeFirstPlay(record, day));
  day.completeCount = 1;
  EXPECT_TRUE(screens::TakeFirstPlay(record, day));
}

}  // namespace
}  // namespace zembrel::test
