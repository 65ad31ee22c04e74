// zembrel-server as a process of its own, over real sockets.
#include <libpq-fe.h>
#include <sys/resource.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "harness/probe.h"
#include "realtime/service/commit_loop.h"
#include "realtime/service/connection.h"
#include "realtime/service/requests.h"
#include "realtime/store/store.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

using ServerTest = OnEachStore;
RUN_ON_EACH_STORE(ServerTest);

class SqliteServerTest : public testing::Test {
 protected:
  os::TempFolder dir;
  std::string address = dir / "store.db";
};

// Each key is that of a write which also counted up.
void ExpectEachCountedOnce(const Value& record, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) EXPECT_TRUE(record["log"][key].AsBool()) << key << " was lost";
  EXPECT_EQ(record["count"], Value(record["log"].Children().size()));
}

void ReadKeys(os::ChildProcess& writer, int count, std::vector<std::string>& keys) {
  for (int i = 0; i < count; ++i) ASSERT_NE(keys.emplace_back(writer.ReadLine().value_or("")), "");
}

TEST_P(ServerTest, KillingTheServerOrTheClientLosesNoWriteAndRepeatsNone) {
  std::optional<ServerProcess> server(std::in_place, address);
  const ClientOptions options{.dataDir = dir / "game", .serverUrl = server->Url()};
  const std::vector<std::string> samePort{"--listen", server->Endpoint()};
  const std::string uid = Player(options).Uid();
  std::vector<std::string> keys;
  for (int round = 0; round < 4; ++round) {
    os::ChildProcess writer("endless_writer", {options.dataDir, options.serverUrl});
    ReadKeys(writer, 20 + round * 3, keys);
    server.reset();
    server.emplace(address, samePort);
    // More than the pipe can have held back, so the writer has found the new server by itself.
    const size_t before = Service({.store = address}).Get("users/" + uid + "/count").AsInt();
    ReadKeys(writer, static_cast<int>(before - std::min(before, keys.size())) + 20, keys);
  }
  Player player(options);
  player->Sync();
  ExpectEachCountedOnce(Service({.store = address}).Get("users/" + uid), keys);
}

TEST_F(SqliteServerTest, KillingTheGameWithItsEmbeddedServiceLosesNoWriteAndRepeatsNone) {
  const ClientOptions options{.dataDir = dir / "game"};
  const std::string uid = Player(options).Uid();
  std::vector<std::string> keys;
  for (int round = 0; round < 8; ++round) {
    os::ChildProcess writer("endless_writer", {options.dataDir});
    ReadKeys(writer, 1 + round * 5, keys);
  }
  ExpectEachCountedOnce(Player(options).Get("users/" + uid), keys);
}

// The operator's commands work on the game's own store too: the game's next write builds on what they wrote.
TEST_F(SqliteServerTest, AnOperatorsSetOnTheGamesStoreIsNotUndoneByTheGamesNextWrite) {
  Service game({.store = address});
  const std::string coins = "users/ann/coins";
  game.Set(coins, 10);
  game.Set(coins, Value::Increment(1));
  Service({.store = address, .sharedStore = true}).Set(coins, 100);
  game.Set(coins, Value::Increment(1));
  EXPECT_EQ(game.Get(coins), Value(101));
}

TEST_P(ServerTest, WritesThroughOneProcessReachAnothersListenersUnaskedAndInOrder) {
  const ServerProcess first(address);
  const ServerProcess second(address);
  WebSockets sockets;
  Probe listener(sockets, second.Url());
  listener.SayHello();
  listener.AwaitUid();
  Player ann({.dataDir = dir / "ann", .serverUrl = first.Url()});
  const std::string coins = "users/" + ann.Uid() + "/coins";
  listener.Send({.op = Request::Op::Listen, .id = 2, .query = {.path = Path(coins)}});
  listener.Expect();

  constexpr int kWrites = 50;
  for (int i = 0; i < kWrites; ++i) ann->Reference(coins).Set(Value::Increment(1));
  for (int64_t last = 0; last < kWrites;) {
    const int64_t heard = listener.Expect().changes.back().value.AsInt();
    ASSERT_GT(heard, std::exchange(last, heard));
  }
  EXPECT_EQ(os::ChildProcess("zembrel-server", {"set", "--store", address, coins, "7"}).Wait(), 0);
  EXPECT_EQ(listener.Expect().changes.back().value, Value(7));
  EXPECT_EQ(os::ChildProcess("zembrel-server", {"get", "--store", address, coins}).ReadLine(), "7");
}

// Players who each count up in their own record, one write after the answer to the last, through servers that share
// a store: some of their own on each server, and one player through every server at once, under a writer's name of
// its own on each.
class Counters {
 public:
  struct Writer {
    std::unique_ptr<Probe> probe;
    std::string uid;
    size_t server = 0;
    std::atomic<int> sent = 0;
    std::atomic<int> acknowledged = 0;
    std::atomic<int> refused = 0;
  };

