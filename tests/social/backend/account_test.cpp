#include <limits>

#include "engine/async/wait.h"
#include "realtime/model/protocol.h"
#include "social/backend/clan.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/leaderboards.h"
#include "social/backend/period_scores.h"
#include "social/backend/readers.h"
#include "social/backend/update_builders.h"
#include "support/answers_one_a_frame.h"
#include "support/backend_test.h"

namespace zembrel::social {
namespace {

using realtime::LinkFault;
using testing::ElementsAre;

class AccountTest : public test::BackendTest {
 protected:
  AccountTest() { service->Set("env/usersLeaderboardThresholdLevel", 3); }

  static std::vector<std::string> Names(const std::vector<Snapshot>& rows) {
    std::vector<std::string> names;
    for (const Snapshot& row : rows) names.push_back(ToStringValue(row.Child("name")));
    return names;
  }

  void ScoreInEachWeek(const Player& player) {
    for (const DateTime& week : weeks) Await(User::UpdateUserWeeklyScore(player.id, week, 1));
  }

  // Ann, left out of a full user pool, scores in each week as a member of Owls and then moves to Bats. Another look of
  // hers in those weeks would raise the clans' count a second time, which the service refuses.
  std::pair<Player, ClanInfo> MoveClanAfterLookingFromAFullPool() {
    service->Set("env/weeklyActiveUserPoolSize", 0);
    AddPlayer("Bob");
    const ClanInfo bats = FoundClan("Bats");
    const Player ann = AddPlayer("Ann");
    const ClanInfo owls = FoundClan("Owls");
    ScoreInEachWeek(ann);
    Await(User::ChangeClanAsync(owls, bats));
    return {ann, bats};
  }

  // The rows that the game's first score makes, whatever the level.
  void GiveRowsOfAScore(const std::string& name) {
    const UpdateDictionary scored;
    CreateUsersLeaderboard(scored, {.name = name, .level = 1, .region = "de_by_munich"});
    Await(CommitAsync(DBCache::Root(), scored));
  }

  // Bob of Ann's clan, whose device holds his record, the limits and the clan, leaves it on another device while his
  // link is down: what he changes now is queued with a member record that the service will refuse. `setLevel`: as
  // after a level change, that has looked at the clan's country row.
  std::pair<Player, ClanInfo> LeaveElsewhereWhileDown(const std::string& suffix, bool setLevel) {
    AddPlayer("Ann" + suffix, 4);
    const ClanInfo clan = FoundClan("Owls" + suffix);
    const Player bob = AddPlayer("Bob" + suffix, 7);
    Await(User::JoinClanAsync(clan));
    if (setLevel) Await(User::SetLevelAsync(7, monday));
    for (const DbRef& node : {User::GetRecordReference(), DBCache::Env(), ChildByKey(DBCache::Clans(), clan.Id())}) {
      Await(GetSyncedAsync(node));
    }
    bob.Client().SetLinkFault(LinkFault::Down);
    service->Set(fmt::format("members/{}/{}", clan.Id(), bob.id), Value());
    service->Set(fmt::format("users/{}/clanId", bob.id), Value());
    return {bob, clan};
  }

  // Bob renames himself "Bobby" and then "Robert" in a run whose clan copies the service refuses, and the next run,
  // which hears the refusals, answered one frame at a time, has begun to make both again.
  std::pair<Player, ClanInfo> MakeTwoRenamesOfAnEarlierRunAgain() {
    auto [bob, clan] = LeaveElsewhereWhileDown("", false);
    User::RenameAsync("Bobby").Forget();
    User::RenameAsync("Robert").Forget();
    Settle();

    RestartWorld();
    bob.connection = Connect("Bob", test::AnswersOneAFrame::Around(), false);
    int madeAgain = 0;
    for (int frame = 0; frame < 60 && madeAgain < 2; ++frame) {
      Frames(1);
      for (const std::string& line : TakeLog(LogLevel::Info))
        madeAgain += line.find("is made again") != std::string::npos;
    }
    EXPECT_EQ(madeAgain, 2);
    return {std::move(bob), clan};
  }

