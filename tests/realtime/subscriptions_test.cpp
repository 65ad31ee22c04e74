#include "realtime/service/subscriptions.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "realtime/store/store.h"
#include "realtime/store/tree.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

struct FramesPeer : Peer {
  std::vector<std::string> frames;
  void Send(std::string frame) override { frames.push_back(std::move(frame)); }
  void Close() override {}
};

// The service works windows after each round of commits, and they give way as soon as the next jobs arrive. Under a
// stream of writes that never pauses, that must still send them: a window that always gave way would freeze the
// board, and hold its connection's answers with it.
TEST(SubscriptionsTest, AWindowGoesOutThoughJobsAreAlwaysWaiting) {
  const os::TempFolder dir;
  const auto store = OpenSqliteStore(dir / "store.db", Durability::Process);
  Tree tree(*store, {"usersLeaderboard/$row/score"});
  Outbox outbox;
  Subscriptions subscriptions(tree, outbox);
  const auto peer = std::make_shared<FramesPeer>();
  const auto connection = std::make_shared<Connection>();
  connection->peer = peer;
  connection->caller.uid = "reader";
  const Query top{.path = Path("usersLeaderboard"), .orderBy = "score", .limit = 3, .limitFromEnd = true};
  {
    const Transaction view(*store, Store::Access::Read);
    subscriptions.Add(*connection, 1, top);
  }
  outbox.Flush();
  peer->frames.clear();

  const auto write = [&](const char* row, int score) {
    const Path path(fmt::format("usersLeaderboard/{}/score", row));
    {
      Transaction transaction(*store, Store::Access::Write);
      tree.Write(path, Value(), Value(score));
      transaction.Commit();
    }
    const Transaction view(*store, Store::Access::Read);
    subscriptions.Publish(MakeChange(path, Value(score)));
  };
  const auto work = [&] {
    const Transaction view(*store, Store::Access::Read);
    subscriptions.Work(1'000, [] { return true; });
    outbox.Flush();
  };

  write("ann", 100);
  ASSERT_TRUE(subscriptions.HasWork());
  work();
  EXPECT_FALSE(subscriptions.HasWork());
  ASSERT_EQ(peer->frames.size(), 1U);
  EXPECT_THAT(peer->frames[0], testing::HasSubstr("ann"));

  write("bob", 200);
  work();
  ASSERT_EQ(peer->frames.size(), 2U) << "every round sends one";
  EXPECT_THAT(peer->frames[1], testing::HasSubstr("bob"));
}

}  // namespace
}  // namespace zembrel::realtime