  Counters(WebSockets& sockets, const std::vector<std::string>& urls, int ownEach, int writes) : writes(writes) {
    const std::string token = RandomId(kTokenLength);
    for (size_t server = 0; server < urls.size(); ++server) {
      for (int own = 0; own <= ownEach; ++own) {
        auto& writer = *all.emplace_back(std::make_unique<Writer>());
        writer.server = server;
        writer.probe = std::make_unique<Probe>(sockets, urls[server], [this, &writer](const Answer& answer) {
          if (answer.kind != Answer::Kind::Ack) return;
          {
            const std::lock_guard lock(mutex);
            ++(answer.error ? writer.refused : writer.acknowledged);
          }
          answered.notify_all();
          if (answer.id < this->writes) Send(writer, answer.id + 1);
        });
        // The last of each server's writers is the player of all servers.
        const bool shared = own == ownEach;
        writer.probe->SayHello(shared ? token : RandomId(kTokenLength), fmt::format("counter{}", server));
        writer.uid = writer.probe->AwaitUid();
      }
    }
  }

  void Start() {
    for (const auto& writer : all) Send(*writer, 1);
  }

  // Each of `server`'s players, or else of all servers.
  std::vector<Writer*> Of(std::optional<size_t> server = std::nullopt) const {
    std::vector<Writer*> chosen;
    for (const auto& writer : all) {
      if (!server || writer->server == *server) chosen.push_back(writer.get());
    }
    return chosen;
  }
  const std::string& SharedUid() const { return all.back()->uid; }

  // Whether `done` came true, as the answers came in, before the servers fell silent for a minute.
  bool AwaitUntil(const std::function<bool()>& done) const {
    std::unique_lock lock(mutex);
    return answered.wait_for(lock, std::chrono::minutes(1), done);
  }
  void AwaitAnswers(std::optional<size_t> server = std::nullopt) const {
    const auto allAnswered = [&] {
      return std::ranges::all_of(Of(server), [&](const Writer* w) { return w->acknowledged + w->refused >= writes; });
    };
    ASSERT_TRUE(AwaitUntil(allAnswered)) << "the servers fell silent";
  }

 private:
  static void Send(Writer& writer, int64_t id) {
    ++writer.sent;
    writer.probe->Send({.op = Request::Op::Write,
                        .id = id,
                        .args = Value::Of({{"oldest", id}}),
                        .changes = {{Path("users") / writer.uid / "count", Value::Increment(1)}}});
  }

  int writes;
  mutable std::mutex mutex;
  mutable std::condition_variable answered;
  std::vector<std::unique_ptr<Writer>> all;
};

// Hears a number grow to `last`, and never fall back or stand still.
void ExpectRisingTo(Probe& listener, int64_t last) {
  for (int64_t heard = 0; heard < last;) {
    const int64_t next = listener.Expect().changes.back().value.AsInt();
    ASSERT_GT(next, std::exchange(heard, next));
  }
}

std::unique_ptr<Probe> ListenerOf(WebSockets& sockets, const std::string& url, const std::string& path) {
  auto listener = std::make_unique<Probe>(sockets, url);
  listener->SayHello();
  listener->AwaitUid();
  listener->Send({.op = Request::Op::Listen, .id = 2, .query = {.path = Path(path)}});
  listener->Expect();
  return listener;
}

TEST_P(ServerTest, TwoServersWritingAtOnceLoseNoWriteOfTheSamePlayerOrOfDifferentOnes) {
  constexpr int kWrites = 40;
  const ServerProcess first(address);
  const ServerProcess second(address);
  WebSockets sockets;
  Counters counters(sockets, {first.Url(), second.Url()}, 3, kWrites);
  // Each hears the other server's writes.
  const auto hearsFirst = ListenerOf(sockets, second.Url(), "users/" + counters.Of(0).front()->uid + "/count");
  const auto hearsShared = ListenerOf(sockets, first.Url(), "users/" + counters.SharedUid() + "/count");

  counters.Start();
  ExpectRisingTo(*hearsFirst, kWrites);
  ExpectRisingTo(*hearsShared, 2 * kWrites);
  counters.AwaitAnswers();
  Service operating({.store = address});
  for (const Counters::Writer* writer : counters.Of()) {
    EXPECT_EQ(writer->refused, 0);
    const int expected = writer->uid == counters.SharedUid() ? 2 * kWrites : kWrites;
    EXPECT_EQ(operating.Get("users/" + writer->uid + "/count"), Value(expected)) << writer->uid;
  }
}

