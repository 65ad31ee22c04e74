#include "social/backend/clan.h"

#include <limits>

#include "engine/host/stored_settings.h"

#include "social/backend/clan_chat.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/lives_bank.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/readers.h"
#include "social/backend/update_builders.h"
#include "support/backend_test.h"
#include "support/killed_at_write.h"
#include "support/scoped_environment.h"

namespace zembrel::social {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Ann has founded the Owls. `owls` stays as it was then, with one member.
class ClanTest : public test::BackendTest {
 protected:
  Player Join(const std::string& name, int level) {
    const Player player = AddPlayer(name, level);
    Await(User::JoinClanAsync(owls));
    return player;
  }

  std::vector<std::string> Ids(const Task<std::vector<ClanLeaderboardInfo>>& clans) {
    std::vector<std::string> ids;
    for (const auto& clan : Await(clans)) ids.push_back(clan.Id());
    return ids;
  }

  void ExpectOwls(int members, int levels) {
    EXPECT_EQ(Stored("members/{}", owls.Id()).Children().size(), members);
    EXPECT_EQ(Stored("clans/{}/nom", owls.Id()), members);
    EXPECT_EQ(OnAllRows("Clans", owls.Id(), "nom"), members);
    EXPECT_EQ(OnAllRows("Clans", owls.Id(), "score"), levels);
  }

  Message LatestMessage() { return Await(Clan::GetMessagesAsync(owls.Id(), 1)).at(0); }
  // The test's service keeps the world's time.
  static DateTime NetworkNow() { return DateTime::Utc(Time::Now()); }

