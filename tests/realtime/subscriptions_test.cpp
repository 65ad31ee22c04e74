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

// One reader's connection to the listeners of a store of its own.
class SubscriptionsTest : public testing::Test {
 protected:
  SubscriptionsTest() {
    connection->peer = peer;
    connection->caller.uid = "reader";
  }

  // Stores a round's changes and publishes them, then brings the windows that they touched up to date. Gives what the
  // reader was sent, in order.
  std::vector<Answer> Round(const Changes& changes) {
    {
      Transaction transaction(*store, Store::Access::Write);
      for (const auto& [path, value] : changes) tree.Write(path, tree.Read(path, kMaxBytesPerRead), value);
      transaction.Commit();
    }
    peer->frames.clear();
    {
      const Transaction view(*store, Store::Access::Read);
      subscriptions.Publish(changes);
      subscriptions.Work(SIZE_MAX, [] { return false; });
    }
    return Sent();
  }

  std::vector<Answer> Sent() {
    outbox.Flush();
    std::vector<Answer> answers;
    for (const std::string& frame : peer->frames) {
      for (Answer& answer : ParseAnswers(frame)) answers.push_back(std::move(answer));
    }
    return answers;
  }

  const os::TempFolder dir;
  const std::unique_ptr<Store> store = OpenSqliteStore(dir / "store.db", Durability::Process);
  Tree tree{*store, {"usersLeaderboard/$row/score"}};
  Outbox outbox;
  Subscriptions subscriptions{tree, outbox};
  const std::shared_ptr<FramesPeer> peer = std::make_shared<FramesPeer>();
  const std::shared_ptr<Connection> connection = std::make_shared<Connection>();
};