  const DateTime monday = DateTime::Utc(2026, 3, 2, 9);
  // The present week, and the zero date's that each start scores in.
  const DateTime weeks[2] = {monday, DateTime::MinValue()};
};

TEST_F(AccountTest, RowsBeginAtTheThresholdAndEveryCopyFollowsTheRecord) {
  const Player ann = AddPlayer("Ann", 1);
  const std::string clan = FoundClan().Id();
  Await(User::RenameAsync("Anna"));
  EXPECT_EQ(Stored("members/{}/{}/name", clan, ann.id), "Anna");
  EXPECT_TRUE(Stored("usersLeaderboard").IsNull());

  // Without an avatar or a frame, and both at once.
  User::LevelUpAsync(monday).Forget();
  Await(User::LevelUpAsync(monday));
  Await(User::SetAvatarAsync("avatar_3"));
  EXPECT_EQ(OnAllRows("Users", ann.id, "name"), "Anna");
  EXPECT_EQ(OnAllRows("Users", ann.id, "level"), 3);
  EXPECT_EQ(OnAllRows("Users", ann.id, "avatar"), "avatar_3");
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanName"), "Owls");
  EXPECT_EQ(OnAllRows("Clans", clan, "score"), 3);
  EXPECT_EQ(Stored("members/{}/{}/level", clan, ann.id), 3);

  EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", ann.id), 2);
  EXPECT_EQ(Stored("monthlyUsersLeaderboard/2026-03/{}/userMonthlyScore", ann.id), 1);
  EXPECT_EQ(Stored("monthlyClansLeaderboard/2026-03/{}/clansMonthlyScore", clan), 1);
  EXPECT_EQ(Stored("users/{}/monthlyScore", ann.id), 1);
}

// Rows made while the account is still being written carry the name, avatar and frame that it ends with.
TEST_F(AccountTest, RowsMadeForARecordBeingWrittenWaitForItsNameAvatarAndFrame) {
  const Player ann = AddPlayer("Ann", 1);
  const UpdateDictionary rows;
  const Task<> made = CreateUsersLeaderboardAsync(rows, 4, "de_by_munich");
  Await(User::SetAvatarAsync("avatar_3"));
  Settle();
  EXPECT_FALSE(made.IsDone());
  EXPECT_TRUE(rows.Empty());
  Await(User::SetFrameAsync("frame_2"));
  Await(made);
  EXPECT_EQ(rows.Entries().size(), 13u);
  EXPECT_EQ(rows.Entries().at(fmt::format("usersLeaderboard/{}/region", ann.id)), "de_by_munich");
  for (const std::string row :
       {"usersLeaderboard", "localUsersLeaderboard/de_by_munich", "countryUsersLeaderboard/de"}) {
    const auto field = [&](const char* name) { return rows.Entries().at(fmt::format("{}/{}/{}", row, ann.id, name)); };
    EXPECT_EQ(field("name"), "Ann") << row;
    EXPECT_EQ(field("level"), 4) << row;
    EXPECT_EQ(field("avatar"), "avatar_3") << row;
    EXPECT_EQ(field("frame"), "frame_2") << row;
  }

  // A caller that cannot wait for a field that stays empty ends the wait, and nothing is added.
  AddPlayer("Bob", 1);
  const UpdateDictionary none;
  const CancellationSource cut;
  const Task<> waiting = CreateUsersLeaderboardAsync(none, 4, "de_by_munich", cut.Token());
  Await(User::SetFrameAsync("frame_2"));
  Settle();
  EXPECT_FALSE(waiting.IsDone());
  cut.Cancel();
  EXPECT_THROW(Await(waiting), Cancelled);
  EXPECT_TRUE(none.Empty());
}

// The fields waited for are those of the account that was signed in when the wait began. Another one signed in by
// then would get rows with that account's name, avatar and frame.
TEST_F(AccountTest, RowsWaitedForAcrossASignInAreNotMadeForTheAccountNowSignedIn) {
  const Player ann = AddPlayer("Ann", 1);
  const UpdateDictionary rows;
  const Task<> made = CreateUsersLeaderboardAsync(rows, 4, "de_by_munich");
  AddPlayer("Bob", 1);
  service->Set(fmt::format("users/{}/avatar", ann.id), "avatar_3");
  service->Set(fmt::format("users/{}/frame", ann.id), "frame_2");
  Await(made);
  EXPECT_TRUE(rows.Empty());
}

// Each of the player's public fields goes onto the record, the rows from the threshold on and the clan's copy.
TEST_F(AccountTest, EachPublicFieldBuilderWritesItsOwnField) {
  const Player ann = AddPlayer("Ann", 1);
  using Builder =
      void (*)(const UpdateDictionary&, const std::string&, int, int, const std::string&, const std::string&);
  const std::pair<Builder, const char*> builders[] = {{Rename, "name"}, {SetAvatar, "avatar"}, {SetFrame, "frame"}};
  for (const auto& [build, field] : builders) {
    const UpdateDictionary atThreshold;
    build(atThreshold, "new", 3, 3, "owls", "de_by_munich");
    std::vector<std::string> paths;
    for (const auto& [path, value] : atThreshold.Entries()) {
      EXPECT_EQ(value, "new") << path;
      paths.push_back(path);
    }
    EXPECT_THAT(paths, testing::UnorderedElementsAre(
                           fmt::format("users/{}/{}", ann.id, field), fmt::format("members/owls/{}/{}", ann.id, field),
                           fmt::format("usersLeaderboard/{}/{}", ann.id, field),
                           fmt::format("localUsersLeaderboard/de_by_munich/{}/{}", ann.id, field),
                           fmt::format("countryUsersLeaderboard/de/{}/{}", ann.id, field)));
    const UpdateDictionary belowWithoutClan;
    build(belowWithoutClan, "new", 2, 3, "", "de_by_munich");
    EXPECT_EQ(belowWithoutClan.Entries().size(), 1u) << field;
  }

  const UpdateDictionary one;
  const UpdateDictionary many;
  UseLifeBankItem(one, "item1", 7);
  UseLifeBankItems(many, 1, {"item1"}, 7);
  EXPECT_EQ(one.Entries(), many.Entries());
}

// The game's scores give a player rows whatever his level. Below the threshold, a new name, avatar or frame goes onto
// the rows that there are, where other players see them, and makes none where there are none.
TEST_F(AccountTest, BelowTheThresholdTheRowsThatThereAreFollowTheRecord) {
  const Player bob = AddPlayer("Bob", 1);
  const Player ann = AddPlayer("Ann", 1);
  GiveRowsOfAScore("Ann");
  Await(User::RenameAsync("Anna"));
  Await(User::SetAvatarAsync("avatar_3"));
  Await(User::SetFrameAsync("frame_2"));
  EXPECT_EQ(OnAllRows("Users", ann.id, "name"), "Anna");
  EXPECT_EQ(OnAllRows("Users", ann.id, "avatar"), "avatar_3");
  EXPECT_EQ(OnAllRows("Users", ann.id, "frame"), "frame_2");

  As(bob);
  Await(User::RenameAsync("Bobby"));
  Await(User::SetAvatarAsync("avatar_4"));
  EXPECT_EQ(Stored("users/{}/name", bob.id), "Bobby");
  for (const char* board : {"usersLeaderboard", "localUsersLeaderboard/de_by_munich", "countryUsersLeaderboard/de"}) {
    EXPECT_TRUE(Stored("{}/{}", board, bob.id).IsNull()) << board;
  }
}

// So do the clan's name and icon, as the player founds, joins or changes clan.
TEST_F(AccountTest, BelowTheThresholdTheRowsThatThereAreShowTheClan) {
  const Player bob = AddPlayer("Bob", 1);
  const ClanInfo bats = FoundClan("Bats");
  EXPECT_TRUE(Stored("usersLeaderboard/{}", bob.id).IsNull());
  const Player ann = AddPlayer("Ann", 1);
  GiveRowsOfAScore("Ann");
  const ClanInfo owls = FoundClan("Owls");
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanName"), "Owls");
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanIcon"), "emblem_1");
  Await(User::ChangeClanAsync(owls, bats));
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanName"), "Bats");
  Await(User::LeaveClanAsync(bats));
  EXPECT_TRUE(OnAllRows("Users", ann.id, "clanName").IsNull());
  Await(User::JoinClanAsync(bats));
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanName"), "Bats");
}

// A new name, avatar or clan is queued at once, below the threshold too, however long the service takes to answer: a
// kill while it does not answer keeps them. The rows follow once it answers, and the next change brings in what a kill
// kept from them.
TEST_F(AccountTest, BelowTheThresholdAChangeWaitsForNoAnswerOfTheService) {
  const Player ann = AddPlayer("Ann", 1);
  GiveRowsOfAScore("Ann");
  ann.Client().SetLinkFault(LinkFault::Stall);
  User::RenameAsync("Anna").Forget();
  User::SetFrameAsync("frame_2").Forget();
  User::CreateClanAsync("Owls", "emblem_1", "Hoot", 0, true).Forget();
  Frames(10);
  RestartWorld();
  Connect("Ann");
  EXPECT_EQ(Stored("users/{}/name", ann.id), "Anna");
  EXPECT_EQ(Stored("users/{}/frame", ann.id), "frame_2");
  const realtime::Value clan = Stored("users/{}/clanId", ann.id);
  ASSERT_TRUE(clan.IsString());
  EXPECT_EQ(Stored("clans/{}/name", clan.AsString()), "Owls");

  platform::RealtimeClient().SetLinkFault(LinkFault::Stall);
  User::SetAvatarAsync("avatar_4").Forget();
  Frames(10);
  platform::RealtimeClient().SetLinkFault(LinkFault::None);
  Frames(10);
  EXPECT_EQ(OnAllRows("Users", ann.id, "name"), "Anna");
  EXPECT_EQ(OnAllRows("Users", ann.id, "avatar"), "avatar_4");
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanName"), "Owls");
}

// A game that quits before the service answers a change, offline or on a link that stalls, never copies it onto the
// rows below the threshold. The player's next level brings them in line with the record.
TEST_F(AccountTest, RowsThatAQuitLeftBehindTheRecordFollowItAtTheNextLevel) {
  for (const LinkFault fault : {LinkFault::Down, LinkFault::Stall}) {
    const std::string name = fault == LinkFault::Down ? "Ann" : "Bob";
    SCOPED_TRACE(name);
    const Player player = AddPlayer(name, 1);
    GiveRowsOfAScore(name);
    player.Client().SetLinkFault(fault);
    User::RenameAsync(name + "ie").Forget();
    User::SetAvatarAsync("avatar_3").Forget();
    User::CreateClanAsync(name + "s", "emblem_2", "Hoot", 0, true).Forget();
    Frames(10);
    RestartWorld();
    Connect(name);
    ASSERT_EQ(Stored("users/{}/name", player.id), name + "ie");
    ASSERT_EQ(OnAllRows("Users", player.id, "name"), name);

    Await(User::SetLevelAsync(2, DateTime::MinValue()));
    EXPECT_EQ(OnAllRows("Users", player.id, "name"), name + "ie");
    EXPECT_EQ(OnAllRows("Users", player.id, "avatar"), "avatar_3");
    EXPECT_EQ(OnAllRows("Users", player.id, "clanName"), name + "s");
    EXPECT_EQ(OnAllRows("Users", player.id, "clanIcon"), "emblem_2");
    EXPECT_EQ(OnAllRows("Users", player.id, "level"), 1) << "below the threshold the level stays off the rows";
  }
}

// The service holds a player's name to what the game writes: the display name that the first run takes from a social
// identity, however much longer than the rename form allows, and every copy of it, online or from a game that quit
// offline.
TEST_F(AccountTest, ANameLongerThanTheRenameFormTakesGoesOntoEveryCopy) {
  service->Set("env/maxNameLength", 16);
  const std::string displayName = "Annabelle Marguerite von Hohenstein-Adelsberg";
  const Player ann = AddPlayer(displayName, 1);
  const std::string clan = FoundClan().Id();
  Await(User::LevelUpAsync(monday));
  Await(User::LevelUpAsync(monday));
  EXPECT_EQ(OnAllRows("Users", ann.id, "name"), displayName);
  EXPECT_EQ(Stored("members/{}/{}/name", clan, ann.id), displayName);

  ann.Client().SetLinkFault(realtime::LinkFault::Down);
  User::RenameAsync("\u00c9lodie").Forget();
  Settle();
  RestartWorld();
  Connect(displayName);
  EXPECT_EQ(OnAllRows("Users", ann.id, "name"), "\u00c9lodie");
  EXPECT_EQ(Stored("members/{}/{}/name", clan, ann.id), "\u00c9lodie");
  EXPECT_EQ(Stored("users/{}/name", ann.id), "\u00c9lodie");
}

// Another device of the player, or another member of the clan, adds to a monthly score while this device's addition
// waits for the link: both count.
TEST_F(AccountTest, AMonthlyScoreKeepsWhatAnotherDeviceAddedMeanwhile) {
  const Player ann = AddPlayer("Ann");
  const std::string clan = FoundClan().Id();
  const std::string scores[] = {fmt::format("monthlyUsersLeaderboard/2026-03/{}/userMonthlyScore", ann.id),
                                fmt::format("monthlyClansLeaderboard/2026-03/{}/clansMonthlyScore", clan)};
  const auto addOne = [&] {
    User::UpdateUserMonthlyScore(ann.id, monday, 1).Forget();
    User::UpdateClansMonthlyScore(clan, monday, 1).Forget();
    Settle();
  };
  addOne();
  ann.Client().SetLinkFault(realtime::LinkFault::Down);
  addOne();
  for (const std::string& score : scores) service->Set(score, 1 + 4);
  ann.Client().SetLinkFault(realtime::LinkFault::None);
  for (const std::string& score : scores) EXPECT_EQ(Stored("{}", score), 1 + 4 + 1) << score;
}

TEST_F(AccountTest, ALevelUpGivesAClanItsMissingCountryRow) {
  AddPlayer("Ann");
  const std::string clan = FoundClan().Id();
  service->Set("countryClansLeaderboard", nullptr);
  Await(User::LevelUpAsync(monday));
  EXPECT_EQ(OnAllRows("Clans", clan, "name"), "Owls");
  EXPECT_EQ(OnAllRows("Clans", clan, "score"), 6);
}

// A clan founded while the link was down reaches the service only at the next start, after the game that would have
// listed its name has quit. The founding lists it; one that an earlier service left unlisted is listed by a level
// change.
TEST_F(AccountTest, ALevelChangeListsTheNameOfAClanFoundedOfflineBeforeQuitting) {
  const Player ann = AddPlayer("Ann");
  ann.Client().SetLinkFault(realtime::LinkFault::Down);
  User::CreateClanAsync("Owls", "emblem_1", "Hoot", 0, true).Forget();
  Settle();
  RestartWorld();
  Connect("Ann");
  const Value clan = Stored("users/{}/clanId", ann.id);
  ASSERT_TRUE(Stored("clans/{}", clan.AsString()).IsMap());
  EXPECT_EQ(Stored("clanNames/{}/id", CalculateSHA1("Owls")), Value::List({clan}));
  service->Set("clanNames", nullptr);
  EXPECT_THAT(Await(Clan::SearchExactAsync("Owls")), testing::IsEmpty());

  for (int i = 0; i < 2; ++i) {
    Await(User::SetLevelAsync(5, DateTime::MinValue()));
    EXPECT_EQ(Stored("clanNames/{}/id", CalculateSHA1("Owls")), Value::List({clan}));
  }
}

// Another player signs in on this device while a level change reads: the first one's clan is not listed with the next
// one's rights, which the service would refuse.
TEST_F(AccountTest, ALevelChangeListsNoClanNameOnceAnotherPlayerHasSignedIn) {
  const Player bob = AddPlayer("Bob");
  AddPlayer("Ann");
  FoundClan("Owls");
  service->Set("clanNames", nullptr);
  const auto change = User::SetLevelAsync(6, monday);
  Provide(bob.connection);
  Await(change);
  EXPECT_TRUE(Stored("clanNames").IsNull());
}

// A level that no honest service holds, at either end of what a level can be, moves as any other does, and the clan's
// score by the difference, without wrapping round.
TEST_F(AccountTest, ALevelAtEitherEndOfItsRangeMovesWithoutWrappingRound) {
  const Player ann = AddPlayer("Ann");
  const std::string clan = FoundClan().Id();
  constexpr int kMost = std::numeric_limits<int>::max();
  constexpr int kLeast = std::numeric_limits<int>::min();
  const struct {
    int stored;
    std::function<Task<>()> change;
    int level;
  } cases[] = {
      {kMost, [&] { return User::LevelUpAsync(monday); }, kMost},
      {kLeast, [&] { return User::SetLevelAsync(10, monday); }, 10},
  };
  for (const auto& [stored, change, level] : cases) {
    service->Set(fmt::format("users/{}/level", ann.id), stored);
    const Value scoreBefore = Stored("clansLeaderboard/{}/score", clan);
    Await(change());
    EXPECT_EQ(Stored("users/{}/level", ann.id), level) << stored;
    EXPECT_EQ(Stored("clansLeaderboard/{}/score", clan), scoreBefore.AsInt() + (std::int64_t{level} - stored))
        << stored;
  }
}

TEST_F(AccountTest, ADeletedClanCountsAsNone) {
  const Player ann = AddPlayer("Ann");
  service->Set("users/" + ann.id + "/clanId", "gone");
  Await(User::RenameAsync("Anna"));
  Await(User::SetLevelAsync(6, monday));
  EXPECT_EQ(OnAllRows("Users", ann.id, "level"), 6);
  Await(User::DeleteAsync());
  for (const char* node : {"users", "members", "clans", "clansLeaderboard", "weeklyActiveTeamPool"}) {
    EXPECT_TRUE(Stored("{}", node).IsNull()) << node;
  }
}

TEST_F(AccountTest, DeletionHandsTheClanOnAndTheLastMemberTakesItAlong) {
  const Player ann = AddPlayer("Ann", 4);
  const ClanInfo clan = FoundClan();
  const Player bob = AddPlayer("Bob", 7);
  Await(User::JoinClanAsync(clan));

  As(ann);
  const auto deletion = User::DeleteAsync();
  EXPECT_TRUE(User::IsDeleting());
  Await(deletion);
  EXPECT_FALSE(User::IsDeleting());
  EXPECT_TRUE(Stored("users/{}", ann.id).IsNull());
  EXPECT_TRUE(OnAllRows("Users", ann.id, "name").IsNull());
  EXPECT_EQ(Stored("clans/{}/adminId", clan.Id()), bob.id);
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "score"), 7);