  const Player ann = AddPlayer("Ann", 3);
  const ClanInfo owls = FoundClan("Owls");
};

TEST_F(ClanTest, LivesFromItsFoundingToItsLastMemberHoweverOldTheCallersCopy) {
  EXPECT_EQ(Stored("users/{}/currency", ann.id), 400);
  const Player bob = Join("Bob", 5);
  const Player cat = Join("Cat", 4);
  Await(User::JoinClanAsync(owls));
  ExpectOwls(3, 12);
  EXPECT_EQ(OnAllRows("Users", cat.id, "clanName"), "Owls");

  As(ann);
  Await(User::EditClanAsync(owls, "emblem_2", "Twit", 2, true));
  EXPECT_EQ(OnAllRows("Clans", owls.Id(), "icon"), "emblem_2");
  Await(User::LeaveClanAsync(owls));
  ExpectOwls(2, 9);
  EXPECT_EQ(Stored("clans/{}/adminId", owls.Id()), bob.id);
  EXPECT_TRUE(OnAllRows("Users", ann.id, "clanName").IsNull());

  As(bob);
  const ClanInfo ofTwo = Await(Clan::GetInfoAsync(owls.Id()));
  Await(User::SendMessageAsync("Bye"));
  for (int twice = 0; twice < 2; ++twice) Await(User::KickClanMemberAsync({cat.id, FieldMap()}, ofTwo));
  ExpectOwls(1, 5);
  EXPECT_EQ(Stored("users/{}/isKickedOutOfClan", cat.id), true);
  EXPECT_TRUE(Stored("users/{}/clanId", cat.id).IsNull());
  EXPECT_TRUE(OnAllRows("Users", cat.id, "clanIcon").IsNull());
  EXPECT_EQ(OnAllRows("Users", bob.id, "clanName"), "Owls");

  Await(User::LeaveClanAsync(ofTwo));
  for (const char* node : {"clans", "members", "messages", "clanNames", "clansLeaderboard", "localClansLeaderboard",
                           "countryClansLeaderboard"}) {
    EXPECT_TRUE(Stored("{}", node).IsNull()) << node;
  }
  EXPECT_THROW(Await(User::JoinClanAsync(owls)), KeyNotFound);
}

// A joiner copies the clan's emblem onto its country row, and a member who levels up copies the world row into a
// missing one. One who read the clan just before the admin chose another emblem joins or levels up all the same, and
// the rows show the admin's emblem, not the one that he read.
TEST_F(ClanTest, ACopyOfTheClanReadBeforeTheAdminsNewEmblemLandsWithTheNewOne) {
  const Player bob = AddPlayer("Bob", 5);
  const auto beforeTheEdit = [&](const std::string& emblem, auto act) {
    for (const DbRef& node : {DBCache::Clans().Child(owls.Id()), DBCache::Members().Child(owls.Id()),
                              DBCache::ClansLeaderboard().Child(owls.Id()),
                              DBCache::CountryClansLeaderboard().Child(JoinKeys({"de", owls.Id()}))}) {
      Await(GetSyncedAsync(node));
    }
    bob.Client().GoOffline();
    const Task<> acting = act();
    As(ann);
    Await(User::EditClanAsync(Await(Clan::GetInfoAsync(owls.Id())), emblem, "Hoot", 0, true));
    As(bob);
    bob.Client().GoOnline();
    Await(acting);
    EXPECT_EQ(OnAllRows("Clans", owls.Id(), "icon"), emblem);
    EXPECT_EQ(OnAllRows("Users", bob.id, "clanIcon"), emblem);
  };
  beforeTheEdit("emblem_2", [&] { return User::JoinClanAsync(owls); });
  ExpectOwls(2, 8);

  service->Set("countryClansLeaderboard/de/" + owls.Id(), nullptr);
  User::RecheckCountryRows();
  beforeTheEdit("emblem_3", [&] { return User::LevelUpAsync(DateTime::MinValue()); });
  EXPECT_EQ(Stored("users/{}/level", bob.id), 6);
}

TEST_F(ClanTest, MembersWhoLeaveUnawareOfEachOtherLeaveNoClanWithoutAnAdmin) {
  const Player bob = Join("Bob", 5);
  const Player cat = Join("Cat", 4);
  const auto leaveTogether = [&](const Player& admin, const Player& heir) {
    As(heir);
    Await(GetSyncedAsync(DBCache::Clans().Child(owls.Id())));
    Await(GetSyncedAsync(DBCache::Members().Child(owls.Id())));
    heir.Client().GoOffline();
    const auto leaving = User::LeaveClanAsync(owls);
    As(admin);
    Await(User::LeaveClanAsync(owls));
    As(heir);
    heir.Client().GoOnline();
    Await(leaving);
  };

  leaveTogether(ann, bob);
  ExpectOwls(1, 4);
  EXPECT_EQ(Stored("clans/{}/adminId", owls.Id()), cat.id);

  leaveTogether(cat, Join("Dan", 2));
  for (const char* node : {"clans", "clanNames", "clansLeaderboard"}) EXPECT_TRUE(Stored("{}", node).IsNull()) << node;
}

TEST_F(ClanTest, ChangingClanIsOneCommitWithTheCallersEntries) {
  const Player bob = Join("Bob", 5);
  AddPlayer("Cat", 4);
  const ClanInfo bats = FoundClan("Bats");

  As(ann);
  EXPECT_THROW(Await(User::JoinClanAsync(bats)), InvalidOperation);
  Await(User::ChangeClanAsync(owls, bats, [&](UpdateDictionary update) {
    update.Set(GetPath(User::GetReference("moves")), 1);
    return Task<>();
  }));
  ExpectOwls(1, 5);
  EXPECT_EQ(Stored("clans/{}/adminId", owls.Id()), bob.id);
  EXPECT_EQ(OnAllRows("Clans", bats.Id(), "score"), 7);
  EXPECT_EQ(OnAllRows("Users", ann.id, "clanName"), "Bats");
  EXPECT_EQ(Stored("users/{}/clanId", ann.id), bats.Id());
  EXPECT_EQ(Stored("users/{}/moves", ann.id), 1);
}

TEST_F(ClanTest, TheNameIndexHoldsExactlyTheLivingClans) {
  // An entry that has lost its name must keep working.
  service->Set("clanNames/" + CalculateSHA1("Owls") + "/name", nullptr);
  AddPlayer("Bob");
  const ClanInfo twin = FoundClan("Owls");
  Settle();
  EXPECT_THAT(Ids(Clan::SearchExactAsync("Owls")), ElementsAre(owls.Id(), twin.Id()));
  EXPECT_THAT(Ids(Clan::SearchExactAsync("owls")), IsEmpty());

  As(ann);
  const auto refused = [](UpdateDictionary update) {
    update.Set("env/clanCapacity", 1);
    return Task<>();
  };
  EXPECT_THROW(Await(User::LeaveClanAsync(owls, refused)), platform::ServiceError);
  EXPECT_EQ(Stored("clanNames/{}/id", CalculateSHA1("Owls")).Children().size(), 2);
  Await(User::LeaveClanAsync(owls));
  EXPECT_EQ(Stored("clanNames/{}/id", CalculateSHA1("Owls")), Value::List({twin.Id()}));
}

// The founder's game is killed as the founding goes out: the next run sends it from the queue, and nothing else.
TEST_F(ClanTest, AClanFoundedAsTheGameIsKilledIsFoundByItsNameAndPaidForOnce) {
  const Player bob = AddPlayer("Bob");
  const std::filesystem::path folder = DataPath() / "Bob";
  const std::filesystem::path killed = DataPath() / "Bob-killed";
  RestartWorld();
  Connect("Bob", test::KilledAtWrite::On("Bats", folder, killed));
  User::CreateClanAsync("Bats", "emblem_1", "Hoot", 0, true).Forget();
  Settle();
  RestartWorld([&] {
    std::filesystem::remove_all(folder);
    std::filesystem::rename(killed, folder);
  });
  Connect("Bob");
  Settle();
  const ClanInfo bats = Await(User::GetOwnClanAsync()).value();
  EXPECT_EQ(bats.Name(), "Bats");
  EXPECT_EQ(Stored("users/{}/currency", bob.id), 400);
  EXPECT_THAT(Ids(Clan::SearchExactAsync("Bats")), ElementsAre(bats.Id()));

  // The founder's own entry, which a run that lives on sends, leaves the index as the founding made it.
  Await(Clan::UpdateClanName("Bats", bats.Id()));
  EXPECT_EQ(Stored("clanNames/{}", CalculateSHA1("Bats")),
            Value::Of({{"name", "Bats"}, {"id", Value::List({bats.Id()})}}));
}

TEST_F(ClanTest, SuggestsNeitherFullClansNorThePlayersOwn) {
  service->Set("env/clanCapacity", 2);
  Join("Bob", 5);
  AddPlayer("Cat");
  const ClanInfo bats = FoundClan("Bats");
  AddPlayer("Dan");
  FoundClan("Elks");
  EXPECT_THAT(Ids(Clan::SuggestAsync()), ElementsAre(bats.Id()));
  EXPECT_THAT(Ids(Clan::SearchAsync("E")), ElementsAre(owls.Id()));
}

TEST_F(ClanTest, TheChatTakesTextsFromMembersAndRequestsFromOutsiders) {
  Await(User::SendMessageAsync("Hello"));
  EXPECT_EQ(LatestMessage().Content(), "Hello");
  for (const char* forged : {"", "JOIN_CLAN_REQUEST", "IAP_REWARD", "an ActivityMessage"}) {
    EXPECT_THROW(Await(User::SendMessageAsync(forged)), InvalidArgument) << forged;
  }
  EXPECT_FALSE(Await(User::SendJoinClanMessageAsync(owls.Id())));

  service->Set("messages/" + owls.Id() + "/gift", Value::Of({{"content", "IAP_REWARD"}, {"iapItem", "x"}}));
  for (int twice = 0; twice < 2; ++twice) Await(User::ClaimIAPRewardAsync({"gift", FieldMap()}));
  EXPECT_EQ(Stored("messages/{}/gift/rewardIds/{}", owls.Id(), ann.id), true);

  const Player bob = AddPlayer("Bob");
  EXPECT_THROW(Await(User::AskForHelpAsync()), InvalidOperation);
  EXPECT_TRUE(Await(User::SendJoinClanMessageAsync(owls.Id())));
  As(ann);
  EXPECT_EQ(LatestMessage().Content(), Message::kJoinRequest);
  EXPECT_EQ(LatestMessage().UserId(), bob.id);
}

TEST_F(ClanTest, AJoinRequestWaitsForTheRecordToHoldNoClanIdAtAll) {
  const Player bob = AddPlayer("Bob");
  const auto messages = Stored("messages/{}", owls.Id()).Children().size();
  for (const char* held : {"", "a clan since removed"}) {
    service->Set(fmt::format("users/{}/clanId", bob.id), held);
    EXPECT_FALSE(Await(User::SendJoinClanMessageAsync(owls.Id()))) << held;
    EXPECT_EQ(Stored("messages/{}", owls.Id()).Children().size(), messages) << held;
  }
}

TEST_F(ClanTest, AMembersWeeklyHelpsLoseTheirDaysAsTheyPass) {
  service->Set("env/helpsPerRequest", 9);
  Await(User::AskForHelpAsync());
  const DateTime now = NetworkNow();
  const DateTime today = UtcDay(now);
  const Player bob = Join("Bob", 5);
  StoredHelpHistory().Get() = {{today.AddDays(-6), 2}, {today.AddDays(-1), 3}};
  Await(User::OfferHelpAsync(LatestMessage(), now));
  const auto weeklyHelps = [&](const DateTime& then) {
    return ClanMemberInfo(bob.id, FieldMap::From(Stored("members/{}/{}", owls.Id(), bob.id))).WeeklyHelps(then);
  };
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 6);

