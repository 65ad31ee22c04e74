/*
 * Plays out clan life with several players on one server, driving their games by text commands and
 * button presses and then reading the database. The tests found a clan, change who belongs to it,
 * and call ExpectClan after the changes, which adds up the members' own records and compares the
 * result with the stored rows. Many presses rely on the panel the step before left open, so the
 * order of steps matters.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "social/backend/records.h"
#include "support/journey/clan_steps.h"

namespace zembrel::test {
namespace {

using Json = nlohmann::ordered_json;
using testing::HasSubstr;

// Every total score is beyond 32 bits.
std::string SavedGame(int strength) {
  Json record = Json::parse(kPastTheTutorial);
  record["classicBestScore"] = 1000 * strength;
  record["gemCollectCount"] = 7 * strength;
  // The tests use strengths such as 1, 2 and 4, so each group of members has its own sum: ann and
  // bob make 3, cat alone makes 4.
  record["totalScore"] = 5'000'000'000 + strength;
  record["adventureLevel"] = strength;
  return record.dump();
}

// The clan has just these members, and its three rows hold the sums of their own records.
void ExpectClan(const std::string& clanId, const std::vector<Player*>& players) {
  // The first player does the reading, so the list must not be empty. All of them sync before the
  // first read.
  Player& reader = *players.front();
  for (Player* player : players) player->Drive("sync");
  const Json clan = reader.Drive("db clans/{}", clanId);
  const Json members = reader.Drive("db members/{}", clanId);
  // A failure here returns from this helper alone; the calling test goes on.
  ASSERT_EQ(members.size(), players.size()) << members;
  EXPECT_EQ(clan["nom"], players.size());

  Json sums = {{"nom", players.size()}};
  for (Player* player : players) {
    const Json record = reader.Drive("db users/{}", Uid(*player));
    EXPECT_EQ(record["clanId"], clanId);
    for (const char* field : social::kProgressFields) {
      // Without this, zeros on both sides would pass as a match.
      EXPECT_GT(record[field], 0) << field;
      EXPECT_EQ(members[Uid(*player)][field], record[field]) << field;
      // The 64-bit default also sets the type that value() returns; a plain 0 would cut the
      // running sum to int, and two players already exceed 10'000'000'000.
      sums[field] = sums.value(field, std::int64_t{0}) + record[field].get<std::int64_t>();
    }
  }
  const std::string region = clan["region"];
  // Takes the part before the first underscore, or the whole region if it has none.
  const std::string country = region.substr(0, region.find('_'));
  for (const std::string& board :
       {std::string("clansLeaderboard"), "localClansLeaderboard/" + region, "countryClansLeaderboard/" + country}) {
    const Json row = reader.Drive("db {}/{}", board, clanId);
    for (const auto& [field, sum] : sums.items()) EXPECT_EQ(row[field], sum) << board << " " << field;
  }
}

void OpenClanOnBoard(Player& player, int rank) {
  player.Drive("sync");
  player.Drive("until HomePanel");
  Press(player, "MenuBar/0");
  Press(player, "Kinds/ClansTab");
  player.Drive("wait 1");
  // Ranks count from 1 and rows from 0, so rank 1 presses row 0.
  Press(player, fmt::format("Content/BoardClanRow[{}]", rank - 1));
  Press(player, "ViewClan");
  AwaitClanPanel(player);
}

void Leave(Player& player) {
  OpenOwnClan(player);
  Press(player, "Actions/Leave");
  Press(player, "Buttons/OK");
  player.Drive("until HomePanel");
  EXPECT_THAT(Read(player, "SocialPage/Tabs"), HasSubstr("Create"));
}

TEST(ClansJourney, ThreePlayersFoundFindAndJoinAClanAndLeaveItUntilItIsGone) {
  Server server;
  Player ann(server, {}, SavedGame(1));
  Player bob(server, {}, SavedGame(2));
  Player cat(server, {}, SavedGame(4));
  const std::string owls = FoundClan(ann, "Night Owls");
  ExpectClan(owls, {&ann});

  // Lower case and a missing last letter must still find the clan.
  JoinClan(bob, "night owl");
  ExpectClan(owls, {&ann, &bob});

  bob.Drive("servertime 2026-03-02T09:01:00Z");
  OpenClansPage(cat);
  Press(cat, "Join/Clans/Content/ClanRow");
  Press(cat, "ViewClan");
  AwaitClanPanel(cat);
  Press(cat, "Actions/Join");
  cat.Drive("until HomePanel");
  ExpectClan(owls, {&ann, &bob, &cat});

  Leave(ann);
  ExpectClan(owls, {&bob, &cat});
  // The founder has left, and the role is now with bob, who joined before cat, though cat's scores
  // are higher.
  EXPECT_EQ(bob.Drive("db clans/{}/adminId", owls), Uid(bob));
  Leave(cat);
  ExpectClan(owls, {&bob});
  Leave(bob);
  for (const char* node : {"clans", "members", "clansLeaderboard"}) {
    EXPECT_EQ(bob.Drive("db {}/{}", node, owls), nullptr) << node;
  }
}

// The back key leaves a clan's page by its back arrow, as a tap on it does, and the clan stays the player's.
TEST(ClansJourney, TheBackKeyLeavesAClansPageByItsBackArrow) {
  Server server;
  Player ann(server, {}, SavedGame(1));
  const std::string owls = FoundClan(ann, "Night Owls");
  OpenOwnClan(ann);
  ann.Drive("key escape");
  ann.Drive("until HomePanel");
  EXPECT_EQ(Own(ann, "clanId"), owls);
}

TEST(ClansJourney, AClosedClanAdmitsByRequestAndAKickedPlayerMustWait) {
  Server server;
  Player ann(server, {}, SavedGame(1));
  Player bob(server, {}, SavedGame(2));
  const std::string owls = FoundClan(ann, "Night Owls");
  OpenOwnClan(ann);
  Press(ann, "Actions/Edit");
  Press(ann, "Type/Next");
  Press(ann, "Save");
  Press(ann, "ClanInfoPanel/Back");

  SearchClan(bob, "Night Owls");
  Press(bob, "Actions/Join");
  EXPECT_THAT(Read(bob, "PromptToast"), HasSubstr("request has been sent"));
  Press(bob, "ClanInfoPanel/Back");
  ExpectClan(owls, {&ann});

  ann.Drive("wait 1");
  // Copied before it is accepted, because the same request is sent again further down.
  const Json request = ann.Drive("db messages/{}", owls).begin().value();
  Press(ann, "Accept");
  bob.Drive("sync");
  bob.Drive("wait 1");
  ExpectClan(owls, {&ann, &bob});

  // Row 0 has to be bob, so this is for a clan of just ann and him. It leaves ann on the clan's
  // page and closes the notice bob gets after his sync, which would otherwise be in the way of his
  // next steps.
  const auto kickBob = [&] {
    OpenOwnClan(ann);
    for (const char* button : {"Content/ClanMemberRow[0]", "Box/Kick", "Buttons/OK", "Buttons/OK"}) Press(ann, button);
    ExpectClan(owls, {&ann});
    bob.Drive("sync");
    bob.Drive("until OkCancelPanel");
    Press(bob, "Buttons/OK");
  };
  kickBob();
  SearchClan(bob, "Night Owls");
  Press(bob, "Actions/Join");
  EXPECT_THAT(Read(bob, "OkCancelPanel"), HasSubstr("wait 24 hours"));
  Press(bob, "Buttons/OK");

  // Asked again from a device that never heard of the kick, the admin takes him back at once.
  server.Set(fmt::format("messages/{}/again", owls), request);
  Press(ann, "ClanInfoPanel/Back");
  ann.Drive("sync");
  ann.Drive("wait 1");
  Press(ann, "Accept");
  Press(bob, "ClanInfoPanel/Back");
  bob.Drive("sync");
  bob.Drive("wait 1");
  ExpectClan(owls, {&ann, &bob});
  EXPECT_EQ(bob.Drive("top"), "HomePanel");

  kickBob();
  SearchClan(bob, "Night Owls");
  Press(bob, "Actions/Join");
  EXPECT_THAT(Read(bob, "OkCancelPanel"), HasSubstr("wait 24 hours"));
  Press(bob, "Buttons/OK");
  // 24 * 3600 is 86400 seconds, the full wait. The clan's page is still open afterwards, so the
  // same button is pressed without a new search.
  bob.Drive("away {}", 24 * 3600);
  bob.Drive("until ClanInfoPanel");
  Press(bob, "Actions/Join");
  EXPECT_THAT(Read(bob, "PromptToast"), HasSubstr("request has been sent"));
}

TEST(ClansJourney, APlayerTakesTheirShareToAnotherClanAndProgressFoundAtStartUpCountsThere) {
  Server server;
  Player ann(server, {}, SavedGame(1));
  Player bob(server, {}, SavedGame(2));
  Player cat(server, {}, SavedGame(8));
  const std::string owls = FoundClan(ann, "Night Owls");
  JoinClan(bob, "Night Owls");
  const std::string foxes = FoundClan(cat, "Red Foxes");

  // The boards are read at start-up.
  bob.Quit();
  bob.Start();
  // Red Foxes must be first here: their best score is 8000 against 1000 + 2000 = 3000, although
  // their total score is the lower one.
  OpenClanOnBoard(bob, 1);
  Press(bob, "Actions/Join");
  Press(bob, "Window/Yes");
  bob.Drive("until HomePanel");
  ExpectClan(owls, {&ann});
  ExpectClan(foxes, {&cat, &bob});

  bob.Quit();
  // Written between Quit and Start so that the game finds it on loading; the temporary stream
  // closes the file at the end of this statement.
  std::ofstream(bob.DataPath() / kSaveFile) << SavedGame(3);
  bob.Start();
  bob.Drive("until HomePanel");
  EXPECT_EQ(Own(bob, "bestScore"), 3000);
  // The clan's best score sum must now be 8000 + 3000 = 11000, no longer 10000.
  ExpectClan(foxes, {&cat, &bob});
}

}  // namespace
}  // namespace zembrel::test
