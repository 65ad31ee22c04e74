#include "social/game/stats_bridge.h"

#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/game/clan_queries.h"
#include "social/game/clans/clan_actions.h"
#include "social/game/user_stats_provider.h"
#include "support/backend_test.h"

namespace zembrel::social {
namespace {

class StatsBridgeTest : public test::BackendTest {
 protected:
  void ExpectCopies(const Player& player, const std::string& clanId, const std::string& field, std::int64_t value) {
    EXPECT_EQ(Stored("users/{}/{}", player.id, field), value);
    EXPECT_EQ(Stored("members/{}/{}/{}", clanId, player.id, field), value);
    EXPECT_EQ(OnAllRows("Users", player.id, field), value);
  }

  // As the social root does from sign-in on.
  void KeepOwnNodesOnDevice(const std::string& clanId) {
    Await(GetSyncedAsync(DBCache::UsersLeaderboard().Child(User::Id())));
    if (!clanId.empty()) Await(GetSyncedAsync(DBCache::Clans().Child(clanId)));
  }

  struct KickedOffline {
    Player bob;
    ClanInfo clan;
  };
  // Bob, a member of Ann's clan, is offline when she kicks him; the device is his again, and has not heard of it.
  KickedOffline KickBobWhileOffline() {
    const Player ann = AddPlayer("Ann");
    const ClanInfo clan = FoundClan();
    const Player bob = AddPlayer("Bob");
    Await(User::JoinClanAsync(clan));
    KeepOwnNodesOnDevice(clan.Id());
    bob.Client().GoOffline();
    As(ann);
    Await(User::KickClanMemberAsync({bob.id, FieldMap()}, clan));
    As(bob);
    return {bob, clan};
  }
};

TEST_F(StatsBridgeTest, OverlappingScoresOfThreePlayersKeepEveryCopyAndSumRight) {
  constexpr std::int64_t kHugeTotal = 6'000'000'000;
  const Player ann = AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  for (const int score : {100, 200, 300}) SetBestScoreAsync(score).Forget();
  SetTotalScoreAsync(kHugeTotal).Forget();

  const Player bob = AddPlayer("Bob");
  Await(User::JoinClanAsync(clan));
  SetBestScoreAsync(80).Forget();
  SetBestScoreAsync(50).Forget();
  Await(User::RenameAsync("Bobby"));

  const Player cat = AddPlayer("Cat", 0);
  Await(User::JoinClanAsync(clan));
  SetTotalScoreAsync(1000).Forget();
  SetAdventureLevelAsync(1).Forget();
  SetGemAsync(12).Forget();

  ExpectCopies(ann, clan.Id(), "bestScore", 300);
  ExpectCopies(bob, clan.Id(), "bestScore", 50);
  ExpectCopies(cat, clan.Id(), "totalScore", 1000);
  ExpectCopies(cat, clan.Id(), "adventureLevel", 1);
  ExpectCopies(cat, clan.Id(), "gem", 12);
  EXPECT_EQ(OnAllRows("Users", bob.id, "name"), "Bobby");
  EXPECT_EQ(OnAllRows("Users", cat.id, "name"), "Cat");
  EXPECT_EQ(OnAllRows("Users", cat.id, "clanName"), "Owls");
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), 350);
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "totalScore"), kHugeTotal + 1000);

  As(ann);
  Await(User::DeleteAsync());
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), 50);
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "totalScore"), 1000);

  AddPlayer("Dan");
  const ClanInfo bats = FoundClan("Bats");
  Await(SetBestScoreAsync(51));
  for (const auto& board : {Await(ClanQueries::GetLeaderboardAsync("bestScore")),
                            Await(ClanQueries::GetCountryLeaderboardAsync("de_be_berlin", "bestScore")),
                            Await(ClanQueries::GetLeaderboardAsync("de_by_munich", "bestScore"))}) {
    ASSERT_EQ(board.size(), 2);
    EXPECT_EQ(board[0].Id(), bats.Id());
  }
  EXPECT_EQ(Await(ClanQueries::GetLocalLeaderboardAsync("bestScore")).Children().back().Key(), bats.Id());
}

TEST_F(StatsBridgeTest, ScoresMadeOfflineSurviveQuitting) {
  const std::string id = AddPlayer("Ann").id;
  const std::string clanId = FoundClan().Id();
  KeepOwnNodesOnDevice(clanId);
  platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
  for (const int score : {100, 200, 300}) SetBestScoreAsync(score).Forget();
  Settle();

  RestartWorld();
  ExpectCopies({id, Connect("Ann")}, clanId, "bestScore", 300);
  EXPECT_EQ(OnAllRows("Clans", clanId, "bestScore"), 300);
}