  const struct {
    int daysLater;
    int helps;
  } cases[] = {{0, 6}, {1, 6}, {2, 4}, {6, 4}, {7, 1}, {8, 0}, {400, 0}};
  for (const auto& [daysLater, helps] : cases) {
    EXPECT_EQ(weeklyHelps(today.AddDays(daysLater).AddHours(9)), helps) << daysLater << " days later";
  }

  // As an older build writes it: the count alone.
  service->Set(fmt::format("members/{}/{}/weeklyHelpsDays", owls.Id(), bob.id), nullptr);
  EXPECT_EQ(weeklyHelps(now), 6);
}

TEST_F(ClanTest, AMembersWeeklyHelpsGoByTheNetworksDaysInUtcAndAddUpEachDay) {
  // Far east of UTC, on a device whose calendar the player has set two days on.
  const test::ScopedEnvironment zone("TZ", "Pacific/Kiritimati");
  const DateTime now = UtcDay(NetworkNow()).AddHours(12);
  Shared<VirtualClock>().SetNow(now.AddDays(2).TimePoint());
  service->Set("env/helpsPerRequest", 9);
  Await(User::AskForHelpAsync());
  const DateTime today = UtcDay(now);
  const auto day = [&](int offset) { return today.AddDays(offset).Format("yyyy-MM-dd"); };
  // Today's helps, then one counted a day ahead while the clock ran fast, then the help given now.
  const Player bob = Join("Bob", 5);
  StoredHelpHistory().Get() = {{today, 2}, {today.AddDays(1), 1}};
  Await(User::OfferHelpAsync(LatestMessage(), now));
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 4);
  const auto weeklyHelps = [&](const Value& record, const DateTime& then) {
    return ClanMemberInfo(bob.id, FieldMap::From(record)).WeeklyHelps(then);
  };
  const Value written = Stored("members/{}/{}", owls.Id(), bob.id);

  // The day ahead counts once it has come; today's helps leave 8 days on.
  const struct {
    int daysLater;
    int helps;
  } cases[] = {{0, 3}, {1, 4}, {7, 4}, {8, 1}, {9, 0}};
  for (const auto& [daysLater, helps] : cases) {
    EXPECT_EQ(weeklyHelps(written, now.AddDays(daysLater)), helps) << daysLater << " days later";
  }

  // Records as others may write them.
  const struct {
    const char* what;
    Value record;
    int helps;
  } records[] = {
      {"a day far ahead",
       Value::Of({{"weeklyHelps", 41}, {kWeeklyHelpsDaysKey, Value::Of({{day(0), 1}, {"2099-01-01", 40}})}}), 1},
      {"an older build's count after the days",
       Value::Of({{"weeklyHelps", 5}, {kWeeklyHelpsDaysKey, Value::Of({{day(-3), 1}})}}), 5},
      {"the days' own count",
       Value::Of({{"weeklyHelps", 5}, {kWeeklyHelpsDaysKey, Value::Of({{day(-9), 4}, {day(-3), 1}})}}), 1},
  };
  for (const auto& [what, record, helps] : records) EXPECT_EQ(weeklyHelps(record, now), helps) << what;
}