  As(bob);
  Await(User::DeleteAsync());
  EXPECT_THAT(Stored("").Children(), ElementsAre(testing::Key("env"), testing::Key("remoteConfig")));
}

// A member copy may hold the lowest 64-bit number, which has no opposite: that share stays in the clan's sums, and the
// rest of the member's share leaves with him.
TEST_F(AccountTest, DeletionTakesTheMembersShareOutOfTheClansSumsWhereItHasAnOpposite) {
  const Player ann = AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  AddPlayer("Bob");
  Await(User::JoinClanAsync(clan));
  for (const char* row : {"clansLeaderboard", "localClansLeaderboard/de_by_munich", "countryClansLeaderboard/de"}) {
    service->Set(fmt::format("{}/{}/bestScore", row, clan.Id()), 50);
    service->Set(fmt::format("{}/{}/gem", row, clan.Id()), 7);
  }
  service->Set(fmt::format("members/{}/{}/bestScore", clan.Id(), ann.id), 30);
  service->Set(fmt::format("members/{}/{}/gem", clan.Id(), ann.id), std::numeric_limits<std::int64_t>::min());

  As(ann);
  Await(User::DeleteAsync());
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), 20);
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "gem"), 7);
}

TEST_F(AccountTest, PoolsCountEachPlayerAndClanOnceWhileTheyHaveRoom) {
  service->Set("env/weeklyActiveUserPoolSize", 2);
  ClanInfo clan;
  for (const char* name : {"Ann", "Bob", "Cat"}) {
    const Player player = AddPlayer(name);
    if (clan.Dic()) {
      Await(User::JoinClanAsync(clan));
    } else {
      clan = FoundClan();
    }
    User::UpdateUserWeeklyScore(player.id, monday, 1).Forget();
    Await(User::UpdateUserWeeklyScore(player.id, monday, 1));
    EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", player.id), 2);
  }
  EXPECT_EQ(Stored("weeklyActiveUserPool/2026-10/count"), 2);
  EXPECT_EQ(Stored("weeklyActiveUserPool/2026-10/users").Children().size(), 2);
  EXPECT_EQ(Stored("weeklyActiveTeamPool/2026-10/count"), 1);
}

