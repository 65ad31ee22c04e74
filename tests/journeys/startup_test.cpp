#include <fstream>

#include "boot/utils/scrambler.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/device.h"
#include "engine/host/files.h"
#include "engine/host/launch_options.h"
#include "engine/host/stored_settings.h"
#include "launch/game_manager.h"
#include "launch/loading_panel.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "realtime/service/service.h"
#include "services/localization/localization.h"
#include "shell/cloud/cloud_formats.h"
#include "shell/cloud/cloud_sync.h"
#include "shell/cloud/data_cache.h"
#include "shell/cloud/player_db.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/clan_membership.h"
#include "social/backend/commit.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "support/journey/journey_test.h"
#include "support/journey/players.h"
#include "support/scoped_environment.h"

namespace zembrel::launch {
namespace {

using realtime::Value;
using shell::GameConfigDao;
using test::Json;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

class Startup : public test::JourneyTest {
 protected:
  static GameConfigDao& Record() { return Provided<GameConfigDao>(); }
  static void SetNow(DateTime now) { Shared<VirtualClock>().SetNow(now.TimePoint()); }

  void Launch() {
    Start();
    RunUntil([&] { return The<GameManager>()->IsStarted(); });
    Drive("sync");
  }
  void Relaunch(const std::function<void()>& whileClosed = {}) {
    RestartWorld(whileClosed);
    Launch();
  }