// The game was killed after a help was queued and before the device's history of helps was saved: the next help still
// counts it, from the member record.
TEST_F(ClanTest, AHelpWhoseHistoryAKillLostStillCountsInTheWeek) {
  service->Set("env/helpsPerRequest", 9);
  service->Set("env/helpRequestCooldown", 0);
  const DateTime now = NetworkNow();
  const Player bob = Join("Bob", 5);
  StoredHelpHistory().Get() = {{UtcDay(now).AddDays(-1), 2}};
  for (const int weeklyHelps : {3, 4}) {
    As(ann);
    Await(User::AskForHelpAsync());
    As(bob);
    Await(User::OfferHelpAsync(LatestMessage(), now));
    EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), weeklyHelps);
    StoredHelpHistory().Get().pop_back();
  }
  EXPECT_EQ(Stored("members/{}/{}/{}", owls.Id(), bob.id, kWeeklyHelpsDaysKey),
            Value::Of({{UtcDay(now).AddDays(-1).Format("yyyy-MM-dd"), 2}, {UtcDay(now).Format("yyyy-MM-dd"), 2}}));
}

// A help that the service refuses after a later one was queued leaves that later one's count holding it; the refusal
// writes the week again without it, so the next help does not take it back from the record.
TEST_F(ClanTest, AHelpRefusedWhileAnotherIsInFlightLeavesTheWeek) {
  service->Set("env/helpsPerRequest", 9);
  service->Set("env/helpRequestCooldown", 0);
  const DateTime now = NetworkNow();
  for (int i = 0; i < 3; ++i) Await(User::AskForHelpAsync());
  const Player bob = Join("Bob", 5);
  const std::vector<Message> requests = Await(Clan::GetMessagesAsync(owls.Id(), 3));
  ASSERT_EQ(requests.size(), 3);
  Await(User::OfferHelpAsync(requests[0], now));
  // The same request again, which the service refuses, and another behind it before the answer.
  auto refused = User::OfferHelpAsync(requests[0], now);
  auto taken = User::OfferHelpAsync(requests[1], now);
  EXPECT_THROW(Await(refused), platform::ServiceError);
  Await(taken);
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 2);
  Await(User::OfferHelpAsync(requests[2], now));
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 3);
  EXPECT_EQ(Stored("members/{}/{}/helps", owls.Id(), bob.id), 3);
}