TEST_F(StatsBridgeTest, AScoreSurvivesAKickThatThePlayerHasNotHeardOf) {
  const auto [bob, clan] = KickBobWhileOffline();
  SetBestScoreAsync(100).Forget();
  SetGemAsync(7).Forget();
  SetBestScoreAsync(200).Forget();
  Settle();
  bob.Client().GoOnline();
  EXPECT_EQ(Stored("users/{}/bestScore", bob.id), 200);
  EXPECT_EQ(OnAllRows("Users", bob.id, "gem"), 7);
  EXPECT_TRUE(OnAllRows("Users", bob.id, "clanName").IsNull());
  EXPECT_TRUE(OnAllRows("Clans", clan.Id(), "bestScore").IsNull());
  EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), bob.id).IsNull());
}

// Another device of his has taken him out of the clan, by leaving it or, as its last member, dissolving it; this one
// has not heard, and its scores name the clan on his rows.
TEST_F(StatsBridgeTest, AScoreSurvivesLeavingOrDissolvingOnAnotherDevice) {
  for (const bool dissolves : {false, true}) {
    SCOPED_TRACE(dissolves ? "dissolved" : "left");
    const Player founder = AddPlayer(dissolves ? "Bob" : "Ann");
    const ClanInfo clan = FoundClan(dissolves ? "Larks" : "Owls");
    const Player bob = dissolves ? founder : AddPlayer("Bob");
    if (!dissolves) Await(User::JoinClanAsync(clan));
    KeepOwnNodesOnDevice(clan.Id());
    bob.Client().GoOffline();
    service->Set(fmt::format("users/{}/clanId", bob.id), nullptr);
    for (const char* row :
         {"usersLeaderboard/{}", "localUsersLeaderboard/de_by_munich/{}", "countryUsersLeaderboard/de/{}"}) {
      service->Set(fmt::format(fmt::runtime(row), bob.id) + "/clanName", nullptr);
      service->Set(fmt::format(fmt::runtime(row), bob.id) + "/clanIcon", nullptr);
    }
    service->Set(fmt::format("members/{}/{}", clan.Id(), bob.id), nullptr);
    if (dissolves) service->Set(fmt::format("clans/{}", clan.Id()), nullptr);
    SetBestScoreAsync(300).Forget();
    SetTotalScoreAsync(900).Forget();
    Settle();
    bob.Client().GoOnline();
    EXPECT_EQ(Stored("users/{}/bestScore", bob.id), 300);
    EXPECT_EQ(OnAllRows("Users", bob.id, "bestScore"), 300);
    EXPECT_EQ(OnAllRows("Users", bob.id, "totalScore"), 900);
    EXPECT_TRUE(OnAllRows("Users", bob.id, "clanName").IsNull());
    EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), bob.id).IsNull());
  }
}

// The refusal comes once another player has signed in on the device: the score is his no more than the clan is.
TEST_F(StatsBridgeTest, AScoreRefusedAfterAnotherPlayerSignedInStaysOutOfHisRecord) {
  const auto [bob, clan] = KickBobWhileOffline();
  SetBestScoreAsync(700).Forget();
  SetGemAsync(9).Forget();
  Settle();
  const Player cat = AddPlayer("Cat");
  bob.Client().GoOnline();
  Settle();
  EXPECT_TRUE(Stored("users/{}/bestScore", cat.id).IsNull());
  EXPECT_TRUE(Stored("users/{}/gem", cat.id).IsNull());
  EXPECT_TRUE(Stored("usersLeaderboard/{}", cat.id).IsNull());
  EXPECT_TRUE(OnAllRows("Clans", clan.Id(), "bestScore").IsNull());
}

// The other device's join has read the record before this device's score reached it.
TEST_F(StatsBridgeTest, AScoreMadeBeforeAJoinOnAnotherDeviceIsCountedInTheClan) {
  AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  const Player bob = AddPlayer("Bob");
  Await(GetSyncedAsync(DBCache::UsersLeaderboard().Child(User::Id())));
  bob.Client().GoOffline();
  SetBestScoreAsync(100).Forget();
  Settle();
  service->Set(fmt::format("users/{}/clanId", bob.id), clan.Id());
  service->Set(fmt::format("members/{}/{}", clan.Id(), bob.id),
               Value::Of({{"name", "Bob"}, {"level", 5}, {"bestScore", 0}, {"gem", 0}}));
  service->Set(fmt::format("clans/{}/nom", clan.Id()), 2);

  bob.Client().GoOnline();
  ExpectCopies(bob, clan.Id(), "bestScore", 100);
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), 100);
  EXPECT_EQ(OnAllRows("Users", bob.id, "clanName"), "Owls");
}

