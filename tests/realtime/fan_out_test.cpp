#include <fmt/format.h>

#include "realtime/service/subscriptions.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// A board whose rows weigh about `rowBytes` each.
void SeedBoard(Service& service, int rows, size_t rowBytes) {
  Update board;
  for (int row = 0; row < rows; ++row) {
    board[fmt::format("usersLeaderboard/r{:05}", row)] =
        Value::Of({{"score", row}, {"note", std::string(rowBytes, 'x')}});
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
  SeedBoard(service, 1'200, 7'000);
  Heard large;
  for (int i = 0; i < 3; ++i)
    large.Listen(bob, bob->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(400 + i));
  EXPECT_FALSE(large.errors[1]);
  ASSERT_TRUE(large.errors[2]);
  EXPECT_THAT(*large.errors[2], testing::StartsWith("The windows of one connection would hold"));
  large.Listen(bob, bob->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(3));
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

// One connection listens to many windows on a large board; while their patches wait, another player's
// write to the board is acknowledged and heard by his own listener, and a third player's read is answered.
TEST(FanOutTest, AnHonestCommitIsAcknowledgedWhileAHeavyListenersWindowsWait) {
  const os::TempFolder dir;
  Player mal({.dataDir = dir / "mal"});
  const auto service = mal->EmbeddedService();
  Player ann({.dataDir = dir / "ann", .service = service});
  Player bob({.dataDir = dir / "bob", .service = service});
  SeedBoard(*service, 2'000, 10);
  service->Set("users/" + bob.Uid(), Value::Of({{"name", "Bob"}}));
  const std::string row = "usersLeaderboard/" + ann.Uid();
  Heard heavy;
  for (int i = 0; i < 20; ++i) {
    heavy.Listen(mal, mal->Reference("usersLeaderboard").OrderByChild("score").LimitToLast(50 + i));
  }
  Heard own;
  own.Listen(ann, ann->Reference(row));

  service->PauseFanOut(true);
  const Result<> written = ann.Set(row + "/score", 1'000'000);
  ASSERT_TRUE(written.Ok()) << written.Failure().what();
  EXPECT_EQ(own.values[0].value()["score"], Value(1'000'000));
  EXPECT_EQ(bob.Get("users/" + bob.Uid() + "/name"), Value("Bob"));
  for (const auto& window : heavy.values) ASSERT_TRUE(window->Children().contains("r01999"));
  for (const auto& window : heavy.values) EXPECT_FALSE(window->Children().contains(ann.Uid()));

  service->PauseFanOut(false);
  mal->Sync();
  for (const auto& window : heavy.values) EXPECT_EQ(window.value()[ann.Uid()]["score"], Value(1'000'000));
  for (const auto& error : heavy.errors) EXPECT_FALSE(error) << *error;
}

}  // namespace
}  // namespace zembrel::realtime