// The service works windows after each round of commits, and they give way as soon as the next jobs arrive. Under a
// stream of writes that never pauses, that must still send them: a window that always gave way would freeze the
// board, and hold its connection's answers with it.
TEST_F(SubscriptionsTest, AWindowGoesOutThoughJobsAreAlwaysWaiting) {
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

// A round's patches to one connection's listeners come in one frame, in the order that its changes reach them: each
// change reaches those above its node from the root down, then its node's own and those below it in the order of their
// paths, keys by their bytes ("10" before "9", "ann/score" before "ann-", "ann-" before "é"), two listeners of one node
// each with its own id. A listener stays when others above and below it go, and none is left when all have gone.
TEST_F(SubscriptionsTest, APatchReachesTheListenersAboveAndBelowItsNodeInTheOrderOfTheirPaths) {
  // Listened to in an order of their own, which is not the order of their paths.
  const std::map<int64_t, std::string> listened = {
      {1, "usersLeaderboard/ann/score"},   {2, "usersLeaderboard/ann-/score"}, {3, "usersLeaderboard"},
      {4, "usersLeaderboard/9"},           {5, "usersLeaderboard/ann"},        {6, "usersLeaderboard/10"},
      {7, "usersLeaderboard/ann/score/x"}, {8, "clansLeaderboard/ann"},        {9, "usersLeaderboard/ann"},
      {10, "usersLeaderboard/é"},
  };
  {
    const Transaction view(*store, Store::Access::Read);
    for (const auto& [id, path] : listened) subscriptions.Add(*connection, id, {.path = Path(path)});
  }
  outbox.Flush();

  // The ids that hear the round, in the frame's order.
  const auto publish = [&](const Changes& changes) {
    std::vector<int64_t> ids;
    for (const Answer& answer : Round(changes)) ids.push_back(answer.id);
    return ids;
  };
  const Value board = Value::Of({{"ann", Value::Of({{"score", 1}})}, {"ann-", Value::Of({{"score", 2}})}, {"9", 3}});
  const Path leaderboard("usersLeaderboard");
  const std::pair<Changes, std::vector<int64_t>> rounds[] = {
      {{{leaderboard, board}}, {3, 6, 4, 5, 9, 1, 7, 2, 10}},
      {{{leaderboard / "ann/score", 5}}, {3, 5, 9, 1, 7}},
      {{{leaderboard / "9", 4}, {leaderboard / "ann-/score", 6}}, {3, 4, 2}},
      {{{leaderboard / "ann-/score", 7}, {leaderboard / "ann/score/x", 8}}, {3, 2, 5, 9, 1, 7}},
      {{{Path("clansLeaderboard/ann/name"), "x"}, {leaderboard / "10", 9}}, {8, 3, 6}},
      {{{Path("clansLeaderboard"), nullptr}}, {8}},
  };
  for (const auto& [changes, ids] : rounds) {
    EXPECT_EQ(publish(changes), ids) << ToJson(changes);
    ASSERT_EQ(peer->frames.size(), 1U) << "one frame a round";
  }

  for (const int64_t gone : {3, 5, 7}) subscriptions.Remove(*connection, gone);
  EXPECT_EQ(publish({{leaderboard / "ann/score", 10}}), (std::vector<int64_t>{9, 1}));
  EXPECT_EQ(publish({{leaderboard, board}}), (std::vector<int64_t>{6, 4, 9, 1, 2, 10}));
  for (const auto& [id, path] : listened) subscriptions.Remove(*connection, id);
  EXPECT_TRUE(subscriptions.IsEmpty());
  EXPECT_TRUE(publish({{leaderboard, board}}).empty());
}

// A node that a round writes over and over is heard once, with its last value, by the listeners at and below it, each
// write only by those above it, which hear every change below them. However many writes a round holds, the listeners
// below their node cost it once, not once a write. Whatever the round, each listener's patches lead it to the value
// that the round leaves, and each window to the rows that a fresh read of its query finds.
TEST_F(SubscriptionsTest, ANodeWrittenOverAndOverInARoundIsHeardOnceBelowIt) {
  const Path board("usersLeaderboard");
  const Path ann = board / "ann";
  const std::map<int64_t, Query> listened = {
      {1, {.path = board}},           {2, {.path = ann}},
      {3, {.path = ann / "score"}},   {4, {.path = ann / "x/y"}},
      {5, {.path = board / "bob"}},   {6, {.path = board, .orderBy = "score", .limit = 2, .limitFromEnd = true}},
      {7, {.path = ann, .limit = 1}},
  };
  std::map<int64_t, Value> heard;
  // What each listener hears of the round: how many changes, and its value after them.
  const auto hear = [&](const std::vector<Answer>& answers) {
    std::map<int64_t, size_t> counts;
    for (const Answer& answer : answers) {
      counts[answer.id] += answer.changes.size();
      for (const auto& [path, value] : answer.changes) heard[answer.id].Set(path, value);
    }
    return counts;
  };
  const auto whole = [](std::map<int64_t, size_t> counts) {
    for (const int64_t window : {6, 7}) counts.erase(window);
    return counts;
  };
  {
    const Transaction view(*store, Store::Access::Read);
    for (const auto& [id, query] : listened) subscriptions.Add(*connection, id, query);
  }
  hear(Sent());
  const auto record = [](int n) { return Value::Of({{"score", n}, {"x", Value::Of({{"y", n}})}}); };

  Changes overAndOver;
  for (int n = 1; n <= 50; ++n) overAndOver.push_back({ann, record(n)});
  EXPECT_EQ(whole(hear(Round(overAndOver))), (std::map<int64_t, size_t>{{1, 50}, {2, 1}, {3, 1}, {4, 1}}));

  const Changes chain = {{ann, record(1)}, {ann / "x", Value::Of({{"y", 2}})}, {ann / "x/y", 3}};
  EXPECT_EQ(whole(hear(Round(chain))), (std::map<int64_t, size_t>{{1, 3}, {2, 3}, {3, 1}, {4, 1}}))
      << "each node below written once, by the last write that reaches it";

  // Whole writes, removals, writes below a node, above it and beside it, and rows that move in and out of a window.
  Changes mixed;
  for (int n = 1; n <= 20; ++n) {
    mixed.push_back({ann, n % 4 == 0 ? Value() : record(n)});
    mixed.push_back({ann / "x/y", -n});
    mixed.push_back({board / "bob/score", n});
    mixed.push_back({board / "cat", Value::Of({{"score", 30 - n}})});
    if (n % 3 == 0) mixed.push_back({board, Value::Of({{"ann", record(n)}})});
    if (n % 7 == 0) mixed.push_back({board / "bob", Value()});
  }
  mixed.push_back({ann / "score", 99});
  const Changes lastRounds[] = {
      mixed,
      {{ann / "score", 1}, {board / "cat", Value()}, {ann, Value::Of({{"x", Value::Of({{"y", 7}})}})}},
      {{board / "dan/score", 5}, {board, Value::Of({{"eve", Value::Of({{"score", 2}})}})}, {board / "ann/score", 3}},
  };
  for (const Changes& changes : lastRounds) {
    hear(Round(changes));
    const Transaction view(*store, Store::Access::Read);
    for (const auto& [id, query] : listened) {
      const std::vector<Query::Row> rows = query.Rows(tree.Read(query, kMaxBytesPerRead));
      EXPECT_EQ(heard[id], query.IsWhole() ? tree.Read(query.path) : Value::Map(rows.begin(), rows.end()))
          << query.Id() << " after " << ToJson(changes).substr(0, 80);
    }
  }
}

// A window that no index answers reads its whole node each time that a row leaves it. On a large board, a player who
// listens to many such windows and moves his own row out of them would have the service read the whole board once for
// each of them, at each of his writes. Such a window is refused on a node past kMaxWholeWindowBytes, and one that a
// node outgrows ends at its next reading; the windows that an index answers, and such windows on small nodes, work.
TEST_F(SubscriptionsTest, AWindowThatReadsItsWholeNodeIsRefusedOnALargeOne) {
  const auto put = [&](const std::string& path, const Value& value) {
    Transaction transaction(*store, Store::Access::Write);
    tree.Write(Path(path), tree.Read(Path(path), kMaxBytesPerRead), value);
    transaction.Commit();
  };
  const auto row = [](int score, std::string avatar) { return Value::Of({{"score", score}, {"avatar", avatar}}); };
  // The hostile row first, by its avatar, in a window that holds one row.
  put("usersLeaderboard/eve", row(0, "!"));
  for (int n = 0; n < 20; ++n) put(fmt::format("members/c1/m{:02}", n), Value::Of({{"createdAt", 100 - n}}));
  const Query byAvatar{.path = Path("usersLeaderboard"), .orderBy = "avatar", .startAt = "", .limit = 1};
  const Query earliestMembers{.path = Path("members/c1"), .orderBy = "createdAt", .limit = 2};
  {
    const Transaction view(*store, Store::Access::Read);
    subscriptions.Add(*connection, 1, byAvatar);
    subscriptions.Add(*connection, 2, earliestMembers);
  }
  {
    Transaction transaction(*store, Store::Access::Write);
    Value::Map rows;
    for (int n = 0; n < 3'000; ++n) rows.emplace(fmt::format("p{:04}", n), row(n, fmt::format("avatar_{}", n % 40)));
    tree.Write(Path("usersLeaderboard"), tree.Read(Path("usersLeaderboard")), Value(std::move(rows)));
    transaction.Commit();
  }
  put("usersLeaderboard/eve", row(0, "!"));
  outbox.Flush();
  peer->frames.clear();

  struct Case {
    const char* what;
    Query query;
    bool isTaken;
  };
  const Path board("usersLeaderboard");
  const Case cases[] = {
      {"by a child without an index", {.path = board, .orderBy = "avatar", .limit = 10, .limitFromEnd = true}, false},
      {"by an index from its start", {.path = board, .orderBy = "score", .limit = 10}, false},
      {"by keys within bounds", {.path = board, .startAt = "p0100", .endAt = "p0110"}, false},
      {"the top of an index", {.path = board, .orderBy = "score", .limit = 10, .limitFromEnd = true}, true},
      {"an index from a bound", {.path = board, .orderBy = "score", .startAt = 5, .limit = 10}, true},
      {"the last keys", {.path = board, .limit = 10, .limitFromEnd = true}, true},
  };
  int64_t id = 10;
  for (const Case& window : cases) {
    const Transaction view(*store, Store::Access::Read);
    if (window.isTaken) {
      EXPECT_NO_THROW(subscriptions.Add(*connection, ++id, window.query)) << window.what;
    } else {
      EXPECT_THROW(subscriptions.Add(*connection, ++id, window.query), Error) << window.what;
    }
  }
  outbox.Flush();
  peer->frames.clear();

  // Eve's row leaves the window that she took while the board was small; the earliest member leaves the other.
  const Changes moves = {{Path("usersLeaderboard/eve/avatar"), Value("~")}, {Path("members/c1/m19"), Value()}};
  for (const auto& [path, value] : moves) put(path.ToString(), value);
  {
    const Transaction view(*store, Store::Access::Read);
    subscriptions.Publish(moves);
    subscriptions.Work(1'000, [] { return false; });
  }
  outbox.Flush();
  std::map<int64_t, Answer> heard;
  for (const std::string& frame : peer->frames) {
    for (Answer& answer : ParseAnswers(frame)) heard[answer.id] = std::move(answer);
  }
  ASSERT_TRUE(heard[1].error.has_value()) << "the board was not read whole";
  EXPECT_EQ(heard[1].error->Code(), ErrorCode::InvalidArgument);
  EXPECT_FALSE(heard[2].error.has_value());
  std::map<std::string, Value> members;
  for (const auto& [path, value] : heard[2].changes) members[path.ToString()] = value;
  EXPECT_EQ(members, (std::map<std::string, Value>{{"m17", Value::Of({{"createdAt", 83}})}, {"m19", Value()}}));
}

// A board's rows may mostly lack the child that a window orders by: a player gets his row from a level, and its score
// only once he plays the mode. The last rows of such a board, where fewer rows rank than the window holds, are the
// ranked rows and then the last of the others by key, and the service finds them without reading the board whole.
TEST_F(SubscriptionsTest, TheTopOfALargeBoardWhereFewRowsRankIsTakenWithoutReadingItWhole) {
  const Path board("usersLeaderboard");
  {
    Transaction transaction(*store, Store::Access::Write);
    Value::Map rows;
    for (int n = 0; n < 3'000; ++n) {
      Value row = Value::Of({{"level", n % 90}, {"name", fmt::format("player {}", n)}});
      // Ranked rows among the last keys too, some of them past a bound; one that holds a node where its score goes.
      if (n % 150 == 7 || n >= 2'990) row = Value::Of({{"level", n % 90}, {"score", n}});
      if (n == 2'995) row = Value::Of({{"score", Value::Of({{"x", 1}})}});
      rows.emplace(fmt::format("p{:04}", n), std::move(row));
    }
    tree.Write(board, tree.Read(board), Value(std::move(rows)));
    transaction.Commit();
  }
  struct Case {
    const char* what;
    Query query;
    bool isTaken = true;
  };
  const Case cases[] = {
      {"the top 100, where 29 rank", {.path = board, .orderBy = "score", .limit = 100, .limitFromEnd = true}},
      {"the top 10, where 29 rank", {.path = board, .orderBy = "score", .limit = 10, .limitFromEnd = true}},
      {"up to a bound", {.path = board, .orderBy = "score", .endAt = 2'000, .limit = 30, .limitFromEnd = true}},
      {"larger than the board", {.path = board, .orderBy = "score", .limit = 5'000, .limitFromEnd = true}},
      // Its steps back pass more rows that rank past the bound than it holds.
      {"below every score", {.path = board, .orderBy = "score", .endAt = -1, .limit = 3, .limitFromEnd = true}, false},
  };
  int64_t id = 0;
  for (const Case& window : cases) {
    const Transaction view(*store, Store::Access::Read);
    if (window.isTaken) {
      EXPECT_NO_THROW(subscriptions.Add(*connection, ++id, window.query)) << window.what;
      EXPECT_EQ(tree.Read(window.query, kMaxBytesPerRead, Subscriptions::kMaxWholeWindowBytes),
                window.query.Apply(tree.Read(board)))
          << window.what;
    } else {
      EXPECT_THROW(subscriptions.Add(*connection, ++id, window.query), Error) << window.what;
    }
  }
  Sent();

  // A row of the top leaves it as its score goes, and the window that was full is read again.
  for (const Answer& answer : Round({{Path("usersLeaderboard/p2999/score"), Value()}})) {
    EXPECT_FALSE(answer.error.has_value()) << answer.id << ": " << answer.error->what();
  }
  const Transaction view(*store, Store::Access::Read);
  EXPECT_EQ(tree.Read(cases[0].query, kMaxBytesPerRead, Subscriptions::kMaxWholeWindowBytes),
            cases[0].query.Apply(tree.Read(board)));
}

}  // namespace
}  // namespace zembrel::realtime