// A total score puts the clan on the rows of a player of any level, so a player below the threshold level who leaves
// must take it off them too; one who has no rows yet can still leave.
TEST_F(StatsBridgeTest, APlayerBelowTheThresholdLevelTakesTheClanOffTheRowsOnLeaving) {
  const struct {
    const char* name;
    bool hasScored;
    bool isKicked;
  } cases[] = {{"Bob", true, false}, {"Cat", true, true}, {"Dan", false, false}, {"Eve", false, true}};
  service->Set("env/usersLeaderboardThresholdLevel", 10);
  const Player ann = AddPlayer("Ann", 20);
  const ClanInfo clan = FoundClan();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Player player = AddPlayer(c.name, 5);
    Await(User::JoinClanAsync(clan));
    if (c.hasScored) {
      Await(SetTotalScoreAsync(1000));
      ASSERT_EQ(OnAllRows("Users", player.id, "clanName"), "Owls");
    }
    if (c.isKicked) {
      As(ann);
      for (const ClanMemberInfo& member : Await(Clan::GetInfoAsync(clan.Id())).Members()) {
        if (member.Id() == player.id) Await(User::KickClanMemberAsync(member, clan));
      }
    } else {
      Await(User::LeaveClanAsync(clan));
    }
    EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), player.id).IsNull());
    EXPECT_TRUE(OnAllRows("Users", player.id, "clanName").IsNull());
    EXPECT_TRUE(OnAllRows("Users", player.id, "clanIcon").IsNull());
    EXPECT_EQ(OnAllRows("Users", player.id, "totalScore"), c.hasScored ? Value(1000) : Value());
  }
}

TEST_F(StatsBridgeTest, AScoreFromAnOldCopyChangesNoCopyAndNoSum) {
  const Player ann = AddPlayer("Ann");
  const std::string clanId = FoundClan().Id();
  Await(SetBestScoreAsync(100));
  KeepOwnNodesOnDevice(clanId);
  ann.Client().GoOffline();
  service->Set("users/" + ann.id + "/bestScore", 900);
  const Task<> stale = SetBestScoreAsync(200, IfLower::Skip);
  Settle();

  ann.Client().GoOnline();
  Await(stale);
  EXPECT_EQ(Stored("users/{}/bestScore", ann.id), 900);
  EXPECT_EQ(OnAllRows("Users", ann.id, "bestScore"), 100);
  EXPECT_EQ(OnAllRows("Clans", clanId, "bestScore"), 100);
}

// A record may stand over the size limit from before the limit; the bridge writes no text into it, in a clan or not,
// nor for a clan id that a damaged record holds as an empty text.
TEST_F(StatsBridgeTest, AnOversizedRecordStillTakesScores) {
  AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  struct Case {
    const char* name;
    bool inClan;
    bool emptyClanId;
  };
  for (const Case& c : {Case{"Bob", true, false}, Case{"Cat", false, false}, Case{"Dan", false, true}}) {
    SCOPED_TRACE(c.name);
    const bool inClan = c.inClan;
    const Player player = AddPlayer(c.name);
    if (inClan) Await(User::JoinClanAsync(clan));
    Await(SetBestScoreAsync(10));
    service->Set(fmt::format("users/{}/notes", player.id), std::string(130 * 1024, 'n'));
    if (c.emptyClanId) service->Set(fmt::format("users/{}/clanId", player.id), "");
    Await(SetBestScoreAsync(100));
    EXPECT_EQ(Stored("users/{}/bestScore", player.id), 100);
    EXPECT_EQ(OnAllRows("Users", player.id, "bestScore"), 100);
    if (inClan) EXPECT_EQ(Stored("members/{}/{}/bestScore", clan.Id(), player.id), 100);
  }
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), 100);
}

// The refused commit is made again from the record as it is, which holds another device's higher score.
TEST_F(StatsBridgeTest, AStoredScoreFromAnOldCopyKeepsTheHigherScoreStoredMeanwhile) {
  for (const bool inClan : {false, true}) {
    SCOPED_TRACE(inClan ? "in a clan" : "in no clan");
    const Player player = AddPlayer(inClan ? "Ann" : "Bob");
    const std::string clanId = inClan ? FoundClan().Id() : "";
    Await(SetBestScoreAsync(100));
    KeepOwnNodesOnDevice(clanId);
    player.Client().GoOffline();
    service->Set("users/" + player.id + "/bestScore", 900);
    const Task<> stale = SetBestScoreAsync(200);
    Settle();

    player.Client().GoOnline();
    EXPECT_NO_THROW(Await(stale));
    EXPECT_EQ(Stored("users/{}/bestScore", player.id), 900);
    EXPECT_EQ(OnAllRows("Users", player.id, "bestScore"), 100);
    if (inClan) EXPECT_EQ(OnAllRows("Clans", clanId, "bestScore"), 100);
  }
}

