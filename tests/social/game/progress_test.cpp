#include "social/game/progress.h"

#include <limits>
#include <optional>
#include <tuple>

#include "shell/cloud/cloud_sync.h"
#include "shell/cloud/player_db.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user_stats_db.h"
#include "support/backend_test.h"

namespace zembrel::social {
namespace {

using realtime::LinkFault;

class CloudProgressTest : public test::BackendTest {
 protected:
  int Spend(Counter counter, int amount) { return Await(progress.TrySpend(counter, amount)) ? amount : 0; }

  // As a purchase button does: a look at the balance first.
  Task<bool> LookThenSpend(Counter counter, int amount) {
    if (co_await progress.Read(counter) < amount) co_return false;
    co_return co_await progress.TrySpend(counter, amount);
  }

  static std::string LevelPath(Level level, const Player& player) {
    switch (level) {
      case Level::Droviq: return fmt::format("droviq/users/{}/level", player.id);
      case Level::City: return fmt::format("pavlune/users/{}/Qzv_Level", player.id);
      case Level::Spindrel: return fmt::format("spindrel/users/{}/curLevel", player.id);
      case Level::SpindrelTurbo: return fmt::format("spindrel/users/{}/curTurboLevel", player.id);
    }
    return {};
  }

  CloudProgress progress;
};

// Each balance that a game spends from, on the node that its records have always used.
const std::pair<Counter, std::string> kBalances[] = {{Counter::Coins, "focusADCoin"},
                                                     {Counter::GameCoins, "coins"},
                                                     {Counter::Currency, "currency"},
                                                     {Counter::Lives, "lives"}};

TEST_F(CloudProgressTest, EachBalanceGrowsAndIsSpentOnlyAsFarAsTheServiceFindsIt) {
  const Player ann = AddPlayer("Ann");
  for (const auto& [counter, node] : kBalances) {
    SCOPED_TRACE(node);
    const std::int64_t start = Stored("users/{}/{}", ann.id, node).AsInt();
    progress.Add(counter, 30);
    EXPECT_EQ(Await(progress.Read(counter)), start + 30);
    EXPECT_EQ(Stored("users/{}/{}", ann.id, node), start + 30);
    EXPECT_EQ(Spend(counter, static_cast<int>(start) + 31), 0) << "one more than there is";
    EXPECT_EQ(Spend(counter, -1), 0);
    EXPECT_EQ(Stored("users/{}/{}", ann.id, node), start + 30);
    EXPECT_EQ(Spend(counter, static_cast<int>(start) + 30), start + 30);
    EXPECT_EQ(Stored("users/{}/{}", ann.id, node), 0);
  }
  EXPECT_THROW(Await(progress.TrySpend(Counter::FirstTryWins, 1)), InvalidArgument) << "kept in two places";
}

// The first coins go to a new account's purse once: a device that found it missing, while another device of the
// account gave them and played on, leaves what that device spent or earned, where it put the purse back to the first
// thousand. A purse still missing gets them.
TEST_F(CloudProgressTest, TheFirstCoinsGoToAPurseOnceWhateverAnotherDeviceDidWithThemMeanwhile) {
  const struct {
    const char* player;
    std::optional<int> elsewhere;  // the purse as the other device has left it
    int after;
  } cases[] = {{"Ann", std::nullopt, 1000}, {"Bob", 700, 700}, {"Cy", 1500, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.player);
    const Player player = AddPlayer(c.player);
    const std::string purse = fmt::format("users/{}/coins", player.id);
    const Subscription shown = OnValueChangedAsObservable(shell::PlayerDB::Coins()).Subscribe([](auto&&) {});
    Settle();
    player.Client().SetLinkFault(LinkFault::Stall);
    Await(shell::GrantStartingCoins());
    if (c.elsewhere) service->Set(purse, *c.elsewhere);
    player.Client().SetLinkFault(LinkFault::None);
    EXPECT_EQ(Stored("{}", purse), c.after);
    EXPECT_EQ(Await(progress.Read(Counter::GameCoins)), c.after);
  }
}

// Every balance is read as an int, which reads a number past its range as 0: an addition stops at the largest int,
// whatever each device sends, and brings down a number stored past it.
TEST_F(CloudProgressTest, AnAdditionStopsEachBalanceAtTheLargestIntOnEveryDevice) {
  constexpr std::int64_t kMost = std::numeric_limits<int>::max();
  const Player ann = AddPlayer("Ann");
  for (const auto& [counter, node] : kBalances) {
    SCOPED_TRACE(node);
    const std::string path = fmt::format("users/{}/{}", ann.id, node);
    service->Set(path, kMost - 30);
    Settle();
    ann.Client().SetLinkFault(LinkFault::Down);
    progress.Add(counter, 20);
    progress.Add(counter, 20);
    Settle();
    EXPECT_EQ(Await(progress.Read(counter)), kMost) << "shown so offline";
    ann.Client().SetLinkFault(LinkFault::None);
    EXPECT_EQ(Stored("{}", path), kMost);
    EXPECT_EQ(Await(progress.Read(counter)), kMost);

    service->Set(path, kMost + 500);
    Settle();
    progress.Add(counter, -100);
    EXPECT_EQ(Stored("{}", path), kMost) << "a number stored past the range";
  }
}

// Right after a start, on a link that stalls once it has connected and before the record has come, a purchase's own
// look at the balance and then its spend are answered from this device's copy within seconds, not once the link is
// given up.
TEST_F(CloudProgressTest, ABalanceReadAndSpentRightAfterAStartOnAStalledLinkIsAnsweredWithinSeconds) {
  Player ann = AddPlayer("Ann");
  Await(platform::GetValueAsync(User::GetRecordReference()));
  RestartOnALinkThatStallsOnceConnected(ann, "Ann");
  const Task<bool> purchase = LookThenSpend(Counter::Currency, 100);
  Wait(7);
  ASSERT_TRUE(purchase.IsDone()) << "the purchase still waits for the service";
  EXPECT_TRUE(purchase.Result());
  ann.Client().SetLinkFault(LinkFault::None);
  RunUntil([&] { return !ann.Client().AwaitsAnswerFor({User::GetReference("currency").GetPath()}); }, 30);
  EXPECT_EQ(Stored("users/{}/currency", ann.id), 400);
  TakeLog(LogLevel::Warning);
}

// A purchase needs no link: this device decides on its own copy, which holds what it has queued, and a crash after the
// spend was sent, before its answer, takes nothing that it does not give.
TEST_F(CloudProgressTest, ASpendIsDecidedAtOnceOnTheDevicesCopyAndItsGoodsLastThroughACrash) {
  const Player ann = AddPlayer("Ann");
  const Goods pack = {{User::GetReference("magnetInv"), Value::Increment(3)}};
  std::shared_ptr<platform::Connection> device = ann.connection;
  for (const LinkFault fault : {LinkFault::Down, LinkFault::Stall}) {
    SCOPED_TRACE(static_cast<int>(fault));
    service->Set(fmt::format("users/{}/currency", ann.id), 500);
    service->Set(fmt::format("users/{}/magnetInv", ann.id), 1);
    Settle();
    device->GetClient().SetLinkFault(fault);
    EXPECT_TRUE(Await(progress.TrySpend(Counter::Currency, 300, pack)));
    EXPECT_EQ(Await(progress.Read(Counter::Currency)), 200) << "shown at once";
    EXPECT_FALSE(Await(progress.TrySpend(Counter::Currency, 201, pack))) << "the copy holds the first spend";
    EXPECT_EQ(Stored("users/{}/currency", ann.id), 500);

    RestartWorld();
    device = Connect("Ann");
    EXPECT_EQ(Stored("users/{}/currency", ann.id), 200);
    EXPECT_EQ(Stored("users/{}/magnetInv", ann.id), 4) << "given once";
  }
}

// Another device spent the balance first: the service refuses this one's take, the balance is what the service holds,
// never below zero, and what was bought stays. The answer tells which take the service made, once it has come.
TEST_F(CloudProgressTest, ATakeThatTheServiceRefusesLaterLeavesItsBalanceAsTheServiceHasItAndItsGoodsGiven) {
  const Player ann = AddPlayer("Ann");
  Settle();
  ann.Client().SetLinkFault(LinkFault::Down);
  const CompletionSource<bool> refused;
  EXPECT_TRUE(
      Await(progress.TrySpend(Counter::Lives, 4, {{User::GetReference("magnetInv"), Value::Increment(2)}}, refused)));
  EXPECT_EQ(Await(progress.Read(Counter::Lives)), 1);
  Settle();
  EXPECT_FALSE(refused.IsDone()) << "no answer offline";
  service->Set(fmt::format("users/{}/lives", ann.id), 3);
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("users/{}/lives", ann.id), 3);
  EXPECT_EQ(Await(progress.Read(Counter::Lives)), 3);
  EXPECT_EQ(Stored("users/{}/magnetInv", ann.id), 2);
  EXPECT_FALSE(Await(refused.GetTask()));
  const CompletionSource<bool> taken;
  EXPECT_TRUE(Await(progress.TrySpend(Counter::Lives, 3, {}, taken)));
  EXPECT_EQ(Stored("users/{}/lives", ann.id), 0);
  EXPECT_TRUE(Await(taken.GetTask()));
  const CompletionSource<bool> unsent;
  EXPECT_FALSE(Await(progress.TrySpend(Counter::Lives, 1, {}, unsent)));
  EXPECT_THROW(Await(unsent.GetTask()), Cancelled) << "nothing sent, nothing answered";
}

// A take that may be given back stamps a node of the player's own, and its give-back goes back once, and only where the
// service stored the take: where another device spent the last life first, the service refuses both, also when this
// device sent them in a run of the game that ended before their answers, and the balance is as the service holds it.
TEST_F(CloudProgressTest, AGiveBackReturnsOnlyWhatItsStampedTakeTookAndOnceWhicheverRunHearsTheAnswer) {
  const Player ann = AddPlayer("Ann");
  const std::string lives = fmt::format("users/{}/lives", ann.id);
  const std::string stamps = fmt::format("droviq/users/{}/lifeTaken", ann.id);
  // A reference of the run that is open.
  const auto stampOf = [&](const std::string& key) { return DBCache::Root().Child(stamps).Child(key); };
  std::shared_ptr<platform::Connection> device = ann.connection;
  const auto takeOffline = [&] {
    service->Set(lives, 1);
    Settle();
    device->GetClient().SetLinkFault(LinkFault::Down);
    const std::string key = DBCache::Root().Child(stamps).Push().Key();
    EXPECT_TRUE(Await(progress.TrySpend(Counter::Lives, 1, {}, {}, stampOf(key))));
    EXPECT_EQ(Await(progress.Read(Counter::Lives)), 0);
    return key;
  };
  const auto restart = [&] {
    RestartWorld();
    device = Connect("Ann");
  };

  // Taken: the answer comes in the next run, and the life goes back once.
  std::string key = takeOffline();
  restart();
  EXPECT_EQ(Stored("{}", lives), 0);
  EXPECT_EQ(Stored("{}/{}", stamps, key), 1);
  progress.GiveBack(Counter::Lives, 1, stampOf(key));
  progress.GiveBack(Counter::Lives, 1, stampOf(key));
  EXPECT_EQ(Stored("{}", lives), 1) << "given back once";
  EXPECT_EQ(Await(progress.Read(Counter::Lives)), 1);
  EXPECT_TRUE(Stored("{}", stamps).IsNull()) << "no stamp left behind";

  // Refused: given back before the answer, which a later run hears.
  key = takeOffline();
  progress.GiveBack(Counter::Lives, 1, stampOf(key));
  Settle();
  EXPECT_EQ(Await(progress.Read(Counter::Lives)), 1) << "shown at once";
  service->Set(lives, 0);
  restart();
  EXPECT_EQ(Stored("{}", lives), 0);
  EXPECT_EQ(Await(progress.Read(Counter::Lives)), 0);
  EXPECT_TRUE(Stored("{}", stamps).IsNull());
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::IsEmpty());
}

