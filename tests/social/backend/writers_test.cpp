#include "social/backend/writers.h"

#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/lives_bank.h"
#include "social/backend/network_timestamp.h"
#include "social/backend/readers.h"
#include "support/backend_test.h"
#include "support/killed_at_write.h"

namespace zembrel::social {
namespace {

using realtime::LinkFault;
using testing::HasSubstr;

class WritersTest : public test::BackendTest {
 protected:
  // Ann's stock of three undos, which her device has read, beside a gift of no magnets, on a link that then stalls.
  struct StalledStock {
    Player ann;
    DbRef gift;
    DbRef stock;
  };
  StalledStock StockOnAStalledLink() {
    const Player ann = AddPlayer("Ann");
    const DbRef gift = User::GetReference("magnetInv");
    const DbRef stock = DBCache::Root().Child(JoinKeys({"droviq", "users", ann.id, "undoInv"}));
    service->Set(GetPath(stock), 3);
    service->Set(GetPath(gift), 0);
    Await(platform::GetValueAsync(stock));
    ann.Client().SetLinkFault(LinkFault::Stall);
    return {ann, gift, stock};
  }
};

TEST_F(WritersTest, OverlappingIncrementsAllCount) {
  const Player ann = AddPlayer("Ann");
  const DbRef coins = User::GetReference("coins");
  IncAsync(coins, 5).Forget();
  IncWithLvAsync(coins, 10).Forget();
  SetValueWithLvAsync(coins, 100).Forget();
  IncAsync(coins, -1).Forget();
  Await(IncAsync(coins, 3));
  EXPECT_EQ(Stored("users/{}/coins", ann.id), 102);

  Await(IncAsync(coins, "x"));
  EXPECT_EQ(Stored("users/{}/coins", ann.id), "102x");
}

// A whole number is added by the service to what it holds, so what another device adds meanwhile counts as well.
TEST_F(WritersTest, WholeNumbersAddedOnTwoDevicesAtOnceAllCount) {
  const Player ann = AddPlayer("Ann");
  const DbRef coins = User::GetReference("coins");
  const std::string path = fmt::format("users/{}/coins", ann.id);
  Await(SetValueAsync(coins, 10));
  ann.Client().SetLinkFault(LinkFault::Down);
  IncAsync(coins, 1).Forget();
  IncWithLvAsync(coins, std::int64_t{2}).Forget();
  EXPECT_EQ(Await(GetIntValueAsync(coins)), 13) << "shown at once";
  service->Set(path, 14);
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("{}", path), 17) << "the other device's four and this one's three";
  EXPECT_EQ(Await(GetIntValueAsync(coins)), 17);
}

TEST_F(WritersTest, APeriodExtendedOnTwoDevicesAtOnceKeepsBothAndOneThatHasEndedStartsAgainNow) {
  const Player ann = AddPlayer("Ann");
  const DbRef until = User::GetReference("unlimitedLivesEndingTime");
  const std::string path = fmt::format("users/{}/unlimitedLivesEndingTime", ann.id);
  Await(SetValueAsync(until, 1000));
  ann.Client().SetLinkFault(LinkFault::Down);
  ExtendWithLvAsync(until, 5000, 60).Forget();
  ExtendWithLvAsync(until, 5000, 40).Forget();
  Settle();
  EXPECT_EQ(Await(GetLongValueAsync(until)), 5100)
      << "an ended period starts from now, and both grants are shown at once";
  service->Set(path, 9000);
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("{}", path), 9100) << "the other device's extension and both of this one's";
  EXPECT_EQ(Await(GetLongValueAsync(until)), 9100);
}