TEST_F(StatsBridgeTest, AnotherPlayersStatisticsComeFromTheFieldsThatHoldThem) {
  const Player ann = AddPlayer("Ann");
  Await(UpdateChildrenAsync(User::GetRecordReference(),
                            {{"bestScore", 900}, {"adventureLevel", 4}, {"firstTryWin", 3}, {"logindDays", 2}}));
  const Player old = AddPlayer("Old");
  Await(UpdateChildrenAsync(User::GetRecordReference(), {{"adventureScore", 1999}, {"adventureLevel", 4}}));
  AddPlayer("Bob");

  UserStatsProvider provider;
  const Value expected = Value::Of({{"totalScore", 0},
                                    {"bestScore", 900},
                                    {"gem", 0},
                                    {"level", 4},
                                    {"firstTryWins", 3},
                                    {"highestCombo", 0},
                                    {"loginDays", 2}});
  EXPECT_EQ(Await(provider.GetOtherStatsAsync(ann.id)).ToValue(), expected);
  EXPECT_EQ(Stored("userStats/{}", ann.id), expected);
  EXPECT_EQ(Await(provider.GetOtherStatsAsync(old.id))["level"], 1);
  EXPECT_FALSE(Await(provider.GetOtherStatsAsync("nobody")));
  EXPECT_FALSE(Await(provider.GetStatsAsync()));
}

// A damaged figure in the record shows as the game reads it, a fraction rounded and a number past its range as 0, and
// stays out of the copy, which the service would refuse whole for it; the record's whole figures still reach the node.
TEST_F(StatsBridgeTest, AnotherPlayersDamagedFiguresShowAsReadAndLeaveTheRestToBeStored) {
  const Player ann = AddPlayer("Ann");
  for (const auto& [field, stored] : std::initializer_list<std::pair<const char*, Value>>{{"totalScore", 1e19},
                                                                                          {"bestScore", 12.6},
                                                                                          {"gem", 3e9},
                                                                                          {"highestCombo", -3e9},
                                                                                          {"adventureScore", 1999.6},
                                                                                          {"firstTryWin", 4},
                                                                                          {"logindDays", 2.0}}) {
    service->Set(fmt::format("users/{}/{}", ann.id, field), stored);
  }
  AddPlayer("Bob");

  const Value shown = Value::Of({{"totalScore", 0},
                                 {"bestScore", 13},
                                 {"gem", 0},
                                 {"level", 2},
                                 {"firstTryWins", 4},
                                 {"highestCombo", 0},
                                 {"loginDays", 2}});
  EXPECT_EQ(Await(UserStatsProvider().GetOtherStatsAsync(ann.id)).ToValue(), shown);
  Settle();
  EXPECT_EQ(Stored("userStats/{}", ann.id), Value::Of({{"firstTryWins", 4}, {"loginDays", 2}}));
  EXPECT_THAT(TakeLog(LogLevel::Error),
              testing::ElementsAre(testing::HasSubstr("1e+19"), testing::HasSubstr(" 3000000000"),
                                   testing::HasSubstr("-3000000000")));
}