  // As the operator sees and changes the player's record, whatever the link.
  std::string Cloud(const std::string& key) {
    return platform::RealtimeClient().EmbeddedService()->Get("users/" + Uid() + "/" + key).ToJson();
  }
  void SetCloud(const std::string& key, Value value) {
    platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/" + key, std::move(value));
  }
  std::string CloudCompletes() { return Json::parse(Cloud("complete")); }
  Json SaveFile() { return Json::parse(*Shared<DataFolder>().Read(GameConfigDao::kFile)); }
};

TEST_F(Startup, FirstLaunchRunsFromSplashToPlayAndSetsThePlayerUp) {
  Start();
  std::vector<float> steps;
  const auto watch = The<GameManager>()->LoadingProgress().Subscribe([&](float value) { steps.push_back(value); });
  Wait(1.9);
  EXPECT_FALSE(IsVisible("LoadingPanel/Loading/Bar"));
  RunUntil([&] { return steps.back() == 1; });
  Wait(0.4);
  EXPECT_EQ(TextOf("LoadingPanel/Loading/Bar"), "100%");
  EXPECT_EQ(Top(), "");
  RunUntil([&] { return !The<LoadingPanel>(); });

  EXPECT_THAT(steps, ElementsAre(0, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.8f, 0.9f, 1));
  EXPECT_NE(Top(), "");
  EXPECT_EQ(Cloud("coins") + " " + Cloud("level") + " " + Cloud("logindDays"), "1000 10 1");
  EXPECT_THAT(Cloud("name"), testing::Not(HasSubstr("Player_")));
  EXPECT_EQ(Drive("db userStats/{}/loginDays", Uid()), 1);
  EXPECT_EQ(SaveFile()["language"], "EN");
  EXPECT_FALSE(World::Current().FindByName("GameTestPanel"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre());
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre());
}

TEST_F(Startup, EachSideOfTheMergeGetsTheLargerValueAndADeletedSaveComesBack) {
  Launch();
  Record().classicBestScore = 700;
  Record().totalScore = 5'000'000'000;
  Record().completes[0] = 2;
  Record().completes[7] = 3;
  SetCloud("bestScore", 500);
  SetCloud("gem", 9);
  SetCloud("coins", 0);
  SetCloud("winningStreak", 4);
  SetCloud("complete", R"({"0":5,"9":2,"999":1})");
  Relaunch();
  EXPECT_EQ(Cloud("bestScore") + " " + Cloud("coins"), "700 0");
  EXPECT_EQ(CloudCompletes(), R"({"0":5,"7":3,"9":2})");

  Relaunch([&] { std::filesystem::remove(DataPath() / GameConfigDao::kFile); });
  EXPECT_EQ(Record().classicBestScore, 700);
  EXPECT_EQ(Record().gemCollectCount, 9);
  EXPECT_EQ(Record().totalScore, 5'000'000'000);
  EXPECT_EQ(Record().winningStreak.Get(), 4);
  EXPECT_EQ(shell::ConvertCompleteToJson(Record().completes), R"({"0":5,"7":3,"9":2})");
}

// Another device writes the list of wins whole, as it had read it before this device's win: the win goes back into the
// list, and the other device's comes into the record, while both play on.
TEST_F(Startup, AListOfWinsWrittenWholeOnAnotherDeviceKeepsTheWinsOfBoth) {
  Launch();
  Record().completes[3] = 1;
  Await(shell::PublishCompletes());
  ASSERT_EQ(CloudCompletes(), R"({"3":1})");
  SetCloud("complete", R"({"5":1})");
  Wait(0.5);
  EXPECT_EQ(CloudCompletes(), R"({"3":1,"5":1})");
  EXPECT_EQ(Record().completes[5], 1);
  EXPECT_EQ(Record().completes[3], 1);
}

// Nothing but the cloud bounds what a player's record holds, and the rules add to what the save took from it.
TEST_F(Startup, CloudCountsBeyondAnyPlayAreTakenInTheRangeThatTheRulesCanAddTo) {
  constexpr int kMostInt = std::numeric_limits<int>::max();
  Launch();
  const auto setHuge = [&] {
    for (const char* counter : {"bestScore", "gem", "adventureLevel", "winningStreak"}) SetCloud(counter, kMostInt);
    SetCloud("totalScore", std::numeric_limits<std::int64_t>::max());
    SetCloud("complete", fmt::format(R"({{"0":{}}})", kMostInt));
  };
  const auto expectInRange = [&](const char* road) {
    const auto counters = [](const shell::SaveRecord& record) {
      return std::tuple(record.classicBestScore, record.gemCollectCount, record.adventureLevel, record.totalScore,
                        record.completes[0]);
    };
    shell::SaveRecord loaded = Record();
    shell::FixSizes(loaded);
    EXPECT_EQ(counters(loaded), counters(Record())) << road;
    EXPECT_GT(Record().classicBestScore, 1'000'000) << road;
    EXPECT_LT(Record().winningStreak.Get(), kMostInt) << road;
  };

  const auto setSmall = [&] {
    for (const char* counter : {"bestScore", "gem", "adventureLevel", "winningStreak", "totalScore"}) {
      SetCloud(counter, 1);
    }
    SetCloud("complete", "{}");
  };
  const auto removeSave = [&] { std::filesystem::remove(DataPath() / GameConfigDao::kFile); };

  setHuge();
  Relaunch();
  expectInRange("at the start");
  EXPECT_EQ(Cloud("bestScore"), std::to_string(kMostInt));

  setSmall();
  Relaunch(removeSave);
  setHuge();
  Drive("sync");
  expectInRange("on a later change");

  RestartWorld(removeSave);
  Drive("net down");
  Start();
  RunUntil([&] { return The<GameManager>()->IsStarted(); }, 12);
  expectInRange("offline");
}

// A counter of the cloud's that is no number reads as 0: the save's value takes its place, and no progress is lost.
TEST_F(Startup, ADamagedCloudValueIsReplacedByTheSaves) {
  Launch();
  Record().classicBestScore = 700;
  Record().gemCollectCount = 9;
  Record().totalScore = 5'000'000'000;
  Record().adventureLevel = 3;
  Record().completes[4] = 2;
  Relaunch();
  for (const Value& damage : {Value("many"), Value(true), Value(-5), Value(2.5), Value::Of({{"a", 1}})}) {
    SCOPED_TRACE(damage.ToJson());
    for (const char* key : {"bestScore", "gem", "totalScore", "adventureLevel", "complete", "lastLoginDate"}) {
      SetCloud(key, damage);
    }
    Relaunch();
    EXPECT_EQ(Cloud("bestScore") + " " + Cloud("gem") + " " + Cloud("totalScore") + " " + Cloud("adventureLevel"),
              "700 9 5000000000 3");
    EXPECT_EQ(CloudCompletes(), R"({"4":2})");
    EXPECT_EQ(Record().classicBestScore, 700);
    EXPECT_EQ(Record().completes[4], 2);
  }
}

TEST_F(Startup, ProgressThatOnlyTheSaveHoldsReachesTheBoardsAndTheClansSums) {
  Launch();
  Record().classicBestScore = 700;
  Relaunch();
  EXPECT_EQ(Drive("db usersLeaderboard/{}/bestScore", Uid()), 700);

  const std::string clan = Await(social::User::CreateClanAsync("Owls", "emblem_1", "", 0, true)).Id();
  Record().adventureLevel = 3;
  Relaunch();
  Relaunch();
  EXPECT_EQ(Drive("db usersLeaderboard/{}/adventureLevel", Uid()), 3);
  EXPECT_EQ(Drive("db members/{}/{}/adventureLevel", clan, Uid()), 3);
  EXPECT_EQ(Drive("db clansLeaderboard/{}/adventureLevel", clan), 3);
}

TEST_F(Startup, LaterCloudChangesRaiseTheSavedProgressAndNeverLowerIt) {
  Launch();
  SetCloud("bestScore", 900);
  SetCloud("focusADCoin", 25);
  Drive("sync");
  EXPECT_EQ(Record().FocusADCoin, 25);

  Drive("net stall");
  shell::PlayerDB::BestScore().Set(1200);
  Frames(2);
  social::Container::Instance()->Reload();
  Frames(2);
  EXPECT_EQ(Record().classicBestScore, 1200);
  Drive("net up");
  RunUntil([&] { return Cloud("bestScore") == "1200"; });
}

TEST_F(Startup, OnlyAGeneratedNameIsReplaced) {
  Launch();
  const std::pair<std::string, bool> names[] = {
      {"Player_" + Uid().substr(0, 5), true},
      {"Mina Player_x", true},
      {"TaskManagerX", true},
      {"player_abcde", false},
      {"PLAYER_abcde", false},
      {"manager", false},
  };
  for (const auto& [name, isReplaced] : names) {
    SetCloud("name", name);
    Relaunch();
    Drive("sync");
    EXPECT_EQ(Cloud("name") != Json(name).dump(), isReplaced) << name;
    EXPECT_THAT(Cloud("name"), testing::Not(HasSubstr(" "))) << name;
  }
}

// On a slow link the start's rename of a generated name goes on in the background, after the start has given up waiting
// for it. A name that the player takes meanwhile, as the profile's rename dialog takes one, is the name that stays.
TEST_F(Startup, ANameThePlayerTakesWhileTheStartsRenameWaitsIsTheOneThatStays) {
  Launch();
  SetCloud("name", "Player_" + Uid().substr(0, 5));
  RestartWorld();
  Drive("net stall");
  Start();
  RunUntil([&] { return The<GameManager>()->IsStarted(); });
  social::SendUnawaited(social::User::RenameAsync("Mina"));
  Wait(1);
  Drive("net up");
  Drive("sync");
  Wait(2);
  Drive("sync");
  EXPECT_EQ(Cloud("name"), R"("Mina")");
}

TEST_F(Startup, ANewUtcDayCountsOnceAndResetsTheTheme) {
  Launch();
  SetCloud("usedMatchVFX", "Bubble");
  SetNow(DateTime::Utc(2026, 3, 2, 23, 58));
  Relaunch();
  EXPECT_EQ(Cloud("logindDays") + Cloud("usedMatchVFX"), R"(1"Bubble")");
  SetNow(DateTime::Utc(2026, 3, 3));
  Relaunch();
  Relaunch();
  EXPECT_EQ(Provided<shell::DataCache>().loginDays, 2);
  EXPECT_EQ(Provided<shell::DataCache>().usedMatchVFX, "Default");
}

// A clock that was ahead for a start leaves a last login after today: today counts as logged in, and the next day
// counts again. One of a later year also says that the cloud's wins are of that year: they outlast a clock set back.
TEST_F(Startup, ALastLoginAfterTodayHoldsTheLoginCountForOneDayOnlyAndKeepsItsYearsWins) {
  SetNow(DateTime::Utc(2026, 3, 2, 9));
  Launch();
  SetCloud("lastLoginDate", DateTime::Utc(2026, 9, 1, 9).UnixMillis());
  Relaunch();
  Relaunch();
  EXPECT_EQ(Cloud("logindDays"), "1");
  SetNow(DateTime::Utc(2026, 3, 3, 9));
  Relaunch();
  Relaunch();
  EXPECT_EQ(Cloud("logindDays"), "2");
  // Tomorrow's is a day that another device, its clock a little ahead, may have counted: it is not counted again.
  SetNow(DateTime::Utc(2026, 3, 3, 23, 55));
  SetCloud("lastLoginDate", DateTime::Utc(2026, 3, 4, 0, 5).UnixMillis());
  Relaunch();
  SetNow(DateTime::Utc(2026, 3, 4, 0, 6));
  Relaunch();
  EXPECT_EQ(Cloud("logindDays"), "2");

  SetCloud("lastLoginDate", DateTime::Utc(2027, 2, 1, 9).UnixMillis());
  SetCloud("complete", R"({"5":1})");
  Relaunch();
  SetNow(DateTime::Utc(2027, 2, 2, 9));
  Relaunch();
  EXPECT_EQ(CloudCompletes(), R"({"5":1})");
  EXPECT_EQ(Cloud("logindDays"), "3");
}

TEST_F(Startup, LastYearsCompletionsDoNotComeBack) {
  Launch();
  Record().completes[60] = 1;
  Relaunch();
  EXPECT_EQ(CloudCompletes(), R"({"60":1})");
  RestartWorld();
  SetNow(DateTime::Utc(2027, 1, 2));
  Launch();
  Relaunch();
  EXPECT_EQ(CloudCompletes(), "{}");
  EXPECT_EQ(Record().completes[60], 0);
}

// The record of last year starts the days afresh; another device that has begun this year already has wins of it.
TEST_F(Startup, TheFirstStartOfAYearTakesTheWinsThatAnotherDeviceHasMadeInIt) {
  SetNow(DateTime::Utc(2026, 12, 30, 12));
  Launch();
  Record().completes[300] = 1;
  Relaunch();
  SetCloud("lastLoginDate", DateTime::Utc(2027, 1, 3, 12).UnixMillis());
  SetCloud("complete", R"({"2":1})");
  RestartWorld();
  SetNow(DateTime::Utc(2027, 1, 4, 12));
  Launch();
  EXPECT_TRUE(Record().findSaveInLastYear);
  EXPECT_EQ(Record().completes[2], 1);
  EXPECT_EQ(Record().completes[300], 0);
  EXPECT_EQ(CloudCompletes(), R"({"2":1})");
}

// Another device, its clock a few minutes ahead, has begun the new year and won its first day. Neither year's wins
// count in the other's list: not on this device before midnight, nor on any device after it.
TEST_F(Startup, TheYearsWinsStayApartWhenAnotherDeviceBeginsTheYearMinutesAhead) {
  SetNow(DateTime::Utc(2026, 12, 31, 23, 40));
  Launch();
  Record().completes[300] = 1;
  Relaunch();
  SetCloud("lastLoginDate", DateTime::Utc(2027, 1, 1, 0, 5).UnixMillis());
  SetCloud("logindDays", 2);
  SetCloud("complete", R"({"0":1})");
  SetNow(DateTime::Utc(2026, 12, 31, 23, 55));
  Relaunch();
  EXPECT_EQ(Record().completes[0], 0);
  EXPECT_EQ(Record().completes[300], 1);
  EXPECT_EQ(CloudCompletes(), R"({"0":1})");

  SetNow(DateTime::Utc(2027, 1, 1, 0, 10));
  Relaunch();
  EXPECT_EQ(Record().completes[0], 1);
  EXPECT_EQ(Record().completes[300], 0);
  EXPECT_EQ(CloudCompletes(), R"({"0":1})");
  EXPECT_EQ(Cloud("logindDays"), "2");
}

// A damaged login, or a start ended between writing the list and counting the login, leaves a list of no year: its
// wins are taken in, and it is not written over as an earlier year's.
TEST_F(Startup, AListOfWinsWithoutALoginIsTakenInAndNotWrittenOver) {
  Launch();
  Record().completes[4] = 1;
  Relaunch();
  SetCloud("lastLoginDate", Value());
  SetCloud("complete", R"({"4":1,"5":1})");
  Relaunch();
  EXPECT_EQ(Record().completes[5], 1);
  EXPECT_EQ(CloudCompletes(), R"({"4":1,"5":1})");
}

// One account on two devices, one in Tokyo and one in Los Angeles: a day that either has counted is counted on neither
// again, and the next day counts on whichever starts first.
TEST_F(Startup, TwoDevicesInZonesApartCountEachDayOnce) {
  const auto startIn = [&](const char* zone, DateTime now) {
    const test::ScopedEnvironment device("TZ", zone);
    SetNow(now);
    Relaunch();
  };
  SetNow(DateTime::Utc(2026, 3, 2, 1));
  Launch();
  startIn("JST-9", DateTime::Utc(2026, 3, 2, 2));
  startIn("PST8", DateTime::Utc(2026, 3, 2, 3));
  startIn("JST-9", DateTime::Utc(2026, 3, 2, 23));
  EXPECT_EQ(Cloud("logindDays"), "1");
  startIn("PST8", DateTime::Utc(2026, 3, 3, 1));
  startIn("JST-9", DateTime::Utc(2026, 3, 3, 2));
  EXPECT_EQ(Cloud("logindDays"), "2");
}

TEST_F(Startup, WinsOfTheFirstHoursOfALocalYearSurviveALostSave) {
  const test::ScopedEnvironment tokyo("TZ", "JST-9");
  SetNow(DateTime::Utc(2026, 12, 31, 11));
  Launch();
  SetNow(DateTime::Utc(2026, 12, 31, 16));
  Relaunch();
  SetCloud("complete", R"({"0":1})");
  Relaunch([&] { std::filesystem::remove(DataPath() / GameConfigDao::kFile); });
  EXPECT_EQ(Record().completes[0], 1);
  EXPECT_EQ(Cloud("logindDays"), "1");
}

TEST_F(Startup, TheOlderBuildsSaveIsCarriedOverOnceAndLeftAlone) {
  const Json older = {{"classicBestScore", 4210}, {"language", "DE"}, {"tutorialIdx", -1}};
  const std::string scrambled = boot::scrambler::ScrambleText(older.dump(), "wqoxmtpe");
  Shared<DataFolder>().Write("Temp/Save.txt", scrambled);
  Launch();
  EXPECT_EQ(Cloud("bestScore"), "4210");
  EXPECT_EQ(services::Tr("languagePanelTitle"), "Sprache");
  Record().language = "FR";
  Relaunch();
  EXPECT_EQ(Record().language, "FR");
  EXPECT_EQ(Shared<DataFolder>().Read("Temp/Save.txt"), scrambled);
}

TEST_F(Startup, AnUnreadableOlderSaveIsMadeUpFromTheCloud) {
  Launch();
  SetCloud("classicTotalClickCount", 12);
  SetCloud("logindDays", 3);
  Relaunch([&] {
    std::filesystem::remove(DataPath() / GameConfigDao::kFile);
    ReplaceFile(DataPath() / "Temp/Save.txt", "not a save");
  });
  EXPECT_FALSE(Record().firstPlay);
  EXPECT_EQ(Record().classicPlayCount, 12);
  EXPECT_EQ(DateTime::FromUnixMillis(Record().timeStampStartGame).Date(), DateTime::Utc(2026, 2, 28));
}

// The cloud says whether the player has played: one who has is not taken through the tutorial again.
TEST_F(Startup, ASaveLostOrEmptiedIsMadeUpFromTheCloudWithoutTheTutorial) {
  Shared<DataFolder>().Write(test::kSaveFile, test::kPastTheTutorial);
  Launch();
  SetCloud("classicTotalClickCount", 12);
  SetCloud("logindDays", 3);
  for (const bool isDeleted : {true, false}) {
    Relaunch([&] {
      if (isDeleted) std::filesystem::remove(DataPath() / GameConfigDao::kFile);
      if (!isDeleted) ReplaceFile(DataPath() / GameConfigDao::kFile, "");
    });
    EXPECT_FALSE(Record().firstPlay);
    EXPECT_EQ(Record().classicPlayCount, 12);
    EXPECT_EQ(DateTime::FromUnixMillis(Record().timeStampStartGame).Date(), DateTime::Utc(2026, 2, 28));
    Until("HomePanel");
  }
}

// The first day counts today's login as well, which the merge adds after making the save up: a save lost on a later
// day closes no day of the calendar.
TEST_F(Startup, ASaveLostOnALaterDayKeepsItsFirstDay) {
  Shared<DataFolder>().Write(test::kSaveFile, test::kPastTheTutorial);
  SetNow(DateTime::Utc(2026, 3, 2, 9));
  Launch();
  SetCloud("classicTotalClickCount", 6);
  for (const int day : {3, 4}) {
    SetNow(DateTime::Utc(2026, 3, day, 9));
    Relaunch();
  }
  SetNow(DateTime::Utc(2026, 3, 5, 9));
  Relaunch([&] { std::filesystem::remove(DataPath() / GameConfigDao::kFile); });
  EXPECT_EQ(Cloud("logindDays"), "4");
  EXPECT_FALSE(Record().firstPlay);
  EXPECT_EQ(DateTime::FromUnixMillis(Record().timeStampStartGame).Date().ToIso(), DateTime::Utc(2026, 3, 2).ToIso());
}

// The first day comes from the cloud's count of login days only where that is earlier than the one that the start
// without the server set, so that no calendar day that was open closes.
TEST_F(Startup, AnUnreadableOlderSaveIsMadeUpFromTheCloudAlsoAfterAStartWithoutTheServer) {
  struct Case {
    DateTime offline;
    int cloudLoginDays;
    DateTime online;
    DateTime firstDay;
  };
  Launch();
  SetCloud("classicTotalClickCount", 12);
  const std::string uid = Uid();
  for (const Case& c :
       {Case{DateTime::Utc(2026, 3, 2, 9), 1, DateTime::Utc(2026, 3, 6, 9), DateTime::Utc(2026, 3, 2)},
        Case{DateTime::Utc(2026, 3, 10, 9), 20, DateTime::Utc(2026, 3, 14, 9), DateTime::Utc(2026, 2, 22)}}) {
    SCOPED_TRACE(c.online.ToIso());
    SetNow(c.offline);
    RestartWorld([&] {
      std::filesystem::remove(DataPath() / GameConfigDao::kFile);
      ReplaceFile(DataPath() / "Temp/Save.txt", "not a save");
    });
    Drive("net down");
    Start();
    RunUntil([&] { return The<GameManager>()->IsStarted(); }, 12);
    EXPECT_FALSE(Record().firstPlay);
    EXPECT_NE(Record().timeStampStartGame, 0);
    SetCloud("logindDays", c.cloudLoginDays);
    SetNow(c.online);
    RestartWorld();
    Launch();
    EXPECT_EQ(Uid(), uid);
    EXPECT_EQ(Record().classicPlayCount, 12);
    EXPECT_EQ(DateTime::FromUnixMillis(Record().timeStampStartGame).Date().ToIso(), c.firstDay.ToIso());
  }
}

TEST_F(Startup, TheLanguageComesFromTheDeviceChangesLiveAndLasts) {
  Shared<VirtualDesktop>().locale = "fr_FR.UTF-8";
  Launch();
  Drive("push LanguagePanel");
  EXPECT_EQ(TextOf("LanguagePanel/Title"), "Langue");
  EXPECT_TRUE(IsVisible("FR/Tick"));
  Tap("Languages/JA");
  EXPECT_TRUE(IsVisible("JA/Tick"));
  EXPECT_FALSE(IsVisible("FR/Tick"));
  EXPECT_EQ(TextOf("LanguagePanel/Title"), "言語");
  EXPECT_EQ(SaveFile()["language"], "JA");
  EXPECT_THAT(TakeSounds(), Contains("Button_UIClick"));
  Tap("LanguagePanel/Back");
  RunUntil([&] { return Top() != "LanguagePanel"; });
  Relaunch();
  EXPECT_EQ(services::Localization::Instance()["languagePanelTitle"], "言語");

  Record().language = "XX";
  Relaunch();
  EXPECT_EQ(Record().language, "EN");
}

TEST_F(Startup, AReturningPlayerGetsInWithoutTheServerAndCatchesUpLater) {
  Launch();
  int best = 0;
  for (const char* fault : {"down", "stall"}) {
    Record().classicBestScore = best += 100;
    const std::string uid = Uid();
    RestartWorld();
    // Another device's progress, which this one's stale cache must not overwrite, nor show in its place.
    platform::RealtimeClient().EmbeddedService()->Set("users/" + uid + "/gem", best);
    platform::RealtimeClient().EmbeddedService()->Set("users/" + uid + "/winningStreak", best / 100);
    Drive("net {}", fault);
    Start();
    RunUntil([&] { return The<GameManager>()->IsStarted(); }, 12);
    EXPECT_EQ(Record().classicBestScore, best);

    Drive("net up");
    RunUntil([&] { return Cloud("bestScore") == std::to_string(best) && Record().gemCollectCount == best; });
    EXPECT_EQ(Cloud("gem"), std::to_string(best));
    RunUntil([&] { return Record().winningStreak.Get() == best / 100; });
  }
}

TEST_F(Startup, LostSettingsDoNotLockAPlayerOutWhileTheServerIsDown) {
  Launch();
  RestartWorld([&] { std::filesystem::remove(DataPath() / "settings.json"); });
  Drive("net down");
  Start();
  RunUntil([&] { return The<GameManager>()->IsStarted(); }, 20);
  Drive("net up");
  RunUntil(social::User::HasCreatedRecord);
}

TEST(HostedStartup, WhatWasPlayedWhileTheServerWasDownArrivesWhenItIsBack) {
  test::Server server;
  test::Player player(server);
  player.Drive("until HomePanel");
  player.Drive("sync");
  player.Quit();
  server.Kill();

  player.Start();
  player.Drive("until HomePanel");
  const int score = player.Drive("autoplay 4")["score"];
  server.Start();
  const std::string bestScore = fmt::format("users/{}/bestScore", player.Drive("uid").get<std::string>());
  player.Drive("wait 60");
  player.Drive("sync");

  os::ChildProcess reader("zembrel-server", {"get", "--store", server.StorePath(), bestScore});
  EXPECT_GE(std::stoi(reader.ReadLine().value()), score);
}

// Parameters: the link's fault, a server that refuses the connection or a link that carries nothing; and whether the
// service is a hosted one, or the embedded one, which has no address.
class NewPlayerCutOff : public Startup, public testing::WithParamInterface<std::tuple<const char*, bool>> {
 protected:
  std::optional<test::Server> server;
};

// A first start has no account to play with: it waits at 20%, saying so, and tries again until the link is back.
TEST_P(NewPlayerCutOff, IsToldAndGetsInWhenTheLinkIsBack) {
  const auto [fault, isHosted] = GetParam();
  if (isHosted) Shared<LaunchOptions>().server = server.emplace().Url();
  Drive("net {}", fault);
  Start();
  Wait(25);
  EXPECT_THAT(TextOf("LoadingPanel/Loading/Message"), HasSubstr("Trying again"));
  EXPECT_EQ(TextOf("LoadingPanel/Loading/Bar/Label"), "20%");
  // The server's address, the same in every language, whatever the fault.
  EXPECT_EQ(TextOf("LoadingPanel/Loading/Detail"), isHosted ? server->Url() : "");
  EXPECT_EQ(Top(), "");
  Drive("net up");
  RunUntil([&] { return The<GameManager>()->IsStarted(); });
  EXPECT_EQ(Drive("db users/{}/coins", Uid()), 1000);
}

// The loading screen stands before the texts are read, yet its bar fills from where a line starts: from the right on an
// Arabic device.
TEST_F(Startup, TheLoadingBarFillsFromTheRightInArabic) {
  Shared<VirtualDesktop>().locale = "ar";
  Drive("net down");
  Start();
  Wait(25);
  EXPECT_EQ(TextOf("LoadingPanel/Loading/Bar/Label"), "20%");
  EXPECT_LT(Find("LoadingPanel/Loading/Bar/Fill")->LocalScale().x, 0);
  Drive("net up");
  RunUntil([&] { return The<GameManager>()->IsStarted(); });
}

INSTANTIATE_TEST_SUITE_P(Link, NewPlayerCutOff, testing::Combine(testing::Values("down", "stall"), testing::Bool()));

// Another device takes the account while this one starts: the question stays in sight, and the home screen comes once
// the player has taken the account back.
TEST_F(Startup, AnAccountTakenDuringTheStartIsAskedAboutBeforeTheHomeScreen) {
  Shared<DataFolder>().Write(test::kSaveFile, test::kPastTheTutorial);
  Start();
  const auto takeover = The<GameManager>()->LoadingProgress().Subscribe([&](float value) {
    if (value != 0.3f) return;
    platform::RealtimeClient().EmbeddedService()->Set("users/" + social::User::Id() + "/lastConnectedDevice", "tablet");
  });
  RunUntil([&] { return Top() == "OkCancelPanel"; });
  Wait(5);
  EXPECT_EQ(Top(), "OkCancelPanel");
  EXPECT_TRUE(IsVisible("OK"));
  EXPECT_FALSE(platform::RealtimeClient().IsConnected());
  EXPECT_FALSE(The<GameManager>()->IsStarted());

  Drive("tap OK");
  Until("HomePanel");
  RunUntil([&] { return The<GameManager>()->IsStarted(); });
  EXPECT_TRUE(platform::RealtimeClient().IsConnected());
  Drive("sync");
  EXPECT_EQ(Cloud("lastConnectedDevice"), Json(Shared<Device>().UniqueId()).dump());
}

// Another device takes the account while the start still reads the remote configuration, after this one claimed it.
TEST_F(Startup, AnAccountTakenJustAfterTheSignInStaysOfflineUntilThePlayerTakesItBack) {
  Shared<DataFolder>().Write(test::kSaveFile, test::kPastTheTutorial);
  Start();
  RunUntil([&] { return FindShared<social::Container>() != nullptr; });
  const auto takeover = Provided<social::Container>().OnBackendInit().Subscribe([&] {
    platform::RealtimeClient().EmbeddedService()->Set("users/" + social::User::Id() + "/lastConnectedDevice", "tablet");
  });
  RunUntil([&] { return Top() == "OkCancelPanel"; });
  Wait(5);
  EXPECT_TRUE(Provided<social::Container>().IsTakenElsewhere());
  SetCloud("coins", 4321);  // the tablet's play
  social::SuppressWriteCanceledException(platform::SetValueAsync(social::User::GetReference("coins"), 7)).Forget();
  Wait(1);
  EXPECT_EQ(Cloud("coins"), "4321");
  EXPECT_FALSE(platform::RealtimeClient().IsConnected());

  Drive("tap OK");
  Until("HomePanel");
  EXPECT_TRUE(platform::RealtimeClient().IsConnected());
  Drive("sync");
  EXPECT_EQ(Cloud("coins"), "4321") << "what was held is dropped";
}

TEST_F(Startup, ASaveThatCannotBeOpenedStopsTheStartWithAReasonAndIsNotOverwritten) {
  // A file that is there but fails to be read, as on a failing disk.
  std::filesystem::create_symlink("/proc/self/mem", DataPath() / GameConfigDao::kFile);
  Start();
  Wait(4);
  EXPECT_THAT(TextOf("LoadingPanel/Loading"), testing::AllOf(HasSubstr("could not start"), HasSubstr("gameData.json")));
  EXPECT_EQ(TakeLog(LogLevel::Unhandled).size(), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(DataPath() / GameConfigDao::kFile)) << "nothing was written in its place";
}

// The realtime store holds progress that may be nowhere else: one that cannot be opened stops the start with its
// reason, where a sign-in tried again without end would hide it behind the retry.
TEST_F(Startup, ARealtimeStoreThatCannotBeOpenedStopsTheStartWithItsReason) {
  std::ofstream(DataPath() / "realtime") << "not a folder";
  Start();
  Wait(4);
  EXPECT_THAT(TextOf("LoadingPanel/Loading"), testing::AllOf(HasSubstr("could not start"), HasSubstr("cache.db")));
  EXPECT_EQ(TakeLog(LogLevel::Unhandled).size(), 1);
}

TEST_F(Startup, ASwitchChangedOnTheServerHoldsFromTheNextStartAlsoOffline) {
  Launch();
  EXPECT_FALSE(World::Current().FindByName("FocusAD"));
  platform::RealtimeClient().EmbeddedService()->Commit(
      {{"remoteConfig/ShowBgInter", 1}, {"remoteConfig/InterDisplayInterval", (std::int64_t{1} << 32) + 7}});
  Relaunch();
  EXPECT_TRUE(World::Current().FindByName("FocusAD"));
  RestartWorld();
  Drive("net down");
  Launch();
  EXPECT_EQ(Record().interADInterval, 7);
}

TEST_F(Startup, ADamagedSaveOrSettingsFileIsSetAsideAndCostsNothingElse) {
  Launch();
  Record().classicBestScore = 800;
  Relaunch();
  const std::string uid = Uid();
  const std::string deep = R"({"firstPlay": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (const std::string file : {GameConfigDao::kFile, "settings.json"}) {
    for (const std::string& damaged :
         {std::string(), std::string(R"({"firstPlay": false, "bg)"), std::string("[1, 2]"), deep}) {
      TakeLog(LogLevel::Error);
      Relaunch([&] { ReplaceFile(DataPath() / file, damaged); });
      EXPECT_EQ(Uid(), uid);
      EXPECT_EQ(Record().classicBestScore, 800);
      EXPECT_EQ(Cloud("logindDays"), "1");
    }
    EXPECT_EQ(Shared<DataFolder>().Read(file + ".bad2"), R"({"firstPlay": false, "bg)");
  }
}

TEST_F(Startup, TheDeveloperPanelChecksWhatIsTypedBeforeItEntersAPath) {
  Shared<LaunchOptions>().dev = true;
  Launch();
  Tap("GameTestPanel/Dev");
  Tap("GameTestPanel/Panel/Input");
  Type(Uid() + "/name");
  Tap("Actions/SetBestScore");
  EXPECT_THAT(TextOf("Panel/Status"), HasSubstr("is not a user id"));

  platform::RealtimeClient().EmbeddedService()->Commit({{"clans/a/name", "Owls"}, {"clans/b/name", "Owls"}});
  Tap("Actions/ClanNameTest");
  RunUntil([&] { return TextOf("Panel/Status") == "ClanNameTest: done"; });
  EXPECT_EQ(Drive("db clanNames").front()["id"].size(), 2);
}

// The device's record is the one that another account takes, as it would after a lost save, even when the game ends
// before that account's record is ready: here the link stalls just after the sign-in, and the game is killed there,
// the save file as the disk held it then.
TEST_F(Startup, AnAccountSignedInJustBeforeTheGameIsKilledBringsItsCountsAtTheNextStart) {
  Shared<DataFolder>().Write(test::kSaveFile, test::kPastTheTutorial);
  Launch();
  const std::string first = Uid();
  std::string second;
  Subscription stall = platform::OnUserIdChangedAsObservable().Subscribe([&](const std::string& id) {
    if (id.empty() || id == first) return;
    second = id;
    platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Stall);
  });
  platform::SignInAsync(platform::Credential::Social("ann", "secret")).Forget();
  RunUntil([&] { return !second.empty(); });
  Wait(1);
  stall.Dispose();
  Shared<DataFolder>().WaitUntilIdle();
  const std::string atTheKill = ReadFileIfPresent(DataPath() / GameConfigDao::kFile).value();
  // What the account played on another device.
  platform::RealtimeClient().EmbeddedService()->Commit({{"users/" + second + "/createdAt", 1},
                                                        {"users/" + second + "/classicTotalClickCount", 90},
                                                        {"users/" + second + "/logindDays", 40}});
  RestartWorld([&] { ReplaceFile(DataPath() / GameConfigDao::kFile, atTheKill); });
  Drive("net up");
  Launch();
  EXPECT_EQ(Uid(), second);
  EXPECT_EQ(Record().classicPlayCount, 90);
  EXPECT_FALSE(SaveFile().contains("needsCloudDefaults"));
}

}  // namespace
}  // namespace zembrel::launch