// A kill as the period's start goes out, before its time granted: the next run sends both.
TEST_F(WritersTest, APeriodExtendedAsTheGameIsKilledKeepsTheTimeGranted) {
  const Player ann = AddPlayer("Ann");
  Await(SetValueAsync(User::GetReference("unlimitedLivesEndingTime"), 1000));
  const std::filesystem::path folder = DataPath() / "Ann";
  const std::filesystem::path killed = DataPath() / "Ann-killed";
  Connect("Ann", test::KilledAtWrite::On("unlimitedLivesEndingTime", folder, killed));
  ExtendWithLvAsync(User::GetReference("unlimitedLivesEndingTime"), 5000, 60).Forget();
  Settle();
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named the period";

  RestartWorld([&] {
    std::filesystem::remove_all(folder);
    std::filesystem::rename(killed, folder);
  });
  Connect("Ann");
  Settle();
  EXPECT_EQ(Stored("users/{}/unlimitedLivesEndingTime", ann.id), 5060);
}

TEST_F(WritersTest, IncrementsMadeOfflineSurviveQuitting) {
  const std::string id = AddPlayer("Ann").id;
  platform::RealtimeClient().SetLinkFault(LinkFault::Down);
  for (int i = 0; i < 3; ++i) IncAsync(User::GetReference("coins"), 7).Forget();
  EXPECT_TRUE(Stored("users/{}/coins", id).IsNull());

  RestartWorld();
  Connect("Ann");
  EXPECT_EQ(Stored("users/{}/coins", id), 21);
}

// A linked account's writes carry its level, and a withdrawal from the lives bank carries it for any account. One
// queued offline carries the level read then, and another device may have raised it since: the write keeps the higher
// one, on the service and on this device.
TEST_F(WritersTest, ALevelCarriedByAWriteQueuedOfflineNeverSetsTheLevelBack) {
  const Player ann = AddPlayer("Ann", 10);
  Await(platform::LinkAsync(platform::Credential::Social("ann", "secret")));
  const std::string level = fmt::format("users/{}/level", ann.id);
  const std::string bank = fmt::format("lives/{}", ann.id);
  const struct {
    const char* write;
    std::function<Task<>()> queue;
    std::function<Value()> stored;
    Value expected;
  } cases[] = {
      {"a plain value", [] { return SetValueWithLvAsync(User::GetReference("winningStreak"), 3); },
       [&] { return Stored("users/{}/winningStreak", ann.id); }, 3},
      {"an addition", [] { return IncWithLvAsync(User::Currency(), 5); },
       [&] { return Stored("users/{}/currency", ann.id); }, 505},
      {"a name", [] { return User::RenameWithLvAsync("Anna", {{"hasRenamed", true}}); },
       [&] { return Stored("users/{}/name", ann.id); }, "Anna"},
      {"a withdrawal", [] { return User::UseLivesBankItemsAsync(1); }, [&] { return Stored("{}/cnt", bank); }, 0},
  };
  for (const auto& [write, queue, stored, expected] : cases) {
    SCOPED_TRACE(write);
    service->Set(level, 10);
    service->Set(bank, Value::FromJson(R"({"cnt": 1, "items": {"a": {"name": "Bob"}}})"));
    Await(GetSyncedAsync(User::LivesBank()));
    Await(GetSyncedAsync(User::Level()));
    ann.Client().SetLinkFault(LinkFault::Down);
    queue().Forget();
    Settle();
    service->Set(level, 12);
    ann.Client().SetLinkFault(LinkFault::None);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(Stored("{}", level), 12);
    EXPECT_EQ(Await(GetIntValueAsync(User::Level())), 12);
  }
  Await(SetValueWithLvAsync(User::GetReference("winningStreak"), 4));
  EXPECT_EQ(Stored("{}", level), 12) << "the level read now";
}

// Ann with 2 lives, her period begun at 1000, and 2 more up to 5 queued offline with the period moved to 5000.
class QueuedRecovery : public WritersTest {
 protected:
  static DbRef Since(const std::string& id) {
    return DBCache::Root().Child("droviq").Child("users").Child(id).Child("lastLifeRecoveryTime");
  }
  std::string QueueTwoLivesOffline() {
    const std::string id = AddPlayer("Ann").id;
    const DbRef lives = User::GetReference("lives");
    Await(SetValueAsync(lives, 2));
    Await(SetValueAsync(Since(id), 1000));
    platform::RealtimeClient().SetLinkFault(LinkFault::Down);
    AddUpToWithLvAsync(lives, 2, 5, {{Since(id), 5000}}).Forget();
    Settle();
    return id;
  }
};