// Another player enters the week's pools from a device of their own while this one's look has read them and has not
// written yet: each raise counts, and both players are counted.
class AfterOthersEnter final : public realtime::Peer {
 public:
  AfterOthersEnter(std::shared_ptr<realtime::Peer> service, std::function<void()> others)
      : service(std::move(service)), others(std::move(others)) {}

  void Send(std::string frame) override {
    if (others && realtime::ParseRequest(frame).op == realtime::Request::Op::Write &&
        frame.find("ActiveUserPool") != std::string::npos) {
      std::exchange(others, {})();
    }
    service->Send(std::move(frame));
  }
  void Close() override { service->Close(); }

 private:
  std::shared_ptr<realtime::Peer> service;
  std::function<void()> others;
};

TEST_F(AccountTest, PlayersEnteringThePoolsAtOnceAreAllCounted) {
  const Player ann = AddPlayer("Ann");
  const std::string owls = FoundClan("Owls").Id();
  const Player bob = AddPlayer("Bob");
  const std::string bats = FoundClan("Bats").Id();
  const auto bobEnters = [&] {
    service->Set(fmt::format("weeklyActiveUserPool/2026-10/users/{}", bob.id), 1);
    service->Set("weeklyActiveUserPool/2026-10/count", 1);
    service->Set(fmt::format("weeklyActiveTeamPool/2026-10/teams/{}", bats), 1);
    service->Set("weeklyActiveTeamPool/2026-10/count", 1);
  };
  Connect("Ann", [&](realtime::Transport inner) -> realtime::Transport {
    return [inner, bobEnters](std::shared_ptr<realtime::Mailbox> device) {
      return std::make_shared<AfterOthersEnter>(inner(device), bobEnters);
    };
  });
  ASSERT_EQ(Await(platform::SignInAnonymouslyAsync()).uid, ann.id);
  Await(User::UpdateUserWeeklyScore(ann.id, monday, 1));
  EXPECT_EQ(Stored("weeklyActiveUserPool/2026-10/count"), 2);
  EXPECT_EQ(Stored("weeklyActiveUserPool/2026-10/users").Children().size(), 2);
  EXPECT_EQ(Stored("weeklyActiveTeamPool/2026-10/count"), 2);
  EXPECT_TRUE(Stored("weeklyActiveTeamPool/2026-10/teams/{}", owls).IsInt());
}

