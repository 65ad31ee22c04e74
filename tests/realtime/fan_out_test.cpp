#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <ranges>

#include "realtime/model/keys.h"
#include "realtime/service/commit_loop.h"
#include "realtime/service/requests.h"
#include "realtime/service/subscriptions.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

using testing::ElementsAre;

// A board whose rows weigh about `rowBytes` each, and rise with their `order`.
void SeedBoard(Service& service, int rows, size_t rowBytes, const std::string& order = "score") {
  Update board;
  for (int row = 0; row < rows; ++row) {
    board[fmt::format("usersLeaderboard/r{:05}", row)] =
        Value::Of({{order, row}, {"note", std::string(rowBytes, 'x')}});
  }
  service.Commit(board);
}

// What the listeners of one connection were told: the last value of each, or its error.
struct Heard {
  std::vector<std::optional<Value>> values;
  std::vector<std::optional<std::string>> errors;
  std::vector<Listener> listeners;

  void Listen(Player& player, const DbQuery& query) {
    const size_t index = values.size();
    values.emplace_back();
    errors.emplace_back();
    listeners.push_back(query.OnValue([this, index](const Snapshot& node) { values[index] = node.GetValue(); },
                                      [this, index](const Error& error) { errors[index] = error.what(); }));
    player->Sync();
  }
};

TEST(FanOutTest, AConnectionHoldsOnlySoManyWindowsAndSoManyBytesInThem) {
  const os::TempFolder dir;
  Player ann({.dataDir = dir / "ann"});
  Service& service = *ann->EmbeddedService();
  SeedBoard(service, 200, 10);
  Heard heard;
  for (size_t i = 0; i <= Subscriptions::kMaxWindowsPerConnection; ++i) {
    heard.Listen(ann, ann->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(static_cast<int>(i + 1)));
  }
  EXPECT_FALSE(heard.errors[Subscriptions::kMaxWindowsPerConnection - 1]);
  EXPECT_EQ(heard.errors.back(),
            fmt::format("Too many windows on one connection: at most {}", Subscriptions::kMaxWindowsPerConnection));
  heard.Listen(ann, ann->Reference("usersLeaderboard/r00001"));
  EXPECT_FALSE(heard.errors.back()) << "a node is no window";

  Player bob({.dataDir = dir / "bob", .service = ann->EmbeddedService()});
  // By an index: a window that no index answers is refused on a board this large before its bytes are counted.
  SeedBoard(service, 1'200, 7'000, "bestScore");
  Heard large;
  for (int i = 0; i < 3; ++i)
    large.Listen(bob, bob->Reference("usersLeaderboard").OrderByChild("bestScore").LimitToLast(400 + i));
  EXPECT_FALSE(large.errors[1]);
  ASSERT_TRUE(large.errors[2]);
  EXPECT_THAT(*large.errors[2], testing::StartsWith("The windows of one connection would hold"));
  large.Listen(bob, bob->Reference("usersLeaderboard").OrderByChild("bestScore").LimitToLast(3));
  EXPECT_FALSE(large.errors.back()) << "the refused window holds nothing";
}