// What goes with an addition up to a most is in its update: a game killed once it is queued keeps both, and what
// another device took meanwhile still counts, below the most.
TEST_F(QueuedRecovery, AnAdditionUpToTheMostKeepsWhatGoesWithItThroughAKill) {
  const std::string id = QueueTwoLivesOffline();
  EXPECT_EQ(Await(GetIntValueAsync(User::GetReference("lives"))), 4) << "shown at once";
  EXPECT_EQ(Await(GetLongValueAsync(Since(id))), 5000);
  service->Set(fmt::format("users/{}/lives", id), 1);

  RestartWorld();
  Connect("Ann");
  EXPECT_EQ(Stored("users/{}/lives", id), 3) << "the other device's take, and the two given";
  EXPECT_EQ(Stored("droviq/users/{}/lastLifeRecoveryTime", id), 5000);
  Await(AddUpToWithLvAsync(User::GetReference("lives"), 4, 5, {{Since(id), 9000}}));
  EXPECT_EQ(Stored("users/{}/lives", id), 5) << "never past the most";
  EXPECT_EQ(Stored("droviq/users/{}/lastLifeRecoveryTime", id), 9000);
}

// The addition lands after another device has filled the lives past the most (from a clan's bank): the service
// refuses it whole, so the lives are not brought down to the most and the period stays where it stood.
TEST_F(QueuedRecovery, AnAdditionUpToTheMostNeverLowersLivesHeldAboveIt) {
  const std::string id = QueueTwoLivesOffline();
  service->Set(fmt::format("users/{}/lives", id), 9);

  RestartWorld();
  Connect("Ann");
  Settle();
  EXPECT_EQ(Stored("users/{}/lives", id), 9);
  EXPECT_EQ(Stored("droviq/users/{}/lastLifeRecoveryTime", id), 1000);
  EXPECT_EQ(Await(GetIntValueAsync(User::GetReference("lives"))), 9) << "the device shows the service's";
}

// A kill as the goods go out, before anything else of the spend: the next run pays for them as it hands them over.
TEST_F(WritersTest, ASpendKilledAsItsGoodsGoOutIsPaidForInTheNextRun) {
  const Player ann = AddPlayer("Ann");
  const std::filesystem::path folder = DataPath() / "Ann";
  const std::filesystem::path killed = DataPath() / "Ann-killed";
  const Value before = Stored("users/{}/currency", ann.id);
  Connect("Ann", test::KilledAtWrite::On("magnetInv", folder, killed));
  EXPECT_TRUE(Await(SpendWithLvAsync(User::Currency(), 100, {{User::GetReference("magnetInv"), 2}})));
  Settle();
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named the goods";

  RestartWorld([&] {
    std::filesystem::remove_all(folder);
    std::filesystem::rename(killed, folder);
  });
  Connect("Ann");
  Settle();
  EXPECT_EQ(Stored("users/{}/magnetInv", ann.id), 2);
  EXPECT_EQ(Stored("users/{}/currency", ann.id), before.AsInt() - 100);
}

// Offline, a node that this device has never read cannot be read: the spend is not decided, so nothing is spent, and
// the caller has its answer rather than wait for good.
TEST_F(WritersTest, ASpendThatCannotReadItsNodeSpendsNothing) {
  const Player ann = AddPlayer("Ann");
  const DbRef stock = DBCache::Root().Child(JoinKeys({"droviq", "users", ann.id, "undoInv"}));
  service->Set(GetPath(stock), 3);
  ann.Client().SetLinkFault(LinkFault::Down);
  const auto spend = SpendWithLvAsync(stock, 1);
  Frames(10);
  ASSERT_TRUE(spend.IsDone());
  EXPECT_FALSE(spend.Result());
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("{}", GetPath(stock)), 3);
}