// Each game's level on the node that its game has always used. It only rises: a lower raise, from a device that is
// behind, leaves it as it is, on this device at once and on the service.
TEST_F(CloudProgressTest, EachGamesLevelOnlyRisesOnItsOwnNodeWhateverADeviceThatIsBehindSends) {
  const Player ann = AddPlayer("Ann");
  const std::pair<Level, std::string> levels[] = {{Level::Droviq, "droviq/users/{}/level"},
                                                  {Level::City, "pavlune/users/{}/Qzv_Level"},
                                                  {Level::Spindrel, "spindrel/users/{}/curLevel"},
                                                  {Level::SpindrelTurbo, "spindrel/users/{}/curTurboLevel"}};
  for (const auto& [level, node] : levels) {
    const std::string path = fmt::format(fmt::runtime(node), ann.id);
    SCOPED_TRACE(path);
    EXPECT_EQ(Await(progress.Read(level)), std::nullopt);
    std::vector<int> seen;
    const Subscription watch = progress.Watch(level).Subscribe([&](int value) { seen.push_back(value); });
    progress.Raise(level, 4);
    EXPECT_EQ(Await(progress.Read(level)), 4);
    EXPECT_EQ(Stored("{}", path), 4);
    progress.Raise(level, 2);
    EXPECT_EQ(Await(progress.Read(level)), 4) << "shown as the higher at once";
    EXPECT_EQ(Stored("{}", path), 4);

    // Another device has won two more meanwhile; this one, offline, sends the level that it knows of.
    ann.Client().SetLinkFault(LinkFault::Down);
    service->Set(path, 7);
    progress.Raise(level, 5);
    EXPECT_EQ(Await(progress.Read(level)), 5);
    ann.Client().SetLinkFault(LinkFault::None);
    EXPECT_EQ(Stored("{}", path), 7);
    EXPECT_EQ(Await(progress.Read(level)), 7);
    EXPECT_EQ(seen.back(), 7);
    EXPECT_THAT(seen, testing::Not(testing::Contains(2)));
  }
}

