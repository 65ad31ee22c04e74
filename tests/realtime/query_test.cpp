#include <random>

#include "realtime/rules/rules.h"
#include "realtime/store/change_log.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

using QueryTest = OnEachStore;
RUN_ON_EACH_STORE(QueryTest);

std::string KeysOf(const Query& query, const Value& rows) {
  std::string keys;
  for (const Snapshot& row : Snapshot("", rows, query.orderBy).Children())
    keys += (keys.empty() ? "" : " ") + row.Key();
  return keys;
}

TEST_P(QueryTest, RowsComeInOneOrderWithAndWithoutAnIndex) {
  const Value rows = Json(R"({'none':{'x':1}, 'map':{'level':{'x':1}}, 'no':{'level':false}, 'neg':{'level':-2.5},
      'b':{'level':3}, 'a':{'level':3.0}, '10':{'level':3}, '9':{'level':3}, 'huge':{'level':9007199254740992},
      'ahuger':{'level':9007199254740993}, 'text':{'level':'a'}, 'atext':{'level':'a\u0000'}})");
  struct Case {
    Query query;
    std::string keys;
  };
  const Case cases[] = {
      {{.orderBy = "level"}, "map none no neg 9 10 a b huge ahuger text atext"},
      {{.orderBy = "level", .limit = 3, .limitFromEnd = true}, "ahuger text atext"},
      {{.orderBy = "level", .limit = 11, .limitFromEnd = true}, "none no neg 9 10 a b huge ahuger text atext"},
      {{.orderBy = "level", .limit = 3}, "map none no"},
      {{.orderBy = "level", .limit = 0, .limitFromEnd = true}, ""},
      {{.orderBy = "level", .endAt = 3, .limit = 3, .limitFromEnd = true}, "10 a b"},
      {{.orderBy = "level", .startAt = 3, .limit = 2}, "9 10"},
      {{.orderBy = "level", .startAt = -3, .endAt = 9007199254740992}, "neg 9 10 a b huge"},
      {{.orderBy = "level", .startAt = "a", .endAt = "a"}, "text"},
      {{.orderBy = "level", .startAt = 5, .endAt = 4}, ""},
      {{.limit = 4}, "9 10 a ahuger"},
      {{.limit = 3, .limitFromEnd = true}, "no none text"},
      {{.startAt = "neg", .endAt = "none", .limit = 2, .limitFromEnd = true}, "no none"},
  };
  Service service({.store = address});
  for (const char* node : {"usersLeaderboard", "unindexed"}) {
    service.Set(node, rows);
    for (auto [query, keys] : cases) {
      query.path = Path(node);
      EXPECT_EQ(KeysOf(query, service.Get(query)), keys) << query.Id();
    }
    EXPECT_EQ(service.Get(node), rows);
  }
}

TEST_P(QueryTest, ABoardsTopIsReadWithoutTheRestAlsoAfterItsIndexIsDeclaredLate) {
  constexpr size_t kBytesAllowed = 1'000;
  const auto store = OpenStore(address);
  const Transaction transaction(*store, Store::Access::Write);
  Tree unindexed(*store, {});
  for (int row = 0; row < 400; ++row)
    unindexed.Write(Path(fmt::format("usersLeaderboard/p{}/level", row)), nullptr, row);
  const Query top{.path = Path("usersLeaderboard"), .orderBy = "level", .limit = 2, .limitFromEnd = true};
  EXPECT_THROW(unindexed.Read(top, kBytesAllowed), Error);

  Tree indexed(*store, BoardIndexes());
  indexed.UpdateIndexes(kBoardIndexesVersion);
  EXPECT_EQ(KeysOf(top, indexed.Read(top, kBytesAllowed)), "p398 p399");
}