// A copy that this device read once and does not follow is behind where another device has changed the node since:
// the spend asks the service, so that what the player holds there can pay, and what he no longer holds gives nothing.
// A booster that the game has used already decides on that copy where it holds the use, and otherwise asks too.
TEST_F(WritersTest, ASpendOnACopyThatIsNotLiveIsDecidedOnWhatTheServiceHolds) {
  const Player ann = AddPlayer("Ann");
  const DbRef gift = User::GetReference("magnetInv");
  const struct {
    std::string key;
    int held, stored;
    bool used, paid;
    int after;
  } cases[] = {
      {"undoInv", 0, 2, false, true, 1},       // earned on another device
      {"compassInv", 3, 0, false, false, 0},   // spent on another device
      {"freezeTimeInv", 0, 2, true, true, 1},  // a used booster, earned on another device
      {"lightningInv", 3, 2, true, true, 1},   // a used booster that the copy holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const DbRef stock = DBCache::Root().Child(JoinKeys({"droviq", "users", ann.id, c.key}));
    service->Set(GetPath(stock), c.held);
    Await(platform::GetValueAsync(stock));
    service->Set(GetPath(stock), c.stored);
    service->Set(GetPath(gift), 0);
    const bool paid = c.used ? Await(SpendUsedWithLvAsync(stock, 1))
                             : Await(SpendWithLvAsync(stock, 1, {{gift, Value::Increment(1)}}));
    EXPECT_EQ(paid, c.paid);
    EXPECT_EQ(Stored("{}", GetPath(stock)), c.after);
    if (!c.used) EXPECT_EQ(Stored("{}", GetPath(gift)), c.paid ? 1 : 0) << "the goods go only with a take";
  }
}

// On a link that stalls, as it may right after a start or a reconnect, the service is given a few seconds to say what
// the node holds, and then the copy decides, as it would offline: the purchase is not held until the link is given up.
TEST_F(WritersTest, ASpendOnAStalledLinkIsDecidedOnTheCopyWithinSeconds) {
  const auto [ann, gift, stock] = StockOnAStalledLink();
  const Task<bool> spend = SpendWithLvAsync(stock, 1, {{gift, Value::Increment(1)}});
  Wait(4);
  ASSERT_TRUE(spend.IsDone()) << "the purchase still waits for the service";
  EXPECT_TRUE(spend.Result());
  EXPECT_TRUE(ann.Client().AwaitsAnswerFor({stock.GetPath()})) << "the take is queued";
  ann.Client().SetLinkFault(LinkFault::None);
  Settle();
  RunUntil([&] { return !ann.Client().AwaitsAnswerFor({stock.GetPath(), gift.GetPath()}); });
  EXPECT_EQ(Stored("{}", GetPath(stock)), 2);
  EXPECT_EQ(Stored("{}", GetPath(gift)), 1);
  TakeLog(LogLevel::Warning);

  // A node never seen waits for the service, and spends nothing once the link is given up.
  const DbRef unseen = DBCache::Root().Child(JoinKeys({"droviq", "users", ann.id, "compassInv"}));
  ann.Client().SetLinkFault(LinkFault::Stall);
  const Task<bool> blind = SpendWithLvAsync(unseen, 1);
  Wait(4);
  EXPECT_FALSE(blind.IsDone());
  RunUntil([&] { return blind.IsDone(); }, 30);
  EXPECT_FALSE(blind.Result());
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::ElementsAre(HasSubstr("cannot be reached")))
      << "the lost link is told once";
}

// What a spend pays for may go while its balance is read (an offer closed on a slow link): it is asked just before the
// take, and where it has gone nothing is sent, neither the take nor the goods, so there is nothing to give back.
TEST_F(WritersTest, ASpendWhoseOfferGoesWhileItIsDecidedSendsNothing) {
  const auto [ann, gift, stock] = StockOnAStalledLink();
  bool offered = true;
  int asked = 0;
  const Task<bool> spend =
      SpendWithLvAsync(stock, 1, {{gift, Value::Increment(1)}}, CompletionSource<bool>(), std::nullopt, [&] {
        ++asked;
        return offered;
      });
  Wait(1);
  EXPECT_EQ(asked, 0) << "asked only once the balance is known";
  offered = false;
  Wait(4);
  ASSERT_TRUE(spend.IsDone());
  EXPECT_FALSE(spend.Result());
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(ann.Client().AwaitsAnswerFor({stock.GetPath(), gift.GetPath()})) << "nothing is queued";
  ann.Client().SetLinkFault(LinkFault::None);
  Settle();
  EXPECT_EQ(Stored("{}", GetPath(stock)), 3);
  EXPECT_EQ(Stored("{}", GetPath(gift)), 0);
  TakeLog(LogLevel::Warning);
}

