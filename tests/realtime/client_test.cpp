#include <sys/mount.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "realtime/client/local_state.h"
#include "realtime/service/content.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// The files of the room that the embedded store and the client's own store keep aside on the disk.
std::vector<std::filesystem::path> Reserves(const std::filesystem::path& game) {
  return {game / "realtime/store.db-reserve", game / "realtime/embedded/cache.db-reserve"};
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

// As if a full disk had spent them already.
void SpendReserves(const std::filesystem::path& game) {
  for (const auto& reserve : Reserves(game)) std::filesystem::remove(reserve);
}

class ClientTest : public testing::Test {
 protected:
  ClientOptions Options(const std::string& name) {
    return {.dataDir = dir / name, .now = [this] { return now; }, .lockstep = true, .service = service};
  }

  // Notes each event as "key=value".
  DbQuery::Handler Note(std::string label = {}) {
    return
        [this, label](const Snapshot& node) { events.push_back(label + node.Key() + "=" + node.GetValue().ToJson()); };
  }

  // Lets Ann's clock run in steps of a tenth of a second, polling as the game does every frame.
  void RunPolling(int64_t millis) {
    for (int64_t passed = 0; passed < millis; passed += 100) {
      now += 100;
      ann->Poll();
    }
  }

  std::vector<std::string> TakeEvents() {
    ann->Sync();
    return std::exchange(events, {});
  }

  // Signs Ann in on `phone` too and sets `node` to `value`; both devices watch it, noting "ann:" and "phone:", until
  // the listeners go. Both have heard the value when this returns.
  std::vector<Listener> WatchOnBothDevices(Player& phone, const std::string& node, const Value& value) {
    const Credential credential = Credential::Social("Ann", "correct horse");
    EXPECT_TRUE(ann.Await<Account>([&](auto done) { ann->GetAuth().Link(credential, done); }).Ok());
    EXPECT_EQ(phone.Await<Account>([&](auto done) { phone->GetAuth().SignIn(credential, done); }).Get().uid, ann.Uid());
    EXPECT_TRUE(ann.Set(node, value).Ok());
    std::vector<Listener> watching;
    watching.push_back(ann->Reference(node).OnValue(Note("ann:")));
    watching.push_back(phone->Reference(node).OnValue(Note("phone:")));
    phone->Sync();
    return watching;
  }

  // Lets both stalled devices reach the service, Ann's first, and each hear what the other's writes made of it.
  void ReconnectAnnThen(Player& phone) {
    ann->SetLinkFault(LinkFault::None);
    ann->Sync();
    phone->SetLinkFault(LinkFault::None);
    phone->Sync();
    ann->Sync();
  }

  os::TempFolder dir;
  int64_t now = kTestTime;
  std::shared_ptr<Service> service =
      std::make_shared<Service>(ServiceOptions{.store = ":memory:", .contentDir = dir / "content"});
  Player ann{Options("ann")};
  std::string me = "users/" + ann.Uid();
  std::vector<std::string> events;
};

TEST_F(ClientTest, AnUpdateIsOneStepWithTheServersTimeAndIncrements) {
  ASSERT_TRUE(ann.Set(me, Json("{'coins':5,'rate':1.0,'old':{'a':1},'big':9007199254740993}")).Ok());
  now += 500;
  ASSERT_TRUE(ann.Commit({{"/" + me + "/coins", Value::Increment(-7)},
                          {me + "/fresh", Value::Increment(2)},
                          {me + "/old/a", nullptr},
                          {me + "/box", Value::Of({{"at", Value::ServerTime()}, {"gone", nullptr}, {"text", ""}})}})
                  .Ok());
  const Value expected =
      Json("{'coins':-2,'fresh':2,'rate':1.0,'big':9007199254740993,'box':{'at':1772442000500,'text':''}}");
  EXPECT_EQ(service->Get(me), expected);
  EXPECT_EQ(ann.Get(me), expected);
}

TEST_F(ClientTest, AMalformedWriteFailsAndChangesNothing) {
  Update tooMany{{me + "/a", 1}};
  for (size_t i = 0; i < kMaxChangesPerWrite; ++i) tooMany[me + "/gone/" + std::to_string(i)] = nullptr;
  const std::vector<Update> cases = {
      tooMany,
      {{me + "/a", 1}, {me + "/a/b", 2}},
      {{me + "/a", 1}, {"/" + me + "/a", 2}},
      {{me + "//a", 1}},
      {{me + "/a", Value::Of({{"b/c", 1}})}},
      {{me + "/a", Value::Of({{".sv", "nonsense"}})}},
      {{me + "/a", Value::Take(-1)}},
      {{me + "/a", std::nan("")}},
      {{me + "/a", "\xff"}},
      {{me + "/a", std::string(300'000, 'x')}},
      {{me + "/1/2/3/4/5/6/7/8/9/10/11/12/13/14", Json("{'15':1}")}},
  };
  for (const Update& update : cases)
    EXPECT_EQ(CodeOf(ann.Commit(update)), ErrorCode::InvalidArgument) << update.begin()->first;
  EXPECT_THROW(ann->Reference("members").Child(""), Error);
  EXPECT_EQ(service->Get(me), Value());
  EXPECT_TRUE(ann->IsConnected());
}

TEST_F(ClientTest, OwnWritesRaiseEventsBeforeTheyCompleteAndRollBackWhenRefused) {
  const Listener own = ann->Reference(me + "/coins").OnValue(Note());
  const Listener limit = ann->Reference("env/clanCapacity").OnValue(Note());
  EXPECT_THAT(TakeEvents(), ElementsAre("coins=null", "clanCapacity=30"));

  ann->Reference(me + "/coins").Set(3, [&](Result<> result) { events.push_back(result.Ok() ? "stored" : "failed"); });
  ann->Reference(me + "/coins").Set(3);
  ann->Reference(me + "/other").Set(1);
  EXPECT_THAT(events, IsEmpty()) << "callbacks run only inside Poll";
  EXPECT_THAT(TakeEvents(), ElementsAre("coins=3", "stored"));

  ann->Reference("env/clanCapacity").Set(99, [&](Result<> result) {
    events.push_back(result.Ok() ? "stored" : "failed");
  });
  EXPECT_THAT(TakeEvents(), ElementsAre("clanCapacity=99", "clanCapacity=30", "failed"));
}

// What the service holds: a write that it refuses is never heard, and one that waits for a dead link is heard once the
// service has stored it.
TEST_F(ClientTest, AListenerToTheStoredValueHearsOwnWritesOnlyOnceTheServiceHasThem) {
  const Listener limit = ann->Reference("env/clanCapacity").OnStoredValue(Note("stored:"));
  const Listener stored = ann->Reference(me + "/coins").OnStoredValue(Note("stored:"));
  const Listener shown = ann->Reference(me + "/coins").OnValue(Note("shown:"));
  EXPECT_THAT(TakeEvents(), ElementsAre("stored:clanCapacity=30", "stored:coins=null", "shown:coins=null"));

  ann->Reference("env/clanCapacity").Set(99, [](Result<>) {});
  EXPECT_THAT(TakeEvents(), IsEmpty());
  ann->SetLinkFault(LinkFault::Down);
  ann->Reference(me + "/coins").Set(3);
  EXPECT_THAT(TakeEvents(), ElementsAre("shown:coins=3"));
  ann->SetLinkFault(LinkFault::None);
  EXPECT_THAT(TakeEvents(), ElementsAre("stored:coins=3"));
  service->Set(me + "/coins", 4);
  EXPECT_THAT(TakeEvents(), ElementsAre("stored:coins=4", "shown:coins=4"));
}

TEST_F(ClientTest, ChildListenersReplayInKeyOrderAndReportEachChildOfARemovedParent) {
  service->Set("clans/c", Json("{'b':1,'10':2,'9':3}"));
  const Listener added = ann->Reference("clans/c").OnChildAdded(Note("+"));
  const Listener removed = ann->Reference("clans/c").OnChildRemoved(Note("-"));
  EXPECT_THAT(TakeEvents(), ElementsAre("+9=3", "+10=2", "+b=1"));
  service->Commit({{"clans/c/a", 4}, {"clans/c/b", 5}, {"clans/c/10", nullptr}});
  EXPECT_THAT(TakeEvents(), ElementsAre("+a=4", "-10=2"));
  service->Set("clans", nullptr);
  EXPECT_THAT(TakeEvents(), ElementsAre("-9=3", "-a=4", "-b=5"));
}

TEST_F(ClientTest, ARemovedListenerHearsNothingThatWasOnItsWay) {
  service->Set("clans/c", Json("{'a':1,'b':2}"));
  Listener once;
  once = ann->Reference("clans/c").OnChildAdded([&](const Snapshot& child) {
    once.Remove();
    events.push_back(child.Key());
  });
  EXPECT_THAT(TakeEvents(), ElementsAre("a"));
}

TEST_F(ClientTest, ReadThenSetCountsBegunTogetherBothCount) {
  const DbRef helps = ann->Reference("userStats/" + ann.Uid() + "/helps");
  for (int i = 0; i < 3; ++i) helps.Get([&](Result<Snapshot> read) { helps.Set(read.Get().GetValue().AsInt() + 1); });
  ann->Poll();
  EXPECT_EQ(service->Get(helps.ToString()), Value(3));
}

TEST_F(ClientTest, AnIncrementSentRightBehindAReadIsShownOnce) {
  // Only when the service takes both in one round does the read's reply include the increment; hence the repeats.
  const DbRef score = ann->Reference("usersLeaderboard/" + ann.Uid() + "/bestScore");
  for (int count = 1; count <= 30; ++count) {
    ann->SetLinkFault(LinkFault::Stall);
    Value shown;
    score.Get([&](Result<Snapshot> read) { shown = read.Get().GetValue(); });
    score.Set(Value::Increment(1));
    ann->SetLinkFault(LinkFault::None);
    ann->Sync();
    ASSERT_EQ(shown.AsInt(), count);
  }
}

TEST_F(ClientTest, PushKeysSortInTheOrderTheyWereMadeWhateverTheClockDoes) {
  std::vector<std::string> keys;
  for (const int64_t step : {0, 0, 1, 0, -5000, 60'000, 0}) {
    now += step;
    keys.push_back(ann->Root().Push().Key());
  }
  EXPECT_EQ(std::ranges::adjacent_find(keys, std::not_fn(KeyLess())), keys.end());
}

TEST_F(ClientTest, AReturningPlayerPlaysOfflineAndAnUnseenNodeIsNeverMissing) {
  service->Commit({{me + "/bestScore", 700}, {"usersLeaderboard", Json("{'a':{'level':1},'b':{'level':2}}")}});
  const auto top = [&] { return ann->Reference("usersLeaderboard").OrderByChild("level").LimitToLast(1); };
  ann.TryGet(top()).Get();
  ann.Get("clans/none");

  ann.Restart();
  ann->SetLinkFault(LinkFault::Down);
  EXPECT_EQ(ann.Get(me + "/bestScore"), Value(700));
  EXPECT_EQ(ann.Get("userStats/" + ann.Uid()), Value());
  EXPECT_EQ(ann.Get("env/helpsPerRequest"), Value(5));
  EXPECT_EQ(ann.Get("clans/none/name"), Value());
  EXPECT_EQ(ann.TryGet(top()).Get().GetValue(), Json("{'b':{'level':2}}"));
  EXPECT_EQ(CodeOf(ann.TryGet("clans/unseen")), ErrorCode::Offline);
  EXPECT_EQ(CodeOf(ann.TryGet("usersLeaderboard")), ErrorCode::Offline);

  const Listener unseen = ann->Reference("clans/unseen").OnValue(Note());
  const Listener connected = ann->Reference(".info/connected").OnValue(Note());
  EXPECT_THAT(TakeEvents(), ElementsAre("connected=false"));
  ann->SetLinkFault(LinkFault::None);
  EXPECT_THAT(TakeEvents(), ElementsAre("connected=true", "unseen=null"));
}

TEST_F(ClientTest, AtStartAReachableServerIsPreferredToTheCache) {
  ann.Set(me + "/bestScore", 1).Get();
  ann->SetLinkFault(LinkFault::Down);
  service->Set(me + "/bestScore", 900);
  ann.Restart();
  const Listener best = ann->Reference(me + "/bestScore").OnValue(Note());
  EXPECT_EQ(ann.Get(me + "/bestScore"), Value(900));
  EXPECT_THAT(TakeEvents(), ElementsAre("bestScore=900"));
}

TEST_F(ClientTest, WritesWhoseAnswersWereLostCountOnceAndARefusalStaysARefusal) {
  const Listener coins = ann->Reference(me + "/coins").OnValue(Note());
  std::vector<bool> outcomes;
  const auto note = [&](Result<> result) { outcomes.push_back(result.Ok()); };
  ann->Reference(me + "/coins").Set(Value::Increment(10), note);
  ann->Reference("env/clanCapacity").Set(1, note);
  ann->Reference(me + "/coins").Set(Value::Increment(1), note);
  EXPECT_EQ(service->Get(me + "/coins"), Value(11));
  ann->SetLinkFault(LinkFault::Down);
  ann->SetLinkFault(LinkFault::None);
  EXPECT_THAT(TakeEvents(), ElementsAre("coins=null", "coins=10", "coins=11"));
  EXPECT_THAT(outcomes, ElementsAre(true, false, true));
  EXPECT_EQ(service->Get(me + "/coins"), Value(11));
}

// A refusal whose answer the link lost is given again when the write comes again, with the code that it had, so the
// game tells the player the same thing, and still nothing of the write is stored.
TEST_F(ClientTest, ARefusalWhoseAnswerWasLostComesAgainWithItsCode) {
  ASSERT_TRUE(ann.Set(me + "/coins", 5).Ok());
  std::vector<std::optional<ErrorCode>> codes;
  const auto note = [&](Result<> result) { codes.push_back(CodeOf(result)); };
  ann->Reference(me + "/coins").Set(Value::Take(10), note);
  ann->Reference("env/clanCapacity").Set(1, note);
  ann->Reference(me + "/coins").Set(Value::Take(10), note);
  ann->Reference(me + "/coins").Set(Value::Increment(1), note);
  EXPECT_EQ(service->Get(me + "/coins"), Value(6));
  ann->SetLinkFault(LinkFault::Down);
  ann->SetLinkFault(LinkFault::None);
  ann->Sync();
  EXPECT_THAT(codes,
              ElementsAre(ErrorCode::NotEnough, ErrorCode::PermissionDenied, ErrorCode::NotEnough, std::nullopt));
  EXPECT_EQ(service->Get(me + "/coins"), Value(6));
}

// The device's disk is full and the service's is not: a write is sent all the same, and one that waits for the link is
// stored once the disk has room, so that the next run sends it. Each counts once.
TEST_F(ClientTest, AWriteThatTheDevicesFullDiskCannotHoldIsSentAndStoredOnceThereIsRoom) {
  const SmallDisk disk(dir / "small", 16);
  if (!disk.IsMounted()) GTEST_SKIP() << "a small disk takes the right to mount one";
  Player phone({.dataDir = dir / "small/phone", .now = [this] { return now; }, .lockstep = true, .service = service});
  const std::string coins = "users/" + phone.Uid() + "/coins";
  SpendReserves(dir / "small/phone");
  disk.Fill();
  EXPECT_TRUE(phone.Set(coins, Value::Increment(5)).Ok());
  EXPECT_EQ(service->Get(coins), Value(5));

  phone->SetLinkFault(LinkFault::Down);
  phone->Reference(coins).Set(Value::Increment(2), {});
  std::filesystem::remove(dir / "small/ballast");
  phone->Poll();
  phone.Restart();
  phone->Sync();
  EXPECT_EQ(service->Get(coins), Value(7));
  EXPECT_EQ(phone.Get(coins), Value(7));
}

// A write that the full disk could not hold waits in memory for its account: signed out and in again in the same run,
// it goes out before the writes made since, and counts once, also after the next start.
TEST_F(ClientTest, AWriteHeldInMemoryGoesOutInItsPlaceWhenItsAccountSignsInAgain) {
  const SmallDisk disk(dir / "small", 16);
  if (!disk.IsMounted()) GTEST_SKIP() << "a small disk takes the right to mount one";
  Player phone({.dataDir = dir / "small/phone", .now = [this] { return now; }, .lockstep = true, .service = service});
  const Credential mail = Credential::Email("phone@example.org", "correct horse");
  ASSERT_TRUE(phone.Await<Account>([&](auto done) { phone->GetAuth().Link(mail, done); }).Ok());
  const std::string coins = "users/" + phone.Uid() + "/coins";
  SpendReserves(dir / "small/phone");
  disk.Fill();
  phone->GoOffline();
  phone->Reference(coins).Set(10, {});
  phone->Reference(coins).Set(Value::Increment(3), {});
  phone->GetAuth().SignOut();
  phone->GoOnline();
  ASSERT_TRUE(phone.Await<Account>([&](auto done) { phone->GetAuth().SignIn(mail, done); }).Ok());
  EXPECT_TRUE(phone.Set(coins, Value::Increment(1)).Ok());
  EXPECT_EQ(service->Get(coins), Value(14)) << "10, then 3 and 1 added";

  std::filesystem::remove(dir / "small/ballast");
  phone->Poll();
  phone.Restart();
  // The full disk took neither the sign-out nor the sign-in after it, so the next start has no session.
  phone->Sync();
  ASSERT_TRUE(phone.Await<Account>([&](auto done) { phone->GetAuth().SignIn(mail, done); }).Ok());
  phone->Sync();
  EXPECT_EQ(service->Get(coins), Value(14));
  EXPECT_EQ(phone.Get(coins), Value(14));
}

// Two devices of one player, both of which have seen the whole balance, spend it at once: the service lets one of them.
TEST_F(ClientTest, ATakeIsDecidedByTheServiceAndOneOfTwoAtOnceIsRefused) {
  Player phone{Options("phone")};
  const std::string coins = me + "/coins";
  const std::vector<Listener> watching = WatchOnBothDevices(phone, coins, Value(100));
  EXPECT_THAT(TakeEvents(), testing::Contains("phone:coins=100"));

  std::vector<std::string> answers;
  const auto answer = [&](std::string who) {
    return [&answers, who](Result<> result) { answers.push_back(who + (result.Ok() ? " took" : " refused")); };
  };
  ann->SetLinkFault(LinkFault::Stall);
  phone->SetLinkFault(LinkFault::Stall);
  ann->Reference(coins).Set(Value::Take(70), answer("ann"));
  phone->Reference(coins).Set(Value::Take(70), answer("phone"));
  // Each device shows its own spend at once, as it does an increment.
  phone->Sync();
  EXPECT_THAT(TakeEvents(), testing::UnorderedElementsAre("ann:coins=30", "phone:coins=30"));
  EXPECT_THAT(answers, IsEmpty());

  ReconnectAnnThen(phone);
  EXPECT_THAT(answers, ElementsAre("ann took", "phone refused"));
  EXPECT_EQ(service->Get(coins), Value(30));
  EXPECT_EQ(ann.Get(coins), Value(30));
  EXPECT_EQ(phone.Get(coins), Value(30));

  // More than there is, or from a node that holds no number, is refused with its own code and changes nothing.
  for (const Value& stored : {Value(30), Value("thirty"), Value()}) {
    ASSERT_TRUE(ann.Set(coins, stored).Ok());
    const Result<> refused = ann.Commit({{coins, Value::Take(31)}, {me + "/bought", true}});
    EXPECT_EQ(CodeOf(refused), ErrorCode::NotEnough) << stored.ToJson();
    EXPECT_EQ(service->Get(me + "/bought"), Value());
    EXPECT_EQ(ann.Get(coins), stored);
  }
}

// A level only rises: of two devices of one player that raise it at once, the one that is behind lowers nothing, and a
// device shows its own raise at once, as it does an increment.
TEST_F(ClientTest, ARaiseKeepsTheHigherOfWhatIsStoredAndWhatEachDeviceSends) {
  Player phone{Options("phone")};
  const std::string level = me + "/level";
  const std::vector<Listener> watching = WatchOnBothDevices(phone, level, Value(4));
  EXPECT_THAT(TakeEvents(), testing::Contains("phone:level=4"));

  ann->SetLinkFault(LinkFault::Stall);
  phone->SetLinkFault(LinkFault::Stall);
  ann->Reference(level).Set(Value::Raise(8));
  phone->Reference(level).Set(Value::Raise(5));
  phone->Sync();
  EXPECT_THAT(TakeEvents(), testing::UnorderedElementsAre("ann:level=8", "phone:level=5"));
  ReconnectAnnThen(phone);
  EXPECT_EQ(service->Get(level), Value(8));
  EXPECT_EQ(ann.Get(level), Value(8));
  EXPECT_EQ(phone.Get(level), Value(8));

  // What the service keeps of a raise to 5, from what it holds.
  const std::pair<Value, Value> cases[] = {{Value(), Value(5)},    {Value(3), Value(5)},     {Value(5), Value(5)},
                                           {Value(9), Value(9)},   {Value(-2), Value(5)},    {Value(7.5), Value(7.5)},
                                           {Value(4.5), Value(5)}, {Value("nine"), Value(5)}};
  for (const auto& [stored, kept] : cases) {
    ASSERT_TRUE(ann.Set(level, stored).Ok());
    ASSERT_TRUE(ann.Commit({{level, Value::Raise(5)}}).Ok());
    EXPECT_EQ(service->Get(level), kept) << stored.ToJson();
    EXPECT_EQ(ann.Get(level), kept) << stored.ToJson();
  }
}

// A count with a ceiling, such as a streak that stops at 3: two devices of one player that both add to it at once never
// take it past the ceiling, and each shows its own addition at once, as it does an increment.
TEST_F(ClientTest, AnIncrementUpToACeilingNeverPassesItWhenTwoDevicesAddAtOnce) {
  Player phone{Options("phone")};
  const std::string streak = me + "/streak";
  const std::vector<Listener> watching = WatchOnBothDevices(phone, streak, Value(2));
  EXPECT_THAT(TakeEvents(), testing::Contains("phone:streak=2"));

  ann->SetLinkFault(LinkFault::Stall);
  phone->SetLinkFault(LinkFault::Stall);
  ann->Reference(streak).Set(Value::IncrementUpTo(1, 3));
  phone->Reference(streak).Set(Value::IncrementUpTo(1, 3));
  phone->Sync();
  EXPECT_THAT(TakeEvents(), testing::UnorderedElementsAre("ann:streak=3", "phone:streak=3"));
  ReconnectAnnThen(phone);
  EXPECT_EQ(service->Get(streak), Value(3));
  EXPECT_EQ(ann.Get(streak), Value(3));
  EXPECT_EQ(phone.Get(streak), Value(3));

  // What the service keeps of an increment up to 3, from what it holds; below the ceiling it is a plain increment.
  const struct {
    Value stored;
    int amount;
    Value kept;
  } cases[] = {{Value(), 1, Value(1)},      {Value(0), 1, Value(1)},   {Value(1), 1, Value(2)},
               {Value(3), 1, Value(3)},     {Value(7), 1, Value(3)},   {Value(0), 5, Value(3)},
               {Value(1.5), 1, Value(2.5)}, {Value(2.5), 1, Value(3)}, {Value("two"), 1, Value(1)},
               {Value(3), -1, Value(2)}};
  for (const auto& [stored, amount, kept] : cases) {
    ASSERT_TRUE(ann.Set(streak, stored).Ok());
    ASSERT_TRUE(ann.Commit({{streak, Value::IncrementUpTo(amount, 3)}}).Ok());
    EXPECT_EQ(service->Get(streak), kept) << stored.ToJson() << " + " << amount;
    EXPECT_EQ(ann.Get(streak), kept) << stored.ToJson() << " + " << amount;
  }
}

// A spend that cannot reach the service waits in the queue, through a restart, and is not answered until it is decided.
TEST_F(ClientTest, ATakeQueuedOnADeadLinkIsAnsweredOnlyOnceTheServiceDecides) {
  const std::string coins = me + "/coins";
  ASSERT_TRUE(ann.Set(coins, 50).Ok());
  ann->SetLinkFault(LinkFault::Down);
  std::optional<bool> took;
  ann->Reference(coins).Set(Value::Take(20), [&](Result<> result) { took = result.Ok(); });
  ann->Sync();
  EXPECT_EQ(took, std::nullopt);
  EXPECT_EQ(ann.Get(coins), Value(30));
  EXPECT_EQ(service->Get(coins), Value(50));
  ann->SetLinkFault(LinkFault::None);
  ann->Sync();
  EXPECT_EQ(took, true);
  EXPECT_EQ(service->Get(coins), Value(30));

  // The queue keeps it through a restart, and it is applied once, before what follows it.
  ann->SetLinkFault(LinkFault::Down);
  ann->Reference(coins).Set(Value::Take(30));
  ann.Restart();
  ASSERT_TRUE(ann.Commit({{coins, Value::Increment(5)}}).Ok());
  EXPECT_EQ(service->Get(coins), Value(5));
  EXPECT_EQ(ann.Get(coins), Value(5));
}

TEST_F(ClientTest, APurgeRollsBackAndCancelsForGood) {
  const Listener coins = ann->Reference(me + "/coins").OnValue(Note());
  ann->GoOffline();
  ann->Reference(me + "/coins").Set(5, [&](Result<> result) { events.push_back(result.Failure().what()); });
  EXPECT_TRUE(ann.Await<int64_t>([&](auto done) { ann->FetchServerTime(done); }).Ok())
      << "only the database is offline";
  ann->PurgeOutstandingWrites();
  ann->GoOnline();
  EXPECT_THAT(TakeEvents(), ElementsAre("coins=null", "coins=5", "coins=null", "The write was canceled"));
  ann.Restart();
  ann->Sync();
  EXPECT_EQ(service->Get(me), Value());
}

// Writes made together reach the disk in one step: a kill before that step keeps none of them, and one after it all of
// them. The service still judges each on its own.
TEST_F(ClientTest, WritesMadeTogetherAreStoredInOneStepAndJudgedEachOnItsOwn) {
  const std::string other = "users/someone-else/name";
  ann->GoOffline();
  {
    const Client::WritesTogether together(*ann.operator->());
    ann->Reference(me + "/name").Set("Mina");
    ann->Reference(other).Set("Mina");
    std::filesystem::copy(dir / "ann", dir / "killed", std::filesystem::copy_options::recursive);
  }
  {
    Player killed{Options("killed")};
    killed->Sync();
    EXPECT_EQ(service->Get(me), Value()) << "a kill before the step keeps neither";
  }
  ann.Restart();
  ann->Sync();
  EXPECT_EQ(service->Get(me + "/name"), Value("Mina")) << "a kill after it keeps both";
  EXPECT_EQ(service->Get(other), Value());
}

// A write rolled back before the writes made with it reach the disk is not stored with them: the next run sends only
// the one that stayed.
TEST_F(ClientTest, AWriteRolledBackAmongWritesMadeTogetherStaysRolledBack) {
  ann->GoOffline();
  {
    const Client::WritesTogether together(*ann.operator->());
    ann->Reference(me + "/name").Set("Mina");
    ann->PurgeOutstandingWrites();
    ann->Reference(me + "/coins").Set(5);
  }
  ann.Restart();
  ann->Sync();
  EXPECT_EQ(service->Get(me), Value::Of({{"coins", 5}}));
}

// Writes held while another device had the account are dropped unsent when the account's writes are next loaded,
// also at a start with another account in between; the writes made before or since, and another account's, are sent.
TEST_F(ClientTest, OnlyTheWritesHeldForATakenAccountAreDroppedAndOnlyWhenTheyAreNextLoaded) {
  const Credential credential = Credential::Social("Ann", "correct horse");
  ASSERT_TRUE(ann.Await<Account>([&](auto done) { ann->GetAuth().Link(credential, done); }).Ok());
  ann->GoOffline();
  ann->Reference(me + "/before").Set(1);
  ann->HoldWrites(true);
  ann->Reference(me + "/held").Set(2);
  ann->GetAuth().SignOut();
  const std::string bob =
      "users/" + ann.Await<Account>([&](auto done) { ann->GetAuth().SignInAnonymously(done); }).Get().uid;
  ann->Reference(bob + "/offline").Set(3);
  ann.Restart();
  ann->Sync();
  EXPECT_EQ(service->Get(bob + "/offline"), Value(3));
  EXPECT_EQ(service->Get(me), Value()) << "nothing of Ann's is sent while another account plays";

  ann->GetAuth().SignOut();
  ASSERT_TRUE(ann.Await<Account>([&](auto done) { ann->GetAuth().SignIn(credential, done); }).Ok());
  ann->Reference(me + "/since").Set(4);
  ann->Sync();
  EXPECT_EQ(service->Get(me), Value::Of({{"before", 1}, {"since", 4}}));

  // A run killed while holding, and the next start, which holds nothing.
  ann->GoOffline();
  ann->HoldWrites(true);
  ann->Reference(me + "/killed").Set(5);
  ann.Restart();
  ann->Sync();
  EXPECT_EQ(service->Get(me + "/killed"), Value());
  ann->Reference(me + "/killed").Set(6);
  ann->Sync();
  EXPECT_EQ(service->Get(me + "/killed"), Value(6));
}

TEST_F(ClientTest, AStalledLinkOwesNothingAndDeliversWhenItMovesAgain) {
  ann->SetLinkFault(LinkFault::Stall);
  ann->Reference("clans/c").Get([&](Result<Snapshot>) { events.push_back("read"); });
  EXPECT_THAT(TakeEvents(), IsEmpty());
  EXPECT_TRUE(ann->IsConnected());
  EXPECT_FALSE(ann->IsAnswerOwed());
  ann->SetLinkFault(LinkFault::None);
  EXPECT_TRUE(ann->IsAnswerOwed());
  EXPECT_THAT(TakeEvents(), ElementsAre("read"));
}

// A read of the device's copy answers on a stalled link from what the device has read before, though the service has
// moved on; a node that it has never seen waits for the service, as any read does.
TEST_F(ClientTest, AReadOfTheHeldCopyWaitsOnAStalledLinkOnlyForANodeNeverSeen) {
  service->Set("clans/c/score", 7);
  ASSERT_EQ(ann.Get("clans/c/score"), Value(7));
  service->Set("clans/c/score", 8);
  ann->SetLinkFault(LinkFault::Stall);
  for (const std::string path : {"clans/c/score", "clans/unseen"}) {
    ann->Reference(path).GetHeld(
        [&, path](Result<Snapshot> answer) { events.push_back(path + "=" + answer.Get().GetValue().ToJson()); });
  }
  EXPECT_THAT(TakeEvents(), ElementsAre("clans/c/score=7"));
  ann->SetLinkFault(LinkFault::None);
  EXPECT_THAT(TakeEvents(), ElementsAre("clans/unseen=null"));
}

// A link that stays open and answers nothing (a captive portal, a frozen server) must not hold a read for good.
TEST_F(ClientTest, AStalledLinkIsLostOnceAnAnswerIsFifteenSecondsOverdueAndKeepsItsWritesForWhenItAnswers) {
  const std::string coins = me + "/coins";
  ASSERT_TRUE(ann.Set(coins, 50).Ok());
  // Starts a read, without the Sync of ann.Get, which would dial again; the answer lands in what it gives.
  const auto read = [&](const std::string& path) {
    const auto result = std::make_shared<std::optional<Result<Snapshot>>>();
    ann->Reference(path).Get([result](Result<Snapshot> answer) { *result = std::move(answer); });
    ann->Poll();
    return result;
  };
  ann->SetLinkFault(LinkFault::Stall);
  RunPolling(60'000);
  EXPECT_TRUE(ann->IsConnected()) << "with nothing owed, a quiet link is no lost one";

  const auto unseen = read("clans/unseen");
  std::optional<bool> took;
  ann->Reference(coins).Set(Value::Take(20), [&](Result<> result) { took = result.Ok(); });
  now += 3'600'000;
  RunPolling(13'800);
  EXPECT_TRUE(ann->IsConnected()) << "an hour away counts as a second";
  EXPECT_EQ(*unseen, std::nullopt);
  RunPolling(500);
  EXPECT_FALSE(ann->IsConnected());
  ASSERT_TRUE(unseen->has_value()) << "the read is answered";
  EXPECT_EQ(CodeOf(unseen->value()), ErrorCode::Offline);
  EXPECT_EQ(CodeOf(read("clans/other")->value()), ErrorCode::Offline) << "while lost, a read fails at once";
  EXPECT_EQ(took, std::nullopt);
  EXPECT_EQ(read(coins)->value().Get().GetValue(), Value(30)) << "the spend waits, and shows";

  ann->SetLinkFault(LinkFault::None);
  RunPolling(5'000);
  ann->Sync();
  EXPECT_TRUE(ann->IsConnected());
  EXPECT_EQ(took, true);
  EXPECT_EQ(service->Get(coins), Value(30));
}

// The quiet counts from the later of the first pump and the last request that owes an answer: a call made on a stalled
// link gets its full 15 s, and a listen that ends gives none.
TEST_F(ClientTest, TheQuietOfAStalledLinkCountsFromTheLastRequestThatOwesAnAnswer) {
  const auto read = [](Client& client, const std::string& path) {
    const auto result = std::make_shared<std::optional<Result<Snapshot>>>();
    client.Reference(path).Get([result](Result<Snapshot> answer) { *result = std::move(answer); });
    return result;
  };
  // Polls as the game does every frame, a tenth of a second at a time.
  const auto poll = [&](Client& client, int64_t millis) {
    for (int64_t passed = 0; passed < millis; passed += 100) {
      client.Poll();
      now += 100;
    }
  };

  Client carl{Options("carl")};
  carl.SetLinkFault(LinkFault::Stall);
  const auto first = read(carl, "clans/first");
  poll(carl, 14'900);
  EXPECT_EQ(*first, std::nullopt) << "the hello has had less than 15 s";
  poll(carl, 200);
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(CodeOf(first->value()), ErrorCode::Offline);

  Client& annClient = *ann.operator->();
  annClient.SetLinkFault(LinkFault::Stall);
  const auto early = read(annClient, "clans/early");
  std::optional<Listener> listener = annClient.Reference("clans/watched").OnValue([](const Snapshot&) {});
  poll(annClient, 6'000);
  const auto late = read(annClient, "clans/late");
  poll(annClient, 6'000);
  listener.reset();
  poll(annClient, 8'900);
  EXPECT_TRUE(annClient.IsConnected()) << "the last read has had less than 15 s";
  EXPECT_EQ(*early, std::nullopt);
  poll(annClient, 200);
  EXPECT_FALSE(annClient.IsConnected());
  ASSERT_TRUE(late->has_value());
  EXPECT_EQ(CodeOf(late->value()), ErrorCode::Offline);
}

// A call made while the hello is still owed is not sent, yet it should still meet the screen's own 10 s bound first.
TEST_F(ClientTest, ACallMadeWhileTheHelloIsOwedOnAStalledLinkIsNotCutBeforeTenSeconds) {
  Client carl{Options("carl")};
  carl.SetLinkFault(LinkFault::Stall);
  for (int64_t passed = 0; passed < 8'000; passed += 100) {
    carl.Poll();
    now += 100;
  }
  const auto result = std::make_shared<std::optional<Result<Snapshot>>>();
  carl.Reference("clans/late").Get([result](Result<Snapshot> answer) { *result = std::move(answer); });
  for (int64_t passed = 0; passed < 9'900; passed += 100) {
    carl.Poll();
    now += 100;
  }
  EXPECT_EQ(*result, std::nullopt) << "the call has had less than 10 s, yet it is answered "
                                   << (result->has_value() && !result->value().Ok() ? result->value().Failure().what()
                                                                                    : "");
}

// A slow link: frames reach the client once their last byte has come through, and each piece before that is told, as
// the WebSocket transport tells it.
class SlowLink {
 public:
  // Those of a client that dials `service` through this link, with the service set to `clock`.
  ClientOptions For(ClientOptions options, std::shared_ptr<Service> service, std::function<int64_t()> clock) {
    Start();
    options.lockstep = false;
    options.transport = Over(EmbeddedTransport(std::move(service), std::move(clock)));
    return options;
  }
  Transport Over(Transport inner) {
    return [this, inner](std::shared_ptr<Mailbox> mailbox) {
      auto proxy = std::make_shared<Mailbox>();
      {
        const std::lock_guard lock(mutex);
        links.emplace_back(proxy, mailbox);
      }
      return inner(proxy);
    };
  }
  void Start() {
    forwarder = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::lock_guard lock(mutex);
        for (auto& [from, to] : links) {
          auto taken = from->Take(SIZE_MAX, std::chrono::milliseconds(0));
          if (!taken) continue;
          for (Mail& mail : *taken) {
            if (slow) {
              const size_t size = mail.text.size();
              onTheWay.push_back({std::move(mail), size, to});
            } else {
              to->Push(std::move(mail));
            }
          }
        }
      }
    });
  }
  void SetSlow(bool value) {
    const std::lock_guard lock(mutex);
    slow = value;
  }
  // Lets `bytes` through.
  void Carry(size_t bytes) {
    const std::lock_guard lock(mutex);
    while (!onTheWay.empty()) {
      auto& [mail, left, to] = onTheWay.front();
      if (to != links.back().second) {  // a connection the client has closed carries nothing more
        onTheWay.pop_front();
        continue;
      }
      const size_t through = std::min(bytes, left);
      left -= through;
      bytes -= through;
      if (left > 0) {
        if (through > 0) to->Push({.isPart = true});
        return;
      }
      to->Push(std::move(mail));
      onTheWay.pop_front();
    }
  }
  size_t Waiting() {
    const std::lock_guard lock(mutex);
    return onTheWay.size();
  }

 private:
  struct OnTheWay {
    Mail mail;
    size_t left;
    std::shared_ptr<Mailbox> to;
  };
  std::mutex mutex;
  std::vector<std::pair<std::shared_ptr<Mailbox>, std::shared_ptr<Mailbox>>> links;
  bool slow = false;
  std::deque<OnTheWay> onTheWay;
  std::jthread forwarder;
};

// A healthy link that is merely slow takes longer than the bound of silence to bring one frame: a read and a listen of
// 200 kB at 10 kB/s, and the 512 kB frames of a download at 270 kbit/s. Its bytes keep it alive.
TEST_F(ClientTest, ASlowLinkThatKeepsBringingBytesIsNeverTakenForLost) {
  for (const std::string clan : {"big", "large"}) {
    for (int i = 0; i < 4; ++i) {
      service->Commit({{fmt::format("clans/{}/m{}", clan, i), std::string(50'000, static_cast<char>('a' + i))}});
    }
  }
  const std::string file(2 * kContentPieceBytes, 'z');
  std::filesystem::create_directories(dir / "content/game");
  std::ofstream(dir / "content/game/data.bin") << file;
  SlowLink link;
  Player bob{link.For(Options("bob"), service, [this] { return now; })};
  bob->Sync();
  link.SetSlow(true);
  // Carries `bytes` every tenth of a second for at most two minutes, until `done`.
  const auto carry = [&](size_t bytes, const std::function<bool()>& done) {
    for (int step = 0; step < 1'200 && !done(); ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      now += 100;
      link.Carry(bytes);
      bob->Poll();
    }
  };

  const auto read = std::make_shared<std::optional<Result<Snapshot>>>();
  bob->Reference("clans/big").Get([read](Result<Snapshot> answer) { *read = std::move(answer); });
  bob->Poll();
  for (int i = 0; i < 200 && link.Waiting() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(link.Waiting(), 1u) << "the answer is on its way";
  carry(1'000, [&] { return read->has_value(); });
  ASSERT_TRUE(read->has_value()) << "no answer in 120 s";
  ASSERT_TRUE(read->value().Ok()) << read->value().Failure().what();
  EXPECT_EQ(read->value().Get().Child("m3").GetValue(), Value(std::string(50'000, 'd')));

  int heard = 0;
  const Listener listener =
      bob->Reference("clans/large").OnValue([&](const Snapshot& node) { heard += node.Child("m3").Exists(); });
  bob->Poll();
  carry(1'000, [&] { return heard > 0; });
  EXPECT_EQ(heard, 1) << "not heard in 120 s";

  const auto download = std::make_shared<std::optional<Result<std::string>>>();
  bob->DownloadFile("game/data.bin", [download](Result<std::string> answer) { *download = std::move(answer); });
  carry(3'400, [&] { return download->has_value(); });
  ASSERT_TRUE(download->has_value()) << "not downloaded in 120 s";
  ASSERT_TRUE(download->value().Ok()) << download->value().Failure().what();
  EXPECT_TRUE(download->value().Get() == file);
  EXPECT_TRUE(bob->IsConnected());
}

// An answer that came in while the game was busy for a second is read before the link is judged silent.
TEST_F(ClientTest, AnAnswerThatHasArrivedIsReadBeforeTheLinkIsTakenForLost) {
  service->Commit({{"clans/small/m", 1}});
  SlowLink link;
  Player bob{link.For(Options("bob"), service, [this] { return now; })};
  bob->Sync();
  link.SetSlow(true);
  const auto result = std::make_shared<std::optional<Result<Snapshot>>>();
  bob->Reference("clans/small").Get([result](Result<Snapshot> answer) { *result = std::move(answer); });
  bob->Poll();
  for (int i = 0; i < 200 && link.Waiting() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (int step = 0; step < 145; ++step) {
    now += 100;
    bob->Poll();
  }
  link.Carry(SIZE_MAX);  // the answer lands at 14.5 s, while a frame of the game takes a second
  now += 1'000;
  bob->Poll();
  ASSERT_TRUE(result->has_value());
  EXPECT_TRUE(result->value().Ok()) << result->value().Failure().what();
}

TEST_F(ClientTest, RemoteValuesCountOnlyOnceActivatedAndAreRemembered) {
  service->Commit({{"remoteConfig/ShowBgInter", 2}, {"remoteConfig/NativeADSwitch", "soon"}});
  const auto fetch = [&] { return ann.Await<std::monostate>([&](auto done) { ann->GetRemoteConfig().Fetch(done); }); };
  ann->GetRemoteConfig().SetDefaults({{"ShowBgInter", "7"}, {"NativeADSwitch", "1"}});
  ASSERT_TRUE(fetch().Ok());
  EXPECT_EQ(ann->GetRemoteConfig().GetLong("ShowBgInter"), 7);
  EXPECT_TRUE(ann->GetRemoteConfig().Activate());
  EXPECT_EQ(ann->GetRemoteConfig().GetLong("NativeADSwitch"), 1);

  ann.Restart();
  ann->SetLinkFault(LinkFault::Down);
  EXPECT_EQ(CodeOf(fetch()), ErrorCode::Offline);
  EXPECT_EQ(ann->GetRemoteConfig().LastFetchStatus(), RemoteConfig::FetchStatus::Failure);
  EXPECT_EQ(ann->GetRemoteConfig().GetLong("ShowBgInter"), 2);
}

TEST_F(ClientTest, TheRegionFollowsTheTimeZoneAndFailingThatTheLocale) {
  const auto lookUp = [&](const char* zone, const char* locale) {
    const Value place =
        Value::FromJson(ann.Await<std::string>([&](auto done) { ann->LookUpRegion(zone, locale, done); }).Get());
    return place["countryCode"].AsString() + "/" + place["city"].AsString() + "/" + place["currency"].AsString();
  };
  EXPECT_EQ(lookUp("America/New_York", "de_DE.UTF-8"), "US/New York/USD");
  EXPECT_EQ(lookUp("Etc/UTC", "ja_JP.UTF-8"), "JP//JPY");
  EXPECT_EQ(lookUp("../Nowhere", "C"), "//");
}

TEST_F(ClientTest, DownloadsArriveWholeAndStayInsideTheContentFolder) {
  std::string bytes(900'000, '\0');
  std::iota(bytes.begin(), bytes.end(), 0);
  std::filesystem::create_directories(dir / "content/game");
  std::ofstream(dir / "content/game/data.bin") << bytes;
  std::ofstream(dir / "secret") << "secret";
  std::filesystem::create_symlink(dir / "secret", dir / "content/link");
  std::vector<uint64_t> progress;
  const auto download = [&](std::string name) {
    return ann.Await<std::string>([&](auto done) {
      ann->DownloadFile(name, done, [&](uint64_t received, uint64_t) { progress.push_back(received); });
    });
  };
  EXPECT_TRUE(download("game/data.bin").Get() == bytes);
  EXPECT_THAT(progress, ElementsAre(testing::Lt(bytes.size()), testing::_, bytes.size()));
  for (const std::string& name :
       std::vector<std::string>{"../secret", "game/../../secret", dir / "secret", "link", "game", "", "none"}) {
    EXPECT_FALSE(download(name).Ok()) << name;
  }
}

// A piece of a file is one large frame, which a slow link brings long after a read would have been given up on.
// A download gives a stalled link no more time than a read: both fail offline at 15 s, and a download comes whole once
// the link answers again.
TEST_F(ClientTest, ADownloadOnAStalledLinkIsLostAsSoonAsAReadBesideIt) {
  const std::string bytes(100'000, 'z');
  std::filesystem::create_directories(dir / "content/game");
  std::ofstream(dir / "content/game/data.bin") << bytes;
  const auto download = [&] {
    const auto result = std::make_shared<std::optional<Result<std::string>>>();
    ann->DownloadFile("game/data.bin", [result](Result<std::string> answer) { *result = std::move(answer); });
    return result;
  };
  ann->SetLinkFault(LinkFault::Stall);
  const auto stalled = download();
  const auto read = std::make_shared<std::optional<Result<Snapshot>>>();
  ann->Reference("clans/unseen").Get([read](Result<Snapshot> answer) { *read = std::move(answer); });
  RunPolling(14'800);
  EXPECT_TRUE(ann->IsConnected());
  EXPECT_EQ(*read, std::nullopt);
  RunPolling(300);
  EXPECT_FALSE(ann->IsConnected());
  ASSERT_TRUE(read->has_value()) << "the read is answered";
  EXPECT_EQ(CodeOf(read->value()), ErrorCode::Offline);
  ASSERT_TRUE(stalled->has_value());
  EXPECT_EQ(CodeOf(stalled->value()), ErrorCode::Offline);

  ann->SetLinkFault(LinkFault::None);
  ann->Sync();
  const auto whole = download();
  ann->Sync();
  ASSERT_TRUE(whole->has_value());
  EXPECT_TRUE(whole->value().Get() == bytes);
}

// The service may hold a piece of a file behind those of other connections from the same address and send nothing
// meanwhile, so a link that owes only pieces has 120 s; once anything else is owed, it has 15 s from that request.
TEST_F(ClientTest, ALinkThatOwesOnlyPiecesOfAFileWaitsLongerForThemThanForAnythingElse) {
  std::filesystem::create_directories(dir / "content/game");
  std::ofstream(dir / "content/game/data.bin") << std::string(100'000, 'z');
  ann->SetLinkFault(LinkFault::Stall);
  const auto download = std::make_shared<std::optional<Result<std::string>>>();
  ann->DownloadFile("game/data.bin", [download](Result<std::string> answer) { *download = std::move(answer); });
  RunPolling(119'800);
  EXPECT_TRUE(ann->IsConnected()) << "a piece alone has had less than 120 s";
  EXPECT_EQ(*download, std::nullopt);
  RunPolling(300);
  EXPECT_FALSE(ann->IsConnected());
  ASSERT_TRUE(download->has_value());
  EXPECT_EQ(CodeOf(download->value()), ErrorCode::Offline);

  ann->SetLinkFault(LinkFault::None);
  ann->Sync();
  ann->SetLinkFault(LinkFault::Stall);
  const auto second = std::make_shared<std::optional<Result<std::string>>>();
  ann->DownloadFile("game/data.bin", [second](Result<std::string> answer) { *second = std::move(answer); });
  RunPolling(60'000);
  const auto read = std::make_shared<std::optional<Result<Snapshot>>>();
  ann->Reference("clans/unseen").Get([read](Result<Snapshot> answer) { *read = std::move(answer); });
  RunPolling(14'800);
  EXPECT_TRUE(ann->IsConnected()) << "the read has had less than 15 s";
  RunPolling(300);
  EXPECT_FALSE(ann->IsConnected()) << "a read beside the piece is owed for 15 s";
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(CodeOf(read->value()), ErrorCode::Offline);
  ASSERT_TRUE(second->has_value());
  EXPECT_EQ(CodeOf(second->value()), ErrorCode::Offline);
}

// A server that says a file is larger than the manifest does, or larger than a file of no known size may be, gets no
// room for it, and a download that was given up on asks for nothing more, so that a second attempt never runs beside
// it.
TEST_F(ClientTest, ADownloadKeepsToTheSizeItExpectsAndEndsWhenStopped) {
  std::filesystem::create_directories(dir / "content/game");
  std::ofstream(dir / "content/game/data.bin") << std::string(900'000, 'x');
  const auto download = [&](Client::DownloadLimits limits, std::function<void(uint64_t)> progress = {}) {
    return ann.Await<std::string>([&](auto done) {
      ann->DownloadFile(
          "game/data.bin", done,
          [&](uint64_t received, uint64_t) {
            if (progress) progress(received);
          },
          limits);
    });
  };
  std::vector<uint64_t> received;
  const Result<std::string> larger = download({.size = 4'000'000}, [&](uint64_t bytes) { received.push_back(bytes); });
  EXPECT_EQ(CodeOf(larger), ErrorCode::Protocol);
  EXPECT_THAT(larger.Failure().what(), testing::HasSubstr("900000 bytes long on the server rather than 4000000"));
  EXPECT_TRUE(received.empty()) << "nothing was kept of it";
  const Result<std::string> unbounded = download({.most = 100'000}, [&](uint64_t bytes) { received.push_back(bytes); });
  EXPECT_EQ(CodeOf(unbounded), ErrorCode::Protocol);
  EXPECT_THAT(unbounded.Failure().what(), testing::HasSubstr("900000 bytes long on the server, more than the 100000"));
  EXPECT_TRUE(received.empty()) << "a file of no known size gets no room past its bound";

  const auto stop = std::make_shared<std::atomic<bool>>(false);
  received.clear();
  const Result<std::string> stopped = download({.size = 900'000, .stop = stop}, [&](uint64_t bytes) {
    received.push_back(bytes);
    *stop = true;
  });
  EXPECT_EQ(CodeOf(stopped), ErrorCode::Offline);
  EXPECT_EQ(received.size(), 1) << "no piece is asked for once it is stopped";
  EXPECT_TRUE(download({.size = 900'000}).Ok());

  // A file that a manifest and the server both say is large takes room only as its bytes come: whatever size the
  // server claims, its first piece makes room for a part of it. A claim well past that part shows it, with a file
  // that any disk holds, whether or not its file system keeps files sparse.
  constexpr uint64_t kClaimed = 256 << 20;
  std::filesystem::resize_file(dir / "content/game/data.bin", kClaimed);
  received.clear();
  *stop = false;
  const int64_t heapBefore = HeapBytes();
  int64_t heldAtFirstPiece = 0;
  const Result<std::string> large = download({.size = kClaimed, .stop = stop}, [&](uint64_t bytes) {
    received.push_back(bytes);
    heldAtFirstPiece = HeapBytes() - heapBefore;
    *stop = true;
  });
  EXPECT_EQ(CodeOf(large), ErrorCode::Offline);
  EXPECT_EQ(received.size(), 1);
  EXPECT_LT(heldAtFirstPiece, static_cast<int64_t>(kClaimed / 2)) << "room for the whole file at its first piece";
}

TEST(EmbeddedServiceTest, DamagedFilesAreSetAsideAndThePlayerKeepsTheAccount) {
  const os::TempFolder dir;
  const ClientOptions options{.dataDir = dir / "game"};
  const std::string uid = Player(options).Uid();
  for (const char* file : {"game/realtime/store.db", "game/realtime/embedded/cache.db"}) {
    std::fstream(dir / file, std::ios::in | std::ios::out).seekp(4096) << std::string(4096, 'x');
  }
  Player again(options);
  EXPECT_TRUE(again.Set("users/" + uid + "/coins", 1).Ok());
  EXPECT_EQ(again.Uid(), uid);
  EXPECT_TRUE(std::filesystem::exists(dir / "game/realtime/store.db.bad"));
}

TEST(EmbeddedServiceTest, ADamagedStoreOrALostSignInComesBackAsAtTheLastCleanExit) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  } cases[] = {
      {"a damaged store",
       [](const std::filesystem::path& game) {
         std::fstream(game / "realtime/store.db", std::ios::in | std::ios::out).seekp(4096) << std::string(4096, 'x');
       }},
      {"a removed store",
       [](const std::filesystem::path& game) {
         for (const char* file : {"realtime/store.db", "realtime/store.db-wal", "realtime/store.db-shm"}) {
           std::filesystem::remove(game / file);
         }
       }},
      {"a lost sign-in",
       [](const std::filesystem::path& game) { std::filesystem::remove(game / "realtime/embedded/sign-in.json"); }},
      {"a damaged sign-in",
       [](const std::filesystem::path& game) { std::ofstream(game / "realtime/embedded/sign-in.json") << "{\"tok"; }},
      {"a folder in the store's place",
       [](const std::filesystem::path& game) {
         std::filesystem::remove(game / "realtime/store.db");
         std::filesystem::create_directories(game / "realtime/store.db/inner");
       }},
      {"a folder in the cache's place",
       [](const std::filesystem::path& game) {
         std::filesystem::remove(game / "realtime/embedded/cache.db");
         std::filesystem::create_directories(game / "realtime/embedded/cache.db/inner");
       }},
      {"a sign-in nested 100,000 deep",
       [](const std::filesystem::path& game) {
         std::ofstream(game / "realtime/embedded/sign-in.json") << std::string(100'000, '[');
       }},
  };
  for (const auto& [name, damage] : cases) {
    const os::TempFolder dir;
    const ClientOptions options{.dataDir = dir / "game"};
    std::string uid;
    {
      Player player(options);
      uid = player.Uid();
      ASSERT_TRUE(player.Set("users/" + uid + "/currency", 4321).Ok());
    }
    damage(dir / "game");
    Player again(options);
    EXPECT_EQ(again.Uid(), uid) << name;
    EXPECT_EQ(again.Get("users/" + uid + "/currency"), Value(4321)) << name;
  }
}

// A store set aside is never replaced by one set aside later, nor is its journal, and the start goes on: the player's
// store comes back from its copy, and says so without saying that a new one is started.
TEST(EmbeddedServiceTest, AStoreSetAsideStaysAsItWasWhenAnotherIsSetAside) {
  namespace fs = std::filesystem;
  const struct {
    const char* store;
    bool isFolder;
  } cases[] = {{"store.db", true}, {"store.db", false}, {"embedded/cache.db", true}, {"embedded/cache.db", false}};
  for (const auto& [name, isFolder] : cases) {
    const os::TempFolder dir;
    const ClientOptions options{.dataDir = dir / "game"};
    const std::string store = (dir / "game/realtime" / name).string();
    const std::string label = std::string(name) + (isFolder ? " a folder" : " damaged");
    std::string uid;
    {
      Player player(options);
      uid = player.Uid();
      ASSERT_TRUE(player.Set("users/" + uid + "/currency", 4321).Ok());
    }
    for (const char* earlier : {".bad", ".bad-wal"}) std::ofstream(store + earlier) << "earlier";
    if (isFolder) {
      fs::remove(store);
      fs::create_directories(store + "/inner");
    } else {
      std::fstream(store, std::ios::in | std::ios::out).seekp(4096) << std::string(4096, 'x');
    }
    std::ofstream(store + "-wal") << "lost";
    testing::internal::CaptureStderr();
    {
      Player again(options);
      EXPECT_EQ(again.Uid(), uid) << label;
      EXPECT_EQ(again.Get("users/" + uid + "/currency"), Value(4321)) << label;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* earlier : {".bad", ".bad-wal"}) EXPECT_EQ(ReadFile(store + earlier), "earlier") << label;
    EXPECT_EQ(fs::is_directory(store + ".bad2/inner"), isFolder) << label;
    // What SQLite leaves of a journal that it could not read is its own affair.
    if (isFolder) EXPECT_EQ(ReadFile(store + ".bad2-wal"), "lost") << label;
    EXPECT_THAT(log, testing::HasSubstr("kept as " + store + ".bad2")) << label;
    if (std::string(name) == "store.db") {
      EXPECT_THAT(log, testing::Not(testing::HasSubstr("starting a new one"))) << label << ": " << log;
    }
  }
}

// A new world starts in the place of the player's store only where no copy of it was made, and the log says so wherever
// there was a store before; a first start says nothing of it.
TEST(EmbeddedServiceTest, ANewWorldInThePlaceOfAStoreWithNoCopyIsLogged) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* said;
  } cases[] = {
      {"a lost store", [](const fs::path& store) { fs::remove(store); },
       "store.db is missing, and no copy of it was made; starting a new one"},
      {"a folder in its place",
       [](const fs::path& store) {
         fs::remove(store);
         fs::create_directories(store / "inner");
       },
       "No copy of store.db was made; starting a new one"},
      {"a damaged store", [](const fs::path& store) { std::ofstream(store, std::ios::trunc) << "junk"; },
       "No copy of store.db was made; starting a new one"},
      {"a first start", [](const fs::path& store) { fs::remove_all(store.parent_path().parent_path()); }, nullptr},
      // What is no file in the copy's place is no copy, and the start goes on as where there is none.
      {"a folder in the copy's place",
       [](const fs::path& store) {
         std::ofstream(store, std::ios::trunc) << "junk";
         fs::create_directories(store.string() + ".backup/inner");
       },
       "store.db.backup is not a file, so it is no copy; it is left where it is"},
      {"a broken link in the copy's place",
       [](const fs::path& store) {
         fs::remove(store);
         fs::create_symlink("/nowhere/at/all", store.string() + ".backup");
       },
       "store.db.backup is not a file, so it is no copy; it is left where it is"},
      {"a pipe in the copy's place",
       [](const fs::path& store) {
         std::ofstream(store, std::ios::trunc) << "junk";
         ASSERT_EQ(mkfifo((store.string() + ".backup").c_str(), 0600), 0);
       },
       "store.db.backup is not a file, so it is no copy; it is left where it is"},
  };
  for (const auto& [name, spoil, said] : cases) {
    const os::TempFolder dir;
    const ClientOptions options{.dataDir = dir / "game"};
    const fs::path store = dir / "game/realtime/store.db";
    std::string coins;
    {
      Player player(options);
      coins = "users/" + player.Uid() + "/coins";
      ASSERT_TRUE(player.Set(coins, 3).Ok());
    }
    fs::remove(store.string() + ".backup");
    spoil(store);
    testing::internal::CaptureStderr();
    {
      Player again(options);
      EXPECT_EQ(again.Get(coins), Value()) << name;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    if (said) {
      EXPECT_THAT(log, testing::HasSubstr(said)) << name << ": " << log;
    } else {
      EXPECT_THAT(log, testing::Not(testing::HasSubstr("copy"))) << name << ": " << log;
    }
  }
}

// A row of the client's own store that its disk has damaged costs that row and not the start of the game: a cache
// entry is asked of the service again, and an unsent write that cannot be read stays on the disk, unsent.
TEST(EmbeddedServiceTest, ADamagedRowOfTheCacheOrOfTheUnsentWritesCostsOnlyThatRow) {
  const os::TempFolder dir;
  const ClientOptions options{.dataDir = dir / "game"};
  const std::string uid = Player(options).Uid();
  const std::string coins = "users/" + uid + "/coins";
  ASSERT_TRUE(Player(options).Set(coins, 7).Ok());
  const std::string write = "writes/" + uid + "/0000000000000000001";
  {
    LocalState state(dir / "game/realtime/embedded");
    const Value change = Value::Of({{"0", Value::Of({{"p", "users//coins"}, {"v", 9}})}});
    state.Save({{"cache/users/" + uid, Value::Of({{"path", "users/." + uid}, {"run", 1}, {"value", 1}})},
                {write, Value::Of({{"writer", "nESkQatqVpQT"}, {"id", 1}, {"time", 1}, {"changes", change}})}});
  }
  {
    Player again(options);
    EXPECT_EQ(again.Uid(), uid);
    EXPECT_EQ(again.Get(coins), Value(7));
    EXPECT_TRUE(again.Set(coins, 8).Ok());
    again.Restart();
    EXPECT_EQ(again.Get(coins), Value(8));
  }
  LocalState state(dir / "game/realtime/embedded");
  EXPECT_EQ(state.Load("writes/").count(write.substr(std::string_view("writes/").size())), 1);
}

// Hands the client what the service sends only after `change` has had its way with each frame, as a broken or hostile
// server would.
class ChangedOnTheWay : public testing::Test {
 protected:
  // The client's end of the connection, as the service sees it.
  class ToClient final : public Peer {
   public:
    ToClient(std::shared_ptr<Mailbox> mailbox, ChangedOnTheWay& test) : mailbox(std::move(mailbox)), test(test) {}
    void Send(std::string frame) override { mailbox->Push({test.Changed(std::move(frame))}); }
    void Close() override { mailbox->Push({"The service closed the connection", true}); }

   private:
    std::shared_ptr<Mailbox> mailbox;
    ChangedOnTheWay& test;
  };
  // Answers the next `busyWrites` writes as busy, as the service does when it is too busy to judge them, judging none,
  // and holds the device's later writes behind each as the service does: busy too, until it comes again or is given
  // up. Swallows writes while `isSwallowing`.
  class ToService final : public Peer {
   public:
    ToService(std::shared_ptr<Service> service, std::shared_ptr<Peer> client, ChangedOnTheWay& test)
        : service(std::move(service)), client(client), id(this->service->Connect(std::move(client))), test(test) {}
    void Send(std::string frame) override {
      if (const Request request = ParseRequest(frame); request.op == Request::Op::Write) {
        test.sentWrites.push_back({request.id, std::chrono::steady_clock::now()});
        if (test.isSwallowing) return;
        const bool isHeld = held && request.id > *held && request.args["oldest"].AsInt() <= *held;
        if (!isHeld && (!held || request.id >= *held)) held.reset();
        if (isHeld || test.busyWrites > 0) {
          if (!isHeld) held = (--test.busyWrites, request.id);
          const Error busy(ErrorCode::Busy, "The server is busy with this address's writes; try again in a moment");
          return client->Send("[" + Encode(Answer{.kind = Answer::Kind::Ack, .id = request.id, .error = busy}) + "]");
        }
        test.judgedWrites.push_back(request.id);
      }
      service->Receive(id, std::move(frame));
    }
    void Close() override { service->Disconnect(id); }

   private:
    std::shared_ptr<Service> service;
    std::shared_ptr<Peer> client;
    Service::ConnectionId id;
    ChangedOnTheWay& test;
    std::optional<int64_t> held;
  };

  ClientOptions Options(const std::string& name) {
    return {.dataDir = dir / name,
            .now = [] { return kTestTime; },
            .lockstep = true,
            .service = service,
            .transport = [this](std::shared_ptr<Mailbox> mailbox) -> std::shared_ptr<Peer> {
              return std::make_shared<ToService>(service, std::make_shared<ToClient>(std::move(mailbox), *this), *this);
            }};
  }

  static std::function<std::string(std::string)> Replacing(std::string from, std::string to) {
    return [=](std::string frame) {
      for (size_t at = frame.find(from); at != std::string::npos; at = frame.find(from, at + to.size())) {
        frame.replace(at, from.size(), to);
      }
      return frame;
    };
  }

  // The service's thread sends through `change` while the test's thread replaces it.
  void Change(std::function<std::string(std::string)> to) {
    const std::lock_guard lock(changing);
    change = std::move(to);
  }
  std::string Changed(std::string frame) {
    const std::lock_guard lock(changing);
    return change(std::move(frame));
  }

  os::TempFolder dir;
  // Before the service, whose thread may send until it is gone.
  std::mutex changing;
  std::function<std::string(std::string)> change = [](std::string frame) { return frame; };
  // Polls a client that is not in lockstep for about this long.
  static void PollFor(Player& player, std::chrono::milliseconds span) {
    for (const auto end = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < end;) {
      player->Poll();
      std::this_thread::sleep_for(10ms);
    }
  }
  // How often each write was sent.
  std::map<int64_t, int> Sends() const {
    std::map<int64_t, int> sends;
    for (const auto& [id, when] : sentWrites) ++sends[id];
    return sends;
  }

  // On the client's thread.
  int busyWrites = 0;
  bool isSwallowing = false;
  std::vector<std::pair<int64_t, std::chrono::steady_clock::time_point>> sentWrites;
  std::vector<int64_t> judgedWrites;
  std::shared_ptr<Service> service = std::make_shared<Service>(ServiceOptions{.store = ":memory:"});
};

// What a broken or hostile server puts in place of a name on its way to the client crashes nothing and hangs nothing.
// The client keeps a value that it can read as it came, and of a frame that it cannot read keeps nothing, so that the
// next start finds in its cache either that value or the last one that it had, and never anything else.
TEST_F(ChangedOnTheWay, WhateverComesInPlaceOfAValueIsKeptAsItCameOrNotAtAll) {
  const std::string huge(8 << 20, 'x');
  const struct {
    const char* name;
    std::string sent;
    std::optional<Value> kept;
  } cases[] = {
      {"control characters", R"("\u0000\u0007\n\u202eAnn")",
       Value(std::string("\0\a\n\u202e"
                         "Ann",
                         9))},
      {"a huge text", '"' + huge + '"', Value(huge)},
      {"a number too large for any integer", "123456789012345678901234567890", Value(1.2345678901234568e29)},
      {"the most negative integer", "-9223372036854775808", Value(std::numeric_limits<int64_t>::min())},
      {"a record in place of a text", R"({"a":{"b":[1,2,{"c":null}]}})", Json("{'a':{'b':{'0':1,'1':2}}}")},
      {"bytes that are not UTF-8", "\"\xff\xfe\xc0\x80\"", std::nullopt},
      {"a lone surrogate", R"("\ud800")", std::nullopt},
      {"a number beyond any double", "1e999", std::nullopt},
      {"arrays nested 100,000 deep", std::string(100'000, '[') + std::string(100'000, ']'), std::nullopt},
      {"a frame cut short", "\"Ann", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (int number = 0; const auto& [name, sent, kept] : cases) {
    Player player(Options(fmt::format("player{}", number++)));
    const std::string path = "users/" + player.Uid() + "/name";
    ASSERT_TRUE(player.Set(path, "Ann").Ok()) << name;
    Change(Replacing(R"("HOSTILE")", sent));
    service->Set(path, "HOSTILE");
    player->Sync();
    const Result<Snapshot> read = player.TryGet(path);
    if (read.Ok()) EXPECT_EQ(read.Get().GetValue(), kept.value_or(Value("Ann"))) << name;
    // Offline from the start, the next run reads its cache.
    Change([](std::string) { return std::string("not a frame"); });
    player.Restart();
    EXPECT_EQ(player.Get(path), kept.value_or(Value("Ann"))) << name;
    Change([](std::string frame) { return frame; });
  }
}

// A clock that the service's answers do not give as a whole number is none: a fetch of it fails, and the client's
// stand-in for the service's time in a write still unanswered is the device's, where either would otherwise read as
// 1970 and pass for the service's.
TEST_F(ChangedOnTheWay, AServiceClockThatIsNoWholeNumberIsNone) {
  const std::string time = std::to_string(kTestTime);
  const std::string sents[] = {'"' + time + '"', time + ".5", "null", R"({"t":1})"};
  for (int number = 0; const std::string& sent : sents) {
    Change(Replacing(time, sent));
    Player ann(Options(fmt::format("player{}", number++)));
    const Result<int64_t> fetched = ann.Await<int64_t>([&](auto done) { ann->FetchServerTime(done); });
    EXPECT_FALSE(fetched.Ok()) << sent;
    if (!fetched.Ok()) EXPECT_EQ(fetched.Failure().Code(), ErrorCode::Protocol) << sent;

    const std::string stamp = "users/" + ann.Uid() + "/stamp";
    ann->SetLinkFault(LinkFault::Down);
    ann->Reference(stamp).Set(Value::ServerTime());
    EXPECT_EQ(ann.Get(stamp), Value(kTestTime)) << sent;
    ann->SetLinkFault(LinkFault::None);
    ann->Sync();
  }
}

// A write that the service was too busy to judge stays on the device, with those sent behind it, and all go again
// after a moment, in their order: each completes once, as it was applied once.
TEST_F(ChangedOnTheWay, WritesThatTheServiceWasTooBusyToJudgeGoAgainAndCountOnce) {
  Player ann(Options("ann"));
  const std::string coins = "users/" + ann.Uid() + "/coins";
  ASSERT_TRUE(ann.Set(coins, 1).Ok());
  std::vector<bool> outcomes;
  const auto note = [&](Result<> result) { outcomes.push_back(result.Ok()); };
  busyWrites = 2;
  ann->Reference(coins).Set(10, note);
  ann->Reference(coins).Set(Value::Increment(5), note);
  ann->Sync();
  EXPECT_EQ(busyWrites, 0);
  EXPECT_THAT(outcomes, ElementsAre(true, true));
  EXPECT_EQ(service->Get(coins), Value(15));
  EXPECT_EQ(ann.Get(coins), Value(15));
}

// A write that stays busy goes again alone, waiting twice as long each time, and those behind it, which the service
// holds, go once it is answered: each once, in their order.
TEST_F(ChangedOnTheWay, AWriteThatStaysBusyGoesAgainAloneAndLessOftenAndThoseBehindItFollowInOrder) {
  Player ann(Options("ann"));
  const std::string coins = "users/" + ann.Uid() + "/coins";
  ASSERT_TRUE(ann.Set(coins, 0).Ok());
  sentWrites.clear();
  judgedWrites.clear();
  std::vector<int> landed;
  busyWrites = 3;
  for (int number = 0; number < 20; ++number) {
    ann->Reference(coins).Set(Value::Increment(1), [&, number](Result<> result) {
      if (result.Ok()) landed.push_back(number);
    });
  }
  ann->Sync();
  ASSERT_FALSE(sentWrites.empty());
  const int64_t first = sentWrites.front().first;
  std::map<int64_t, int> expected{{first, 4}};
  std::vector<int64_t> inOrder;
  for (int64_t id = first; id < first + 20; ++id) {
    if (id > first) expected[id] = 2;
    inOrder.push_back(id);
  }
  EXPECT_EQ(Sends(), expected);
  EXPECT_EQ(judgedWrites, inOrder);
  EXPECT_EQ(landed, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(service->Get(coins), Value(20));
  std::vector<std::chrono::steady_clock::time_point> resends;
  for (const auto& [id, when] : sentWrites) {
    if (id == first) resends.push_back(when);
  }
  ASSERT_EQ(resends.size(), 4U);
  for (size_t at = 1; at < resends.size(); ++at)
    EXPECT_GE(resends[at] - resends[at - 1], std::chrono::milliseconds(125 << at)) << at;
}

// A frame in lockstep waits for the service's answers but not through a busy write's moment before it goes again: a
// service that stayed busy would hold every frame. Sync still waits until the write lands.
TEST_F(ChangedOnTheWay, AFrameInLockstepDoesNotWaitForABusyWriteToGoAgain) {
  Player ann(Options("ann"));
  const std::string coins = "users/" + ann.Uid() + "/coins";
  ASSERT_TRUE(ann.Set(coins, 0).Ok());
  sentWrites.clear();
  busyWrites = 3;
  ann->Reference(coins).Set(Value::Increment(1), {});
  ann->Poll();
  ann->Poll();
  EXPECT_EQ(sentWrites.size(), 1U);
  EXPECT_EQ(service->Get(coins), Value(0));
  ann->Sync();
  EXPECT_EQ(sentWrites.size(), 4U);
  EXPECT_EQ(service->Get(coins), Value(1));
}

// A client that is not in lockstep, whose next write the service is too busy to judge.
class BusyWhileUnstepped : public ChangedOnTheWay {
 protected:
  void SetUp() override {
    ClientOptions options = Options("ann");
    options.lockstep = false;
    player = std::make_unique<Player>(options);
    coins = "users/" + player->Uid() + "/coins";
    ASSERT_TRUE(player->Set(coins, 0).Ok());
    busyWrites = 1;
  }

  std::unique_ptr<Player> player;
  std::string coins;
};

// The moment before a busy write goes again counts from its answer: the service's answers to the writes that a player
// keeps making behind it do not put it off.
TEST_F(BusyWhileUnstepped, ABusyWriteGoesAgainAMomentAfterItsAnswerHoweverOftenThePlayerWrites) {
  Player& ann = *player;
  for (int number = 0; number < 15; ++number) {
    ann->Reference(coins).Set(Value::Increment(1), {});
    PollFor(ann, 100ms);
  }
  EXPECT_GE(service->Get(coins).AsInt(), 10);
  ann->Sync();
  EXPECT_EQ(service->Get(coins), Value(15));
}

// A purge drops a busy write's resend with it: a write made after it goes once.
TEST_F(BusyWhileUnstepped, APurgeDropsTheResendOfABusyWrite) {
  Player& ann = *player;
  std::optional<ErrorCode> purged;
  ann->Reference(coins).Set(Value::Increment(1), [&](Result<> result) { purged = CodeOf(result); });
  PollFor(ann, 50ms);
  ann->PurgeOutstandingWrites();
  PollFor(ann, 10ms);
  EXPECT_EQ(purged, ErrorCode::WriteCanceled);
  isSwallowing = true;
  sentWrites.clear();
  ann->Reference(coins).Set(Value::Increment(2), {});
  PollFor(ann, 600ms);
  EXPECT_EQ(sentWrites.size(), 1U);
}

// A hello that gives a time that no clock shows leaves the device's clock to stand in for the server's.
TEST_F(ChangedOnTheWay, AServerTimeThatNoClockShowsLeavesTheDevicesClockInItsPlace) {
  for (const char* time : {"-9223372036854775808", "9223372036854775807", "-1", "253402300800000"}) {
    Player player(Options(std::string("player") + time));
    const std::string path = "users/" + player.Uid() + "/seen";
    Change([&](std::string frame) {
      return std::regex_replace(frame, std::regex(R"("time":-?\d+)"), "\"time\":" + std::string(time));
    });
    player.Restart();
    player->Sync();
    player->SetLinkFault(LinkFault::Stall);
    player->Reference(path).Set(Value::ServerTime(), {});
    EXPECT_EQ(player.Get(path), Value(kTestTime)) << time;
    Change([](std::string frame) { return frame; });
  }
}

// The game with its data folder on a small filesystem of its own, which a test fills, frees or makes read-only.
class GameOnASmallDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (!disk.IsMounted()) GTEST_SKIP() << "a small disk takes the right to mount one";
  }
  void FreeRoom() const { std::filesystem::remove(dir / "small/ballast"); }
  // After a fill, gives back this much of what it took.
  void LeaveRoom(std::uintmax_t bytes) const {
    const std::filesystem::path ballast = dir / "small/ballast";
    std::filesystem::resize_file(ballast, std::filesystem::file_size(ballast) - bytes);
  }
  void Remount(unsigned long flags) const {
    ASSERT_EQ(mount("tmpfs", (dir / "small").c_str(), "tmpfs", MS_REMOUNT | flags, nullptr), 0);
  }

  const os::TempFolder dir;
  const SmallDisk disk{dir / "small", 32};
  const std::filesystem::path game = dir / "small/game";
  const ClientOptions options{.dataDir = game, .lockstep = true};
};

// A full disk spends the room kept aside on the player's progress rather than refuse it or the start; the next start
// with room to spare keeps it aside again.
TEST_F(GameOnASmallDisk, AFullDiskSpendsTheRoomKeptAsideOnThePlayersProgress) {
  std::string user;
  {
    Player player(options);
    user = "users/" + player.Uid() + "/";
    ASSERT_TRUE(player.Set(user + "coins", 1).Ok());
  }
  for (const auto& reserve : Reserves(game)) ASSERT_TRUE(std::filesystem::exists(reserve)) << reserve;
  disk.Fill();
  // The stores' journals went as they closed, and opening them needs room too.
  Player player(options);
  EXPECT_EQ(player.Get(user + "coins"), Value(1));
  EXPECT_TRUE(player.Set(user + "coins", Value::Increment(5)).Ok());
  EXPECT_TRUE(player.Set(user + "complete", std::string(400, 'a')).Ok());
  player.Restart();
  EXPECT_EQ(player.Get(user + "coins"), Value(6));
  EXPECT_EQ(player.Get(user + "complete"), Value(std::string(400, 'a')));

  FreeRoom();
  player.Restart();
  for (const auto& reserve : Reserves(game)) EXPECT_TRUE(std::filesystem::exists(reserve)) << reserve;
  EXPECT_EQ(player.Get(user + "coins"), Value(6));
}

// However little room is left, a start spends the room kept aside rather than stop while any of it is there.
TEST_F(GameOnASmallDisk, AStartOnANearlyFullDiskSpendsTheRoomKeptAside) {
  std::string coins;
  {
    Player player(options);
    coins = "users/" + player.Uid() + "/coins";
    ASSERT_TRUE(player.Set(coins, 1).Ok());
  }
  for (const std::uintmax_t kibibytes : {16, 32, 48, 64, 96}) {
    for (const auto& reserve : Reserves(game)) ASSERT_TRUE(std::filesystem::exists(reserve)) << reserve;
    disk.Fill();
    LeaveRoom(kibibytes << 10);
    try {
      Player player(options);
      EXPECT_EQ(player.Get(coins), Value(1)) << kibibytes << " KiB left";
    } catch (const Error& error) {
      ADD_FAILURE() << kibibytes << " KiB left: " << error.what();
    }
    FreeRoom();
    // Keeps the room aside again.
    Player{options};
  }
}

// A store lost or damaged on a nearly full disk never gives way to a new world while its copy is there, since the new
// world's first copy would replace it: the room kept aside is spent to bring the copy back, and where none is left, the
// start stops until the player frees some space, and then the copy comes back. What the full disk leaves of the copy is
// never taken for a damaged store.
TEST_F(GameOnASmallDisk, ALostOrDamagedStoreOnANearlyFullDiskComesBackFromItsCopyOrStopsTheStart) {
  const std::string store = (game / "realtime/store.db").string();
  std::string coins;
  {
    Player player(options);
    coins = "users/" + player.Uid() + "/coins";
    ASSERT_TRUE(player.Set(coins, 7).Ok());
  }
  ASSERT_TRUE(std::filesystem::exists(store + ".backup"));
  const struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"lost", [&] { std::filesystem::remove(store); }},
      {"damaged", [&] { std::ofstream(store, std::ios::trunc) << std::string(8 << 10, 'x'); }},
  };
  for (const auto& [name, spoil] : cases) {
    for (const bool isRoomKeptAside : {true, false}) {
      for (std::uintmax_t kibibytes = 0; kibibytes <= 80; kibibytes += 8) {
        const std::string label =
            fmt::format("{}, {} KiB left{}", name, kibibytes, isRoomKeptAside ? "" : ", none kept aside");
        spoil();
        if (!isRoomKeptAside) SpendReserves(game);
        disk.Fill();
        LeaveRoom(kibibytes << 10);
        testing::internal::CaptureStderr();
        try {
          Player player(options);
          EXPECT_EQ(player.Get(coins), Value(7)) << label;
        } catch (const Error& error) {
          EXPECT_FALSE(isRoomKeptAside) << label << ": " << error.what();
          EXPECT_THAT(error.what(), testing::AnyOf(testing::HasSubstr(store + ".backup cannot be brought back"),
                                                   testing::HasSubstr("is full")))
              << label;
        }
        const std::string log = testing::internal::GetCapturedStderr();
        std::size_t damaged = 0;
        for (std::size_t at = log.find("is damaged"); at != std::string::npos; at = log.find("is damaged", at + 1)) {
          ++damaged;
        }
        // The damage that the test made, where the start came as far as the store.
        EXPECT_LE(damaged, std::string(name) == "damaged" ? 1 : 0) << label << ": " << log;
        EXPECT_THAT(log, testing::Not(testing::HasSubstr("starting a new one"))) << label << ": " << log;
        EXPECT_FALSE(std::filesystem::exists(store + ".new")) << label;
        FreeRoom();
        Player player(options);
        EXPECT_EQ(player.Get(coins), Value(7)) << label;
      }
    }
  }
}

// A copy too large for what is left once the room kept aside is spent stops the start, and the log says why; once the
// player frees some space, the copy comes back whole.
TEST_F(GameOnASmallDisk, ACopyThatTheDiskHasNoRoomForStopsTheStartUntilThePlayerFreesSome) {
  const std::string store = (game / "realtime/store.db").string();
  const std::string note(24 << 10, 'a');
  std::string user;
  {
    Player player(options);
    user = "users/" + player.Uid() + "/";
    for (int number = 0; number < 4; ++number) {
      const Result<> saved = player.Set(user + fmt::format("note{}", number), note);
      ASSERT_TRUE(saved.Ok()) << saved.Failure().what();
    }
  }
  // The next start copies the store as it is.
  std::filesystem::remove(store + ".backup");
  Player{options};
  ASSERT_GT(std::filesystem::file_size(store + ".backup"), 96 << 10);
  for (const bool isFolder : {false, true}) {
    std::filesystem::remove(store);
    if (isFolder) std::filesystem::create_directories(store + "/inner");
    SpendReserves(game);
    disk.Fill();
    LeaveRoom(80 << 10);
    testing::internal::CaptureStderr();
    try {
      Player player(options);
      ADD_FAILURE() << "started without the copy; folder: " << isFolder;
    } catch (const StoreError& error) {
      EXPECT_TRUE(error.IsFullDisk()) << error.what();
      EXPECT_THAT(error.what(), testing::HasSubstr(store + ".backup cannot be brought back (the disk is full)"))
          << isFolder;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, testing::HasSubstr("free some space on the disk, then restart")) << log;
    EXPECT_THAT(log, testing::Not(testing::HasSubstr("starting a new one"))) << log;
    EXPECT_FALSE(std::filesystem::exists(store)) << isFolder;
    FreeRoom();
    Player player(options);
    EXPECT_EQ(player.Get(user + "note3"), Value(note)) << isFolder;
  }
}

// A copy that fails for a reason other than the disk's room says that reason, and keeps the room aside for the
// player's progress, even where the disk could not hold the copy either.
TEST_F(GameOnASmallDisk, ACopyThatFailsForAnotherReasonSaysItsOwnAndSpendsNoRoom) {
  const std::string store = (game / "realtime/store.db").string();
  {
    Player player(options);
    const std::string user = "users/" + player.Uid() + "/";
    for (int number = 0; number < 4; ++number) {
      ASSERT_TRUE(player.Set(user + fmt::format("note{}", number), std::string(24 << 10, 'a')).Ok());
    }
  }
  std::filesystem::remove(store + ".backup");
  Player{options};
  ASSERT_GT(std::filesystem::file_size(store + ".backup"), 96 << 10);
  std::filesystem::remove(store);
  // The draft's place is taken.
  std::filesystem::create_directories(store + ".new/inner");
  disk.Fill();
  LeaveRoom(80 << 10);
  testing::internal::CaptureStderr();
  try {
    Player player(options);
    ADD_FAILURE() << "started without the copy";
  } catch (const StoreError& error) {
    EXPECT_FALSE(error.IsFullDisk()) << error.what();
    EXPECT_THAT(error.what(), testing::Not(testing::HasSubstr("the disk is full"))) << error.what();
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("room kept aside"))) << log;
  EXPECT_TRUE(std::filesystem::exists(store + "-reserve"));
}

// A first start that the full disk stopped leaves nothing that the next start takes for a store that was lost.
TEST_F(GameOnASmallDisk, AStartAfterAFirstStartThatTheFullDiskStoppedSaysNoStoreWasLost) {
  for (std::uintmax_t kibibytes = 0; kibibytes <= 96; kibibytes += 8) {
    std::filesystem::remove_all(game);
    disk.Fill();
    LeaveRoom(kibibytes << 10);
    try {
      Player player(options);
    } catch (const Error&) {
    }
    FreeRoom();
    testing::internal::CaptureStderr();
    Player{options};
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, testing::Not(testing::HasSubstr("missing"))) << kibibytes << " KiB left: " << log;
  }
}

// A save that the full disk refuses during play, of the progress or of the sign-in, spends the room kept aside and goes
// through, and the next start finds it.
TEST_F(GameOnASmallDisk, ASaveThatTheFullDiskRefusesDuringPlaySpendsTheRoomKeptAside) {
  const auto signedIn = [](Player& player) { return player->GetAuth().CurrentUser().value_or(Account()).uid; };
  const struct {
    const char* name;
    // With room to spare.
    std::function<void(Player&)> before;
    // On the full disk; gives what the next start must find.
    std::function<Value(Player&)> save;
    std::function<Value(Player&)> found;
  } cases[] = {
      {"the progress", [](Player&) {},
       [](Player& player) {
         for (int round = 0; round < 20; ++round) {
           EXPECT_TRUE(player.Set("users/" + player.Uid() + "/coins", Value::Increment(1)).Ok()) << round;
         }
         return Value(20);
       },
       [](Player& player) { return player.Get("users/" + player.Uid() + "/coins"); }},
      // Signed out, the sign-in makes a spare token that is saved before it is sent.
      {"the sign-in",
       [](Player& player) {
         player->GetAuth().SignOut();
         player->Sync();
       },
       [](Player& player) {
         return Value(player.Await<Account>([&](auto done) { player->GetAuth().SignInAnonymously(done); }).Get().uid);
       },
       [&](Player& player) { return Value(signedIn(player)); }},
  };
  for (const auto& [name, before, save, found] : cases) {
    Player player(options);
    for (const auto& reserve : Reserves(game)) ASSERT_TRUE(std::filesystem::exists(reserve)) << reserve;
    before(player);
    disk.Fill();
    Value saved;
    try {
      saved = save(player);
    } catch (const Error& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
    for (const auto& reserve : Reserves(game)) EXPECT_FALSE(std::filesystem::exists(reserve)) << name;
    FreeRoom();
    player.Restart();
    EXPECT_EQ(found(player), saved) << name;
  }
}

// A sign-out that the full disk cannot write keeps the spare token that leads back to a guest account, which would
// otherwise be lost with its coins.
TEST_F(GameOnASmallDisk, ASignOutOnAFullDiskKeepsTheWayBackToAGuestAccount) {
  Player player(options);
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  ASSERT_TRUE(player.Await<Account>([&](auto done) { player->GetAuth().Link(mail, done); }).Ok());
  const std::string linked = player.Uid();
  // The spare token is saved at once, and the service answers only later.
  player->GetAuth().SignInAnonymously({});
  SpendReserves(game);
  disk.Fill();
  player->GetAuth().SignOut();
  // Whatever room the sign-out gave back is taken, as on any full disk.
  disk.Fill();
  player->Sync();
  const std::string guest = player.Uid();
  ASSERT_NE(guest, linked);
  FreeRoom();
  player->EmbeddedService()->Set("users/" + guest + "/coins", 9);
  player.Restart();
  const Result<Account> again = player.Await<Account>([&](auto done) { player->GetAuth().SignInAnonymously(done); });
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(again.Get().uid, guest);
  EXPECT_EQ(player.Get("users/" + guest + "/coins"), Value(9));
}

// A cache that is missing is made anew on a full disk too, however little room is left; what its first try leaves is no
// damage to set aside over what was set aside before. So is the player's store where it has no copy.
TEST_F(GameOnASmallDisk, AMissingCacheOnAFullDiskIsMadeAnewAndNotCalledDamaged) {
  std::string coins;
  {
    Player player(options);
    coins = "users/" + player.Uid() + "/coins";
    ASSERT_TRUE(player.Set(coins, 1).Ok());
  }
  const struct {
    const char* name;
    bool isCache;
  } cases[] = {{"embedded/cache.db", true}, {"store.db", false}};
  for (const auto& [name, isCache] : cases) {
    const std::string store = (game / "realtime" / name).string();
    for (std::uintmax_t kibibytes = 0; kibibytes <= 64; kibibytes += 4) {
      const std::string label = fmt::format("{}, {} KiB left", name, kibibytes);
      for (const char* companion : {"", "-wal", "-shm", ".backup"}) std::filesystem::remove(store + companion);
      std::ofstream(store + ".bad") << "earlier";
      disk.Fill();
      LeaveRoom(kibibytes << 10);
      testing::internal::CaptureStderr();
      try {
        Player player(options);
        if (isCache) EXPECT_EQ(player.Get(coins), Value(1)) << label;
      } catch (const Error& error) {
        ADD_FAILURE() << label << ": " << error.what();
      }
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_THAT(log, testing::Not(testing::HasSubstr("damaged"))) << label << ": " << log;
      EXPECT_EQ(ReadFile(store + ".bad"), "earlier") << label;
      EXPECT_FALSE(std::filesystem::exists(store + ".bad2")) << label;
      FreeRoom();
      Player{options};
    }
  }
}

// A sign-out that the full disk cannot write still ends the session on it, so that no later start shows the ended
// account or signs in with its token, which the service may not have heard of ending.
TEST_F(GameOnASmallDisk, ASignOutOnAFullDiskLeavesNoSessionForTheNextStart) {
  Player player(options);
  const Credential mail = Credential::Email("ann@example.org", "correct horse");
  ASSERT_TRUE(player.Await<Account>([&](auto done) { player->GetAuth().Link(mail, done); }).Ok());
  const std::string uid = player.Uid();
  ASSERT_TRUE(player.Set("users/" + uid + "/coins", 3).Ok());
  SpendReserves(game);
  disk.Fill();
  for (const bool heard : {false, true}) {
    if (!heard) player->GoOffline();
    player->GetAuth().SignOut();
    player->GoOnline();
    player->Sync();
    EXPECT_FALSE(player->GetAuth().CurrentUser()) << heard;
    player.Restart();
    EXPECT_FALSE(player->GetAuth().CurrentUser()) << "shown as the game starts; heard: " << heard;
    player->Sync();
    EXPECT_FALSE(player->GetAuth().CurrentUser()) << "signed in again; heard: " << heard;
    FreeRoom();
    ASSERT_TRUE(player.Await<Account>([&](auto done) { player->GetAuth().SignIn(mail, done); }).Ok());
    EXPECT_EQ(player.Get("users/" + uid + "/coins"), Value(3)) << "the account keeps its progress";
    disk.Fill();
  }
}

// A folder in the store's place that cannot be moved aside stops the start saying so, and claims no new name for it.
TEST_F(GameOnASmallDisk, AFolderInTheStoresPlaceThatCannotBeSetAsideStopsTheStart) {
  Player{options};
  const std::filesystem::path cache = game / "realtime/embedded/cache.db";
  std::filesystem::remove(cache);
  std::filesystem::create_directories(cache / "inner");
  Remount(MS_RDONLY);
  testing::internal::CaptureStderr();
  try {
    Player player(options);
    ADD_FAILURE() << "started without the cache";
  } catch (const StoreError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr(cache.string() + " is a folder and cannot be set aside"));
  }
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::Not(testing::HasSubstr("kept as")));
  Remount(0);
}

// A store that the game may not write is left as it is, for it may hold progress that is nowhere else, and the start
// stops saying what to do; once the game may write it again, nothing is lost.
TEST_F(GameOnASmallDisk, AStoreThatTheGameMayNotWriteStopsTheStartAndIsKept) {
  std::string uid;
  {
    Player player(options);
    uid = player.Uid();
    ASSERT_TRUE(player.Set("users/" + uid + "/currency", 4321).Ok());
  }
  Remount(MS_RDONLY);
  try {
    Player player(options);
    ADD_FAILURE() << "started on a store that it may not write";
  } catch (const StoreError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("cache.db cannot be opened (Read-only file system)"));
    EXPECT_THAT(error.what(), testing::HasSubstr("let the game read and write it again"));
  }
  Remount(0);
  Player again(options);
  EXPECT_EQ(again.Uid(), uid);
  EXPECT_EQ(again.Get("users/" + uid + "/currency"), Value(4321));
}

// However the new store came about, its first clean exit must not make it the only copy.
TEST(EmbeddedServiceTest, ANewerStoreThatHoldsLessNeverTakesThePlaceOfTheCopy) {
  const os::TempFolder dir;
  const ClientOptions options{.dataDir = dir / "game"};
  const std::filesystem::path store = dir / "game/realtime/store.db";
  const std::filesystem::path copy = store.string() + ".backup";
  const auto removeStore = [&] {
    for (const char* companion : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + companion);
  };
  std::string uid;
  {
    Player player(options);
    uid = player.Uid();
    const std::string user = "users/" + uid + "/";
    ASSERT_TRUE(player.Commit({{user + "currency", 5555}, {user + "level", 12}, {user + "gems", 30}}).Ok());
  }
  removeStore();
  std::filesystem::rename(copy, dir / "old-world");
  {
    Player player(options);
    EXPECT_TRUE(player.Get("users/" + uid + "/currency").IsNull()) << "a new world";
    std::filesystem::copy_file(dir / "old-world", copy, std::filesystem::copy_options::overwrite_existing);
  }
  removeStore();
  Player again(options);
  EXPECT_EQ(again.Get("users/" + uid + "/currency"), Value(5555));
  EXPECT_TRUE(again.Set("users/" + uid + "/currency", 5556).Ok());
  again.Restart();
  removeStore();
  Player afterwards(options);
  EXPECT_EQ(afterwards.Get("users/" + uid + "/currency"), Value(5556)) << "the same world renews its copy";
}

TEST(EmbeddedServiceTest, DemoDataFillsEveryBoardOnceAndAddsUp) {
  const os::TempFolder dir;
  Player player({.dataDir = dir / "game", .now = [] { return kTestTime; }, .demo = true});
  const Value tree = player->EmbeddedService()->Get("/");
  for (const char* board : {"usersLeaderboard", "countryUsersLeaderboard/JP", "localUsersLeaderboard/JP_default_Tokyo",
                            "clansLeaderboard", "monthlyUsersLeaderboard/2026-03", "monthlyClansLeaderboard/2026-02",
                            "weeklyActiveUserPool/2026-10/users", "weeklyActiveTeamPool/2026-9/teams", "clanNames"}) {
    EXPECT_GE(tree.At(Path(board)).Children().size(), 20u) << board;
  }
  for (const auto& [id, clan] : tree["clans"].Children()) {
    int64_t levels = 0;
    for (const auto& [uid, member] : tree["members"][id].Children()) levels += tree["users"][uid]["level"].AsInt();
    EXPECT_EQ(clan["nom"], Value(tree["members"][id].Children().size()));
    EXPECT_EQ(tree["clansLeaderboard"][id]["score"], Value(levels));
    EXPECT_EQ(tree["users"][clan["adminId"].AsString()]["clanId"], Value(id));
  }
  EXPECT_EQ(tree["env"].Children().size(), 25u);
  player.Restart();
  EXPECT_TRUE(player->EmbeddedService()->Get("/") == tree);
}

}  // namespace
}  // namespace zembrel::realtime