// Many connections from one address hold no more windows between them than a few connections may.
TEST(FanOutTest, TheConnectionsOfOneAddressHoldOnlySoManyWindowsBetweenThem) {
  Service service({.store = ":memory:", .everyoneIsDeveloper = true});
  SeedBoard(service, 20, 10);
  const auto listen = [&](TestPeer& peer, Service::ConnectionId id, int64_t request, std::optional<size_t> rows) {
    service.Receive(id, Encode(Request{.op = Request::Op::Listen,
                                       .id = request,
                                       .query = {Path("usersLeaderboard"), rows ? "score" : "", {}, {}, rows, true}}));
    const Answer first = peer.Await(request);
    return first.error ? std::optional<std::string>(first.error->what()) : std::nullopt;
  };
  struct Connection {
    std::shared_ptr<TestPeer> peer = std::make_shared<TestPeer>("192.0.2.1");
    Service::ConnectionId id = 0;
  };
  std::vector<Connection> flood(Subscriptions::kMaxWindowsPerAddress / Subscriptions::kMaxWindowsPerConnection + 1);
  for (Connection& connection : flood) connection.id = connection.peer->Greet(service);
  for (size_t c = 0; c + 1 < flood.size(); ++c) {
    for (int64_t window = 0; window < static_cast<int64_t>(Subscriptions::kMaxWindowsPerConnection); ++window) {
      ASSERT_EQ(listen(*flood[c].peer, flood[c].id, 2 + window, 1 + window % 10), std::nullopt);
    }
  }
  Connection& last = flood.back();
  EXPECT_EQ(listen(*last.peer, last.id, 2, 3),
            fmt::format("Too many windows from one address: at most {}", Subscriptions::kMaxWindowsPerAddress));
  EXPECT_EQ(listen(*last.peer, last.id, 3, std::nullopt), std::nullopt) << "a node is no window";
  Connection other{std::make_shared<TestPeer>("192.0.2.2")};
  other.id = other.peer->Greet(service);
  EXPECT_EQ(listen(*other.peer, other.id, 2, 3), std::nullopt) << "another address has room of its own";

  service.Disconnect(flood.front().id);
  service.ListenerCount();  // after the round that ends it
  EXPECT_EQ(listen(*last.peer, last.id, 4, 3), std::nullopt) << "a connection that ends gives its room back";
}

// Each listener's node is kept key by key, so the listeners of long paths, 2,000 on each of many connections, would
// take far more of the service's memory than the windows from one address may. Removing a listener, or ending a
// connection, gives its room back.
TEST(FanOutTest, TheConnectionsOfOneAddressHoldOnlySoManyListenersBetweenThem) {
  Service service({.store = ":memory:", .everyoneIsDeveloper = true});
  const auto longPath = [](int64_t listener) {
    std::string path = fmt::format("users/{:0>60}", listener);
    for (int key = 0; key < 14; ++key) path += "/" + std::string(60, static_cast<char>('a' + key));
    return Path(path);
  };
  const size_t most = Subscriptions::kMaxListenerBytesPerAddress / Subscriptions::ListenerBytes({.path = longPath(0)});
  struct Connection {
    std::shared_ptr<TestPeer> peer;
    Service::ConnectionId id = 0;
    int64_t lastRequest = 1;
  };
  const auto connect = [&](const std::string& address) {
    Connection connection{std::make_shared<TestPeer>(address)};
    connection.id = connection.peer->Greet(service);
    return connection;
  };
  // Listens to so many long paths, a few requests at a time, and tells the first refusal.
  const auto listen = [&](Connection& connection, size_t listeners) -> std::optional<std::string> {
    for (size_t sent = 0; sent < listeners;) {
      const int64_t first = connection.lastRequest + 1;
      for (size_t batch = 0; batch < 30 && sent < listeners; ++batch, ++sent) {
        const int64_t request = ++connection.lastRequest;
        service.Receive(
            connection.id,
            Encode(Request{.op = Request::Op::Listen, .id = request, .query = {.path = longPath(request)}}));
      }
      for (int64_t request = first; request <= connection.lastRequest; ++request) {
        const Answer answer = connection.peer->Await(request);
        if (answer.error) return answer.error->what();
      }
    }
    return std::nullopt;
  };

  const int64_t heapBefore = HeapBytes();
  std::vector<Connection> flood;
  for (size_t listening = 0; listening < most; listening += Subscriptions::kMaxListenersPerConnection) {
    flood.push_back(connect("192.0.2.1"));
    ASSERT_EQ(listen(flood.back(), std::min(most - listening, Subscriptions::kMaxListenersPerConnection)),
              std::nullopt);
  }
  EXPECT_LT(HeapBytes() - heapBefore, static_cast<int64_t>(Subscriptions::kMaxListenerBytesPerAddress))
      << "what the listeners of one address hold, as counted";
  Connection& last = flood.back();
  const std::optional<std::string> refused = listen(last, 1);
  ASSERT_TRUE(refused);
  EXPECT_THAT(*refused, testing::StartsWith("The listeners from one address would hold"));

  Connection other = connect("192.0.2.2");
  EXPECT_EQ(listen(other, 1), std::nullopt) << "another address has room of its own";
  service.Receive(last.id, Encode(Request{.op = Request::Op::Unlisten, .id = last.lastRequest - 1}));
  EXPECT_EQ(listen(last, 1), std::nullopt) << "a listener removed gives its room back";
  EXPECT_TRUE(listen(last, 1)) << "and no more";
  service.Disconnect(flood.front().id);
  service.ListenerCount();  // after the round that ends it
  EXPECT_EQ(listen(last, 1), std::nullopt) << "a connection that ends gives its room back";
}