// A clan mate enters the clan while this player's look has read the pools: the clan is in the clans' pool once, and
// counted once.
TEST_F(AccountTest, AClanThatAMateEntersAtTheSameMomentIsCountedOnce) {
  const Player ann = AddPlayer("Ann");
  const std::string owls = FoundClan("Owls").Id();
  const auto mateEnters = [&] {
    service->Set(fmt::format("weeklyActiveTeamPool/2026-10/teams/{}", owls), 1);
    service->Set("weeklyActiveTeamPool/2026-10/count", 1);
  };
  Connect("Ann", [&](realtime::Transport inner) -> realtime::Transport {
    return [inner, mateEnters](std::shared_ptr<realtime::Mailbox> device) {
      return std::make_shared<AfterOthersEnter>(inner(device), mateEnters);
    };
  });
  ASSERT_EQ(Await(platform::SignInAnonymouslyAsync()).uid, ann.id);
  Await(User::UpdateUserWeeklyScore(ann.id, monday, 1));
  EXPECT_EQ(Stored("weeklyActiveUserPool/2026-10/count"), 1);
  EXPECT_EQ(Stored("weeklyActiveTeamPool/2026-10/count"), 1);
  EXPECT_EQ(Stored("weeklyActiveTeamPool/2026-10/teams/{}", owls), 1);
}

// A score made offline cannot read the pools. The player enters them with a later score, once the link is back.
TEST_F(AccountTest, AFirstScoreOfTheWeekMadeOfflineEntersThePoolsLater) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "in the same run");
    const Player ann = AddPlayer(restart ? "Ann" : "Bob");
    const std::string clan = FoundClan(restart ? "Owls" : "Bats").Id();
    ann.Client().SetLinkFault(realtime::LinkFault::Down);
    User::UpdateUserWeeklyScore(ann.id, monday, 1).Forget();
    Settle();
    if (restart) {
      RestartWorld();
      Connect("Ann");
    } else {
      ann.Client().SetLinkFault(realtime::LinkFault::None);
    }
    for (int i = 0; i < 2; ++i) Await(User::UpdateUserWeeklyScore(ann.id, monday, 1));
    EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", ann.id), 3);
    EXPECT_TRUE(Stored("weeklyActiveUserPool/2026-10/users/{}", ann.id).IsInt());
    EXPECT_TRUE(Stored("weeklyActiveTeamPool/2026-10/teams/{}", clan).IsInt());
  }
  EXPECT_EQ(Stored("weeklyActiveUserPool/2026-10/count"), 2);
  EXPECT_EQ(Stored("weeklyActiveTeamPool/2026-10/count"), 2);
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Each(testing::HasSubstr("cannot be reached")));
}

// While the link is down the scores wait for it to look at the pools, and the log says so no more than once.
TEST_F(AccountTest, ScoresMadeOfflineLookAtThePoolsOnceTheLinkIsBack) {
  const Player ann = AddPlayer("Ann");
  const std::string clan = FoundClan().Id();
  ann.Client().SetLinkFault(realtime::LinkFault::Down);
  for (int i = 0; i < 5; ++i) {
    User::UpdateUserWeeklyScore(ann.id, monday, 1).Forget();
    Settle();
  }
  EXPECT_LE(TakeLog(LogLevel::Warning).size(), 1);
  ann.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", ann.id), 5);
  EXPECT_TRUE(Stored("weeklyActiveUserPool/2026-10/users/{}", ann.id).IsInt());
  EXPECT_TRUE(Stored("weeklyActiveTeamPool/2026-10/teams/{}", clan).IsInt());
}

// A look at the pools that is cut short just as the player's entry is written, by the link or by a kill, still enters
// the clan: the player's entry, once there, would make any later look skip the clan's pool.
TEST_F(AccountTest, ALookCutShortAsThePlayerEntersThePoolStillEntersTheClan) {
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "by a kill" : "by the link");
    const Player ann = AddPlayer(kill ? "Ann" : "Bob");
    const std::string clan = FoundClan(kill ? "Owls" : "Bats").Id();
    const DateTime week = monday.AddDays(kill ? 7 : 0);
    const std::string key = LeaderboardWeeklyKey(week);
    {
      const DbRef entry = DBCache::WeeklyActiveUserPool().Child(JoinKeys({key, "users", ann.id}));
      const Subscription cut = OnValueChangedAsObservable(entry).Subscribe([&](const Snapshot& written) {
        if (written.Exists()) ann.Client().SetLinkFault(realtime::LinkFault::Down);
      });
      User::UpdateUserWeeklyScore(ann.id, week, 1).Forget();
      Settle();
    }
    if (kill) {
      RestartWorld();
      Connect("Ann");
    } else {
      ann.Client().SetLinkFault(realtime::LinkFault::None);
    }
    Await(User::UpdateUserWeeklyScore(ann.id, week, 1));
    EXPECT_TRUE(Stored("weeklyActiveUserPool/{}/users/{}", key, ann.id).IsInt());
    EXPECT_TRUE(Stored("weeklyActiveTeamPool/{}/teams/{}", key, clan).IsInt());
    EXPECT_EQ(Stored("weeklyActiveTeamPool/{}/count", key), 1);
  }
  TakeLog(LogLevel::Warning);
}

// A look is not made with the rights of another player who has signed in meanwhile, which the service would refuse:
// not while it waits for the link, nor while it reads the pools. The player's next score looks again.
TEST_F(AccountTest, ALookAtThePoolsIsMadeForThePlayerWhoIsSignedIn) {
  const struct {
    const char* when;
    bool offline;
    const char* other;
    const char* player;
    DateTime time;
    const char* week;
  } cases[] = {
      {"while it waits for the link", true, "Bob", "Ann", monday, "2026-10"},
      {"while it reads the pools", false, "Cat", "Dee", monday.AddDays(7), "2026-11"},
  };
  for (const auto& [when, offline, other, player, time, week] : cases) {
    SCOPED_TRACE(when);
    const Player bob = AddPlayer(other);
    const Player ann = AddPlayer(player);
    if (offline) ann.Client().SetLinkFault(realtime::LinkFault::Down);
    const auto score = User::UpdateUserWeeklyScore(ann.id, time, 1);
    if (offline) Settle();
    Provide(bob.connection);
    if (!offline) Await(score);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
    EXPECT_TRUE(Stored("weeklyActiveUserPool/{}", week).IsNull());

    As(ann);
    ann.Client().SetLinkFault(realtime::LinkFault::None);
    Await(User::UpdateUserWeeklyScore(ann.id, time, 1));
    EXPECT_EQ(Stored("weeklyActiveUserPool/{}/count", week), 1);
    EXPECT_TRUE(Stored("weeklyActiveUserPool/{}/users/{}", week, ann.id).IsInt());
  }
}