// A damaged number in the player's record, a fraction or one past every 64-bit number, keeps no score from the boards
// and the clan: the rules take a lower value by an increment only, and the number as it stands is what they compare.
// The clan's sums took the player's share as his record read on joining, and give it all back on his leaving.
TEST_F(StatsBridgeTest, AScoreReachesTheBoardsOverADamagedNumberInTheRecord) {
  const struct {
    const char* field;
    Value stored;
    std::int64_t sent;
  } cases[] = {{"bestScore", 12.4, 12},    {"bestScore", 12.6, 12}, {"bestScore", 1e19, 5000},
               {"totalScore", 1e19, 5000}, {"gem", 1e19, 7},        {"gem", -1e19, 7}};
  AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  int player = 0;
  for (const auto& [field, stored, sent] : cases) {
    SCOPED_TRACE(fmt::format("{} {} for {}", field, stored.ToJson(), sent));
    const Player bob = AddPlayer(fmt::format("Bob{}", player++));
    service->Set(fmt::format("users/{}/{}", bob.id, field), stored);
    Await(User::JoinClanAsync(clan, FillerOf(std::make_shared<OnJoinClanAction>(), clan)));
    const std::string name = field;
    Await(name == "bestScore" ? SetBestScoreAsync(static_cast<int>(sent))
          : name == "gem"     ? SetGemAsync(static_cast<int>(sent))
                              : SetTotalScoreAsync(sent));
    EXPECT_EQ(OnAllRows("Users", bob.id, field), sent);
    EXPECT_EQ(Stored("members/{}/{}/{}", clan.Id(), bob.id, field), sent);
    EXPECT_EQ(ToLong(Stored("users/{}/{}", bob.id, field)), sent);
    EXPECT_EQ(OnAllRows("Clans", clan.Id(), field), sent);
    // A value below the number is no rise.
    Await(RaiseProgressFieldAsync(field, sent));
    Await(User::LeaveClanAsync(clan, FillerOf(std::make_shared<OnLeaveClanAction>(), clan)));
    EXPECT_EQ(OnAllRows("Clans", clan.Id(), field), 0);
  }
  // Each read of a number past the range says so.
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("is not an integer")));
}

// A damaged record may hold a number below zero. Its member brought it into the sums on joining, so every way out of
// the clan takes it out again: the sums stay those of the members that the clan has.
TEST_F(StatsBridgeTest, ANegativeShareLeavesTheSumsWithItsMember) {
  enum class Way { Leave, Change, Kick };
  const Player ann = AddPlayer("Ann");
  const ClanInfo owls = FoundClan();
  AddPlayer("Cat");
  const ClanInfo bats = FoundClan("Bats");
  int player = 0;
  for (const Way way : {Way::Leave, Way::Change, Way::Kick}) {
    SCOPED_TRACE(player);
    const Player bob = AddPlayer(fmt::format("Bob{}", player++));
    service->Set(fmt::format("users/{}/gem", bob.id), -40);
    service->Set(fmt::format("users/{}/bestScore", bob.id), 30);
    Await(User::JoinClanAsync(owls, FillerOf(std::make_shared<OnJoinClanAction>(), owls)));
    EXPECT_EQ(OnAllRows("Clans", owls.Id(), "gem"), -40);
    if (way == Way::Leave) {
      Await(User::LeaveClanAsync(owls, FillerOf(std::make_shared<OnLeaveClanAction>(), owls)));
    } else if (way == Way::Change) {
      Await(User::ChangeClanAsync(owls, bats, FillerOf(std::make_shared<OnChangeClanAction>(), owls, bats)));
    } else {
      As(ann);
      const ClanMemberInfo member(bob.id, FieldMap::From(Stored("members/{}/{}", owls.Id(), bob.id)));
      Await(
          User::KickClanMemberAsync(member, owls, FillerOf(std::make_shared<OnKickClanMemberAction>(), member, owls)));
    }
    EXPECT_EQ(OnAllRows("Clans", owls.Id(), "gem"), 0);
    EXPECT_EQ(OnAllRows("Clans", owls.Id(), "bestScore"), 0);
  }
  EXPECT_EQ(OnAllRows("Clans", bats.Id(), "gem"), -40);
}

// Every member adds his scores to the clan's rows, beside his own rows that copy the clan's icon, so nobody in the clan
// can take them to their size for the next score to pass it: that score, and the player's own copies with it, would
// be refused.
TEST_F(StatsBridgeTest, NoOtherMemberKeepsAPlayersScoresOut) {
  const Player ann = AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  const Player bob = AddPlayer("Bob");
  Await(User::JoinClanAsync(clan));
  const DbRef record = DBCache::Clans().Child(clan.Id());
  const DbRef row = DBCache::ClansLeaderboard().Child(clan.Id());
  const struct {
    const char* what;
    DbRef node;
    Value::Map fields;
  } cases[] = {
      {"the admin's icon", record, {{"icon", std::string(8000, 'i')}}},
      {"a field beside the sums", row, {{"bestScore", Value()}, {"junk", std::string(7750, 'j')}}},
      {"an icon on the row", row, {{"bestScore", Value()}, {"icon", std::string(7750, 'i')}}},
  };
  int score = 0;
  for (const auto& [what, node, fields] : cases) {
    SCOPED_TRACE(what);
    As(ann);
    EXPECT_THROW(Await(UpdateChildrenAsync(node, fields)), platform::ServiceError);
    As(bob);
    Await(SetBestScoreAsync(score += 10));
    ExpectCopies(bob, clan.Id(), "bestScore", score);
    EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), score);
  }
}

}  // namespace
}  // namespace zembrel::social
