#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace zembrel::test