// A player left out of a full pool looks at the week's pools in one run only, also in the week of the zero date that
// each start scores in. After a change of clan, another look would raise the clans' count a second time, which the
// service refuses.
TEST_F(AccountTest, APlayerOutsideAFullPoolLooksAtTheWeeksPoolsInOneRunOnly) {
  const auto [ann, bats] = MoveClanAfterLookingFromAFullPool();
  for (int run = 0; run < 2; ++run) {
    RestartWorld();
    Connect("Ann");
    ScoreInEachWeek(ann);
  }
  for (const char* week : {"2026-10", "1-1"}) {
    EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/{}/weeklyScore", ann.id, week), 3) << week;
    EXPECT_TRUE(Stored("weeklyActiveUserPool/{}", week).IsNull()) << week;
    EXPECT_EQ(Stored("weeklyActiveTeamPool/{}/count", week), 1) << week;
    EXPECT_TRUE(Stored("weeklyActiveTeamPool/{}/teams/{}", week, bats.Id()).IsNull()) << week;
  }
}

// The looks that a device remembers are kept for each player: other players who score on it never make this one look
// again.
TEST_F(AccountTest, OtherPlayersOnTheDeviceLeaveAPlayersLooksAtThePoolsRemembered) {
  const auto [ann, bats] = MoveClanAfterLookingFromAFullPool();
  for (const char* name : {"Cat", "Dan", "Eve"}) ScoreInEachWeek(AddPlayer(name));
  As(ann);
  ScoreInEachWeek(ann);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
  for (const char* week : {"2026-10", "1-1"}) {
    EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/{}/weeklyScore", ann.id, week), 2) << week;
    EXPECT_EQ(Stored("weeklyActiveTeamPool/{}/count", week), 1) << week;
    EXPECT_TRUE(Stored("weeklyActiveTeamPool/{}/teams/{}", week, bats.Id()).IsNull()) << week;
  }
}

TEST_F(AccountTest, BoardsGiveTheTopRowsOfTheRightPlace) {
  service->Set("env/usersLeaderboardQueryLimit", 2);
  const auto enter = [&](const std::string& name, int level, const std::string& region) {
    AddPlayer(name, 0, region);
    // Past the threshold in one step, and every account after the first on this installation.
    Await(User::SetLevelAsync(level, monday));
  };
  enter("Dee", 5, "default_default_default");
  enter("Fay", 9, "fr_idf_paris");
  const ClanInfo parisians = FoundClan("Parisians");
  enter("Uma", 8, "us_ca_San José");
  enter("Ann", 6, "de_by_munich");
  FoundClan("Bavarians");
  enter("Bob", 4, "de_be_berlin");
  Await(User::JoinClanAsync(parisians));

  EXPECT_THAT(Names(Await(User::GetWorldLeaderboardAsync("level")).Children()), ElementsAre("Uma", "Fay"));
  EXPECT_THAT(Names(Await(User::GetCountryLeaderboardAsync("level")).Children()), ElementsAre("Bob", "Ann"));
  EXPECT_THAT(Names(Await(User::GetLocalLeaderboardAsync("level")).Children()), ElementsAre("Bob"));
  EXPECT_THAT(Names(Await(Clan::GetLocalLeaderboardAsync("score")).Children()), ElementsAre("Parisians"));
  EXPECT_THAT(Names(Await(Clan::GetCountryLeaderboardAsync("score")).Children()), ElementsAre("Bavarians"));
  // Later countries must not use up the limit.
  EXPECT_THAT(Names(Await(GetCountryLeaderboardAsync(DBCache::UsersLeaderboard(), "level"))),
              ElementsAre("Ann", "Bob"));
}

TEST_F(AccountTest, ACountrysRowsOfAWorldBoardAreItsHighestInWhateverCityTheyLive) {
  service->Set("env/usersLeaderboardQueryLimit", 2);
  const std::tuple<const char*, const char*, int> players[] = {
      {"Dee", "dk_84_aarhus", 10}, {"Bob", "de_be_berlin", 9}, {"Cid", "de_sn_dresden", 5}, {"Ann", "de_by_munich", 7}};
  for (const auto& [name, region, level] : players) {
    AddPlayer(name, 0, region);
    Await(User::SetLevelAsync(level, monday));
  }
  EXPECT_THAT(Names(Await(GetCountryLeaderboardAsync(DBCache::UsersLeaderboard(), "level"))),
              ElementsAre("Bob", "Ann"));
  service->Set("env/usersLeaderboardQueryLimit", 0);
  EXPECT_THAT(Await(GetCountryLeaderboardAsync(DBCache::UsersLeaderboard(), "level")), testing::IsEmpty());
}

