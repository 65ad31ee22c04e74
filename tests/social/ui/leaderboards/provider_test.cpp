#include "social/backend/db_cache.h"
#include "social/ui/leaderboards/data/leaderboard_info_provider.h"
#include "support/board_test.h"

namespace zembrel::social::LeaderboardInfoProvider {
namespace {

using namespace testing;

constexpr const char* kWeek = "2026-10";

class ProviderTest : public test::BoardTest {
 protected:
  static DbRef WeeklyScore(const std::string& id) { return DBCache::WeeklyScore(id, kWeek); }
  DbRef SavePath() const { return WeeklyScore(me.id).Parent().Child("userGroup"); }
  std::vector<UserLeaderboardInfoEx> Group(int size) {
    return Await(GetUserGroupAsync(SavePath(), WeeklyScore, size, 3, 500, "level"));
  }
};

TEST_F(ProviderTest, AGroupIsDrawnFromTheMonthThenTheWeekAndIsKept) {
  for (int i = 0; i < 6; ++i) {
    const std::string monthly = fmt::format("month{}", i);
    const std::string weekly = fmt::format("week{}", i);
    SeedPlayer(monthly);
    SeedPlayer(weekly);
    Seed("monthlyUsersLeaderboard/2026-03/" + monthly + "/level", i);
    Seed(fmt::format("weeklyActiveUserPool/{}/users/{}", kWeek, weekly), "");
    Seed(WeeklyScore(weekly).GetPath().ToString(), 10 + i);
  }
  Seed(WeeklyScore(me.id).GetPath().ToString(), 5);

  const auto group = Group(6);
  EXPECT_THAT(test::IdsOf(group), ElementsAre(StartsWith("week"), StartsWith("week"), StartsWith("week"), me.id,
                                              StartsWith("month"), StartsWith("month")));
  EXPECT_EQ(group[3].orderByReference, WeeklyScore(me.id));
  Restart();
  EXPECT_EQ(test::IdsOf(Group(20)), test::IdsOf(group));
}

// As when a load that ran out of time is retried while it still runs: the second draws nothing of its own.
TEST_F(ProviderTest, TwoDrawsAtOnceMakeOneGroup) {
  for (int i = 0; i < 12; ++i) {
    SeedPlayer(fmt::format("week{}", i));
    Seed(fmt::format("weeklyActiveUserPool/{}/users/week{}", kWeek, i), "");
  }
  const auto first = GetUserGroupAsync(SavePath(), WeeklyScore, 6, 3, 500, "level");
  const auto second = GetUserGroupAsync(SavePath(), WeeklyScore, 6, 3, 500, "level");
  EXPECT_THAT(test::IdsOf(Await(second)), UnorderedElementsAreArray(test::IdsOf(Await(first))));
  Settle();
  EXPECT_EQ(Stored("{}", SavePath().GetPath().ToString()).Children().size(), 6);
}

// Another device of the player draws the week's group while this one, offline, has drawn its own: the node then holds
// one of the two groups whole, never both, which would make a group of up to twice its size.
TEST_F(ProviderTest, AGroupDrawnOnTwoDevicesAtOnceIsStoredAsOne) {
  for (int i = 0; i < 12; ++i) {
    SeedPlayer(fmt::format("week{}", i));
    Seed(fmt::format("weeklyActiveUserPool/{}/users/week{}", kWeek, i), "");
  }
  // What the draw reads, read once while online.
  std::vector<DbQuery> reads{SavePath(), DBCache::WeeklyActiveUserPool().Child(kWeek).Child("users"),
                             GetMonthlyUserLeaderboardDataReferencePath(0).OrderByChild("level").LimitToLast(500)};
  for (int i = 0; i < 12; ++i) {
    reads.push_back(DBCache::Users().Child(fmt::format("week{}", i)));
    reads.push_back(WeeklyScore(fmt::format("week{}", i)));
  }
  for (const DbQuery& read : reads) Await(platform::GetValueAsync(read));
  PassDays(0);
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  const auto drawn = test::IdsOf(Group(6));
  ASSERT_THAT(drawn, SizeIs(6));
  service->Set(SavePath().GetPath().ToString(), Value::Of({{"week0", ""}, {"week1", ""}, {me.id, ""}}));
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(2);
  const Value stored = Stored("{}", SavePath().GetPath().ToString());
  std::vector<std::string> ids;
  for (const auto& [id, empty] : stored.Children()) ids.push_back(id);
  EXPECT_THAT(ids, UnorderedElementsAreArray(drawn));
}

TEST_F(ProviderTest, TheLastCandidateIsNeverDrawnAndADeletedMemberIsLeftOut) {
  Seed(fmt::format("weeklyActiveUserPool/{}/users/ann", kWeek), "");
  EXPECT_THAT(test::IdsOf(Group(20)), ElementsAre(me.id));
  EXPECT_EQ(Stored("{}", SavePath().GetPath().ToString()), Value::Of({{me.id, ""}}));

  Seed(SavePath().Child("gone").GetPath().ToString(), "");
  EXPECT_THAT(test::IdsOf(Group(20)), ElementsAre(me.id));
  EXPECT_THAT(TakeLog(LogLevel::Error), SizeIs(1));
}

TEST_F(ProviderTest, AGroupOfClansDropsTheSmallOnesEvenItsOwn) {
  SeedClan("own", "Own", 1);
  for (int i = 0; i < 6; ++i) {
    SeedClan(fmt::format("big{}", i), "Big", 5);
    Seed(fmt::format("weeklyActiveTeamPool/{}/teams/big{}", kWeek, i), "");
  }
  const auto group = Await(GetTeamGroupAsync("own", SavePath(), WeeklyScore, 3, 5, 0, 0, 500, "level"));
  EXPECT_THAT(test::IdsOf(group), AllOf(SizeIs(3), Each(StartsWith("big"))));
}

TEST_F(ProviderTest, TheTopRowsComeHighestFirst) {
  const DbRef board = GetMonthlyUserLeaderboardDataReferencePath(-3);
  EXPECT_EQ(board.Key(), "2025-12");
  for (const auto& [id, level] : {std::pair("a", 20), {"b", 5}, {"c", 30}}) {
    Seed(fmt::format("monthlyUsersLeaderboard/2025-12/{}/level", id), level);
  }
  const auto entries = Await(CreateDataAsync<UserLeaderboardInfoEx>(board, "level", 2));
  ASSERT_THAT(test::IdsOf(entries), ElementsAre("c", "a"));
  EXPECT_EQ(entries[1].orderBy, 20);
  EXPECT_EQ(entries[1].orderByReference, board.Child("a/level"));
}

// A month's podium shows the rows as the month's list does: one past an int at the int's bound, not as a 0 above every
// honest row, and one stored as a text where the number that it spells places it.
TEST_F(ProviderTest, TheTopRowsStandWhereTheValuesThatTheyShowPlaceThem) {
  const DbRef board = GetMonthlyUserLeaderboardDataReferencePath(0);
  const std::pair<const char*, Value> rows[] = {{"low", 500}, {"huge", 1e15}, {"text", "600"}, {"mid", 700}};
  for (const auto& [id, score] : rows) Seed(board.Child(id).Child("userMonthlyScore").GetPath().ToString(), score);
  std::vector<std::pair<std::string, int>> shown;
  for (const auto& entry : Await(CreateDataAsync<UserLeaderboardInfoEx>(board, "userMonthlyScore", 10))) {
    shown.emplace_back(entry.id, entry.orderBy);
  }
  EXPECT_THAT(shown, ElementsAre(Pair("huge", std::numeric_limits<int>::max()), Pair("mid", 700), Pair("text", 600),
                                 Pair("low", 500)));
}

// A week's group ranks its members as the boards do: a score past an int stands at the int's bound, not as a 0 below
// every honest score.
TEST_F(ProviderTest, AGroupRanksAScorePastAnIntAtTheIntsBound) {
  const std::pair<const char*, Value> scores[] = {{"low", 500}, {"huge", 1e15}, {"mid", 700}};
  for (const auto& [id, score] : scores) {
    SeedPlayer(id);
    Seed(SavePath().Child(id).GetPath().ToString(), "");
    Seed(WeeklyScore(id).GetPath().ToString(), score);
  }
  std::vector<std::pair<std::string, int>> shown;
  for (const auto& entry : Group(20)) shown.emplace_back(entry.id, entry.orderBy);
  EXPECT_THAT(shown, ElementsAre(Pair("huge", std::numeric_limits<int>::max()), Pair("mid", 700), Pair("low", 500)));
}

// A player whose record holds an empty name still stands in his group, under the name that the game gives an account
// without one, so that the places below his keep their numbers. A record that is gone, or what a late write leaves of
// one (no name at all), is left out.
TEST_F(ProviderTest, AMemberWithAnEmptyNameKeepsHisPlaceUnderTheNameOfAnAccountWithoutOne) {
  const std::pair<const char*, Value> members[] = {{"blank1234", Value::Of({{"name", ""}, {"level", 4}})},
                                                   {"bare5678", Value::Of({{"level", 2}})},
                                                   {"gone", nullptr}};
  int score = 900;
  for (const auto& [id, record] : members) {
    Seed("users/" + std::string(id), record);
    Seed(SavePath().Child(id).GetPath().ToString(), "");
    Seed(WeeklyScore(id).GetPath().ToString(), score -= 100);
  }
  SeedPlayer("ann");
  Seed(SavePath().Child("ann").GetPath().ToString(), "");
  Seed(WeeklyScore("ann").GetPath().ToString(), 100);

  std::vector<std::pair<std::string, int>> shown;
  for (const auto& entry : Group(20)) shown.emplace_back(entry.name, entry.level);
  EXPECT_THAT(shown, ElementsAre(Pair("Player_blank", 4), Pair("Player ann", 7)));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("UserData Not Found  ::gone"));
}

// The clan search shows its rows as entries; a player's record goes where a board row is wanted.
TEST_F(ProviderTest, ClanRowsAndAPlayersRecordConvertWithWhatTheyShow) {
  const Value::Map owls = {{"name", "Owls"}, {"icon", "emblem_2"}, {"nom", 12}, {"score", 300}};
  const std::vector<ClanLeaderboardInfo> rows = {ClanLeaderboardInfo("c1", FieldMap(owls)),
                                                 ClanLeaderboardInfo("c2", FieldMap())};
  const auto entries = GetClanInfoEx(rows);
  const auto records = GetClanDataCaches(rows);
  ASSERT_EQ(entries.size(), 2);
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(std::tuple(entries[0].id, entries[0].name, entries[0].icon, entries[0].nom, entries[0].score),
            std::tuple("c1", "Owls", "emblem_2", 12, 0));
  EXPECT_EQ(std::tuple(records[0].id, records[0].name, records[0].nom, records[0].score),
            std::tuple("c1", "Owls", 12, 0));
  EXPECT_EQ(records[0].latestUpdateTime, DateTime::MinValue());
  EXPECT_EQ(std::tuple(entries[1].id, entries[1].name, entries[1].nom), std::tuple("c2", "", 0));
  EXPECT_FALSE(entries[0].isBuild);
  EXPECT_TRUE(GetClanInfoEx({}).empty());

  UserDataCache player;
  player.id = "p1";
  player.name = "Anna";
  player.level = 41;
  player.clanData.name = "Owls";
  const UserLeaderboardInfo row = ToUserLeaderboardInfo(player);
  std::vector<std::string> keys;
  for (const auto& [key, value] : row.Dic()) keys.push_back(key);
  EXPECT_THAT(keys, UnorderedElementsAre("name", "avatar", "frame", "clanName", "clanIcon", "level"));
  EXPECT_EQ(std::tuple(row.Id(), row.Name(), row.Level(), SafeGetStr(row.Dic(), "clanName")),
            std::tuple("p1", "Anna", 41, "Owls"));
}

TEST_F(ProviderTest, TheCleanUpKeepsTenWeeksAndWhatIsNoWeek) {
  const DbRef node = User::GetReference("weeks");
  Seed(node.GetPath().ToString(), Value::Of({{"2025-52", 1}, {"2026-2", 2}, {"2026-09", 3}, {"best", 4}}));
  Await(RemoveDuplicateWeeklyKeys(node));
  EXPECT_EQ(Stored("{}", node.GetPath().ToString()), Value::Of({{"2026-2", 2}, {kWeek, 0}, {"best", 4}}));
}

// A week's key holds the calendar year, so the week that spans New Year has two keys, and its first part is a round
// of its own that has just ended.
TEST_F(ProviderTest, TheCleanUpKeepsTheRoundBeforeNewYear) {
  auto& clock = Container::NetworkTimestamp();
  const std::shared_ptr<INetworkTimestamp> real = clock.Instance();
  const auto newYear = std::make_shared<FakeNetworkTimestamp>();
  newYear->SetFakeTime(DateTime::Utc(2027, 1, 2, 12));
  clock.SetInstance(newYear);
  const DbRef node = User::GetReference("weeks");
  Seed(node.GetPath().ToString(),
       Value::Of({{"2026-43", 1}, {"2026-44", 2}, {"2026-52", 3}, {"2026-53", 4}, {"2027-53", 5}}));
  Await(RemoveDuplicateWeeklyKeys(node));
  EXPECT_EQ(Stored("{}", node.GetPath().ToString()),
            Value::Of({{"2026-44", 2}, {"2026-52", 3}, {"2026-53", 4}, {"2027-53", 5}}));
  clock.SetInstance(real);
}

}  // namespace
}  // namespace zembrel::social::LeaderboardInfoProvider