// The same where the game quit before the refusal came: the next run hears it, and takes the help out of the history,
// unless the kill lost the history's save after the help was queued, so that the history never held it.
TEST_F(ClanTest, AHelpRefusedInALaterRunLeavesTheWeek) {
  service->Set("env/helpsPerRequest", 9);
  service->Set("env/helpRequestCooldown", 0);
  const DateTime now = NetworkNow();
  for (int i = 0; i < 4; ++i) Await(User::AskForHelpAsync());
  Player bob = Join("Bob", 5);
  const std::vector<Message> requests = Await(Clan::GetMessagesAsync(owls.Id(), 4));
  ASSERT_EQ(requests.size(), 4);
  int helps = 0;
  for (const bool historyLost : {false, true}) {
    SCOPED_TRACE(historyLost ? "the history's save lost" : "the history saved");
    As(bob);
    Await(User::OfferHelpAsync(requests[helps], now));
    // The same request again, offline, which the service refuses once the link is back in the next run.
    platform::RealtimeClient().SetLinkFault(realtime::LinkFault::Down);
    User::OfferHelpAsync(requests[helps], now).Forget();
    Settle();
    if (historyLost) {
      --StoredHelpHistory().Get().back().count;
      StoredHelpHistory().Save();
    }
    RestartWorld();
    bob.connection = Connect("Bob");
    Settle();
    ASSERT_EQ(User::Id(), bob.id);
    EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), helps + 1);
    Await(User::OfferHelpAsync(requests[helps + 1], now));
    helps += 2;
    EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), helps);
    EXPECT_EQ(Stored("members/{}/{}/helps", owls.Id(), bob.id), helps);
  }
}

// Players who share a device each count their own helps. The one history that the device kept for all of them before
// goes to the first who helps, once.
TEST_F(ClanTest, AMembersWeeklyHelpsAreTheirOwnOnADeviceThatOthersUseToo) {
  service->Set("env/helpsPerRequest", 9);
  // The player asks again at once, which the service allows without a cooldown.
  service->Set("env/helpRequestCooldown", 0);
  const DateTime now = NetworkNow();
  Shared<StoredSettings>().SetString("helpHistory",
                                     fmt::format(R"([{{"Item1": "{}", "Item2": 3}}])", UtcDay(now).ToIso()));
  const Player bob = Join("Bob", 5);
  const Player cat = Join("Cat", 4);
  const auto helpAs = [&](const Player& helper) {
    As(helper);
    Await(User::OfferHelpAsync(LatestMessage(), now));
    return Stored("members/{}/{}/weeklyHelps", owls.Id(), helper.id);
  };
  for (int request = 0; request < 2; ++request) {
    As(ann);
    Await(User::AskForHelpAsync());
    EXPECT_EQ(helpAs(bob), 4 + request);
    EXPECT_EQ(helpAs(cat), 1 + request);
  }
}