// A kick that the player's device has not heard of yet leaves it a copy of the clan: a change that it makes meanwhile
// also writes the player's member record there, which the service refuses once the link is back. The player's own
// record keeps the change all the same, and the clan is given no member record nor any share of the level.
TEST_F(AccountTest, AChangeMadeOfflineAfterAKickThatTheDeviceHasNotHeardOfStillTakes) {
  struct Case {
    const char* name;
    std::function<Task<>(DateTime)> change;
    const char* field;
    Value expected;
    int levelChanges = 0;
    // The change writes `renamed` beside the name.
    bool flagged = false;
    // A second field that the change writes in the same go.
    const char* alsoField = nullptr;
    Value alsoExpected;
  };
  const Case cases[] = {
      {"level set", [](DateTime now) { return User::SetLevelAsync(9, now); }, "level", Value(9), 1},
      {"two level sets",
       [](DateTime now) -> Task<> { co_await WhenAll(User::SetLevelAsync(9, now), User::SetLevelAsync(10, now)); },
       "level", Value(10), 2},
      {"two level ups",
       [](DateTime now) -> Task<> { co_await WhenAll(User::LevelUpAsync(now), User::LevelUpAsync(now)); }, "level",
       Value(9), 2},
      {"rename", [](DateTime) { return User::RenameAsync("Bobby"); }, "name", Value("Bobby")},
      {"rename with a reward", [](DateTime) -> Task<> { co_await User::RenameAsync("Bobby", {{"renamed", true}}); },
       "name", Value("Bobby"), 0, true},
      {"rename with the level", [](DateTime) { return User::RenameWithLvAsync("Bobby", {{"renamed", true}}); }, "name",
       Value("Bobby"), 0, true},
      // The newer name stands, and the flag of the first still goes.
      {"rename with the level, and another behind it",
       [](DateTime) -> Task<> {
         co_await WhenAll(User::RenameWithLvAsync("Bobby", {{"renamed", true}}), User::RenameAsync("Robert"));
       },
       "name", Value("Robert"), 0, true},
      {"avatar", [](DateTime) { return User::SetAvatarAsync("avatar_3"); }, "avatar", Value("avatar_3")},
      {"frame", [](DateTime) { return User::SetFrameAsync("frame_2"); }, "frame", Value("frame_2")},
      {"avatar and frame", [](DateTime) { return User::SetLookAsync("avatar_3", "frame_2"); }, "frame",
       Value("frame_2"), 0, false, "avatar", Value("avatar_3")},
  };
  int round = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string suffix = std::to_string(++round);
    const Player ann = AddPlayer("Ann" + suffix, 4);
    const ClanInfo clan = FoundClan("Owls" + suffix);
    const Player bob = AddPlayer("Bob" + suffix, 7);
    Await(User::JoinClanAsync(clan));
    // As after a level change: the device holds his record, the limits and his clan, and has looked at its country row.
    Await(User::SetLevelAsync(7, monday));
    for (const DbRef& node : {User::GetRecordReference(), DBCache::Env(), ChildByKey(DBCache::Clans(), clan.Id())}) {
      Await(GetSyncedAsync(node));
    }
    bob.Client().SetLinkFault(LinkFault::Down);

    As(ann);
    const ClanInfo read = Await(Clan::GetInfoAsync(clan.Id()));
    const auto members = read.Members();
    const auto kicked = std::ranges::find_if(members, [&](const ClanMemberInfo& m) { return m.Id() == bob.id; });
    ASSERT_NE(kicked, members.end());
    Await(User::KickClanMemberAsync(*kicked, read));

    As(bob);
    const Task<> change = test.change(monday);
    Settle();
    bob.Client().SetLinkFault(LinkFault::None);
    Await(change);
    EXPECT_EQ(Stored("users/{}/{}", bob.id, test.field), test.expected);
    if (test.flagged) EXPECT_EQ(Stored("users/{}/renamed", bob.id), Value(true));
    if (test.alsoField) EXPECT_EQ(Stored("users/{}/{}", bob.id, test.alsoField), test.alsoExpected);
    EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), bob.id).IsNull());
    EXPECT_EQ(OnAllRows("Clans", clan.Id(), "score"), 4);
    User::RecheckCountryRows();
    // Each counts once in the week, beside the change before the link went down.
    EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", bob.id), 1 + test.levelChanges);
    EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Each(testing::HasSubstr("cannot be reached")));
    // What the first try of a level change gave the clan's month, which the service refuses as well.
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("clansMonthlyScore")));
  }
}

// Two level-ups made on a stalled link after a leave on another device that the device has not heard of: the service
// refuses both, and its refusals reach the device in different frames, with the leave. The second try of each reads
// the level once no level write awaits its answer, so neither steps on from the other's write that is about to be
// refused.
TEST_F(AccountTest, TwoLevelUpsRefusedInDifferentFramesStepTheLevelTwice) {
  AddPlayer("Ann", 4);
  const ClanInfo clan = FoundClan("Owls");
  Settle();
  Player bob{.connection = Connect("Bob", test::AnswersOneAFrame::Around(), false)};
  bob.id = Await(platform::SignInAnonymouslyAsync()).uid;
  Await(User::CreateAsync(bob.id, "Bob", 7, 500, 5, "de_by_munich"));
  Await(User::JoinClanAsync(clan));
  Await(User::SetLevelAsync(7, monday));
  for (const DbRef& node : {User::GetRecordReference(), DBCache::Env(), ChildByKey(DBCache::Clans(), clan.Id())}) {
    Await(GetSyncedAsync(node));
  }
  bob.Client().SetLinkFault(LinkFault::Stall);
  service->Set(fmt::format("members/{}/{}", clan.Id(), bob.id), Value());
  service->Set(fmt::format("users/{}/clanId", bob.id), Value());

  const Task<> change = WhenAll(User::LevelUpAsync(monday), User::LevelUpAsync(monday));
  Settle();
  bob.Client().SetLinkFault(LinkFault::None);
  Await(change);
  EXPECT_EQ(Stored("users/{}/level", bob.id), 9);
  EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", bob.id), 3);
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Each(testing::HasSubstr("cannot be reached")));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("clansMonthlyScore")));
}

// The same refusals where the game quit before they came: the next run hears them and sets the level that each wrote
// once more, in their order, without counting it in the week again, unless that run has changed the level since.
TEST_F(AccountTest, ALevelChangeRefusedInALaterRunIsMadeAgainThere) {
  struct Case {
    const char* name;
    std::vector<int> queued;
    // A change that the later run makes before the refusals come.
    std::optional<int> newer;
    int expected;
    // A level that another device stored meanwhile.
    std::optional<int> elsewhere = std::nullopt;
  };
  const Case cases[] = {
      {"one change", {9}, std::nullopt, 9},
      {"two changes", {8, 9}, std::nullopt, 9},
      {"a newer change in the later run", {9}, 6, 6},
      {"a higher level from another device", {9}, std::nullopt, 12, 12},
  };
  int round = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string suffix = std::to_string(++round);
    auto [bob, clan] = LeaveElsewhereWhileDown(suffix, true);
    for (const int level : test.queued) User::SetLevelAsync(level, monday).Forget();
    Settle();
    if (test.elsewhere) service->Set(fmt::format("users/{}/level", bob.id), Value(*test.elsewhere));

    RestartWorld();
    bob.connection = Connect("Bob" + suffix);
    if (test.newer) User::SetLevelAsync(*test.newer, monday).Forget();
    Settle();
    ASSERT_EQ(User::Id(), bob.id);
    EXPECT_EQ(Stored("users/{}/level", bob.id), test.expected);
    EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), bob.id).IsNull());
    // The leave, made here behind the game's back, left his level in the score; the change adds nothing to it.
    EXPECT_EQ(OnAllRows("Clans", clan.Id(), "score"), 4 + 7);
    const int weekly = 1 + static_cast<int>(test.queued.size()) + (test.newer ? 1 : 0);
    EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", bob.id), weekly);
    User::RecheckCountryRows();
    TakeLog(LogLevel::Warning);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("clansMonthlyScore")));
  }
}