TEST_P(ServerTest, KillingOneOfTwoServersMidRoundLosesNoAcknowledgedWrite) {
  constexpr int kWrites = 150;
  std::optional<ServerProcess> first(std::in_place, address);
  const ServerProcess second(address);
  WebSockets sockets;
  Counters counters(sockets, {first->Url(), second.Url()}, 3, kWrites);
  const auto hearsSecond = ListenerOf(sockets, second.Url(), "users/" + counters.Of(1).front()->uid + "/count");

  counters.Start();
  const auto acknowledgedByFirst = [&] {
    int sum = 0;
    for (const Counters::Writer* writer : counters.Of(0)) sum += writer->acknowledged;
    return sum;
  };
  ASSERT_TRUE(counters.AwaitUntil([&] { return acknowledgedByFirst() >= 40; })) << "the first server fell silent";
  first.reset();
  ExpectRisingTo(*hearsSecond, kWrites);
  counters.AwaitAnswers(1);

  std::map<std::string, std::pair<int, int>> acknowledgedAndSent;
  for (const Counters::Writer* writer : counters.Of()) {
    acknowledgedAndSent[writer->uid].first += writer->acknowledged;
    acknowledgedAndSent[writer->uid].second += writer->sent;
  }
  Service operating({.store = address});
  for (const auto& [uid, counts] : acknowledgedAndSent) {
    const int64_t stored = operating.Get("users/" + uid + "/count").AsInt();
    EXPECT_GE(stored, counts.first) << uid;
    EXPECT_LE(stored, counts.second) << uid;
  }
  for (const Counters::Writer* writer : counters.Of(1)) EXPECT_EQ(writer->acknowledged, kWrites);
}

// Writes are refused only for what the store says of them. While the database cannot be reached, the round's
// connections are closed instead, and their clients send the writes again.
TEST(CommitLoopTest, AStoreThatCannotBeginAWriteClosesTheConnectionsRatherThanRefuseTheWrites) {
  const os::TempFolder dir;
  auto counting = std::make_unique<CountingStore>(OpenStore(dir / "store.db"));
  // The round's transaction and then the job's own.
  counting->unreachableWrites = 2;
  CommitLoop loop(std::move(counting), false);
  // Whether the write was stored, and whether its answer went to the client.
  const auto run = [&loop] {
    const auto answered = std::make_shared<bool>(false);
    const auto outcome = std::make_shared<std::promise<Result<Value>>>();
    loop.Post({.change =
                   [&loop] {
                     loop.GetStore().Put("nrow", "x");
                     return Value();
                   },
               .answer = [answered](const Result<Value>&) { *answered = true; },
               .done = [outcome](const Result<Value>& result) { outcome->set_value(result); }});
    return std::pair(outcome->get_future().get().Ok(), *answered);
  };
  EXPECT_EQ(run(), std::pair(false, false));
  EXPECT_EQ(run(), std::pair(true, true));
}

// What a round's jobs hold is let go once the round is done, not only when the loop stops: a lone job's where it ran,
// a round of many on the thread that frees them.
TEST(CommitLoopTest, AJobsStepsAreLetGoAfterItsRound) {
  const os::TempFolder dir;
  CommitLoop loop(OpenStore(dir / "store.db"), false);
  for (const int jobs : {1, 200}) {
    const auto released = std::make_shared<std::promise<void>>();
    std::future<void> letGo = released->get_future();
    auto held = std::shared_ptr<int>(new int(), [released](const int* value) {
      delete value;
      released->set_value();
    });
    std::vector<std::promise<void>> done(static_cast<size_t>(jobs));
    for (auto& each : done) {
      loop.Post({.change = [held] { return Value(); },
                 .answer = [held](const Result<Value>&) {},
                 .done = [held, &each](const Result<Value>&) { each.set_value(); }});
    }
    for (auto& each : done) each.get_future().get();
    held.reset();
    EXPECT_EQ(letGo.wait_for(std::chrono::seconds(5)), std::future_status::ready) << jobs << " jobs";
  }
  loop.Stop();
}

