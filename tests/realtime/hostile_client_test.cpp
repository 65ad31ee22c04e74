// Players who write their own clients, against zembrel-server over real sockets.
#include <fmt/format.h>

#include <chrono>

#include "harness/probe.h"
#include "harness/server_process.h"
#include "realtime/rules/game_keys.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// A player whose every request is a frame of his own making, sent in order on one connection.
class RawPlayer {
 public:
  RawPlayer(WebSockets& sockets, const std::string& url, std::string token = RandomId(kTokenLength))
      : token(std::move(token)), probe(sockets, url) {
    probe.SayHello(this->token);
    uid = probe.AwaitUid();
  }

  // The service's answer, or nothing once it has ended the connection.
  std::optional<Answer> Write(const std::string& json) {
    const int64_t id = ++lastId;
    probe.Send({.op = Request::Op::Write,
                .id = id,
                .args = Value::Of({{"oldest", id}}),
                .changes = MakeChanges(Path(), Json(json).Children())});
    return probe.Next();
  }
  // Throws a refusal.
  Value Get(const std::string& path) {
    probe.Send({.op = Request::Op::Get, .id = ++lastId, .query = {.path = Path(path)}});
    return probe.Expect().value;
  }

  std::string token;
  std::string uid;

 private:
  Probe probe;
  int64_t lastId = 1;
};

class HostileClientTest : public testing::Test {
 protected:
  os::TempFolder dir;
  ServerProcess server{dir / "store.db"};
  WebSockets sockets;
};

// Someone who copied a player's token keeps no connection open with it once the player has signed out, while
// everybody else's connections go on.
TEST_F(HostileClientTest, AnEndedSessionSpeaksForItsAccountNoLonger) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer thief(sockets, server.Url(), ann.token);
  ASSERT_EQ(thief.uid, ann.uid);
  RawPlayer bob(sockets, server.Url());
  // As the game signs out: on a connection of its own, once it has left the old one.
  Probe signingOut(sockets, server.Url());
  signingOut.Send({.op = Request::Op::SignOut, .id = 1, .args = Value::Of({{"token", ann.token}})});
  signingOut.Expect();

  EXPECT_FALSE(thief.Write("{'users/" + ann.uid + "/name':'Thief'}")) << "The token's connection stays open";
  EXPECT_FALSE(ann.Write("{'users/" + ann.uid + "/name':'Ann'}")) << "The token's connection stays open";
  const auto bobsWrite = bob.Write("{'users/" + bob.uid + "/name':'Bob'}");
  ASSERT_TRUE(bobsWrite);
  EXPECT_FALSE(bobsWrite->error);
  Probe again(sockets, server.Url());
  again.SayHello(ann.token);
  const auto refused = again.Next();
  ASSERT_TRUE(refused && refused->error);
  EXPECT_EQ(refused->error->Code(), ErrorCode::PermissionDenied);
  EXPECT_EQ(bob.Get("users/" + ann.uid), Value());
}

// The game raises a week's pool counts at a player's first score of the week, and admits nobody to a pool whose count
// has reached the pool's size, so a player who raised them again and again would keep everyone else out of the
// week's groups.
TEST_F(HostileClientTest, APlayerRaisesEachOfAWeeksPoolCountsOnce) {
  const std::string week = WeekKey(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  RawPlayer eve(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  for (const std::string pool : {"weeklyActiveUserPool", "weeklyActiveTeamPool"}) {
    const std::string count = pool + "/" + week + "/count";
    const auto sets = [&](RawPlayer& player, int number) {
      const auto answer = player.Write(fmt::format("{{'{}':{}}}", count, number));
      return answer && !answer->error;
    };
    EXPECT_TRUE(sets(eve, 1)) << pool;
    EXPECT_FALSE(sets(eve, 2)) << pool << ": raised twice";
    EXPECT_TRUE(sets(eve, 1)) << pool << ": a stale number raises nothing";
    EXPECT_TRUE(sets(bob, 2)) << pool;
    EXPECT_EQ(bob.Get(count), Value(2)) << pool;
  }
}

}  // namespace
}  // namespace zembrel::realtime