// The same for the public fields: the next run makes each again with the fields that went with it, unless it has
// changed that field itself before the refusal came.
TEST_F(AccountTest, APublicFieldChangeRefusedInALaterRunIsMadeAgainThere) {
  struct Case {
    const char* name;
    std::function<Task<>()> queued;
    // A change that the later run makes before the refusals come.
    std::function<Task<>()> newer;
    std::vector<std::pair<const char*, Value>> expected;
  };
  const Case cases[] = {
      {"a rename", [] { return User::RenameAsync("Bobby"); }, {}, {{"name", Value("Bobby")}}},
      {"two renames",
       []() -> Task<> { co_await WhenAll(User::RenameAsync("Bobby"), User::RenameAsync("Robert")); },
       {},
       {{"name", Value("Robert")}}},
      {"a rename with the level and a flag",
       [] { return User::RenameWithLvAsync("Bobby", {{"renamed", true}}); },
       {},
       {{"name", Value("Bobby")}, {"renamed", Value(true)}}},
      {"avatar and frame",
       [] { return User::SetLookAsync("avatar_3", "frame_2"); },
       {},
       {{"avatar", Value("avatar_3")}, {"frame", Value("frame_2")}}},
      {"a newer avatar in the later run",
       [] { return User::SetLookAsync("avatar_3", std::nullopt); },
       [] { return User::SetAvatarAsync("avatar_5"); },
       {{"avatar", Value("avatar_5")}}},
  };
  int round = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string suffix = std::to_string(++round);
    auto [bob, clan] = LeaveElsewhereWhileDown(suffix, false);
    test.queued().Forget();
    Settle();

    RestartWorld();
    bob.connection = Connect("Bob" + suffix);
    if (test.newer) test.newer().Forget();
    Settle();
    ASSERT_EQ(User::Id(), bob.id);
    for (const auto& [field, value] : test.expected) EXPECT_EQ(Stored("users/{}/{}", bob.id, field), value) << field;
    EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), bob.id).IsNull());
    TakeLog(LogLevel::Warning);
  }
}

// Hears the writes that go to the service.
class WritesSeen final : public realtime::Peer {
 public:
  WritesSeen(std::shared_ptr<realtime::Peer> service, std::shared_ptr<std::vector<std::string>> writes)
      : service(std::move(service)), writes(std::move(writes)) {}

  void Send(std::string frame) override {
    if (realtime::ParseRequest(frame).op == realtime::Request::Op::Write) writes->push_back(frame);
    service->Send(std::move(frame));
  }
  void Close() override { service->Close(); }

 private:
  std::shared_ptr<realtime::Peer> service;
  std::shared_ptr<std::vector<std::string>> writes;
};

// The next run makes a refused force rename again with the flag that went with it in one write, so that a kill while
// it waits for what the name is copied onto keeps both or neither.
TEST_F(AccountTest, AForceRenameMadeAgainForAnEarlierRunKeepsItsFlagWithTheName) {
  auto [bob, clan] = LeaveElsewhereWhileDown("", false);
  User::RenameWithLvAsync("Bobby", {{"renamed", true}}).Forget();
  Settle();

  RestartWorld();
  const auto writes = std::make_shared<std::vector<std::string>>();
  bob.connection = Connect("Bob", [&](realtime::Transport inner) -> realtime::Transport {
    return [inner, writes](std::shared_ptr<realtime::Mailbox> device) {
      return std::make_shared<WritesSeen>(inner(device), writes);
    };
  });
  Settle();
  ASSERT_EQ(User::Id(), bob.id);
  EXPECT_EQ(Stored("users/{}/name", bob.id), "Bobby");
  EXPECT_EQ(Stored("users/{}/renamed", bob.id), Value(true));
  EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), bob.id).IsNull());
  // The earlier run's write and the one that makes it again.
  std::vector<std::string> flagged;
  std::ranges::copy_if(*writes, std::back_inserter(flagged),
                       [](const std::string& frame) { return frame.find("renamed") != std::string::npos; });
  EXPECT_THAT(flagged, testing::ElementsAre(testing::HasSubstr("Bobby"), testing::HasSubstr("Bobby")));
  TakeLog(LogLevel::Warning);
}

// Two renames of an earlier run are refused, and the player renames himself while the first is being made again:
// his own name stands, as the second rename of the earlier run is older than it.
TEST_F(AccountTest, ARenameMadeWhileAnEarlierRunsRenamesAreMadeAgainStands) {
  auto [bob, clan] = MakeTwoRenamesOfAnEarlierRunAgain();
  ASSERT_FALSE(HasFailure());
  User::RenameAsync("Rob").Forget();
  Frames(30);
  EXPECT_EQ(Stored("users/{}/name", bob.id), Value("Rob"));
  EXPECT_EQ(Stored("members/{}/{}", clan.Id(), bob.id), Value());
  TakeLog(LogLevel::Warning);
}

// The link is lost while the first of two renames of an earlier run is being made again, and the game is killed: the
// second, made again behind it, was queued all the same, and the next run sends both.
TEST_F(AccountTest, AnEarlierRunsSecondRefusedRenameIsQueuedBeforeTheFirstIsAnswered) {
  auto [bob, clan] = MakeTwoRenamesOfAnEarlierRunAgain();
  ASSERT_FALSE(HasFailure());
  bob.Client().SetLinkFault(LinkFault::Down);
  Frames(30);

  RestartWorld();
  bob.connection = Connect("Bob");
  Settle();
  EXPECT_EQ(Stored("users/{}/name", bob.id), Value("Robert"));
  EXPECT_EQ(Stored("members/{}/{}", clan.Id(), bob.id), Value());
  TakeLog(LogLevel::Warning);
}

// The clan has no row on its country's board yet, and the player's first level change after the kick, made offline,
// makes it for him: the service refuses that write before the change has counted in the week and the month. The
// change made again counts there, once.
TEST_F(AccountTest, ALevelChangeRefusedBeforeItHasScoredScoresWhenMadeAgain) {
  AddPlayer("Ann", 4);
  const ClanInfo clan = FoundClan("Owls");
  const Player bob = AddPlayer("Bob", 7);
  Await(User::JoinClanAsync(clan));
  Await(User::SetLevelAsync(7, monday));
  service->Set(fmt::format("countryClansLeaderboard/de/{}", clan.Id()), Value());
  User::RecheckCountryRows();
  for (const DbRef& node : {User::GetRecordReference(), DBCache::Env(), ChildByKey(DBCache::Clans(), clan.Id()),
                            ChildByKey(DBCache::ClansLeaderboard(), clan.Id()),
                            DBCache::CountryClansLeaderboard().Child(JoinKeys({"de", clan.Id()}))}) {
    Await(GetSyncedAsync(node));
  }
  bob.Client().SetLinkFault(LinkFault::Down);
  // He leaves the clan on another device.
  service->Set(fmt::format("members/{}/{}", clan.Id(), bob.id), Value());
  service->Set(fmt::format("users/{}/clanId", bob.id), Value());

  const Task<> change = User::SetLevelAsync(9, monday);
  Settle();
  bob.Client().SetLinkFault(LinkFault::None);
  Await(change);
  EXPECT_EQ(Stored("users/{}/level", bob.id), 9);
  EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/data/2026-10/weeklyScore", bob.id), 2);
  EXPECT_EQ(Stored("monthlyUsersLeaderboard/2026-03/{}/userMonthlyScore", bob.id), 2);
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Each(testing::HasSubstr("cannot be reached")));
}

}  // namespace
}  // namespace zembrel::social