// The first try of a write takes the copy made for it; after a rolled-back commit the write runs again whole.
TEST(CommitLoopTest, AWriteWhoseCommitMetAnotherWriterIsStoredWholeAndOnceOnItsNextTry) {
  class Frames final : public Peer {
   public:
    void Send(std::string frame) override {
      const std::lock_guard lock(mutex);
      sent.push_back(std::move(frame));
    }
    void Close() override {}
    std::vector<std::string> Sent() {
      const std::lock_guard lock(mutex);
      return sent;
    }

   private:
    std::mutex mutex;
    std::vector<std::string> sent;
  };
  const os::TempFolder dir;
  auto counting = std::make_unique<CountingStore>(OpenStore(dir / "store.db"));
  CountingStore& store = *counting;
  CommitLoop loop(std::move(counting), false);
  Requests requests(loop, {});
  const auto frames = std::make_shared<Frames>();
  const auto connection = std::make_shared<Connection>();
  connection->peer = frames;
  connection->writer = "device";
  connection->caller = {.uid = "ann", .isDeveloper = true};
  loop.Track(connection);
  const auto write = [&](int64_t id, Changes changes) {
    const auto job = std::make_shared<std::promise<void>>();
    CommitLoop::Job posted = *requests.JobFor(
        connection,
        Encode(Request{.op = Request::Op::Write, .id = id, .args = Value::Of({{"oldest", id}}), .changes = changes}));
    posted.done = [job](const Result<Value>&) { job->set_value(); };
    loop.Post(std::move(posted));
    job->get_future().get();
  };
  write(1, {{Path("users/ann/coins"), 10}});
  store.conflictingCommits = 2;
  write(2, {{Path("users/ann/coins"), Value::Increment(5)}, {Path("users/ann/name/first"), "Ann"}});
  Value stored;
  std::promise<void> read;
  loop.Post({.answer = [&](const Result<Value>&) {
    stored = loop.GetTree().Read(Path("users/ann"));
    read.set_value();
  }});
  read.get_future().get();
  EXPECT_EQ(stored, Json("{'coins': 15, 'name': {'first': 'Ann'}}"));
  EXPECT_EQ(store.conflictingCommits, 0);
  const auto sent = frames->Sent();
  EXPECT_EQ(sent.size(), 2u);
  for (const std::string& frame : sent) EXPECT_THAT(frame, testing::HasSubstr("ack")) << frame;
  loop.Stop();
}

// A request that finds the service idle is handled and answered on the thread that received it, when that thread may
// wait for the disk, and never on a game's. A window over what it wrote is still brought up to date on the service's
// thread, and so is the answer of a writer who listens to it, which waits for the window.
TEST_F(SqliteServerTest, AnIdleServiceAnswersOnATransportsThreadAndNeverOnAGames) {
  class Frames final : public Peer {
   public:
    void Send(std::string frame) override {
      const std::lock_guard lock(mutex);
      sent.emplace_back(std::move(frame), std::this_thread::get_id());
      arrived.notify_all();
    }
    void Close() override {}
    // The thread that sent the first frame that holds `text`.
    std::optional<std::thread::id> Await(const std::string& text) {
      std::unique_lock lock(mutex);
      std::optional<std::thread::id> thread;
      arrived.wait_for(lock, std::chrono::seconds(20), [&] {
        const auto found =
            std::ranges::find_if(sent, [&](const auto& each) { return each.first.find(text) != std::string::npos; });
        if (found != sent.end()) thread = found->second;
        return thread.has_value();
      });
      return thread;
    }

   private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, std::thread::id>> sent;
  };
  Service service({.store = address, .everyoneIsDeveloper = true});
  const Request window{
      .op = Request::Op::Listen, .id = 2, .query = {Path("usersLeaderboard"), "score", {}, {}, 3, true}};
  const auto listen = [&](Service::ConnectionId id, Frames& frames) {
    service.Receive(
        id,
        Encode(Request{.op = Request::Op::Hello,
                       .id = 1,
                       .args = Value::Of(
                           {{"version", kProtocolVersion}, {"writer", "device"}, {"token", RandomId(kTokenLength)}})}));
    ASSERT_TRUE(frames.Await(R"("id":1)"));
    service.Receive(id, Encode(window));
    ASSERT_TRUE(frames.Await(R"("id":2)"));
  };
  const auto watcher = std::make_shared<Frames>();
  listen(service.Connect(watcher), *watcher);

  int64_t score = 987'000;
  for (const auto& [mayWait, listens] : {std::pair(true, false), {true, true}, {false, false}}) {
    SCOPED_TRACE(fmt::format("may wait {}, listens {}", mayWait, listens));
    const auto writer = std::make_shared<Frames>();
    const Service::ConnectionId writing = service.Connect(writer);
    listen(writing, *writer);
    if (!listens) service.Receive(writing, Encode(Request{.op = Request::Op::Unlisten, .id = 2}));
    // The service's thread may still be ending the round that answered the last request, so a few writes are sent.
    bool isAnsweredHere = false;
    for (int64_t id = 3; id < 23; ++id) {
      ++score;
      service.Receive(writing,
                      Encode(Request{.op = Request::Op::Write,
                                     .id = id,
                                     .args = Value::Of({{"oldest", id}}),
                                     .changes = {{Path(fmt::format("usersLeaderboard/row{}/score", id)), score}}}),
                      {}, mayWait);
      const auto acknowledged = writer->Await(fmt::format(R"("id":{},"kind":"ack")", id));
      ASSERT_TRUE(acknowledged) << id;
      isAnsweredHere |= *acknowledged == std::this_thread::get_id();
      ASSERT_TRUE(watcher->Await(std::to_string(score))) << "the window hears of write " << id;
    }
    EXPECT_EQ(isAnsweredHere, mayWait && !listens);
    service.Disconnect(writing);
  }
}