TEST_P(QueryTest, TheRowsOfAWindowShareOneLimitInBytes) {
  const auto store = OpenStore(address);
  const Transaction transaction(*store, Store::Access::Write);
  Tree tree(*store, BoardIndexes());
  const Path board("usersLeaderboard");
  for (const char* row : {"a", "b", "c"}) {
    tree.Write(board / row, nullptr, Value::Of({{"level", 1}, {"name", std::string(4'000, 'x')}}));
  }
  constexpr size_t kTwoRows = 10'000;
  EXPECT_THROW(tree.Read(board, kTwoRows), Error);
  for (const char* orderBy : {"", "level"}) {
    EXPECT_EQ(tree.Read(Query{board, orderBy, {}, {}, 2, true}, kTwoRows).Children().size(), 2u) << orderBy;
    EXPECT_THROW(tree.Read(Query{board, orderBy, {}, {}, 3, true}, kTwoRows), Error) << orderBy;
  }
}

// The jobs of one commit, and of the rounds that continue it, read what an earlier one wrote or read from memory.
// Random writes through the remembering tree, inside rounds that are kept and continued or not and now and then
// outside any, and each read, look for a node and remembered node compared with a tree that reads the store every
// time, with and without a limit that it may meet.
TEST_P(QueryTest, ATreeInARoundAnswersAsTheStoreDoesThroughItsOwnWritesAndReadsNoNodeThatItWrote) {
  CountingStore store(OpenStore(address));
  Transaction transaction(store, Store::Access::Write);
  const Tree plain(store, BoardIndexes());
  Tree tree(store, BoardIndexes());
  std::mt19937 random(7);
  const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  const auto anyPath = [&] {
    static const char* kKeys[] = {"a", "b", "0", "12"};
    Path path("usersLeaderboard");
    for (size_t depth = pick(4); depth-- > 0;) path = path / kKeys[pick(4)];
    return path;
  };
  const auto anyValue = [&](const auto& self, size_t depth) -> Value {
    switch (pick(depth > 1 ? 4 : 6)) {
      case 0: return nullptr;
      case 1: return static_cast<int64_t>(pick(1000));
      case 2: return std::string(pick(300), 'x');
      case 3: return pick(2) == 0;
      default: return Value::Of({{"a", self(self, depth + 1)}, {"12", self(self, depth + 1)}});
    }
  };
  {
    // A round continues the last one where that was kept, as those of a store that nobody else writes do.
    std::optional<Tree::Round> round;
    for (int step = 0; step < 6'000; ++step) {
      if (!round || pick(40) == 0) {
        const bool isKept = round && pick(3) != 0;
        if (isKept) round->Keep();
        round.reset();
        if (pick(8) == 0) {
          const Path path = anyPath();
          tree.Write(path, plain.Read(path), anyValue(anyValue, 0));
        }
        round.emplace(tree, isKept);
      }
      const Path path = anyPath();
      const size_t limit = pick(3) == 0 ? 64 + pick(400) : SIZE_MAX;
      SCOPED_TRACE(fmt::format("step {} at /{} within {}", step, path.ToString(), limit));
      if (pick(3) == 0) {
        tree.Write(path, plain.Read(path), anyValue(anyValue, 0));
      } else if (pick(3) == 0) {
        ASSERT_EQ(tree.Exists(path), plain.Exists(path));
      } else if (pick(2) == 0) {
        if (const Value* known = tree.Remembered(path, limit)) ASSERT_EQ(*known, plain.Read(path));
      } else {
        std::optional<Value> expected;
        try {
          expected = plain.Read(path, limit);
        } catch (const Error&) {
        }
        if (expected) {
          ASSERT_EQ(tree.Read(path, limit), *expected);
        } else {
          ASSERT_THROW(tree.Read(path, limit), Error);
        }
      }
    }
    round.reset();
    // Unless a round is kept and continued, the next forgets what it wrote.
    const Path forgotten("usersLeaderboard/p2");
    {
      const Tree::Round writing(tree);
      tree.Write(forgotten, plain.Read(forgotten), 5);
    }
    const Tree::Round continuing(tree, true);
    store.bytesRead = 0;
    EXPECT_EQ(tree.Read(forgotten), Value(5));
    EXPECT_GT(store.bytesRead, 0u);
    const Path row("usersLeaderboard/p1");
    const Value written = Value::Of({{"level", 3}, {"bestScore", 9}});
    tree.Write(row, plain.Read(row), written);
    store.bytesRead = 0;
    EXPECT_EQ(tree.Read(row), written);
    EXPECT_TRUE(tree.Exists(row));
    EXPECT_EQ(tree.Read(row / "level"), Value(3));
    const size_t readBelow = store.bytesRead;
    EXPECT_GT(readBelow, 0u);
    tree.Write(row / "level", 3, 4);
    EXPECT_EQ(tree.Read(row / "level"), Value(4));
    EXPECT_EQ(store.bytesRead, readBelow);
    EXPECT_EQ(tree.Read(row), Value::Of({{"level", 4}, {"bestScore", 9}}));
    const size_t readRow = store.bytesRead;
    EXPECT_EQ(tree.Read(row), Value::Of({{"level", 4}, {"bestScore", 9}}));
    EXPECT_EQ(store.bytesRead, readRow);
  }
  EXPECT_EQ(tree.Read(Path("usersLeaderboard/p1/level")), Value(4));
  EXPECT_GT(store.bytesRead, 0u);
}

// The jobs of one commit that add to a clan's rows store each of them once, as the last job left it. Random writes to a
// few rows of an indexed board through a tree whose rounds hold their writes, each read, look for a node, count of
// children and window by the index compared with a tree that writes at once, and the stored rows compared after each
// commit. A round whose transaction is rolled back stores nothing that it held.
TEST_P(QueryTest, ARoundThatHoldsItsWritesAnswersAndStoresAsOneThatWritesAtOnce) {
  const auto store = OpenStore(address);
  const auto reference = OpenStore(":memory:");
  Tree tree(*store, BoardIndexes());
  Tree plain(*reference, BoardIndexes());
  std::mt19937 random(11);
  const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  const Path board("usersLeaderboard");
  const auto anyPath = [&] {
    static const char* kRows[] = {"a", "b", "c"};
    static const char* kFields[] = {"bestScore", "level", "name"};
    if (pick(30) == 0) return board;
    Path path = board / kRows[pick(3)];
    if (pick(4) != 0) path = path / kFields[pick(3)];
    if (path.Size() == 3 && pick(8) == 0) path = path / "x";
    return path;
  };
  const auto anyValue = [&]() -> Value {
    switch (pick(5)) {
      case 0: return nullptr;
      case 1: return "text";
      case 2:
        return Value::Of({{"bestScore", static_cast<int64_t>(pick(50))}, {"level", static_cast<int64_t>(pick(9))}});
      default: return static_cast<int64_t>(pick(50));
    }
  };
  // The tree's leaves and index entries, without what a store keeps of its own.
  const auto rows = [](Store& of) {
    auto all = of.ScanPrefix("i");
    std::ranges::move(of.ScanPrefix("n"), std::back_inserter(all));
    return all;
  };
  const Query top{.path = board, .orderBy = "bestScore", .limit = 2, .limitFromEnd = true};
  const Query first{.path = board, .limit = 2};
  bool isKept = false;
  for (int commit = 0; commit < 60; ++commit) {
    Transaction transaction(*store, Store::Access::Write);
    Transaction referenceTransaction(*reference, Store::Access::Write);
    Tree::Round round(tree, isKept, true);
    for (int step = 0; step < 40; ++step) {
      const Path path = anyPath();
      SCOPED_TRACE(fmt::format("commit {} step {} at /{}", commit, step, path.ToString()));
      // Each look comes first in its own case: one that reaches the store stores what it would see, and so would
      // hide whether the next one does.
      switch (pick(7)) {
        case 0:
        case 1: {
          const Value value = anyValue();
          tree.Write(path, tree.Read(path), value);
          plain.Write(path, plain.Read(path), value);
          break;
        }
        case 2: ASSERT_EQ(tree.Read(path), plain.Read(path)); break;
        case 3: ASSERT_EQ(tree.Exists(path), plain.Exists(path)); break;
        case 4: ASSERT_EQ(tree.CountChildren(path, 5), plain.CountChildren(path, 5)); break;
        case 5: ASSERT_EQ(tree.Read(top), plain.Read(top)); break;
        default: ASSERT_EQ(tree.Read(first), plain.Read(first)); break;
      }
    }
    round.StoreHeld();
    transaction.Commit();
    referenceTransaction.Commit();
    round.Keep();
    isKept = true;
    ASSERT_EQ(rows(*store), rows(*reference)) << "after commit " << commit;
  }
  {
    const Transaction transaction(*store, Store::Access::Write);
    const Tree::Round round(tree, true, true);
    tree.Write(board / "a" / "bestScore", tree.Read(board / "a" / "bestScore"), 999);
  }
  Transaction transaction(*store, Store::Access::Write);
  Tree::Round round(tree, false, true);
  round.StoreHeld();
  transaction.Commit();
  EXPECT_EQ(rows(*store), rows(*reference));
}

// Servers that share a store ask for the number of the latest commit in every round, so the answer must not cost
// reading a commit, which may be the operator's import of a whole board.
TEST_P(QueryTest, TheLatestCommitsNumberIsFoundWithoutReadingTheCommit) {
  CountingStore store(OpenStore(address));
  ChangeLog log(store);
  Transaction transaction(store, Store::Access::Write);
  Changes board;
  for (int row = 0; row < 2'000; ++row) board.push_back({Path(fmt::format("board/p{}/score", row)), row});
  const int64_t number = log.Append(board);
  store.bytesRead = 0;
  EXPECT_EQ(log.Latest(), number);
  EXPECT_LT(store.bytesRead, 64u);
}

// Another server that has read the log up to some commit reads on from there while it is at most 2,048 commits behind;
// further behind it is told that some are forgotten, however many commits the log has forgotten at once.
TEST_P(QueryTest, TheLogHoldsItsLatestCommitsAndTellsAReaderFarBehindThatSomeAreForgotten) {
  constexpr int64_t kHeld = 2'048;
  constexpr int64_t kForgottenBeyond = kHeld + 64;
  const auto store = OpenStore(address);
  ChangeLog log(*store);
  int64_t latest = 0;
  for (const int64_t appends : {100, 2'047, 2'048, 2'049, 2'111, 2'112, 2'113, 2'200, 2'239}) {
    for (; latest < appends; ++latest) {
      Transaction transaction(*store, Store::Access::Write);
      ASSERT_EQ(log.Append(Changes{{Path("count"), latest + 1}}), latest + 1);
      transaction.Commit();
    }
    const Transaction transaction(*store, Store::Access::Read);
    int64_t position = std::max<int64_t>(latest - kHeld, 0);
    const auto held = log.ReadAfter(position);
    ASSERT_TRUE(held) << "after " << appends;
    ASSERT_EQ(std::ssize(*held), latest - std::max<int64_t>(latest - kHeld, 0)) << "after " << appends;
    EXPECT_EQ(held->front().value, std::max<int64_t>(latest - kHeld, 0) + 1) << "after " << appends;
    EXPECT_EQ(held->back().value, latest) << "after " << appends;
    EXPECT_EQ(position, latest);
    if (latest > kForgottenBeyond) {
      position = latest - kForgottenBeyond;
      EXPECT_FALSE(log.ReadAfter(position)) << "after " << appends;
    }
  }
}

// The greatest key of a range, from included and to left out, as the change log finds its latest commit by it.
TEST_P(QueryTest, TheLastKeyOfARangeCountsItsFirstKeyAndLeavesOutItsEnd) {
  const auto store = OpenStore(address);
  {
    Transaction transaction(*store, Store::Access::Write);
    for (const char* key : {"nrow/a", "nrow/b", "nrow/c"}) store->Put(key, key);
    store->Put("nrow/d", std::string(100'000, 'x'));
    transaction.Commit();
  }
  const struct {
    const char* from;
    const char* to;
    std::optional<std::string> last;
  } cases[] = {
      {"nrow/", "nrow/\xff", "nrow/d"},   {"nrow/", "nrow/d", "nrow/c"},         {"nrow/a", "nrow/b", "nrow/a"},
      {"nrow/b", "nrow/b", std::nullopt}, {"nrow/e", "nrow/\xff", std::nullopt}, {"m", "nrow/a", std::nullopt},
  };
  const Transaction transaction(*store, Store::Access::Read);
  for (const auto& [from, to, last] : cases) EXPECT_EQ(store->LastKey(from, to), last) << from << " to " << to;
}

// Servers of the code before kept the latest commit's number apart, under "blatest", and numbered their commits from
// it wherever they found it. On a store that such a server shares with this code, every commit takes the next number
// whichever server wrote the one before, every reader reads them all in order, and this code leaves no number behind.
TEST_P(QueryTest, CommitsBesideAServerThatKeptTheLatestNumberApartAreNumberedInTurn) {
  const auto store = OpenStore(address);
  ChangeLog log(*store);
  const auto appendAsBefore = [&store](const Changes& changes) {
    int64_t latest = 0;
    if (const auto kept = store->Get("blatest")) {
      latest = std::stoll(*kept);
    } else if (const auto last = store->Scan("c", "d", 1, Store::Direction::Descending); !last.empty()) {
      latest = std::stoll(last.front().key.substr(1));
    }
    store->Put(fmt::format("c{:018}", latest + 1), ToJson(changes));
    store->Put("blatest", std::to_string(latest + 1));
    return latest + 1;
  };
  // o: the server of the code before, n: this code; each follows each.
  const std::string_view writers = "oonnoonon";
  for (size_t i = 0; i < writers.size(); ++i) {
    const auto number = static_cast<int64_t>(i) + 1;
    Transaction transaction(*store, Store::Access::Write);
    const Changes changes{{Path("count"), number}};
    ASSERT_EQ(writers[i] == 'o' ? appendAsBefore(changes) : log.Append(changes), number) << "commit " << number;
    EXPECT_EQ(log.Latest(), number) << "commit " << number;
    if (writers[i] == 'n') EXPECT_EQ(store->Get("blatest"), std::nullopt) << "commit " << number;
    transaction.Commit();
  }
  const Transaction transaction(*store, Store::Access::Read);
  int64_t position = 0;
  const auto read = log.ReadAfter(position);
  ASSERT_TRUE(read);
  std::vector<int64_t> counts;
  for (const Change& change : *read) counts.push_back(change.value.AsInt());
  EXPECT_THAT(counts, testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_EQ(position, std::ssize(writers));
}

TEST(SqliteStoreTest, ReplacedLongValuesLeaveNothingBehind) {
  const os::TempFolder dir;
  const std::string text(100'000, 'x');
  {
    const auto store = OpenStore(dir / "store.db");
    Transaction transaction(*store, Store::Access::Write);
    for (int i = 0; i < 50; ++i) {
      store->Put("replaced", text + std::to_string(i));
      store->Put("erased", text);
      store->Erase("erased");
    }
    EXPECT_TRUE(store->Get("replaced") == text + "49");
    transaction.Commit();
  }
  EXPECT_LT(std::filesystem::file_size(dir / "store.db"), 5 * text.size());
}

}  // namespace
}  // namespace zembrel::realtime
