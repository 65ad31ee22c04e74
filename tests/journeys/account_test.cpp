#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/date_time.h"
#include "support/journey/players.h"

namespace zembrel::test {
namespace {

void EnterIdentity(Player& player) {
  player.Drive("until HomePanel");
  player.Drive("tap Settings");
  player.Drive("until HomeSettingPanel");
  player.Drive("tap AccountLinkButton");
  player.Drive("wait 0.5");
  player.Drive("type ann");
  player.Drive("key tab");
  player.Drive("type secret");
  player.Drive("tap Window/Continue");
  player.Drive("wait 2");
  player.Drive("tap HomeSettingPanel/Window/Close");
  player.Drive("until HomePanel");
}

void PlayTheNextPictureLevel(Player& player) {
  player.Drive("tap Adventure");
  player.Drive("until DailyChallengePixelPanel");
  player.Drive("wait 3");
  player.Drive("tap Play");
  player.Drive("until GameplayPanel");
}

// As the service holds it: two tiles, a streak of one, one level.
void ExpectOneDailyWinCounted(Player& reader, const std::string& uid) {
  EXPECT_EQ(reader.Drive("db users/{}/tileIndex", uid), 2);
  EXPECT_EQ(reader.Drive("db users/{}/winningStreak", uid), 1);
  EXPECT_EQ(reader.Drive("db userStats/{}/level", uid), 1);
}

TEST(AccountJourney, ALinkedAccountOpensOnAFreshInstallationAndPassesBetweenTheDevices) {
  Server server;
  Player phone(server, {}, R"({"firstPlay": false, "classicPlayCount": 6, "classicBestScore": 4210})");
  EnterIdentity(phone);
  const std::string uid = phone.Drive("uid");

  Player tablet(server);
  EnterIdentity(tablet);
  EXPECT_EQ(tablet.Drive("uid"), uid);
  EXPECT_EQ(tablet.Drive("db users/{}/bestScore", uid), 4210);

  phone.Drive("sync");
  phone.Drive("until OkCancelPanel");
  phone.Drive("tap OK");
  phone.Drive("until HomePanel");
  phone.Drive("wait 1");
  EXPECT_EQ(phone.Drive("top"), "HomePanel");

  tablet.Drive("sync");
  tablet.Drive("until OkCancelPanel");
  tablet.Quit();
  EXPECT_EQ(nlohmann::ordered_json::parse(std::ifstream(tablet.DataPath() / kSaveFile))["classicBestScore"], 4210);
}

// The device's record takes what the account's cloud knows of the player, as for a lost save: no count falls and no
// day of the calendar that the account has opened stays closed.
TEST(AccountJourney, SigningInToAnAccountThatHasPlayedLongerBringsItsCountsAndDays) {
  Server server;
  Player phone(server);
  EnterIdentity(phone);
  const std::string uid = phone.Drive("uid");
  server.Set(fmt::format("users/{}/logindDays", uid), 40);
  server.Set(fmt::format("users/{}/classicTotalClickCount", uid), 90);

  Player tablet(server);
  EnterIdentity(tablet);
  tablet.Quit();
  const auto save = nlohmann::ordered_json::parse(std::ifstream(tablet.DataPath() / kSaveFile));
  EXPECT_EQ(save["classicPlayCount"], 90);
  constexpr std::int64_t kDayMillis = 86'400'000;
  const std::int64_t fortiethDayBack = DateTime::Parse(kStartTime)->UnixMillis() - 39 * kDayMillis;
  EXPECT_LE(save["timeStampStartGame"].get<std::int64_t>(), fortiethDayBack + kDayMillis);
  EXPECT_GE(save["timeStampStartGame"].get<std::int64_t>(), fortiethDayBack - kDayMillis);
  EXPECT_FALSE(save.contains("needsCloudDefaults"));
}

// The sign-in is remembered before the record can say that another account has signed in: here the disk refuses every
// save until the game dies. The next start still knows whose cloud the record was last merged with.
TEST(AccountJourney, AnAccountThatSignedInJustBeforeAKillBringsItsCountsAtTheNextStart) {
  Server server;
  Player phone(server);
  EnterIdentity(phone);
  const std::string uid = phone.Drive("uid");
  server.Set(fmt::format("users/{}/classicTotalClickCount", uid), 90);

  Player tablet(server);
  tablet.Drive("until HomePanel");
  tablet.Drive("wait 1");
  const std::filesystem::path inTheWay = tablet.DataPath() / "gameData.json.tmp";
  std::filesystem::create_directory(inTheWay);
  EnterIdentity(tablet);
  ASSERT_EQ(tablet.Drive("uid"), uid);
  tablet.Kill();
  std::filesystem::remove(inTheWay);
  tablet.Start();
  tablet.Drive("until HomePanel");
  tablet.Quit();
  EXPECT_EQ(nlohmann::ordered_json::parse(std::ifstream(tablet.DataPath() / kSaveFile))["classicPlayCount"], 90);
}

// The account wins the same daily level from the same place on two devices, the phone's win held back on its link
// until the tablet's has counted: the level counts once, in the tiles and in the streak.
TEST(AccountJourney, TheSameDailyLevelWonOnTwoDevicesCountsOnce) {
  Server server;
  Player phone(server);
  EnterIdentity(phone);
  const std::string uid = phone.Drive("uid");
  PlayTheNextPictureLevel(phone);
  phone.Drive("net stall");

  Player tablet(server);
  EnterIdentity(tablet);
  PlayTheNextPictureLevel(tablet);
  tablet.Drive("playout well");
  tablet.Drive("until AdventureOverPanel");

  phone.Drive("playout well");
  phone.Drive("until AdventureOverPanel");
  phone.Drive("net up");
  phone.Drive("sync");
  phone.Drive("wait 5");
  phone.Drive("sync");
  tablet.Drive("sync");
  ExpectOneDailyWinCounted(tablet, uid);
}

// The same, where the phone takes the account back during its level, and the place that it chose the level at has
// gone stale: its win is still the tablet's level, and counts once.
TEST(AccountJourney, TheSameDailyLevelWonOnADeviceThatTookTheAccountBackCountsOnce) {
  Server server;
  Player phone(server);
  EnterIdentity(phone);
  const std::string uid = phone.Drive("uid");
  PlayTheNextPictureLevel(phone);

  Player tablet(server);
  EnterIdentity(tablet);
  PlayTheNextPictureLevel(tablet);
  tablet.Drive("playout well");
  tablet.Drive("until AdventureOverPanel");

  phone.Drive("sync");
  phone.Drive("until OkCancelPanel");
  phone.Drive("tap OK");
  phone.Drive("until GameplayPanel");
  phone.Drive("playout well");
  phone.Drive("until AdventureOverPanel");
  phone.Drive("sync");
  ExpectOneDailyWinCounted(phone, uid);
}

}  // namespace
}  // namespace zembrel::test