// A level stored as a number that no int holds reads as 0, and is taken down as it is read, so that the next win is
// kept where a raise would have left the damaged number above every level. A sound level, however high, stays.
TEST_F(CloudProgressTest, ALevelStoredPastAnIntsRangeIsTakenDownAsReadAndTheNextWinIsKept) {
  const Player ann = AddPlayer("Ann");
  const struct {
    Value stored;
    int read, won;  // as read, and as stored after a win of level 3
  } cases[] = {
      {Value(1e12), 0, 3},
      {Value(std::int64_t{5'000'000'000}), 0, 3},
      {Value(-1e12), 0, 3},
      // The service's own ceiling for a count that overflows, and a whole number just below it.
      {Value(std::numeric_limits<std::int64_t>::max()), 0, 3},
      {Value(std::int64_t{0x7fff'ffff'ffff'ff00}), 0, 3},
      {Value(std::numeric_limits<int>::max()), std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
  for (const Level level : {Level::Droviq, Level::City, Level::Spindrel, Level::SpindrelTurbo}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(fmt::format("level {} stored as {}", static_cast<int>(level), c.stored.ToJson()));
      const std::string path = LevelPath(level, ann);
      service->Set(path, c.stored);
      Settle();
      EXPECT_EQ(Await(progress.Read(level)), c.read);
      progress.Raise(level, 3);
      Settle();
      EXPECT_EQ(Stored("{}", path), c.won);
      EXPECT_EQ(Await(progress.Read(level)), c.won);
    }
  }
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 20) << "each damaged number once, as it was read";
}

// A device that read the damaged level offline takes it down only while the service still holds it: another device
// that has put a sound level there since keeps it.
TEST_F(CloudProgressTest, ADamagedLevelReadOfflineIsNotTakenDownOnceAnotherDeviceHasPutALevelThere) {
  const Player ann = AddPlayer("Ann");
  const std::string path = LevelPath(Level::Spindrel, ann);
  service->Set(path, 1e12);
  const Subscription copy = progress.Watch(Level::Spindrel).Subscribe([](int) {});
  Settle();
  ann.Client().SetLinkFault(LinkFault::Down);
  EXPECT_EQ(Await(progress.Read(Level::Spindrel)), 0);
  service->Set(path, 7);
  ann.Client().SetLinkFault(LinkFault::None);
  Settle();
  EXPECT_EQ(Stored("{}", path), 7);
  EXPECT_EQ(Await(progress.Read(Level::Spindrel)), 7);
  progress.Raise(Level::Spindrel, 2);
  Settle();
  EXPECT_EQ(Stored("{}", path), 7);
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains(testing::HasSubstr("already holds a sound value again")));
  TakeLog(LogLevel::Error);
}

// A game's level or place read for one account and answered after it has signed out, or another has signed in, or
// begun while nobody is signed in, is cancelled: the old account's refusal is no fault, and its value is never shown
// for the new one.
TEST_F(CloudProgressTest, AGamesReadThatAnAccountChangeOvertakesIsCancelled) {
  const struct {
    const char* name;
    bool newAccount;  // signs another in before the answer
  } cases[] = {{"Ann", false}, {"Bea", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Player player = AddPlayer(c.name);
    service->Set(fmt::format("droviq/users/{}/level", player.id), 9);
    service->Set(fmt::format("pavlune/users/{}/Qzv_RealLevel", player.id), 3);
    const Task<std::optional<int>> level = progress.Read(Level::Droviq);
    const Task<int> place = progress.Read(Place::City);
    platform::SignOut();
    if (c.newAccount) Await(platform::SignInAnonymouslyAsync());
    EXPECT_THROW(Await(level), Cancelled);
    EXPECT_THROW(Await(place), Cancelled);
    if (!c.newAccount) {
      EXPECT_THROW(Await(progress.Read(Level::Droviq)), Cancelled) << "begun while nobody is signed in";
      progress.Read(Level::Spindrel).Forget();
    }
  }
  Settle();
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), testing::IsEmpty());
}

// The city's place in its level list, on the node that the game has always used. A win moves it on by an addition, so
// that wins on two devices both count; past the end of the list it is put back, as no level ever is.
TEST_F(CloudProgressTest, APlaceMovesOnByAdditionsThatTwoDevicesBothCountAndIsPutBackWhereItWraps) {
  const Player ann = AddPlayer("Ann");
  const std::string path = fmt::format("pavlune/users/{}/Qzv_RealLevel", ann.id);
  EXPECT_EQ(Await(progress.Read(Place::City)), 0);
  progress.MoveOn(Place::City, 1);
  EXPECT_EQ(Await(progress.Read(Place::City)), 1) << "shown at once";
  EXPECT_EQ(Stored("{}", path), 1);

  // Another device wins two meanwhile; this one, offline, wins one.
  ann.Client().SetLinkFault(LinkFault::Down);
  service->Set(path, 3);
  progress.MoveOn(Place::City, 1);
  EXPECT_EQ(Await(progress.Read(Place::City)), 2);
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("{}", path), 4);
  EXPECT_EQ(Await(progress.Read(Place::City)), 4);

  progress.Put(Place::City, 2);
  EXPECT_EQ(Await(progress.Read(Place::City)), 2);
  EXPECT_EQ(Stored("{}", path), 2);

  // Entries passed over move it on, but never back over what another device has moved it past meanwhile.
  progress.Raise(Place::City, 3);
  EXPECT_EQ(Await(progress.Read(Place::City)), 3) << "shown at once";
  ann.Client().SetLinkFault(LinkFault::Down);
  service->Set(path, 6);
  progress.Raise(Place::City, 4);
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("{}", path), 6);
  EXPECT_EQ(Await(progress.Read(Place::City)), 6);
}

// A win raises the level and moves the place on in one write, with what it gives besides (here a streak's step). The
// same level won on two devices moves the place on and steps the streak once, where it would pass over a level never
// played and count one level twice; two levels won count two, whichever device won them.
TEST_F(CloudProgressTest, TheSameLevelWonOnTwoDevicesMovesThePlaceOnOnce) {
  const Player ann = AddPlayer("Ann");
  const std::string level = LevelPath(Level::City, ann);
  const std::string place = fmt::format("pavlune/users/{}/Qzv_RealLevel", ann.id);
  const std::string streak = fmt::format("pavlune/users/{}/winningStreak", ann.id);
  const DbRef streakNode = DBCache::Root().Child("pavlune").Child("users").Child(ann.id).Child("winningStreak");
  const auto win = [&](int won) {
    progress.MoveOnForWin(Place::City, Level::City, won, {{streakNode, Value::Increment(1)}});
  };
  using Counters = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // levels won, place, streak
  const auto stored = [&] {
    return Counters(Stored("{}", level).AsInt(), Stored("{}", place).AsInt(), Stored("{}", streak).AsInt());
  };
  const auto shown = [&] {
    return Counters(Await(progress.Read(Level::City)).value_or(0), Await(progress.Read(Place::City)),
                    Await(GetIntValueAsync(streakNode)));
  };
  win(1);
  EXPECT_EQ(shown(), Counters(1, 1, 1)) << "shown at once";
  EXPECT_EQ(stored(), Counters(1, 1, 1));

  struct Case {
    const char* what;
    Counters elsewhere;  // what another device has stored meanwhile
    int wonHere;         // levels won on this device, offline, one after another
    Counters after;
  };
  const Case cases[] = {
      {"the same level won on both", {2, 2, 2}, 1, {2, 2, 2}},
      {"the same level, then the next one here", {3, 3, 3}, 2, {4, 4, 4}},
      {"the next level won here only", {4, 4, 4}, 1, {5, 5, 5}},
      {"a place put back at the list's end", {6, 100, 6}, 1, {6, 100, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int known = static_cast<int>(std::get<0>(shown()));
    ann.Client().SetLinkFault(LinkFault::Down);
    service->Set(level, std::get<0>(c.elsewhere));
    service->Set(place, std::get<1>(c.elsewhere));
    service->Set(streak, std::get<2>(c.elsewhere));
    for (int won = known + 1; won <= known + c.wonHere; ++won) win(won);
    ann.Client().SetLinkFault(LinkFault::None);
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(shown(), c.after);
  }
}

// A Droviq win raises the level, steps its streak and counts a first try's win in one write. The same level won on two
// devices counts once, where each counted it; two levels won count two, whichever device won them. A raise of the level
// alone, or a step of the streak alone, as earlier builds write them, is taken as before.
TEST_F(CloudProgressTest, TheSameDroviqLevelWonOnTwoDevicesStepsTheStreakOnce) {
  const Player ann = AddPlayer("Ann");
  const std::string level = LevelPath(Level::Droviq, ann);
  const std::string streak = fmt::format("droviq/users/{}/winningStreak", ann.id);
  const std::string firstTries = fmt::format("userStats/{}/firstTryWins", ann.id);
  const DbRef streakNode = DBCache::Root().Child("droviq").Child("users").Child(ann.id).Child("winningStreak");
  const auto win = [&](int won) {
    progress.RaiseForWin(Level::Droviq, won, {{streakNode, Value::Increment(1)}}, {Counter::GameFirstTryWins});
  };
  using Counters = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // level, streak, first tries
  const auto stored = [&] {
    return Counters(Stored("{}", level).AsInt(), Stored("{}", streak).AsInt(), Stored("{}", firstTries).AsInt());
  };
  win(1);
  EXPECT_EQ(Await(progress.Read(Level::Droviq)), 1) << "shown at once";
  EXPECT_EQ(stored(), Counters(1, 1, 1));

  struct Case {
    const char* what;
    Counters elsewhere;  // what another device has stored meanwhile
    int wonHere;         // levels won on this device, offline, one after another
    Counters after;
  };
  const Case cases[] = {
      {"the same level won on both", {2, 2, 2}, 1, {2, 2, 2}},
      {"the same level, then the next one here", {3, 3, 3}, 2, {4, 4, 4}},
      {"the next level won here only", {4, 4, 4}, 1, {5, 5, 5}},
      {"a level that the other device has passed", {8, 8, 8}, 1, {8, 8, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int known = Await(progress.Read(Level::Droviq)).value_or(0);
    ann.Client().SetLinkFault(LinkFault::Down);
    service->Set(level, std::get<0>(c.elsewhere));
    service->Set(streak, std::get<1>(c.elsewhere));
    service->Set(firstTries, std::get<2>(c.elsewhere));
    for (int won = known + 1; won <= known + c.wonHere; ++won) win(won);
    ann.Client().SetLinkFault(LinkFault::None);
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(Await(progress.Read(Level::Droviq)), std::get<0>(c.after));
  }

  progress.Raise(Level::Droviq, 8);
  SendUnawaited(SetValueAsync(streakNode, Value::Increment(1)));
  EXPECT_EQ(stored(), Counters(8, 9, 8)) << "a raise and a step apart";
  // A level that no game reads as an int records no win: refused, every win would be.
  service->Set(level, "text");
  win(1);
  EXPECT_EQ(stored(), Counters(1, 10, 9));
  EXPECT_THROW(progress.RaiseForWin(Level::Droviq, 2, {}, {Counter::Lives}), InvalidArgument);
}

// Levels won that the game cannot read as an int hold no win to refuse a second one for. A number past the int range
// that no take can name stays, and reads as none; a text is replaced. Refused, every win would leave the place where it
// stands, and the player would play that level for good.
TEST_F(CloudProgressTest, AWinMovesThePlaceOnOverLevelsWonStoredAsNoInt) {
  const Player ann = AddPlayer("Ann");
  const std::string level = LevelPath(Level::City, ann);
  const std::string place = fmt::format("pavlune/users/{}/Qzv_RealLevel", ann.id);
  for (const Value& stored : {Value(1e19), Value("-2")}) {
    SCOPED_TRACE(stored.ToJson());
    service->Set(level, stored);
    service->Set(place, 7);
    Settle();
    const int won = Await(progress.Read(Level::City)).value_or(0);
    progress.MoveOnForWin(Place::City, Level::City, won + 1);
    EXPECT_EQ(Stored("{}", place), 8);
    EXPECT_EQ(Await(progress.Read(Place::City)), 8);
  }
  TakeLog(LogLevel::Error);
}

// A place stored as a number above every int stands past the end of any list, where the game puts it back: read as 0,
// it would have every visit replay the list's first entry, and the wins that move it on would never bring it back.
// One below every int counts as 0, as a negative place does.
TEST_F(CloudProgressTest, APlaceStoredPastAnIntsRangeReadsAsPastTheEndOfAnyList) {
  const Player ann = AddPlayer("Ann");
  const std::string path = fmt::format("pavlune/users/{}/Qzv_RealLevel", ann.id);
  constexpr int kPastTheEnd = std::numeric_limits<int>::max();
  const std::pair<Value, int> cases[] = {{Value(1e12), kPastTheEnd},
                                         {Value(std::int64_t{5'000'000'000}), kPastTheEnd},
                                         {Value(0x1p63), kPastTheEnd},
                                         {Value(std::numeric_limits<std::int64_t>::max()), kPastTheEnd},
                                         {Value(-1e12), 0},
                                         {Value(7), 7}};
  for (const auto& [stored, read] : cases) {
    SCOPED_TRACE(stored.ToJson());
    service->Set(path, stored);
    Settle();
    EXPECT_EQ(Await(progress.Read(Place::City)), read);
  }
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 5) << "each damaged number, as it was read";
}

// First-try wins of the daily levels count on the player's record and in the statistics; a mini-game's, in the
// statistics only. Both are additions that the service makes, so two devices never lose one.
TEST_F(CloudProgressTest, FirstTryWinsOfTheDailyLevelsAndOfTheMiniGamesCountWhereEachAlwaysHas) {
  const Player ann = AddPlayer("Ann");
  const std::string statistics = UserStatsDB::FirstTryWins().GetPath().ToString();
  const std::string record = shell::PlayerDB::FirstTryWin().GetPath().ToString();
  progress.Add(Counter::FirstTryWins, 1);
  EXPECT_EQ(Stored("{}", statistics), 1);
  ann.Client().SetLinkFault(LinkFault::Down);
  progress.Add(Counter::GameFirstTryWins, 1);
  service->Set(statistics, 5);
  ann.Client().SetLinkFault(LinkFault::None);
  EXPECT_EQ(Stored("{}", statistics), 6) << "the other device's and this one's";
  EXPECT_EQ(Stored("{}", record), 1);
}

}  // namespace
}  // namespace zembrel::social