// A member's weekly helps are those given in the clan: a player who changes clan starts the count afresh, as the
// member's count of all helps does.
TEST_F(ClanTest, AMembersWeeklyHelpsAreThoseGivenInTheClan) {
  service->Set("env/helpsPerRequest", 9);
  Await(User::AskForHelpAsync());
  const Player bob = Join("Bob", 5);
  Await(User::OfferHelpAsync(LatestMessage(), NetworkNow()));
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 1);

  AddPlayer("Cat");
  const ClanInfo bats = FoundClan("Bats");
  Await(User::AskForHelpAsync());
  As(bob);
  Await(User::ChangeClanAsync(owls, Await(Clan::GetInfoAsync(bats.Id()))));
  Await(User::OfferHelpAsync(Await(Clan::GetMessagesAsync(bats.Id(), 1)).at(0), NetworkNow()));
  EXPECT_EQ(Stored("members/{}/{}/helps", bats.Id(), bob.id), 1);
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", bats.Id(), bob.id), 1);
}

// Another account signs in while a help still reads what it needs. The help is not sent, and counts for nobody: not
// for its giver, nor for the player now signed in, whose next help is their first.
TEST_F(ClanTest, AHelpCutShortByAnotherAccountCountsForNobody) {
  service->Set("env/helpsPerRequest", 9);
  Await(User::AskForHelpAsync());
  const Player cat = Join("Cat", 4);
  const Player bob = Join("Bob", 5);
  const Message request = LatestMessage();
  Task<> cutShort = User::OfferHelpAsync(request, NetworkNow());
  Provide(cat.connection);
  Await(cutShort);
  EXPECT_TRUE(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id).IsNull()) << "nothing was sent";
  Await(User::OfferHelpAsync(request, NetworkNow()));
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), cat.id), 1);
  As(bob);
  Await(User::OfferHelpAsync(request, NetworkNow()));
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 1);
}

// A help that waits for the link when the game quits reaches the service at the next start, and the week's count
// written with the next help still holds it.
TEST_F(ClanTest, AHelpGivenJustBeforeQuittingStaysInTheWeeksCount) {
  service->Set("env/helpsPerRequest", 9);
  // The player asks again at once, which the service allows without a cooldown.
  service->Set("env/helpRequestCooldown", 0);
  Await(User::AskForHelpAsync());
  Await(User::AskForHelpAsync());
  const Player bob = Join("Bob", 5);
  const std::vector<Message> requests = Await(Clan::GetMessagesAsync(owls.Id(), 2));
  ASSERT_EQ(requests.size(), 2);
  bob.Client().SetLinkFault(realtime::LinkFault::Down);
  User::OfferHelpAsync(requests[0], NetworkNow()).Forget();
  Settle();
  RestartWorld();
  Connect("Bob");
  Await(User::OfferHelpAsync(requests[1], NetworkNow()));
  EXPECT_EQ(Stored("members/{}/{}/helps", owls.Id(), bob.id), 2);
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 2);
}

TEST_F(ClanTest, EachHelpBanksALifeAndTheLastEndsTheRequest) {
  service->Set("env/helpsPerRequest", 2);
  Await(User::AskForHelpAsync());
  const DateTime today = DateTime::Local(Time::Now()).Date();

  const Player bob = Join("Bob", 5);
  StoredHelpHistory().Get() = {{today.AddDays(-8), 10}, {today.AddDays(-7), 3}};
  const Message request = LatestMessage();
  Await(User::OfferHelpAsync(request, NetworkNow()));
  EXPECT_TRUE(LatestMessage().ContainsHelper(bob.id));
  EXPECT_EQ(Stored("members/{}/{}/helps", owls.Id(), bob.id), 1);
  EXPECT_EQ(Stored("members/{}/{}/weeklyHelps", owls.Id(), bob.id), 4);
  EXPECT_EQ(StoredHelpHistory().Get().size(), 2);
  EXPECT_THROW(Await(User::OfferHelpAsync(request, NetworkNow())), platform::ServiceError);
  EXPECT_EQ(StoredHelpHistory().Get().back().count, 1) << "a refused help is not counted";

  Join("Cat", 4);
  Await(User::OfferHelpAsync(LatestMessage(), NetworkNow()));
  EXPECT_TRUE(Stored("messages").IsNull());

  As(ann);
  const auto bank = Await(User::ListLivesBankAsync());
  ASSERT_EQ(bank.size(), 2);
  EXPECT_EQ(bank[0].Name(), "Bob");
  EXPECT_EQ(Stored("lives/{}/cnt", ann.id), 2);
}