// The same right after a start, where the link stalls once it has connected and before it has said what the record
// holds: neither the coins nor the level that goes with their take is current, and both are decided on the copy.
TEST_F(WritersTest, ASpendFromTheRecordRightAfterAStartOnAStalledLinkIsDecidedWithinSeconds) {
  Player ann = AddPlayer("Ann");
  Await(platform::GetValueAsync(User::GetRecordReference()));
  RestartOnALinkThatStallsOnceConnected(ann, "Ann");
  const Task<bool> spend = SpendWithLvAsync(User::GetReference("currency"), 100);
  Wait(4);
  ASSERT_TRUE(spend.IsDone()) << "the purchase still waits for the service";
  EXPECT_TRUE(spend.Result());
  ann.Client().SetLinkFault(LinkFault::None);
  RunUntil([&] { return !ann.Client().AwaitsAnswerFor({User::GetReference("currency").GetPath()}); }, 30);
  EXPECT_EQ(Stored("users/{}/currency", ann.id), 400);
  TakeLog(LogLevel::Warning);
}

TEST_F(WritersTest, ARefusalSaysWhatWasAttemptedAndDoesNotBlockLaterWrites) {
  AddPlayer("Ann");
  const auto first = IncAsync(DBCache::ClanCapacity(), 4);
  const auto second = IncAsync(DBCache::ClanCapacity(), 6);
  EXPECT_THAT([&] { Await(second); }, testing::ThrowsMessage<platform::ServiceError>(HasSubstr("addend")));
  EXPECT_TRUE(first.Failure());

  const UpdateDictionary update;
  update.Set(GetPath(User::Name()), "Anna");
  update.Set("env/clanCapacity", 99);
  try {
    Await(CommitAsync(DBCache::Root(), update));
    ADD_FAILURE() << "The commit was accepted";
  } catch (const platform::ServiceError& error) {
    EXPECT_THAT(error.GetData(), testing::IsSupersetOf({std::pair<const std::string, std::string>("dbRef", "/"),
                                                        {"env/clanCapacity", "99"}}));
  }
  EXPECT_EQ(Await(GetStringValueAsync(User::Name())), "Ann");
}

TEST_F(WritersTest, ResendingCancelsTheQueueQuietlyAndKeepsItsOutcome) {
  const Player ann = AddPlayer("Ann");
  ann.Client().GoOffline();
  const auto increment = IncAsync(User::Currency(), 50);
  Settle();
  Await(JustSendRecentWritesAsync({User::GetRecordReference()}));
  Await(increment);
  ann.Client().GoOnline();
  EXPECT_EQ(Stored("users/{}/currency", ann.id), 550);
}

// A take that the rules refuse is logged once, as the spend's own failure, whether or not anyone asks for its answer.
TEST_F(WritersTest, ASpendWhoseTakeTheRulesRefuseIsLoggedOnceAndItsAnswerSaysSo) {
  AddPlayer("Ann");
  service->Set("env/clanCapacity", 10);
  const CompletionSource<bool> answered;
  EXPECT_TRUE(Await(SpendWithLvAsync(DBCache::ClanCapacity(), 1)));
  EXPECT_TRUE(Await(SpendWithLvAsync(DBCache::ClanCapacity(), 1, {}, answered)));
  Settle();
  ASSERT_TRUE(answered.IsDone());
  EXPECT_TRUE(platform::HasErrorCode(answered.GetTask().Failure(), realtime::ErrorCode::PermissionDenied));
  EXPECT_EQ(Stored("env/clanCapacity"), 10);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::SizeIs(2));
}

