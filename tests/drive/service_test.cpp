/*
 * Plays whole games through text commands and checks that they outlive a held or cut link, a
 * restart, and a crash of the server two players share.
 */
#include "support/journey/journey_test.h"
#include "support/journey/players.h"

namespace zembrel {
namespace {

using DrivenGame = test::JourneyTest;

TEST_F(DrivenGame, TimePassesWhileTheLinkIsHeldOrCut) {
  StartAtHome();
  const std::string stranger = "users/nobody/name";
  Drive("net stall");
  EXPECT_THROW(Drive("db {}", stranger), Error);
  Drive("net down");
  EXPECT_THROW(Drive("db {}", stranger), Offline);
  Drive("net up");
  Drive("sync");
  // No such user exists, so null in place of an exception shows that the server answers again.
  EXPECT_EQ(Drive("db {}", stranger), nullptr);
}

TEST_F(DrivenGame, OpensPanelsByNameAndRestartsAsTheSamePlayer) {
  StartAtHome();
  const std::string uid = Uid();
  EXPECT_THROW(Drive("push NoSuchPanel"), KeyNotFound);
  EXPECT_EQ(Drive("push LanguagePanel"), "LanguagePanel");
  Restart("HomePanel");
  EXPECT_EQ(Uid(), uid);
}

TEST(DrivenPlayers, SeeEachOtherThroughOneServerThatMayCrash) {
  test::Server server;
  test::Player ann(server);
  test::Player bob(server);
  ann.Drive("until HomePanel");
  bob.Drive("until HomePanel");
  const std::string annId = ann.Drive("uid");
  const std::string name = ann.Drive("db users/{}/name", annId);
  EXPECT_NE(bob.Drive("uid"), annId);

  server.Kill();
  server.Start();
  // So far the test has read the name through Ann alone; Bob, started afresh, asks a server that
  // was killed in between.
  bob.Kill();
  bob.Start();
  bob.Drive("until HomePanel");
  EXPECT_EQ(bob.Drive("db users/{}/name", annId), name);
}

}  // namespace
}  // namespace zembrel