// The game counts a request up below helpsPerRequest - 1 and otherwise takes it from the chat with its help, at any
// count: after two members helped at once from one copy, or after the operator lowered or removed the number. The
// service takes that help with its life, so no request stays in the chat with a Help that always fails. Each number
// is read as the game reads it.
TEST_F(ClanTest, TheGamesHelpIsTakenWhateverTheRequestsCount) {
  struct Case {
    std::string what;
    Value helpsPerRequest;
    int helps;                  // one after another
    int racers;                 // then these, from one copy of the request
    std::optional<Value> then;  // what the operator sets before the last help
    int livesLeft;              // the request's count after the last help, 0 once it has gone
  };
  const std::vector<Case> cases = {
      {"two members who help at once from one copy", 3, 1, 2, std::nullopt, 0},
      {"helpsPerRequest lowered below the count", 5, 2, 0, Value(2), 0},
      {"helpsPerRequest removed", 5, 1, 0, Value(), 0},
      {"helpsPerRequest set to 0", 5, 1, 0, Value(0), 0},
      {"helpsPerRequest with a fraction, rounded", Value(2.5), 1, 0, std::nullopt, 0},
      {"helpsPerRequest in text", Value(" +5 "), 1, 0, std::nullopt, 2},
      {"helpsPerRequest at the lowest int", Value(std::numeric_limits<int>::min()), 0, 0, std::nullopt, 0},
  };
  // The player asks again at once, which the service allows without a cooldown.
  service->Set("env/helpRequestCooldown", 0);
  int helpers = 0;
  int64_t lives = 0;
  for (const auto& [what, helpsPerRequest, helps, racers, then, livesLeft] : cases) {
    service->Set("env/helpsPerRequest", helpsPerRequest);
    As(ann);
    Await(User::AskForHelpAsync());
    const auto help = [&](const Message& copy) {
      Join(fmt::format("P{}", ++helpers), 5);
      Await(User::OfferHelpAsync(copy, NetworkNow()));
    };
    for (int i = 0; i < helps; ++i) help(LatestMessage());
    const Message copy = LatestMessage();
    for (int i = 0; i < racers; ++i) help(copy);
    if (then) service->Set("env/helpsPerRequest", *then);
    const Message request = LatestMessage();
    EXPECT_NO_THROW(help(request)) << what;
    lives += helps + racers + 1;
    EXPECT_EQ(Stored("messages/{}/{}/lives", owls.Id(), request.Id()), livesLeft == 0 ? Value() : Value(livesLeft))
        << what;
    EXPECT_EQ(Stored("lives/{}/cnt", ann.id), lives) << what;
  }
}

TEST_F(ClanTest, AHelpGivesItsLifeAlsoToAnAskerWhoHasLeftOrElseFails) {
  service->Set("env/helpsPerRequest", 2);
  Await(User::AskForHelpAsync());
  const Player bob = Join("Bob", 5);
  const Player cat = Join("Cat", 5);
  As(ann);
  Await(User::LeaveClanAsync(owls));

  As(bob);
  const UpdateDictionary lifeWithoutHelp;
  DonateLife(lifeWithoutHelp, ann.id, "Bob");
  EXPECT_THROW(Await(CommitAsync(DBCache::Root(), lifeWithoutHelp)), platform::ServiceError);
  Await(User::OfferHelpAsync(LatestMessage(), NetworkNow()));
  EXPECT_THROW(Await(User::OfferHelpAsync(LatestMessage(), NetworkNow())), platform::ServiceError);
  EXPECT_EQ(Stored("members/{}/{}/helps", owls.Id(), bob.id), 1);

  As(cat);
  Await(User::OfferHelpAsync(LatestMessage(), NetworkNow()));
  EXPECT_TRUE(Stored("messages").IsNull());
  EXPECT_EQ(Stored("lives/{}/cnt", ann.id), 2);
}

TEST_F(ClanTest, TheBankGivesEachLifeOnceAndKeepsThoseThatArriveMeanwhile) {
  const std::string bank = "lives/" + ann.id;
  const auto donate = [&](const std::string& item) {
    service->Commit({{bank + "/cnt", Value::Increment(1)}, {bank + "/items/" + item + "/name", "Bob"}});
  };
  donate("a");
  Await(GetSyncedAsync(User::LivesBank()));
  ann.Client().GoOffline();
  User::UseLivesBankItemAsync("a").Forget();
  User::UseLivesBankItemAsync("a").Forget();
  Settle();
  donate("b");
  donate("c");
  ann.Client().GoOnline();
  EXPECT_EQ(Stored("{}/cnt", bank), 2);
  EXPECT_EQ(Stored("users/{}/lives", ann.id), 6);

  Await(User::UseLivesBankItemsAsync(1));
  EXPECT_THAT(Stored("{}/items", bank).Children(), ElementsAre(testing::Key("c")));

  service->Set(bank + "/cnt", 4);
  Settle();
  Await(User::UseLivesBankItemsAsync(3));
  Await(User::UseLivesBankItemsAsync(9));
  EXPECT_EQ(Stored("{}", bank), Value::Of({{"cnt", 0}}));
  EXPECT_EQ(Stored("users/{}/lives", ann.id), 11);
}

