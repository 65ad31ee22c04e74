#include <fmt/format.h>
#include <libpq-fe.h>

#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "realtime/store/store.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 300;

void PutRows(Store& store, int from, int to) {
  for (int row = from; row < to; ++row) {
    Transaction transaction(store, Store::Access::Write);
    store.Put(fmt::format("nrow{:05}", row), fmt::format("a record of some length, number {}", row));
    transaction.Commit();
  }
}

void FlipBytes(const fs::path& file, size_t from, int count, unsigned seed) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stream)), {});
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) bytes[from + random() % (bytes.size() - from)] ^= '\xff';
  stream.seekp(0);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Refusal(const fs::path& file) {
  try {
    OpenSqliteStore(file, Durability::Disk);
  } catch (const StoreError& error) {
    return error.IsDamaged() ? error.what() : std::string("not as damage: ") + error.what();
  }
  return "opened";
}

TEST(SqliteStoreTest, ADamagedStoreIsRefusedAtStartAndWhatCanBeReadIsSalvaged) {
  const os::TempFolder dir;
  const fs::path good = dir / "good.db";
  PutRows(*OpenSqliteStore(good, Durability::Disk), 0, kRows);

  const struct {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* says;
  } cases[] = {
      {"flipped bytes", [](const fs::path& file) { FlipBytes(file, 4096, 10, 7); }, "is damaged: "},
      {"an empty file", [](const fs::path& file) { fs::resize_file(file, 0); }, "is damaged: it is empty"},
      {"a file of another kind", [](const fs::path& file) { std::ofstream(file) << "name,score\nann,3\n"; },
       "file is not a database"},
  };
  for (const auto& [name, damage, says] : cases) {
    const fs::path file = dir / (std::string(name) + ".db");
    fs::copy_file(good, file);
    damage(file);
    EXPECT_THAT(Refusal(file), testing::HasSubstr(says)) << name;
  }

  const fs::path salvaged = dir / "salvaged.db";
  const SalvageReport report = SalvageSqliteStore(dir / "flipped bytes.db", salvaged);
  const auto store = OpenSqliteStore(salvaged, Durability::Disk);
  const Transaction transaction(*store, Store::Access::Read);
  EXPECT_EQ(store->ScanPrefix("nrow").size(), report.copied);
  EXPECT_GT(report.copied, kRows * 8 / 10);
}