// A value that the store holds damaged is told to the player as damage, not as a full disk, whether he reads it or
// changes it.
TEST_F(SqliteServerTest, AValueStoredDamagedIsToldAsSuch) {
  Service service({.store = address, .everyoneIsDeveloper = true});
  service.Set("users/ann/coins", 987'654'321);
  {
    const auto store = OpenStore(address);
    Transaction transaction(*store, Store::Access::Write);
    for (const Store::Row& row : store->ScanPrefix("")) {
      if (row.value.ends_with("987654321")) store->Put(row.key, "?");
    }
    transaction.Commit();
  }
  const auto peer = std::make_shared<TestPeer>("192.0.2.1");
  const Service::ConnectionId id = peer->Greet(service);
  service.Receive(id, Encode(Request{.op = Request::Op::Get, .id = 2, .query = {.path = Path("users/ann")}}));
  service.Receive(id, Encode(Request{.op = Request::Op::Write,
                                     .id = 3,
                                     .args = Value::Of({{"oldest", 3}}),
                                     .changes = {{Path("users/ann/coins"), Value::Increment(1)}}}));
  for (const int64_t request : {2, 3}) {
    const Answer answer = peer->Await(request);
    ASSERT_TRUE(answer.error) << request;
    EXPECT_STREQ(answer.error->what(), kDamagedDataMessage) << request;
  }
}