// Another device of the same account took the lives first; this one, offline, still sees them in its copy.
TEST_F(ClanTest, LivesThatAnotherDeviceTookFirstAreNotGivenAgain) {
  const std::string bank = "lives/" + ann.id;
  const struct {
    const char* taking;
    int num;
  } cases[] = {{"all at once", 3}, {"more than are left", 2}, {"one by one", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taking);
    service->Set(bank, Value::FromJson(R"({"cnt": 3, "items": {"a": {"name": "Bob"}, "b": {"name": "Bob"},
                                                              "c": {"name": "Bob"}}})"));
    const Value lives = Stored("users/{}/lives", ann.id);
    Await(GetSyncedAsync(User::LivesBank()));
    ann.Client().GoOffline();
    service->Set(bank + "/cnt", 3 - c.num);
    service->Set("users/" + ann.id + "/lives", lives.AsInt() + c.num);
    for (int taken = 0; taken < 3; taken += c.num) User::UseLivesBankItemsAsync(c.num).Forget();
    Settle();
    ann.Client().GoOnline();
    EXPECT_EQ(Stored("users/{}/lives", ann.id), lives.AsInt() + 3) << "no life is given twice";
    EXPECT_EQ(Stored("{}", bank), Value::Of({{"cnt", 0}})) << "no row is left without its life";
    EXPECT_EQ(Await(GetIntValueAsync(User::Lives())), Stored("users/{}/lives", ann.id).AsInt());
  }
}

// Another device took "a" while this one was offline; what this one then took on its old copy leaves a row that no
// life covers any more. The next withdrawal removes it; a row's Use that finds no life for it fails, so the player is
// told (the lives panel takes in the background and says nothing).
TEST_F(ClanTest, ABankRowThatNoLifeCoversGoesAtTheNextUse) {
  const std::string bank = "lives/" + ann.id;
  const auto friendGivesD = [&] {
    service->Commit({{bank + "/cnt", Value::Increment(1)}, {bank + "/items/d/name", "Cat"}});
  };
  const auto takeAll = [&] {
    friendGivesD();
    User::UseLivesBankItemsAsync(3).Forget();
  };
  const struct {
    const char* taking;
    std::function<void()> offline;
    std::function<Task<>()> online;
    bool told;
    int gained;
  } cases[] = {
      {"the row that was taken, then another", [] { User::UseLivesBankItemAsync("a").Forget(); },
       [] { return User::UseLivesBankItemAsync("b"); }, false, 3},
      {"all it saw while a friend gave one, then the row given", takeAll,
       [] { return User::UseLivesBankItemAsync("d"); }, true, 4},
      {"all it saw while a friend gave one, then from the lives panel", takeAll,
       [] { return User::UseLivesBankItemsAsync(1); }, false, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taking);
    service->Set(bank, Value::FromJson(R"({"cnt": 3, "items": {"a": {"name": "Bob"}, "b": {"name": "Bob"},
                                                              "c": {"name": "Bob"}}})"));
    const int64_t lives = Stored("users/{}/lives", ann.id).AsInt();
    Await(GetSyncedAsync(User::LivesBank()));
    ann.Client().GoOffline();
    service->Commit({{bank + "/cnt", Value::Take(1)},
                     {bank + "/items/a", Value()},
                     {"users/" + ann.id + "/lives", Value::Increment(1)}});
    c.offline();
    Settle();
    ann.Client().GoOnline();
    Settle();
    if (c.told) {
      EXPECT_THROW(Await(c.online()), platform::ServiceError);
    } else {
      Await(c.online());
    }
    EXPECT_EQ(Stored("{}", bank), Value::Of({{"cnt", 0}})) << "no row is left that its Use cannot take";
    EXPECT_EQ(Stored("users/{}/lives", ann.id).AsInt(), lives + c.gained) << "each life is given once";
  }
}

}  // namespace
}  // namespace zembrel::social