// Only the writes to the nodes that are sent again give way; one elsewhere, or one that reaches past them, still goes.
TEST_F(WritersTest, ResendingKeepsTheWritesToOtherNodes) {
  const Player ann = AddPlayer("Ann");
  const DbRef score = DBCache::WeeklyScore(ann.id, LeaderboardWeeklyKey(DateTime::Utc(2027, 1, 4)));
  ann.Client().GoOffline();
  const auto elsewhere = SetValueAsync(score, CreateServerValueIncrement(3));
  UpdateDictionary both;
  both.Set(GetPath(User::Avatar()), "owl");
  both.Set(GetPath(User::WeeklyKey()), "c7");
  const auto across = UpdateChildrenAsync(DBCache::Root(), both.Entries());
  IncAsync(User::Currency(), 50).Forget();
  Settle();
  Await(JustSendRecentWritesAsync({User::GetRecordReference()}));
  ann.Client().GoOnline();
  Await(elsewhere);
  Await(across);
  EXPECT_EQ(Stored("{}", GetPath(score).substr(1)), 3);
  EXPECT_EQ(Stored("weeklyUserLeaderboard/user/{}/latestCycle", ann.id), "c7");
  EXPECT_EQ(Stored("users/{}/avatar", ann.id), "owl");
  EXPECT_EQ(Stored("users/{}/currency", ann.id), 550);
}

TEST_F(WritersTest, WorkOfOneAccountIsNeverWrittenToTheNext) {
  const Player ann = AddPlayer("Ann");
  const CompletionSource<> reading;
  const auto fill = [](UpdateDictionary update, Task<> read) -> Task<> {
    co_await read;
    update.Set(GetPath(User::Name()), "Anna");
  };
  const auto commit =
      CommitAsync(DBCache::Root(), [&](UpdateDictionary update) { return fill(update, reading.GetTask()); });
  platform::SignOut();
  const std::string next = Await(platform::SignInAnonymouslyAsync()).uid;
  reading.SetResult();
  Await(commit);
  EXPECT_EQ(User::Id(), next);
  EXPECT_TRUE(Stored("users/{}", next).IsNull());
}

TEST_F(WritersTest, TheNetworkClockIgnoresTheDeviceAndOutlivesATimeOut) {
  const Player ann = AddPlayer("Ann");
  ann.Client().SetLinkFault(LinkFault::Stall);
  const auto clock = std::make_shared<NetworkTimestamp>();
  int checks = 0;
  const Subscription watch = clock->OnInternetCheck().Subscribe([&] { ++checks; });
  clock->Init(10);
  Wait(6);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(HasSubstr("Error fetching network time: ")));
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(checks, 0);
  Wait(8);
  EXPECT_EQ(checks, 1);

  const DateTime before = clock->SystemDate();
  Shared<VirtualClock>().SetNow(DateTime::Utc(2030, 1, 1).TimePoint());
  Wait(2);
  EXPECT_NEAR((clock->SystemDate() - before).TotalSeconds(), 2, 0.05);
  EXPECT_TRUE(clock->GetTime().isInternetTime);
}

// A service clock that no calendar shows, before 1970 or past the year 9999, is a failed check: the clock stays the
// device's, rather than stop at the calendar's end or go back to 1970.
TEST_F(WritersTest, TheNetworkClockTakesNoTimeOutsideTheCalendar) {
  const Player ann = AddPlayer("Ann");
  const std::int64_t now = DateTime::Utc(Time::Now()).UnixMillis();
  for (const std::int64_t shown : {std::int64_t{-1}, std::int64_t{253'402'300'800'000}, std::int64_t{1} << 60}) {
    SCOPED_TRACE(shown);
    serviceAheadMillis = shown - now;
    const auto clock = std::make_shared<NetworkTimestamp>();
    clock->Init(10);
    Wait(1);
    EXPECT_FALSE(clock->GetTime().isInternetTime);
    EXPECT_NEAR((clock->SystemDate() - DateTime::Utc(Time::Now())).TotalSeconds(), 0, 5);
    Wait(1);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(HasSubstr("Error fetching network time: ")));
  }
}

}  // namespace
}  // namespace zembrel::social