// A server's rounds read what the last ones wrote from memory, but not once another has written: not another server's
// write, nor the seeds that a starting server puts back.
TEST_F(SqliteServerTest, AServerReadsAgainWhatOthersWroteSinceItsOwnWrites) {
  Service one({.store = address, .sharedStore = true});
  const std::string coins = "users/ann/coins";
  const std::string capacity = "env/clanCapacity";
  one.Set(coins, 10);
  one.Set(coins, Value::Increment(1));
  Service({.store = address, .sharedStore = true}).Set(coins, 100);
  one.Set(coins, Value::Increment(1));
  EXPECT_EQ(one.Get(coins), Value(101));
  one.Set(capacity, nullptr);
  const Service seeding({.store = address, .sharedStore = true});
  one.Set(capacity, Value::Increment(1));
  EXPECT_EQ(one.Get(capacity), Value(31));
  // Nor a write that leaves no commit in the change log, as that of a service which takes the store for its own does.
  one.Set(coins, Value::Increment(1));
  Service({.store = address}).Set(coins, 1'000);
  one.Set(coins, Value::Increment(1));
  EXPECT_EQ(one.Get(coins), Value(1'001));
}

// A device's ledger is read from memory too, so a write that reached one server is not applied again when the device,
// having lost its answer, sends it through another server and then through the first once more.
TEST_F(SqliteServerTest, AWriteSentAgainThroughEachOfTwoServersIsAppliedOnce) {
  class Answers final : public Peer {
   public:
    void Send(std::string frame) override {
      const std::lock_guard lock(mutex);
      for (Answer& answer : ParseAnswers(frame)) answers.push_back(std::move(answer));
      arrived.notify_all();
    }
    void Close() override {}
    Answer Await(int64_t id) {
      std::unique_lock lock(mutex);
      const auto found = [&] { return std::ranges::find(answers, id, &Answer::id); };
      arrived.wait(lock, [&] { return found() != answers.end(); });
      const auto answer = found();
      Answer taken = std::move(*answer);
      answers.erase(answer);
      return taken;
    }

   private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Answer> answers;
  };
  Service one({.store = address, .everyoneIsDeveloper = true, .sharedStore = true});
  Service two({.store = address, .everyoneIsDeveloper = true, .sharedStore = true});
  const std::string token(43, 'd');
  std::string coins;
  const auto connect = [&](Service& service) {
    const auto peer = std::make_shared<Answers>();
    const Service::ConnectionId id = service.Connect(peer);
    service.Receive(
        id,
        Encode(Request{.op = Request::Op::Hello,
                       .id = 1,
                       .args = Value::Of({{"version", kProtocolVersion}, {"writer", "device"}, {"token", token}})}));
    coins = "users/" + peer->Await(1).value["account"]["uid"].AsString() + "/coins";
    return std::pair(peer, id);
  };
  const auto [toOne, atOne] = connect(one);
  const auto [toTwo, atTwo] = connect(two);
  const auto write = [&](Service& service, Service::ConnectionId at, Answers& answers, int64_t id) {
    service.Receive(at, Encode(Request{.op = Request::Op::Write,
                                       .id = id,
                                       .args = Value::Of({{"oldest", 2}}),
                                       .changes = {{Path(coins), Value::Increment(1)}}}));
    const Answer answer = answers.Await(id);
    EXPECT_EQ(answer.kind, Answer::Kind::Ack) << id;
    EXPECT_FALSE(answer.error) << id;
  };
  write(one, atOne, *toOne, 2);
  write(one, atOne, *toOne, 2);
  write(two, atTwo, *toTwo, 3);
  write(two, atTwo, *toTwo, 2);
  write(one, atOne, *toOne, 3);
  EXPECT_EQ(one.Get(coins), Value(2));
  write(one, atOne, *toOne, 4);
  EXPECT_EQ(two.Get(coins), Value(3));
}

TEST_F(SqliteServerTest, AFullDiskIsAnErrorWhileReadsGoOnAndPassesWithTheShortage) {
  const ServerProcess server(address);
  Player ann({.dataDir = dir / "ann", .serverUrl = server.Url()});
  const std::string coins = "users/" + ann.Uid() + "/coins";
  ann.Set(coins, 1).Get();
  const auto limitFiles = [&](rlim_t bytes) {
    const rlimit limit{bytes, RLIM_INFINITY};
    ASSERT_EQ(prlimit(server.Id(), RLIMIT_FSIZE, &limit, nullptr), 0);
  };
  // Every write fails: the server's journal, written out as it started, has room for the next commits.
  limitFiles(0);
  EXPECT_EQ(CodeOf(ann.Set(coins, Value::Increment(10))), ErrorCode::Storage);
  ann.Restart();
  EXPECT_EQ(ann.Get(coins), Value(1));
  EXPECT_TRUE(ann->IsConnected());
  limitFiles(RLIM_INFINITY);
  EXPECT_TRUE(ann.Set(coins, Value::Increment(100)).Ok());
  EXPECT_EQ(Service({.store = address}).Get(coins), Value(101));
}

// A server writes its journal out before it listens; an operator's service leaves its journal to grow as it commits.
TEST_F(SqliteServerTest, OnlyAServerWritesItsJournalOutAsItStarts) {
  constexpr std::uintmax_t kWrittenOut = 32 << 20;
  const std::string other = dir / "operator.db";
  const Service service({.store = other, .sharedStore = true});
  EXPECT_LT(std::filesystem::file_size(other + "-wal"), kWrittenOut);
  const ServerProcess server(address);
  EXPECT_GT(std::filesystem::file_size(address + "-wal"), kWrittenOut);
}

TEST_F(SqliteServerTest, OnAFullDiskTheServerStaysUpAndTheOperatorCanStillRemoveData) {
  const SmallDisk disk(dir / "disk", 16);
  if (!disk.IsMounted()) GTEST_SKIP() << "this test needs the right to mount a small filesystem";
  const std::string store = dir / "disk" / "store.db";
  const ServerProcess server(store);
  Player ann({.dataDir = dir / "ann", .serverUrl = server.Url()});
  const std::string record = "users/" + ann.Uid();
  const std::string coins = record + "/coins";
  ASSERT_TRUE(ann.Set(record, Json("{'coins': 5, 'name': 'Ann'}")).Ok());
  disk.Fill();

  const Result<> refused = ann.Set(record + "/complete", std::string(2000, 'a'));
  ASSERT_EQ(CodeOf(refused), ErrorCode::Storage);
  EXPECT_STREQ(refused.Failure().what(), kFullDiskMessage);
  try {
    Player bob({.dataDir = dir / "bob", .serverUrl = server.Url()});
    ADD_FAILURE() << "a new account was made on a full disk";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), kFullDiskMessage);
  }
  EXPECT_EQ(ann.Get(coins), Value(5));

  EXPECT_EQ(os::ChildProcess("zembrel-server", {"set", "--store", store, coins, "null"}).Wait(), 0);
  // The player's record is read from his listener, which hears of another process's commits when the server next
  // reads the change log: by the round that answers his next request at the latest.
  ann->Sync();
  EXPECT_EQ(ann.Get(record), Json("{'name': 'Ann'}"));
  EXPECT_TRUE(ann->IsConnected());
  EXPECT_EQ(os::ChildProcess("zembrel-server", {"set", "--store", store, record, "null"}).Wait(), 0)
      << "the next command too, once the reserve is spent";
  ann->Sync();
  EXPECT_TRUE(ann.Get(record).IsNull());
}

// Opening a store needs room too, for its journal and its shared index, which a stopped server has taken away.
TEST_F(SqliteServerTest, OnAFullDiskTheOperatorRemovesDataWhileTheServerIsStopped) {
  const SmallDisk disk(dir / "disk", 16);
  if (!disk.IsMounted()) GTEST_SKIP() << "this test needs the right to mount a small filesystem";
  const std::string store = dir / "disk" / "store.db";
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, {"--store", store});
    return os::ChildProcess("zembrel-server", arguments).Wait();
  };
  ASSERT_EQ(run({"set", "users/ann", R"({"coins": 5, "name": "Ann"})"}), 0);
  disk.Fill();
  EXPECT_EQ(run({"set", "users/ann/coins", "null"}), 0);
  EXPECT_EQ(run({"set", "users/ann/name", "null"}), 0) << "the next command too, once the reserve is spent";
  os::ChildProcess get("zembrel-server", {"get", "--store", store, "users/ann"});
  EXPECT_EQ(get.ReadLine(), "null");
  EXPECT_EQ(get.Wait(), 0);
}