// A window keeps its bounds, which a request may make a hundred thousand bytes long, in its query and in the text that
// names it. The connections of one address, a hundred windows on each, hold no more than the listeners and the
// windows' rows of one address may between them.
TEST(FanOutTest, WindowsWithLongBoundsHoldNoMoreThanOneAddressMay) {
  Service service({.store = ":memory:"});
  constexpr auto kWindows = static_cast<int64_t>(Subscriptions::kMaxWindowsPerConnection);
  const int64_t heapBefore = HeapBytes();
  std::vector<std::shared_ptr<TestPeer>> flood;
  std::optional<std::string> refused;
  for (size_t c = 0; !refused && c < Subscriptions::kMaxWindowsPerAddress / kWindows; ++c) {
    const auto& peer = flood.emplace_back(std::make_shared<TestPeer>("192.0.2.1"));
    const Service::ConnectionId id = peer->Greet(service);
    for (int64_t window = 0; window < kWindows; ++window) {
      const std::string bound = fmt::format("{}{:03}{:03}", std::string(120'000, 'a'), c, window);
      service.Receive(id, Encode(Request{.op = Request::Op::Listen,
                                         .id = 2 + window,
                                         .query = {.path = Path("usersLeaderboard"),
                                                   .orderBy = "score",
                                                   .startAt = bound,
                                                   .endAt = bound + "z",
                                                   .limit = 1}}));
    }
    for (int64_t window = 0; window < kWindows; ++window) {
      const Answer answer = peer->Await(2 + window);
      if (answer.error && !refused) refused = answer.error->what();
    }
  }
  EXPECT_LT(HeapBytes() - heapBefore, static_cast<int64_t>(Subscriptions::kMaxListenerBytesPerAddress +
                                                           Subscriptions::kMaxWindowBytesPerAddress));
  ASSERT_TRUE(refused);
  EXPECT_THAT(*refused, testing::StartsWith("The listeners from one address would hold"));
}

// One connection listens to many windows on a large board; while their patches wait, another player's
// write to the board is acknowledged and heard by his own listener, and a third player's read is answered.
TEST(FanOutTest, AnHonestCommitIsAcknowledgedWhileAHeavyListenersWindowsWait) {
  const os::TempFolder dir;
  Player mal({.dataDir = dir / "mal"});
  const auto service = mal->EmbeddedService();
  Player ann({.dataDir = dir / "ann", .service = service});
  Player bob({.dataDir = dir / "bob", .service = service});
  SeedBoard(*service, 2'000, 10, "bestScore");
  service->Set("users/" + bob.Uid(), Value::Of({{"name", "Bob"}}));
  const std::string row = "usersLeaderboard/" + ann.Uid();
  Heard heavy;
  for (int i = 0; i < 20; ++i) {
    heavy.Listen(mal, mal->Reference("usersLeaderboard").OrderByChild("bestScore").LimitToLast(50 + i));
  }
  Heard own;
  own.Listen(ann, ann->Reference(row));

  service->PauseFanOut(true);
  const Result<> written = ann.Set(row + "/bestScore", 1'000'000);
  ASSERT_TRUE(written.Ok()) << written.Failure().what();
  EXPECT_EQ(own.values[0].value()["bestScore"], Value(1'000'000));
  EXPECT_EQ(bob.Get("users/" + bob.Uid() + "/name"), Value("Bob"));
  for (const auto& window : heavy.values) ASSERT_TRUE(window->Children().contains("r01999"));
  for (const auto& window : heavy.values) EXPECT_FALSE(window->Children().contains(ann.Uid()));

  service->PauseFanOut(false);
  mal->Sync();
  for (const auto& window : heavy.values) EXPECT_EQ(window.value()[ann.Uid()]["bestScore"], Value(1'000'000));
  for (const auto& error : heavy.errors) EXPECT_FALSE(error) << *error;
}

// The answers that several connections were sent, in the one order in which they came.
class Journal {
 public:
  class Peer final : public realtime::Peer {
   public:
    Peer(Journal& journal, int name) : journal(journal), name(name) {}
    void Send(std::string frame) override {
      std::unique_lock lock(journal.mutex);
      journal.released.wait(lock, [&] { return !journal.isHeld; });
      for (Answer& answer : ParseAnswers(frame)) journal.answers.emplace_back(name, std::move(answer));
      journal.arrived.notify_all();
    }
    void Close() override {}
    std::string Address() const override { return fmt::format("192.0.2.{}", name); }

   private:
    Journal& journal;
    int name;
  };

  // Says hello with an account of its own, as request 1.
  Service::ConnectionId Connect(Service& service, int name) {
    const Service::ConnectionId id = service.Connect(std::make_shared<Peer>(*this, name));
    service.Receive(
        id,
        Encode(Request{.op = Request::Op::Hello,
                       .id = 1,
                       .args = Value::Of(
                           {{"version", kProtocolVersion}, {"writer", "device"}, {"token", RandomId(kTokenLength)}})}));
    Await(name, 1);
    return id;
  }
  // While held, the service's thread waits at its first answer to any of them, so that what a test asks meanwhile
  // arrives while the round that was running then has not yet answered.
  void Hold() {
    const std::lock_guard lock(mutex);
    isHeld = true;
  }
  void Release() {
    const std::lock_guard lock(mutex);
    isHeld = false;
    released.notify_all();
  }
  size_t Size() {
    const std::lock_guard lock(mutex);
    return answers.size();
  }
  // Waits on the service's threads, not on a clock. Gives how many answers came before.
  size_t Await(int name, int64_t id) {
    std::unique_lock lock(mutex);
    const auto found = [&] {
      return std::ranges::find_if(answers,
                                  [&](const auto& each) { return each.first == name && each.second.id == id; });
    };
    arrived.wait(lock, [&] { return found() != answers.end(); });
    return static_cast<size_t>(found() - answers.begin());
  }
  // What one connection was sent, in order.
  std::vector<Answer> Of(int name) {
    const std::lock_guard lock(mutex);
    std::vector<Answer> own;
    for (const auto& [from, answer] : answers) {
      if (from == name) own.push_back(answer);
    }
    return own;
  }
  // Of the answers in [from, to).
  size_t CountBetween(size_t from, size_t to, const std::function<bool(int name, const Answer&)>& counts) {
    const std::lock_guard lock(mutex);
    return static_cast<size_t>(std::count_if(answers.begin() + static_cast<ptrdiff_t>(from),
                                             answers.begin() + static_cast<ptrdiff_t>(to),
                                             [&](const auto& each) { return counts(each.first, each.second); }));
  }

 private:
  std::mutex mutex;
  std::condition_variable arrived;
  std::condition_variable released;
  bool isHeld = false;
  std::vector<std::pair<int, Answer>> answers;
};

constexpr int kBoardRows = 1'000;
constexpr int64_t kManyReads = 32;

Request GetBoard(int64_t id, Query query = {.path = Path("usersLeaderboard")}) {
  return {.op = Request::Op::Get, .id = id, .query = std::move(query)};
}

// Clients that each send as many reads of a whole board as they may at once hold up another client's requests by
// about one such read, not by all of theirs; and each of them is still answered, whole. So do reads that answer a
// little but read the whole board: the first row in an order that has no index.
TEST(FanOutTest, ManyLargeReadsHoldUpAnotherClientsRequestsByAboutOne) {
  struct Case {
    int readers;
    const char* asked;
    Request honest;
    Query read = {.path = Path("usersLeaderboard")};
  };
  const Case cases[] = {
      {1, "the time", {.op = Request::Op::Time, .id = 2}},
      {4, "the time", {.op = Request::Op::Time, .id = 2}},
      {4,
       "a write",
       {.op = Request::Op::Write,
        .id = 2,
        .args = Value::Of({{"oldest", 2}}),
        .changes = {{Path("users/ann/coins"), 5}}}},
      {4, "a small read", {.op = Request::Op::Get, .id = 2, .query = {.path = Path("users/ann")}}},
      {4, "the time", {.op = Request::Op::Time, .id = 2}, {Path("usersLeaderboard"), "note", {}, {}, 1, false}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(fmt::format("{} readers of {}, then {}", test.readers, test.read.Id(), test.asked));
    Service service({.store = ":memory:", .everyoneIsDeveloper = true});
    SeedBoard(service, kBoardRows, 300);
    Journal journal;
    std::vector<Service::ConnectionId> readers;
    for (int reader = 1; reader <= test.readers; ++reader) readers.push_back(journal.Connect(service, reader));
    const Service::ConnectionId honest = journal.Connect(service, 0);
    // However slowly this thread asks, the honest request comes while the first reads are being answered.
    journal.Hold();
    for (int64_t id = 2; id < 2 + kManyReads; ++id) {
      for (const Service::ConnectionId reader : readers) service.Receive(reader, Encode(GetBoard(id, test.read)));
    }
    const size_t asked = journal.Size();
    service.Receive(honest, Encode(test.honest));
    journal.Release();

    const size_t answered = journal.Await(0, 2);
    EXPECT_LE(
        journal.CountBetween(asked, answered, [](int name, const Answer& answer) { return name > 0 && answer.id > 1; }),
        2u);
    EXPECT_FALSE(journal.Of(0).back().error);
    for (int reader = 1; reader <= test.readers; ++reader) {
      journal.Await(reader, 1 + kManyReads);
      const std::vector<Answer> own = journal.Of(reader);
      ASSERT_EQ(own.size(), 1 + kManyReads);
      for (const Answer& answer : own | std::views::drop(1)) {
        ASSERT_FALSE(answer.error) << answer.error->what();
        EXPECT_EQ(answer.value.Children().size(), test.read.limit.value_or(kBoardRows));
      }
    }
  }
}

// Raw clients of one loop, whose writes one round may hold, against a monthly board of `rows` rows that no rule lets
// them remove.
class JudgedByChildren {
 public:
  static constexpr std::string_view kBoard = "monthlyUsersLeaderboard/2026-03";

  explicit JudgedByChildren(int rows) : loop(Seeded(dir, rows), true), requests(loop, {}) {}
  ~JudgedByChildren() { loop.Stop(); }

  struct Player {
    std::shared_ptr<TestPeer> peer;
    std::shared_ptr<Connection> connection;
    std::string uid;
  };
  Player Open(const std::string& address) {
    const auto [peer, connection] = Track(loop, address);
    loop.Post(*requests.JobFor(connection, Encode(Request{.op = Request::Op::Hello,
                                                          .id = 1,
                                                          .args = Value::Of({{"version", kProtocolVersion},
                                                                             {"writer", "device"},
                                                                             {"token", RandomId(kTokenLength)}})})));
    return {peer, connection, peer->Await(1).value["account"]["uid"].AsString()};
  }
  // As a device sends it, that has had the answers to all before `oldest`.
  void Write(const Player& player, int64_t id, Changes changes, int64_t oldest = 0) {
    loop.Post(*requests.JobFor(player.connection, Encode(Request{.op = Request::Op::Write,
                                                                 .id = id,
                                                                 .args = Value::Of({{"oldest", oldest ? oldest : id}}),
                                                                 .changes = std::move(changes)})));
  }
  void RemoveBoard(const Player& player, int64_t id) { Write(player, id, {{Path(std::string(kBoard)), Value()}}); }

  const os::TempFolder dir;
  CountingStore* store = nullptr;
  CommitLoop loop;
  Requests requests;

 private:
  std::unique_ptr<CountingStore> Seeded(const os::TempFolder& folder, int rows) {
    {
      Service seeding({.store = (folder / "store.db").string()});
      Update board;
      for (int row = 0; row < rows; ++row) {
        board[fmt::format("{}/r{:05}", kBoard, row)] = Value::Of({{"score", row}, {"note", std::string(300, 'x')}});
      }
      seeding.Commit(board);
    }
    auto counting = std::make_unique<CountingStore>(OpenStore(folder / "store.db"));
    store = counting.get();
    return counting;
  }
};

// A node that no rule grants whole is judged by its children, which reads up to 512 KiB of it whether or not the write
// is then granted: a raw client's removal of a large board is refused only once that is read. Such writes by the
// hundred from one address, in one round, read the store no more than a few of them would; another address's write
// goes through, and the next round judges the first address's writes again.
TEST(FanOutTest, WritesFromOneAddressThatAreJudgedByChildrenReadOnlySoMuchInARound) {
  JudgedByChildren test(4 * kBoardRows);
  const auto eve = test.Open("192.0.2.1");
  const auto ann = test.Open("192.0.2.2");
  constexpr int64_t kWrites = 64;
  for (const bool isNextRound : {false, true}) {
    SCOPED_TRACE(isNextRound ? "the next round" : "one round");
    HeldLoop held(test.loop);
    const int64_t first = isNextRound ? 2 + kWrites : 2;
    for (int64_t id = first; id < first + kWrites; ++id) test.RemoveBoard(eve, id);
    test.Write(ann, first, {{Path("users/" + ann.uid + "/coins"), Value()}});
    const size_t readBefore = test.store->bytesRead;
    held.LetGo();
    const Answer honest = ann.peer->Await(first);
    EXPECT_FALSE(honest.error) << honest.error->what();
    EXPECT_LT(test.store->bytesRead - readBefore, 4 * kMostBytesJudgedByChildren);
    for (int64_t id = first; id < first + kWrites; ++id) {
      const Answer refused = eve.peer->Await(id);
      ASSERT_TRUE(refused.error) << id;
    }
    EXPECT_EQ(eve.peer->Await(first).error->Code(), ErrorCode::PermissionDenied)
        << eve.peer->Await(first).error->what();
  }
}

// The reads of one round for one address stop at the bound: a read that would take more than is left is not made,
// and its write is busy, while a board of the same size is judged for another address.
TEST(FanOutTest, AReadThatWouldPassTheBoundOfItsAddressIsNotMade) {
  // About 400 KiB as reads count it: two of them and most of a third fill the bound.
  JudgedByChildren test(800);
  const auto eve = test.Open("192.0.2.1");
  const auto ann = test.Open("192.0.2.2");
  {
    HeldLoop held(test.loop);
    for (int64_t id = 2; id <= 4; ++id) test.RemoveBoard(eve, id);
    test.RemoveBoard(ann, 2);
  }
  const auto codeOf = [](const Answer& answer) { return answer.error ? answer.error->Code() : ErrorCode::Storage; };
  EXPECT_EQ(codeOf(eve.peer->Await(2)), ErrorCode::PermissionDenied);
  EXPECT_EQ(codeOf(eve.peer->Await(3)), ErrorCode::PermissionDenied);
  EXPECT_EQ(codeOf(eve.peer->Await(4)), ErrorCode::Busy) << eve.peer->Await(4).error->what();
  EXPECT_EQ(codeOf(ann.peer->Await(2)), ErrorCode::PermissionDenied);
}

// A player behind an address whose bound is spent is told busy, and his device sends the write again later, with the
// writes that it sent behind it. Until it does, those wait too, so that none is applied before it: each is applied
// once, in its order, and an answer lost and sent for again applies nothing twice. A device that has given up the
// busy write is not held behind it.
TEST(FanOutTest, AWriteFromAPlayerBehindABusyAddressLandsOnceInItsOrder) {
  JudgedByChildren test(4 * kBoardRows);
  const auto eve = test.Open("192.0.2.1");
  const auto ann = test.Open("192.0.2.1");
  const Path coins("users/" + ann.uid + "/coins");
  // Another player's removal of the node made it already: judged by its children, it passes.
  const Changes removal = {{Path("members/gone"), Value()}};
  const auto codes = [&](std::initializer_list<int64_t> ids) {
    std::vector<std::optional<ErrorCode>> found;
    for (const int64_t id : ids) {
      const Answer answer = ann.peer->Await(id);
      found.push_back(answer.error ? std::optional(answer.error->Code()) : std::nullopt);
    }
    return found;
  };
  const auto spendingTheBound = [&](int64_t eves, const std::function<void()>& anns) {
    HeldLoop held(test.loop);
    for (int64_t id = eves; id < eves + 4; ++id) test.RemoveBoard(eve, id);
    anns();
  };
  int64_t reads = 100;
  const auto coinsNow = [&] {
    test.loop.Post(*test.requests.JobFor(
        ann.connection, Encode(Request{.op = Request::Op::Get, .id = ++reads, .query = {.path = coins}})));
    return ann.peer->Await(reads).value;
  };
  const Changes addFive = {{coins, Value::Increment(5)}};

  spendingTheBound(2, [&] {
    test.Write(ann, 2, removal);
    test.Write(ann, 3, addFive, 2);
  });
  EXPECT_THAT(codes({2, 3}), ElementsAre(ErrorCode::Busy, ErrorCode::Busy));
  EXPECT_EQ(coinsNow(), Value());
  for (const char* sent : {"again", "once more, its answers lost"}) {
    SCOPED_TRACE(sent);
    ann.peer->ForgetAnswers();
    test.Write(ann, 2, removal);
    test.Write(ann, 3, addFive, 2);
    EXPECT_THAT(codes({2, 3}), ElementsAre(std::nullopt, std::nullopt));
    EXPECT_EQ(coinsNow(), Value(5));
  }

  spendingTheBound(6, [&] {
    test.Write(ann, 4, removal);
    test.Write(ann, 5, addFive, 5);
  });
  EXPECT_THAT(codes({4, 5}), ElementsAre(ErrorCode::Busy, std::nullopt));
  EXPECT_EQ(coinsNow(), Value(10));
}

// Each change of a write costs the thread that every write waits for. The largest writes of one address, on many
// connections, are judged in a round only up to a bound; past it they are busy, while another address's write goes
// through, and the next round judges the busy one.
TEST(FanOutTest, OneAddressHasOnlySoManyChangesJudgedInARound) {
  JudgedByChildren test(1);
  const auto ann = test.Open("192.0.2.2");
  std::vector<JudgedByChildren::Player> eves;
  constexpr size_t kTaken = Requests::kChangesPerAddress / kMaxChangesPerWrite;
  for (size_t i = 0; i < kTaken + 2; ++i) eves.push_back(test.Open("192.0.2.1"));
  const auto largest = [](const std::string& uid) {
    Changes changes;
    for (size_t i = 0; i < kMaxChangesPerWrite; ++i)
      changes.push_back({Path(fmt::format("friends/friendsList/{}/f{}", uid, i)), Value()});
    return changes;
  };
  {
    HeldLoop held(test.loop);
    for (const auto& eve : eves) test.Write(eve, 2, largest(eve.uid));
    test.Write(ann, 2, {{Path("users/" + ann.uid + "/coins"), Value(1)}});
  }
  std::vector<std::optional<ErrorCode>> codes;
  for (const auto& eve : eves) {
    const Answer answer = eve.peer->Await(2);
    codes.push_back(answer.error ? std::optional(answer.error->Code()) : std::nullopt);
  }
  std::vector<std::optional<ErrorCode>> expected(kTaken, std::nullopt);
  expected.insert(expected.end(), 2, ErrorCode::Busy);
  EXPECT_EQ(codes, expected);
  EXPECT_FALSE(ann.peer->Await(2).error);
  eves.back().peer->ForgetAnswers();
  test.Write(eves.back(), 2, largest(eves.back().uid));
  EXPECT_FALSE(eves.back().peer->Await(2).error);
}

// A connection's reads wait their turns behind another's, and what it asks after them is answered after them, in the
// order in which it asked, each answer as the tree stood after the rounds before it.
TEST(FanOutTest, AConnectionsAnswersKeepTheOrderOfItsRequestsWhileItsReadsWait) {
  Service service({.store = ":memory:", .everyoneIsDeveloper = true});
  SeedBoard(service, kBoardRows, 300);
  service.Set("users/ann/coins", 1);
  Journal journal;
  const Service::ConnectionId other = journal.Connect(service, 1);
  const Service::ConnectionId asker = journal.Connect(service, 2);
  for (int64_t id = 2; id < 2 + kManyReads; ++id) service.Receive(other, Encode(GetBoard(id)));
  const std::vector<Request> asked = {
      GetBoard(2),
      {.op = Request::Op::Get, .id = 3, .query = {.path = Path("users/ann/coins")}},
      {.op = Request::Op::Write,
       .id = 4,
       .args = Value::Of({{"oldest", 4}}),
       .changes = {{Path("users/ann/coins"), 2}, {Path("usersLeaderboard/r00000/score"), -1}}},
      {.op = Request::Op::Time, .id = 5},
      {.op = Request::Op::Get, .id = 6, .query = {.path = Path("users/ann/coins")}},
      {.op = Request::Op::Listen, .id = 7, .query = {.path = Path("usersLeaderboard/r00000/score")}},
      GetBoard(8),
  };
  for (const Request& request : asked) service.Receive(asker, Encode(request));
  journal.Await(2, 8);

  const std::vector<Answer> own = journal.Of(2);
  ASSERT_EQ(own.size(), 1 + asked.size());
  for (size_t i = 0; i < asked.size(); ++i) {
    const Answer& answer = own[1 + i];
    EXPECT_EQ(answer.id, asked[i].id);
    EXPECT_FALSE(answer.error) << answer.id << ": " << answer.error->what();
  }
  EXPECT_EQ(own[1].value.Children().size(), static_cast<size_t>(kBoardRows));
  EXPECT_EQ(own[3].kind, Answer::Kind::Ack);
  EXPECT_EQ(own[5].value, Value(2)) << "after the write that came before it";
  EXPECT_EQ(own[6].kind, Answer::Kind::Patch);
  EXPECT_EQ(own[6].changes.at(0).value, Value(-1));
  EXPECT_EQ(own[7].value["r00000"]["score"], Value(-1));
  journal.Await(1, 1 + kManyReads);
  EXPECT_EQ(journal.Of(1).size(), 1 + kManyReads);
}

}  // namespace
}  // namespace zembrel::realtime