// What a killed server leaves: commits in the journal that were never copied into the store.
TEST(SqliteStoreTest, AJournalDamagedBeforeAcknowledgedCommitsIsRefusedInsteadOfDroppingThem) {
  const os::TempFolder dir;
  const fs::path live = dir / "live.db";
  const auto store = OpenSqliteStore(live, Durability::Disk);
  PutRows(*store, 0, kRows);
  for (const char* companion : {"", "-wal"})
    fs::copy_file(live.string() + companion, (dir / "killed.db").string() + companion);
  fs::copy_file(live.string() + "-wal", (dir / "torn.db").string() + "-wal");
  fs::copy_file(live, dir / "torn.db");

  FlipBytes(dir / "killed.db-wal", 100'000, 3, 1);
  EXPECT_THAT(Refusal(dir / "killed.db"), testing::HasSubstr("its journal is damaged at frame"));
  // The last commit may be cut short by the kill itself; it was never acknowledged.
  fs::resize_file(dir / "torn.db-wal", fs::file_size(dir / "torn.db-wal") - 100);
  EXPECT_EQ(Refusal(dir / "torn.db"), "opened");
}

// A running server's journal is copied into the store beside its commits, and then written again from its beginning.
TEST(SqliteStoreTest, TheJournalOfARunningStoreStaysBoundedWhileMuchMoreIsWritten) {
  constexpr size_t kRowsPerCommit = 100;
  constexpr size_t kWritten = 80 << 20;
  const os::TempFolder dir;
  const fs::path file = dir / "busy.db";
  const auto store = OpenSqliteStore(file, Durability::Process);
  const std::string value(400, 'v');
  uintmax_t largest = 0;
  for (size_t row = 0; row * value.size() < kWritten;) {
    Transaction transaction(*store, Store::Access::Write);
    for (size_t end = row + kRowsPerCommit; row < end; ++row) store->Put(fmt::format("nrow{:08}", row), value);
    transaction.Commit();
    largest = std::max(largest, fs::file_size(file.string() + "-wal"));
  }
  EXPECT_LT(largest, kWritten / 2);
  EXPECT_GT(fs::file_size(file), kWritten / 2);
}

bool ConflictsAtCommit(Transaction& transaction) {
  try {
    transaction.Commit();
    return false;
  } catch (const StoreError& error) {
    EXPECT_TRUE(error.IsConflict()) << error.what();
    return true;
  }
}

std::vector<std::string> KeysOf(const std::vector<Store::Row>& rows) {
  std::vector<std::string> keys;
  for (const Store::Row& row : rows) keys.push_back(row.key);
  return keys;
}

// Two connections, as two servers hold them.
TEST(PostgresStoreTest, WritersBesideEachOtherConflictOnlyWhereOneChangedWhatTheOtherRead) {
  const os::TempFolder dir;
  const std::string address = NewStore(StoreKind::Postgres, dir);
  const auto first = OpenStore(address);
  const auto second = OpenStore(address);
  const auto raise = [](const std::string& key) {
    return [key](Store& store) { store.Put(key, std::to_string(std::stoi(store.Get(key).value_or("0")) + 1)); };
  };
  using enum Store::Access;
  const auto firstOfList = [](Store& store) {
    store.Put("nseen", KeysOf(store.Scan("nlim/", "nlim/\xff", 1, Store::Direction::Ascending)).at(0));
  };
  {
    Transaction writing(*first, WriteBeside);
    first->Put("nlim/m", "m");
    writing.Commit();
  }
  // The second commits first; the first conflicts if it read what the second changed.
  const struct {
    const char* name;
    std::function<void(Store&)> firstWrites;
    std::function<void(Store&)> secondWrites;
    bool conflicts;
    Store::Access secondAccess = WriteBeside;
  } cases[] = {
      {"different rows, interleaved as writers that take turns could not be", raise("nann"), raise("nbob"), false},
      {"the same row", raise("nann"), raise("nann"), true},
      {"a row that appears where the other counted rows",
       [](Store& store) { store.Put("nsize", std::to_string(store.ScanPrefix("nlist/").size())); },
       [](Store& store) { store.Put("nlist/a", "x"); }, true},
      {"a row past where a scan stopped at its limit", firstOfList, [](Store& store) { store.Put("nlim/z", "z"); },
       false},
      {"a row before it", firstOfList, [](Store& store) { store.Put("nlim/a", "a"); }, true},
      {"the same row, by a writer that holds the turn from its start", raise("ncat"), raise("ncat"), true, Write},
      {"the row that a limited scan found past its own removal, removed",
       [](Store& store) {
         store.Erase("nlim/a");
         store.Put("nseen", KeysOf(store.ScanPrefix("nlim/", 1)).at(0));
       },
       [](Store& store) { store.Erase("nlim/m"); }, true},
  };
  for (const auto& [name, firstWrites, secondWrites, conflicts, secondAccess] : cases) {
    Transaction one(*first, WriteBeside);
    Transaction two(*second, secondAccess);
    firstWrites(*first);
    secondWrites(*second);
    EXPECT_FALSE(ConflictsAtCommit(two)) << name;
    EXPECT_EQ(ConflictsAtCommit(one), conflicts) << name;
  }
  {
    Transaction again(*first, WriteBeside);
    raise("nann")(*first);
    again.Commit();
  }
  {
    // So many commits since its snapshot that the keys they wrote are forgotten: it reads all again instead.
    Transaction one(*first, WriteBeside);
    raise("nbob")(*first);
    for (int i = 0; i < 1'100; ++i) {
      Transaction other(*second, WriteBeside);
      second->Put("nother", std::to_string(i));
      other.Commit();
    }
    EXPECT_FALSE(ConflictsAtCommit(one));
  }
  {
    Transaction one(*first, WriteBeside);
    raise("nann")(*first);
    for (int i = 0; i < 1'100; ++i) {
      Transaction other(*second, WriteBeside);
      raise(i == 0 ? "nann" : "nother")(*second);
      other.Commit();
    }
    EXPECT_TRUE(ConflictsAtCommit(one));
  }
  {
    // Until its turn, a writer reads its own writes over what the store holds.
    Transaction writing(*first, WriteBeside);
    for (const char* key : {"nrow/a", "nrow/b", "nrow/c", "nrow/d"}) first->Put(key, key);
    writing.Commit();
  }
  {
    Transaction writing(*first, WriteBeside);
    first->Erase("nrow/b");
    first->Put("nrow/bb", "bb");
    first->Put("nrow/e", "e");
    EXPECT_THAT(KeysOf(first->ScanPrefix("nrow/", 3)), testing::ElementsAre("nrow/a", "nrow/bb", "nrow/c"));
    EXPECT_THAT(KeysOf(first->Scan("nrow/", "nrow/\xff", 2, Store::Direction::Descending)),
                testing::ElementsAre("nrow/e", "nrow/d"));
    EXPECT_EQ(first->Get("nrow/b"), std::nullopt);
    EXPECT_EQ(first->Get("nrow/e"), "e");
    writing.Commit();
  }
  const Transaction reading(*second, Read);
  EXPECT_EQ(second->Get("nann"), "4");
  EXPECT_EQ(second->Get("nbob"), "2");
  EXPECT_THAT(KeysOf(second->ScanPrefix("nrow/")),
              testing::ElementsAre("nrow/a", "nrow/bb", "nrow/c", "nrow/d", "nrow/e"));
}

// The first cell of the answer to `sql`, on a connection of its own.
std::string AskPostgres(const std::string& address, const std::string& sql) {
  PGconn* connection = PQconnectdb(address.c_str());
  PGresult* result = PQexec(connection, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  std::string cell = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
  EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQerrorMessage(connection);
  PQclear(result);
  PQfinish(connection);
  return cell;
}

// An operator may make every transaction of the database keep one snapshot. A writer that waited for its turn must
// still see the commit it waited for, or its commit fails on the rows that both wrote.
TEST(PostgresStoreTest, AWriterInItsTurnSeesTheCommitItWaitedForWhateverIsolationTheDatabaseDefaultsTo) {
  const os::TempFolder dir;
  const std::string address = NewStore(StoreKind::Postgres, dir);
  AskPostgres(address,
              "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET default_transaction_isolation = ''repeatable read''',"
              " current_database()); END $$");
  const auto first = OpenStore(address);
  const auto second = OpenStore(address);
  const auto raise = [](Store& store) {
    store.Put("ncount", std::to_string(std::stoi(store.Get("ncount").value_or("0")) + 1));
  };
  int raised = 0;
  for (const Store::Access access : {Store::Access::WriteBeside, Store::Access::Write}) {
    Transaction holding(*second, Store::Access::Write);
    raise(*second);
    std::thread waiting([&] {
      for (bool isStored = false; !isStored;) {
        Transaction transaction(*first, access);
        raise(*first);
        isStored = !ConflictsAtCommit(transaction);
      }
    });
    while (AskPostgres(address, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted") != "1") {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    holding.Commit();
    waiting.join();
    raised += 2;
    const Transaction reading(*second, Store::Access::Read);
    EXPECT_EQ(second->Get("ncount"), std::to_string(raised)) << static_cast<int>(access);
  }
}

}  // namespace
}  // namespace zembrel::realtime