TEST(PostgresServerTest, AServerFindsItsDatabaseAgain) {
  const os::TempFolder dir;
  const std::string address = NewStore(StoreKind::Postgres, dir);
  const ServerProcess server(address);
  Player ann({.dataDir = dir / "ann", .serverUrl = server.Url()});
  PGconn* connection = PQconnectdb(address.c_str());
  PQclear(PQexec(connection,
                 "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  PQfinish(connection);
  const std::string coins = "users/" + ann.Uid() + "/coins";
  ann.Set(coins, Value::Increment(1));
  ann->Sync();
  EXPECT_EQ(Service({.store = address}).Get(coins), Value(1));
}

TEST_F(SqliteServerTest, AHostileFrameEndsOnlyItsOwnConnection) {
  const ServerProcess server(address);
  Player ann({.dataDir = dir / "ann", .serverUrl = server.Url()});
  const std::string frames[] = {
      "",
      "nonsense",
      "\xff\xfe",
      "[]",
      R"({"op":"drop","id":1})",
      R"({"op":"time"})",
      R"({"op":"hello","id":1,"args":{"version":99,"writer":"w"}})",
      R"({"op":"get","id":1,"query":{"path":"users//x"}})",
      R"({"op":"write","id":1,"changes":[{"p":"a/b","v":1},{"p":"a","v":2}]})",
      R"({"op":"write","id":1,"changes":[{"p":"a","v":{"b\u0001c":1}}]})",
      R"({"op":"time","id":1,"args":)" + std::string(100'000, '['),
      R"({"op":"time","id":1,"args":")" + std::string(kMaxRequestBytes, 'x') + "\"}",
  };
  WebSockets sockets;
  for (const std::string& frame : frames) {
    Probe probe(sockets, server.Url());
    probe.Send(frame);
    while (const auto answer = probe.Next()) EXPECT_TRUE(answer->error) << frame.substr(0, 60);
  }
  EXPECT_TRUE(ann.Set("users/" + ann.Uid() + "/coins", 1).Ok());
  EXPECT_EQ(CodeOf(ann.Await<std::monostate>([&](auto done) { ann->SetServerTime(0, done); })),
            ErrorCode::PermissionDenied);
}

TEST_F(SqliteServerTest, RequestsSentFarAheadOfTheirAnswersAreEachAnsweredInOrder) {
  const ServerProcess server(address);
  WebSockets sockets;
  Probe probe(sockets, server.Url());
  probe.SayHello();
  ASSERT_FALSE(probe.AwaitUid().empty());
  // Many times what the server reads of one connection before it has handled them, so that its reading stops and goes
  // on again, over and over.
  constexpr int64_t kRequests = 1'000;
  for (int64_t id = 2; id < 2 + kRequests; ++id) probe.Send({.op = Request::Op::Time, .id = id});
  for (int64_t id = 2; id < 2 + kRequests; ++id) ASSERT_EQ(probe.Expect().id, id);
}

TEST_F(SqliteServerTest, PastItsLimitOfOpenFilesANewConnectionWaitsUntilOneClosesAndNoneIsClosed) {
  constexpr rlim_t kOpenFiles = 48;
  const ServerProcess server(address, {"--listen", "127.0.0.1:0"}, {.openFiles = kOpenFiles});
  const auto openFiles = [&] {
    return static_cast<rlim_t>(std::ranges::distance(
        std::filesystem::directory_iterator(std::filesystem::path("/proc") / std::to_string(server.Id()) / "fd")));
  };
  WebSockets sockets;
  std::vector<std::unique_ptr<Probe>> admitted;
  // Besides the files that it opened, the server holds those that it was started with.
  while (openFiles() < kOpenFiles) {
    const auto& probe = admitted.emplace_back(std::make_unique<Probe>(sockets, server.Url()));
    probe->SayHello();
    ASSERT_FALSE(probe->AwaitUid().empty());
  }
  ASSERT_GT(admitted.size(), 1u);
  Probe waiting(sockets, server.Url());
  waiting.SayHello();
  // Every admitted connection is still served while the new one waits.
  for (int64_t id = 1; const auto& probe : admitted) {
    probe->Send({.op = Request::Op::Time, .id = ++id});
    EXPECT_FALSE(probe->Expect().error);
  }
  admitted.front().reset();
  EXPECT_FALSE(waiting.AwaitUid().empty());
}

TEST_F(SqliteServerTest, AClientThatStopsReadingIsCutOffAndHoldsUpNobody) {
  const ServerProcess server(address);
  Player ann({.dataDir = dir / "ann", .serverUrl = server.Url()});
  const std::string note = "users/" + ann.Uid() + "/note";
  WorkQueue<bool> goOn;
  size_t patches = 0;
  WebSockets sockets;
  // Blocking the sockets' thread is what stops the reading.
  Probe sleeper(sockets, server.Url(), [&](const Answer& patch) {
    if (patch.changes.at(0).value.IsNull()) return;
    ++patches;
    goOn.Take(1, std::chrono::minutes(5));
  });
  sleeper.SayHello();
  sleeper.AwaitUid();
  // Each write sends the sleeper 10 MB, and all of them 120 MB: more than the system can hold for it however it sizes
  // its buffers (on Linux at most 32 MiB to receive and 4 MiB to send), with the server's 4 MiB and a frame on top.
  // So the server cuts it off however fast each side runs.
  constexpr size_t kListeners = 100;
  constexpr size_t kWrites = 12;
  for (int64_t id = 2; id < 2 + int64_t{kListeners}; ++id) {
    sleeper.Send({.op = Request::Op::Listen, .id = id, .query = {.path = Path(note)}});
  }
  sleeper.Send({.op = Request::Op::Time, .id = 1});
  sleeper.Expect();
  for (size_t i = 0; i < kWrites; ++i)
    EXPECT_TRUE(ann.Set(note, std::string(100'000, static_cast<char>('a' + i))).Ok());
  goOn.Close();
  EXPECT_FALSE(sleeper.Next());
  EXPECT_LT(patches, kListeners * kWrites);
}

TEST_F(SqliteServerTest, ASlowClientIsGivenTheTimeToReadOneLargeNode) {
  const ServerProcess server(address);
  Player ann({.dataDir = dir / "ann", .serverUrl = server.Url()});
  Service operating({.store = address, .sharedStore = true});
  WorkQueue<bool> goOn;
  WebSockets sockets;
  Probe slow(sockets, server.Url(), [&](const Answer& patch) {
    if (!patch.changes.at(0).value.IsNull()) goOn.Take(1, std::chrono::minutes(5));
  });
  slow.SayHello();
  slow.AwaitUid();
  slow.Send({.op = Request::Op::Listen, .id = 2, .query = {.path = Path("clans")}});
  slow.Send({.op = Request::Op::Time, .id = 3});
  slow.Expect();
  for (const size_t bytes : {1, 10 << 20, 2}) {
    operating.Set("clans/c", std::string(bytes, 'x'));
    ann->Sync();
  }
  goOn.Close();
  slow.Send({.op = Request::Op::Time, .id = 4});
  EXPECT_TRUE(slow.Next());
}

TEST_F(SqliteServerTest, AClientConnectsOnlyToATrustedCertificateOfTheRightName) {
  WriteCertificate(dir / "server.pem", "localhost");
  WriteCertificate(dir / "other.pem", "localhost");
  const ServerProcess server(
      address, {"--listen", "127.0.0.1:0", "--certificate", dir / "server.pem", "--key", dir / "server.pem"});
  const std::string port = server.Url().substr(server.Url().rfind(':'));
  const auto connects = [&](const std::string& host, const std::filesystem::path& trusted) {
    Client client(
        {.dataDir = dir / "game", .serverUrl = host + port, .trustedCertificates = trusted, .lockstep = true});
    client.Poll();
    return client.IsConnected();
  };
  EXPECT_TRUE(connects("wss://localhost", dir / "server.pem"));
  EXPECT_FALSE(connects("wss://127.0.0.1", dir / "server.pem"));
  EXPECT_FALSE(connects("wss://localhost", dir / "other.pem"));
  EXPECT_FALSE(connects("wss://localhost", ""));
  EXPECT_FALSE(connects("ws://localhost", ""));
  EXPECT_THROW(connects("http://localhost", ""), Error);
}

TEST_F(SqliteServerTest, EachServerHasItsOwnAccountAndATestClockCanBeSet) {
  const ServerProcess server(address, {"--listen", "127.0.0.1:0", "--test-clock"});
  const std::string embeddedUid = Player({.dataDir = dir / "game"}).Uid();
  Player hosted({.dataDir = dir / "game", .serverUrl = server.Url()});
  EXPECT_NE(hosted.Uid(), embeddedUid);
  hosted->SetServerTime(kTestTime);
  hosted.Set("users/" + hosted.Uid() + "/at", Value::ServerTime()).Get();
  EXPECT_EQ(hosted.Get("users/" + hosted.Uid() + "/at"), Value(kTestTime));
}

}  // namespace
}  // namespace zembrel::realtime
