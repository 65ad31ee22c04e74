#include <fcntl.h>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "realtime/store/sqlite_gathered_journal.h"
#include "realtime/store/sqlite_journal.h"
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

// Between `from` and `to`, or the end of the file.
void FlipBytes(const fs::path& file, size_t from, int count, unsigned seed, size_t to = SIZE_MAX) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stream)), {});
  std::mt19937 random(seed);
  const size_t end = std::min(to, bytes.size());
  for (int i = 0; i < count; ++i) bytes[from + random() % (end - from)] ^= '\xff';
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

size_t RowsIn(const fs::path& file) {
  const auto store = OpenSqliteStore(file, Durability::Disk);
  const Transaction transaction(*store, Store::Access::Read);
  return store->ScanPrefix("nrow").size();
}

// A copy of a live store and its journal, as a kill leaves them.
fs::path KilledCopy(const fs::path& live, const fs::path& to) {
  for (const char* companion : {"", "-wal"}) fs::copy_file(live.string() + companion, to.string() + companion);
  return to;
}

// Where what a journal holds ends: at the first page whose header lacks the journal's own salt, which SQLite replays
// no further than.
uintmax_t JournalEnd(const fs::path& store) {
  std::ifstream journal(store.string() + "-wal", std::ios::binary);
  std::array<unsigned char, kJournalHeaderBytes> header{};
  journal.read(reinterpret_cast<char*>(header.data()), header.size());
  const size_t frameBytes = kJournalFrameHeaderBytes +
                            (size_t{header[8]} << 24 | size_t{header[9]} << 16 | size_t{header[10]} << 8 | header[11]);
  std::array<unsigned char, kJournalFrameHeaderBytes> frame{};
  uintmax_t end = kJournalHeaderBytes;
  while (journal.seekg(static_cast<std::streamoff>(end)) &&
         journal.read(reinterpret_cast<char*>(frame.data()), frame.size()) &&
         std::equal(frame.begin() + 8, frame.begin() + 16, header.begin() + 16)) {
    end += frameBytes;
  }
  return end;
}

// What a killed server leaves: commits in the journal that were never copied into the store, in a journal that grows
// with them and in one written out beforehand, which a kill may leave written out in part.
TEST(SqliteStoreTest, AJournalDamagedBeforeAcknowledgedCommitsIsRefusedInsteadOfDroppingThem) {
  for (const bool isWrittenOut : {false, true}) {
    SCOPED_TRACE(isWrittenOut ? "a journal written out" : "a growing journal");
    const os::TempFolder dir;
    const fs::path live = dir / "live.db";
    const auto store = OpenSqliteStore(live, Durability::Disk);
    if (isWrittenOut) store->LengthenJournal();
    PutRows(*store, 0, kRows);
    const uintmax_t end = JournalEnd(live);
    const uintmax_t length = fs::file_size(live.string() + "-wal");
    ASSERT_EQ(length > end, isWrittenOut);
    ASSERT_GT(end, 100'000u) << "what the journal holds";

    // The last commit may be torn by the kill itself, its end cut short or never written: it was never acknowledged.
    const struct {
      const char* name;
      std::function<void(const fs::path&)> damage;
      const char* says;
      size_t rows;
    } cases[] = {
        {"a flipped frame", [&](const fs::path& file) { FlipBytes(file, 100'000, 3, 1, end); },
         "its journal is damaged at frame", 0},
        {"the last commit cut short", [&](const fs::path& file) { fs::resize_file(file, end - 100); }, "opened",
         kRows - 1},
        {"the last commit's end unwritten",
         [&](const fs::path& file) {
           std::fstream journal(file, std::ios::in | std::ios::out | std::ios::binary);
           journal.seekp(static_cast<std::streamoff>(end - 100));
           journal.write(std::string(100, '\0').data(), 100);
         },
         "opened", kRows - 1},
        {"zeros written past the end in part",
         [&](const fs::path& file) { fs::resize_file(file, end + (length - end) / 2 + 7); }, "opened", kRows},
    };
    for (const auto& [name, damage, says, rows] : cases) {
      const fs::path killed = KilledCopy(live, dir / (std::string(name) + ".db"));
      damage(killed.string() + "-wal");
      EXPECT_THAT(Refusal(killed), testing::HasSubstr(says)) << name;
      if (says == std::string_view("opened")) EXPECT_EQ(RowsIn(killed), rows) << name;
    }
  }
}

// A kill may leave the journal ending inside the frame of a commit never acknowledged. Writing the journal out at the
// next start completes no such frame, even where the bytes it lacks are zeros, as at the end of a long value's last
// page, so the commit stays lost through the next kill.
TEST(SqliteStoreTest, AJournalWrittenOutAfterAKillCompletesNoFrameCutShort) {
  constexpr size_t kCut = 400;
  const os::TempFolder dir;
  const fs::path live = dir / "live.db";
  const auto store = OpenSqliteStore(live, Durability::Disk);
  PutRows(*store, 0, kRows);
  {
    Transaction transaction(*store, Store::Access::Write);
    store->Put("nlong", std::string(4'100, 'x'));
    transaction.Commit();
  }
  const fs::path killed = KilledCopy(live, dir / "killed.db");
  const fs::path journal = killed.string() + "-wal";
  const uintmax_t end = fs::file_size(journal);
  ASSERT_EQ(end, JournalEnd(killed));
  {
    std::ifstream tail(journal, std::ios::binary);
    std::string lacking(kCut, '\x01');
    tail.seekg(static_cast<std::streamoff>(end - kCut)).read(lacking.data(), kCut);
    ASSERT_EQ(lacking, std::string(kCut, '\0')) << "the last frame ends in zeros";
  }
  fs::resize_file(journal, end - kCut);

  const auto restarted = OpenSqliteStore(killed, Durability::Disk);
  restarted->LengthenJournal();
  const fs::path killedAgain = KilledCopy(killed, dir / "killed-again.db");
  const auto reopened = OpenSqliteStore(killedAgain, Durability::Disk);
  const Transaction transaction(*reopened, Store::Access::Read);
  EXPECT_EQ(reopened->Get("nlong"), std::nullopt);
  EXPECT_EQ(reopened->ScanPrefix("nrow").size(), kRows);
}

// The most pages that a running store's journal holds before the commit that finds them there waits for a copy.
constexpr int kJournalBoundPages = 8'000;

// While it lives, the default file system on which SQLite opens files: the real one but for how it opens them, which
// `open` does with what `active` points to, from before the system is registered until after it has gone.
template <class Active>
class DefaultFileSystem {
 public:
  // Its files take `moreBytes` past the real one's.
  DefaultFileSystem(Active*& active, Active* to, const char* name,
                    int (*open)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*), int moreBytes = 0)
      : real(sqlite3_vfs_find(nullptr)), vfs(*real), active(active) {
    vfs.zName = name;
    vfs.xOpen = open;
    vfs.szOsFile += moreBytes;
    active = to;
    sqlite3_vfs_register(&vfs, 1);
  }
  ~DefaultFileSystem() {
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
    active = nullptr;
  }
  DefaultFileSystem(const DefaultFileSystem&) = delete;
  DefaultFileSystem& operator=(const DefaultFileSystem&) = delete;

  sqlite3_vfs* const real;

 private:
  sqlite3_vfs vfs;
  Active*& active;
};

// While it lives, the file system on which SQLite opens stores, the real one but for this: a copy of the journal into
// the store is held as it begins to write there, until a commit leaves the journal at its bound, however fast the disk.
// Commits past the bound then meet a copy that is still running and another that has not begun. It measures what
// commits add to the journal after that one and before the journal starts again from its beginning.
class HeldCopies {
 public:
  HeldCopies() = default;
  HeldCopies(const HeldCopies&) = delete;
  HeldCopies& operator=(const HeldCopies&) = delete;

  // Declared after the store, lets a held copy go before the store closes, which waits for it and then copies what is
  // left itself, however the test ends.
  struct Release {
    HeldCopies& copies;
    ~Release() {
      const std::scoped_lock lock(copies.mutex);
      copies.isReleased = true;
      copies.reached.notify_all();
    }
  };

  int Holds() {
    const std::scoped_lock lock(mutex);
    return holds;
  }
  // Commits that left the journal at its bound.
  int Crossings() {
    const std::scoped_lock lock(mutex);
    return crossings;
  }
  // The most pages written to the journal after such a commit, before it started again.
  int Overrun() {
    const std::scoped_lock lock(mutex);
    return overrun;
  }

 private:
  static constexpr int kHeaderBytes = kJournalHeaderBytes;
  static constexpr int kFrameHeaderBytes = kJournalFrameHeaderBytes;

  static uint32_t BigEndian(const void* bytes) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
  }

  // The store and its journal are files of different kinds, each with its own methods.
  static void Replace(sqlite3_file* file, const sqlite3_io_methods*& realMethods, sqlite3_io_methods& methods,
                      int (*write)(sqlite3_file*, const void*, int, sqlite3_int64)) {
    if (realMethods == nullptr) {
      realMethods = file->pMethods;
      methods = *file->pMethods;
      methods.xWrite = write;
    }
    if (file->pMethods == realMethods) file->pMethods = &methods;
  }

  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    HeldCopies& self = *active;
    const int result = self.system.real->xOpen(self.system.real, name, file, flags, outFlags);
    if (result != SQLITE_OK || file->pMethods == nullptr) return result;
    if (flags & SQLITE_OPEN_MAIN_DB) Replace(file, self.realStoreMethods, self.storeMethods, &WriteStore);
    if (flags & SQLITE_OPEN_WAL) Replace(file, self.realJournalMethods, self.journalMethods, &WriteJournal);
    return result;
  }

  // Only a copy writes to a store that keeps a journal, but for SQLite's own set-up of a new one.
  static int WriteStore(sqlite3_file* file, const void* bytes, int size, sqlite3_int64 offset) {
    HeldCopies& self = *active;
    {
      std::unique_lock lock(self.mutex);
      if (self.journalPages > 0 && self.boundEnd == 0 && !self.isReleased) {
        ++self.holds;
        self.reached.wait(lock, [&] { return self.boundEnd > 0 || self.isReleased; });
      }
    }
    return self.realStoreMethods->xWrite(file, bytes, size, offset);
  }

  // A commit writes each page after a header of its own, which gives the store's size in pages on its last page.
  static int WriteJournal(sqlite3_file* file, const void* bytes, int size, sqlite3_int64 offset) {
    HeldCopies& self = *active;
    {
      const std::scoped_lock lock(self.mutex);
      if (offset == 0 && size >= kHeaderBytes) {
        self.frameBytes = kFrameHeaderBytes + static_cast<int>(BigEndian(static_cast<const char*>(bytes) + 8));
        self.journalPages = 0;
        self.boundEnd = 0;
      } else if (offset >= kHeaderBytes && size == kFrameHeaderBytes && self.frameBytes > 0) {
        const int page = static_cast<int>((offset - kHeaderBytes) / self.frameBytes) + 1;
        self.journalPages = std::max(self.journalPages, page);
        if (self.boundEnd > 0) self.overrun = std::max(self.overrun, page - self.boundEnd);
        const bool isCommit = BigEndian(static_cast<const char*>(bytes) + 4) != 0;
        if (isCommit && self.boundEnd == 0 && page >= kJournalBoundPages) {
          self.boundEnd = page;
          ++self.crossings;
          self.reached.notify_all();
        }
      }
    }
    return self.realJournalMethods->xWrite(file, bytes, size, offset);
  }

  static inline HeldCopies* active = nullptr;
  const DefaultFileSystem<HeldCopies> system{active, this, "held-copies", &Open};
  const sqlite3_io_methods* realStoreMethods = nullptr;
  const sqlite3_io_methods* realJournalMethods = nullptr;
  sqlite3_io_methods storeMethods{};
  sqlite3_io_methods journalMethods{};
  std::mutex mutex;
  std::condition_variable reached;
  int frameBytes = 0;
  // Of the journal since it last started from its beginning.
  int journalPages = 0;
  // The last page of the commit that left it at its bound, if one did.
  int boundEnd = 0;
  bool isReleased = false;
  int holds = 0;
  int crossings = 0;
  int overrun = 0;
};

// A short value is written over in place and a long one lies apart, so each way from one length to the other, within
// a commit and across commits, must read back the last value and leave no long value that no row points to.
TEST(SqliteStoreTest, AValueWrittenOverReadsAsTheLastAndLeavesNoLongValueBehind) {
  const os::TempFolder dir;
  const std::string longText(2'000, 'x');
  // s: a short value, l: a long one, e: erased; | ends a commit.
  const char* const cases[] = {"s",   "ss",  "sl",    "ls",    "ll",    "s|s", "s|l",
                               "l|s", "l|l", "lsl|s", "sls|l", "l|e|s", "ls|e"};
  for (size_t c = 0; c < std::size(cases); ++c) {
    const std::string_view steps = cases[c];
    const fs::path file = dir / fmt::format("case{}.db", c);
    std::optional<std::string> last;
    {
      const auto store = OpenSqliteStore(file, Durability::Disk);
      std::optional<Transaction> transaction;
      for (size_t i = 0; i < steps.size(); ++i) {
        if (!transaction) transaction.emplace(*store, Store::Access::Write);
        if (steps[i] == '|') {
          transaction->Commit();
          transaction.reset();
          continue;
        }
        if (steps[i] == 'e') {
          store->Erase("nkey");
          last.reset();
        } else {
          last = (steps[i] == 'l' ? longText : "short") + std::to_string(i);
          store->Put("nkey", *last);
        }
        EXPECT_EQ(store->Get("nkey"), last) << steps << " at " << i;
      }
      transaction->Commit();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM long_values", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), last && last->size() > longText.size() ? 1 : 0) << steps;
    sqlite3_finalize(count);
    sqlite3_close(db);
  }
}

// Every row of the entries and of the long values, read apart from the store: a value as its type and its bytes, so
// that a long value's id reads otherwise than bytes.
std::vector<std::string> RawRows(const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> rows;
  for (const char* query : {"SELECT 'entry', key, typeof(value), CAST(value AS BLOB) FROM entries ORDER BY key",
                            "SELECT 'long', id, typeof(bytes), length(bytes) || ':' || substr(bytes, 700) "
                            "FROM long_values ORDER BY id"}) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query, -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int column = 0; column < 4; ++column) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        row.append(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, column))) += ' ';
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

// A store may write a commit's changes with fewer statements than a change each, but what it stores must be what
// Put and Erase store one by one: the same rows and long values, each long value under the same id, since the id is
// the number after the greatest at the moment that the value is added.
TEST(SqliteStoreTest, ChangesWrittenTogetherStoreWhatTheyStoreOneByOne) {
  const os::TempFolder dir;
  const std::string longText(700, 'x');
  // KEY=s puts a short value, =l a long one, =0 an empty one, =e erases; | ends a commit.
  std::string many;
  for (int row = 0; row < 300; ++row) many += fmt::format("r{:03}={} ", row, row % 7 == 3 ? 'e' : 's');
  const std::string cases[] = {
      "a=s b=s c=s",
      "a=s b=s | a=s b=s",
      // Written over in place, but for the row that holds a long value.
      "a=l b=s | a=s b=s c=s",
      "a=s b=s | b=l a=s",
      "a=l | a=l",
      "a=l b=l | a=e b=s",
      "a=s a=e a=s",
      "a=s b=s a=e c=s",
      "a=s a=s b=s a=s",
      "a=l | a=s a=l a=s",
      "a=s a=0 | a=0 b=0",
      "a=e | a=s b=e",
      // The greatest id dropped before a long value is added, and after.
      "a=l b=l | b=e c=l",
      "a=l b=l | c=l b=e",
      "a=l b=l | b=s c=l",
      "a=l b=l | c=l b=s d=s",
      "a=l b=l | a=s b=s c=l d=s b=l",
      // More rows than one statement puts, some of them over long values.
      "r100=l r200=l r250=l | " + many + "| " + many,
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    const std::string& steps = cases[c];
    SCOPED_TRACE(steps);
    const fs::path together = dir / fmt::format("together{}.db", c);
    const fs::path oneByOne = dir / fmt::format("one{}.db", c);
    const auto store = OpenSqliteStore(together, Durability::Process);
    const auto reference = OpenSqliteStore(oneByOne, Durability::Process);
    std::vector<std::string> keys;
    std::vector<std::optional<std::string>> values;
    const auto commit = [&] {
      std::vector<Store::Change> changes;
      for (size_t i = 0; i < keys.size(); ++i) changes.push_back({keys[i], values[i]});
      Transaction transaction(*store, Store::Access::Write);
      store->Write(changes);
      transaction.Commit();
      Transaction referenceTransaction(*reference, Store::Access::Write);
      for (size_t i = 0; i < keys.size(); ++i) {
        if (values[i]) {
          reference->Put(keys[i], *values[i]);
        } else {
          reference->Erase(keys[i]);
        }
      }
      referenceTransaction.Commit();
      keys.clear();
      values.clear();
      ASSERT_EQ(RawRows(together), RawRows(oneByOne));
    };
    std::istringstream words(steps);
    for (std::string word; words >> word;) {
      if (word == "|") {
        commit();
        continue;
      }
      const size_t equals = word.find('=');
      keys.push_back("n" + word.substr(0, equals));
      const std::string unique = std::to_string(keys.size());
      switch (word[equals + 1]) {
        case 's': values.emplace_back("short" + unique); break;
        case 'l': values.emplace_back(longText + unique); break;
        case '0': values.emplace_back(""); break;
        default: values.emplace_back(std::nullopt); break;
      }
    }
    commit();
    for (const auto& [key, value] : reference->ScanPrefix("n")) EXPECT_EQ(store->Get(key), value) << key;
  }
}

// Plain statements on a store's file, as every writer but the store's own makes them: a long value is added, then
// put in its entry's place by a REPLACE, and the table's trigger drops the value of an entry erased or replaced.
class PlainWriter {
 public:
  explicit PlainWriter(const fs::path& file) {
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    Execute("PRAGMA recursive_triggers = ON");
  }
  ~PlainWriter() { sqlite3_close(db); }
  PlainWriter(const PlainWriter&) = delete;
  PlainWriter& operator=(const PlainWriter&) = delete;

  void Commit(const std::vector<Store::Change>& changes) {
    Execute("BEGIN IMMEDIATE");
    for (const Store::Change& change : changes) {
      if (!change.value) {
        Run("DELETE FROM entries WHERE key = ?", change.key);
      } else if (change.value->size() > 512) {
        Run("INSERT INTO long_values (bytes) VALUES (?)", *change.value);
        Run("REPLACE INTO entries VALUES (?, last_insert_rowid())", change.key);
      } else {
        Run("REPLACE INTO entries VALUES (?, ?)", change.key, *change.value);
      }
    }
    Execute("COMMIT");
  }

 private:
  void Execute(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  template <class... Texts>
  void Run(const char* sql, const Texts&... texts) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int position = 0;
    (sqlite3_bind_blob64(statement, ++position, texts.data(), texts.size(), SQLITE_STATIC), ...);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sql;
    sqlite3_finalize(statement);
  }

  sqlite3* db = nullptr;
};

// The store drops its long values itself, without the table's trigger, and must drop those that the trigger drops,
// when the trigger drops them: the ids of the values added after depend on it. Other writers of the same file (other
// servers, older code) still rely on the trigger, which a file that the store began must hold.
TEST(SqliteStoreTest, AStoreDropsTheLongValuesThatTheTableTriggerDropsBesideWritersThatLeaveThemToIt) {
  const os::TempFolder dir;
  const std::string longText(700, 'x');
  // KEY=s puts a short value, =l a long one, =e erases; | ends a commit.
  const std::string cases[] = {
      "a=l | a=e",
      "a=l | a=s",
      "a=l | a=l",
      "a=l b=l | b=l",
      "a=l b=l | b=e c=l",
      "a=l b=l | b=s c=l | a=e",
      "a=s | a=e b=e | a=l",
      "a=l b=s c=l | a=s b=l c=s | a=e b=e c=e",
      "a=l | b=s a=s c=s | a=l b=l | a=e b=s",
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c]);
    std::vector<std::vector<std::pair<std::string, std::optional<std::string>>>> commits(1);
    std::istringstream words(cases[c]);
    for (std::string word; words >> word;) {
      if (word == "|") {
        commits.emplace_back();
        continue;
      }
      const size_t equals = word.find('=');
      const std::string unique = std::to_string(commits.size()) + word;
      const char kind = word[equals + 1];
      commits.back().emplace_back("n" + word.substr(0, equals), kind == 'e'   ? std::nullopt
                                                                : kind == 'l' ? std::optional(longText + unique)
                                                                              : std::optional("short" + unique));
    }
    std::vector<std::vector<Store::Change>> changes;
    for (const auto& commit : commits) {
      auto& list = changes.emplace_back();
      for (const auto& [key, value] : commit)
        list.push_back({key, value ? std::optional<std::string_view>(*value) : std::nullopt});
    }
    // The store writes every commit, or every other one with a plain writer between; the reference is all plain.
    for (const bool takesTurns : {false, true}) {
      SCOPED_TRACE(takesTurns ? "taking turns" : "the store alone");
      const fs::path file = dir / fmt::format("case{}-{}.db", c, takesTurns);
      const fs::path reference = dir / fmt::format("reference{}-{}.db", c, takesTurns);
      const auto store = OpenSqliteStore(file, Durability::Process);
      OpenSqliteStore(reference, Durability::Process).reset();
      PlainWriter plain(file);
      PlainWriter plainReference(reference);
      for (size_t i = 0; i < changes.size(); ++i) {
        if (takesTurns && i % 2 == 1) {
          plain.Commit(changes[i]);
        } else {
          Transaction transaction(*store, Store::Access::Write);
          store->Write(changes[i]);
          transaction.Commit();
        }
        plainReference.Commit(changes[i]);
        ASSERT_EQ(RawRows(file), RawRows(reference)) << "after commit " << i;
      }
    }
  }
}

// A running server's journal is copied into the store beside its commits, and then written again from its beginning.
// The commit that leaves it at its bound waits for a copy that begins after it, so the next starts it again, even
// when the copies are slower than the commits.
TEST(SqliteStoreTest, TheJournalOfARunningStoreStaysBoundedWhileMuchMoreIsWritten) {
  constexpr size_t kRowsPerCommit = 100;
  constexpr size_t kWritten = 80 << 20;
  const os::TempFolder dir;
  const fs::path file = dir / "busy.db";
  HeldCopies copies;
  const auto store = OpenSqliteStore(file, Durability::Process);
  const HeldCopies::Release release{copies};
  const std::string value(400, 'v');
  uintmax_t largest = 0;
  for (size_t row = 0; row * value.size() < kWritten;) {
    Transaction transaction(*store, Store::Access::Write);
    for (size_t end = row + kRowsPerCommit; row < end; ++row) store->Put(fmt::format("nrow{:08}", row), value);
    transaction.Commit();
    largest = std::max(largest, fs::file_size(file.string() + "-wal"));
  }
  EXPECT_GT(copies.Holds(), 1) << "no copy was held, so the commits never outran one";
  EXPECT_GT(copies.Crossings(), 1);
  EXPECT_EQ(copies.Overrun(), 0) << "pages written to the journal after a commit left it at its bound";
  EXPECT_LT(largest, kWritten / 2);
  EXPECT_GT(fs::file_size(file), kWritten / 2);
}

uint32_t SaltOf(const fs::path& store) {
  std::ifstream journal(store.string() + "-wal", std::ios::binary);
  std::array<unsigned char, 4> salt{};
  journal.seekg(16).read(reinterpret_cast<char*>(salt.data()), salt.size());
  return uint32_t{salt[0]} << 24 | uint32_t{salt[1]} << 16 | uint32_t{salt[2]} << 8 | salt[3];
}

// A journal written out is written over from its beginning each time it starts again, under a new salt, so past what
// it holds lie zeros or the pages of an earlier round. Its length never changes, and a kill right after a commit, at
// any point of a round, leaves every row as that commit left it: in the process, and on the disk, where a commit's
// writes to the journal are gathered into one, among them those that start it again.
TEST(SqliteStoreTest, AJournalWrittenOutKeepsItsLengthThroughItsRoundsAndLosesNoCommit) {
  constexpr size_t kRowCount = 2'000;
  constexpr size_t kRowsPerCommit = 100;
  constexpr size_t kRounds = 2;
  // Far more than two rounds take.
  constexpr size_t kMostCommits = 20'000;
  for (const Durability durability : {Durability::Process, Durability::Disk}) {
    SCOPED_TRACE(durability == Durability::Disk ? "on the disk" : "in the process");
    const os::TempFolder dir;
    const fs::path file = dir / "live.db";
    const auto store = OpenSqliteStore(file, durability);
    store->LengthenJournal();
    const uintmax_t length = fs::file_size(file.string() + "-wal");
    EXPECT_GE(length, kJournalBoundPages * 4096u);

    std::vector<Store::Row> rows;
    size_t commits = 0;
    const auto commit = [&] {
      Transaction transaction(*store, Store::Access::Write);
      for (size_t i = 0; i < kRowsPerCommit; ++i) {
        const size_t at = (commits * kRowsPerCommit + i) % kRowCount;
        Store::Row row{fmt::format("nrow{:05}", at), fmt::format("{:<400}", fmt::format("commit {}", commits))};
        store->Put(row.key, row.value);
        if (at == rows.size())
          rows.push_back(std::move(row));
        else
          rows[at] = std::move(row);
      }
      transaction.Commit();
      ++commits;
      ASSERT_EQ(fs::file_size(file.string() + "-wal"), length) << "after " << commits << " commits";
    };
    std::vector<std::pair<fs::path, std::vector<Store::Row>>> kills;
    for (uint32_t salt = SaltOf(file); kills.size() < kRounds && commits < kMostCommits && !HasFatalFailure();) {
      commit();
      if (SaltOf(file) == salt) continue;
      salt = SaltOf(file);
      kills.emplace_back(KilledCopy(file, dir / fmt::format("round{}.db", kills.size() + 2)), rows);
    }
    ASSERT_EQ(kills.size(), kRounds) << "the journal did not start again within " << commits << " commits";
    const size_t halfARound = commits / kRounds / 2;
    for (size_t i = 0; i < halfARound; ++i) commit();
    kills.emplace_back(KilledCopy(file, dir / "midway.db"), rows);

    for (const auto& [killed, left] : kills) {
      EXPECT_EQ(Refusal(killed), "opened") << killed;
      const auto reopened = OpenSqliteStore(killed, Durability::Disk);
      const Transaction transaction(*reopened, Store::Access::Read);
      EXPECT_EQ(reopened->ScanPrefix("nrow"), left) << killed;
    }
  }
}

// The room that a store keeps free beside its reserve, which is made again only while it stays free.
constexpr std::uintmax_t kReserveBytes = 8 << 20;

// A journal is written out only where the disk keeps the reserve's room free beside it, and a quarter of it again; a
// store on a smaller disk commits as before.
TEST(SqliteStoreTest, AJournalIsWrittenOutOnlyWhereTheDiskKeepsRoomForTheReserve) {
  const struct {
    int mebibytes;
    bool isWrittenOut;
  } disks[] = {{48, false}, {64, true}};
  for (const auto& [mebibytes, isWrittenOut] : disks) {
    const os::TempFolder dir;
    const SmallDisk disk(dir / "disk", mebibytes);
    if (!disk.IsMounted()) GTEST_SKIP() << "this test needs the right to mount a small filesystem";
    const fs::path file = dir / "disk" / "store.db";
    {
      const auto store = OpenSqliteStore(file, Durability::Disk);
      store->LengthenJournal();
      EXPECT_EQ(fs::file_size(file.string() + "-wal") >= kJournalBoundPages * 4096u, isWrittenOut) << mebibytes;
      EXPECT_GE(fs::space(file.parent_path()).available, kReserveBytes + kReserveBytes / 4) << mebibytes;
      PutRows(*store, 0, kRows);
    }
    EXPECT_EQ(RowsIn(file), kRows) << mebibytes;
  }
}

// While it lives, the file system on which SQLite opens stores, the real one but for this: it counts the writes that
// reach a journal, and tells whether one has reached it since the journal was last synced.
class WatchedJournals {
 public:
  // The next `count` writes that would reach a journal fail.
  void FailWrites(int count) {
    const std::scoped_lock lock(mutex);
    failing = count;
  }

  int TakeWrites() {
    const std::scoped_lock lock(mutex);
    return std::exchange(writes, 0);
  }
  bool IsWrittenSinceSync() {
    const std::scoped_lock lock(mutex);
    return isWrittenSinceSync;
  }

 private:
  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    WatchedJournals& self = *active;
    const int result = self.system.real->xOpen(self.system.real, name, file, flags, outFlags);
    if (result != SQLITE_OK || file->pMethods == nullptr || (flags & SQLITE_OPEN_WAL) == 0) return result;
    const std::scoped_lock lock(self.mutex);
    if (self.realMethods == nullptr) {
      self.realMethods = file->pMethods;
      self.methods = *file->pMethods;
      self.methods.xWrite = &Write;
      self.methods.xSync = &Sync;
    }
    if (file->pMethods == self.realMethods) file->pMethods = &self.methods;
    return result;
  }
  static int Write(sqlite3_file* file, const void* bytes, int size, sqlite3_int64 offset) {
    WatchedJournals& self = *active;
    {
      const std::scoped_lock lock(self.mutex);
      if (self.failing > 0) {
        --self.failing;
        return SQLITE_IOERR_WRITE;
      }
      ++self.writes;
      self.isWrittenSinceSync = true;
    }
    return self.realMethods->xWrite(file, bytes, size, offset);
  }
  static int Sync(sqlite3_file* file, int flags) {
    WatchedJournals& self = *active;
    const int result = self.realMethods->xSync(file, flags);
    const std::scoped_lock lock(self.mutex);
    if (result == SQLITE_OK) self.isWrittenSinceSync = false;
    return result;
  }

  static inline WatchedJournals* active = nullptr;
  const DefaultFileSystem<WatchedJournals> system{active, this, "watched-journals", &Open};
  const sqlite3_io_methods* realMethods = nullptr;
  sqlite3_io_methods methods{};
  std::mutex mutex;
  int writes = 0;
  bool isWrittenSinceSync = false;
  int failing = 0;
};

// A store on the disk writes each commit's pages to its journal together, a few pages as one write, in place of a
// header and a page each. Every commit is in the journal and synced there when it returns, as another connection reads
// it at once and a kill leaves it; so is a commit larger than what is held at once, and the zeros of a journal written
// out, which are written in pieces of more than the file system beneath writes at once.
TEST(SqliteStoreTest, ACommitOnTheDiskReachesItsJournalTogetherAndIsSyncedThereWhenItReturns) {
  // Rows, the bytes of each value, and the most writes that reach the journal: one for each thirty pages, as many as
  // are held at once. Too few pages for a copy, so the journal never starts again.
  const std::tuple<int, size_t, int> commits[] = {
      {1, 20, 1},
      {12, 400, 1},
      // Long values, which lie apart from their rows: written over, some thirty pages.
      {30, 900, 2},
      // Some 230 pages: more than is held at once, a write for each thirty.
      {300, 3'000, 12},
  };
  const os::TempFolder dir;
  const fs::path file = dir / "store.db";
  WatchedJournals journals;
  const auto store = OpenSqliteStore(file, Durability::Disk);
  const auto beside = OpenSqliteStore(file, Durability::Process);
  std::map<std::string, std::string> rows;
  int number = 0;
  for (const bool isWrittenOut : {false, true}) {
    if (isWrittenOut) {
      store->LengthenJournal();
      EXPECT_GE(fs::file_size(file.string() + "-wal"), kJournalBoundPages * 4096u);
    }
    for (const auto& [count, valueBytes, mostWrites] : commits) {
      const std::string name = fmt::format("commit {} of {} rows", ++number, count);
      journals.TakeWrites();
      Transaction transaction(*store, Store::Access::Write);
      for (int row = 0; row < count; ++row) {
        const std::string key = fmt::format("nrow{:05}", row);
        rows[key] = fmt::format("{:<{}}", name, valueBytes);
        store->Put(key, rows[key]);
      }
      transaction.Commit();
      EXPECT_FALSE(journals.IsWrittenSinceSync()) << name;
      EXPECT_LE(journals.TakeWrites(), mostWrites) << name;
      const Transaction read(*beside, Store::Access::Read);
      std::map<std::string, std::string> seen;
      for (auto& [key, value] : beside->ScanPrefix("nrow")) seen[key] = std::move(value);
      EXPECT_EQ(seen, rows) << name;
    }
  }
  const auto killed = OpenSqliteStore(KilledCopy(file, dir / "killed.db"), Durability::Disk);
  const Transaction read(*killed, Store::Access::Read);
  std::vector<Store::Row> left;
  for (const auto& [key, value] : rows) left.push_back({key, value});
  EXPECT_EQ(killed->ScanPrefix("nrow"), left);
}

// A connection of its own to a store's file, with a cache of so few pages that a transaction of more writes some of
// them to the journal before it ends, and reads them back from there. It copies the journal only when told to.
class SmallCacheConnection {
 public:
  SmallCacheConnection(const fs::path& file, const char* fileSystem) {
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fileSystem), SQLITE_OK);
    sqlite3_busy_timeout(db, 10'000);
    Run("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = 20; PRAGMA wal_autocheckpoint = 0");
  }
  ~SmallCacheConnection() { sqlite3_close(db); }
  SmallCacheConnection(const SmallCacheConnection&) = delete;
  SmallCacheConnection& operator=(const SmallCacheConnection&) = delete;

  // SQLite's result, having rolled back what a failure left open.
  int Run(const std::string& sql) {
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }
  std::string Text(const char* query) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
    std::string text = "no answer";
    if (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      text = bytes ? bytes : "";
    }
    sqlite3_finalize(statement);
    return text;
  }

 private:
  sqlite3* db = nullptr;
};

// Pages that a transaction writes to the journal before it ends are held like a commit's. Held pages are read back
// from what is held; a transaction that rolls its pages back writes them before it lets the journal go, never over a
// later writer's commit; a held write that fails fails its commit, and leaves the store as it was for the next.
TEST(SqliteStoreTest, PagesHeldForTheJournalAreReadRolledBackAndFailedAsIfWrittenAtOnce) {
  constexpr int kRowsBefore = 3'000;
  // Some 1,700 pages, nearly a hundred times the cache, whose rows fall all over the table, so that most pages are
  // written to the journal and read back more than once. The ids are distinct, past those before.
  const std::string spilled =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
      "INSERT INTO rows SELECT 10000 + i * 7919 % 1000003, 'spilled', randomblob(300) FROM n";
  const struct {
    const char* name;
    // Each by the store or, where it starts with '~', by another writer, and what SQLite returns.
    std::vector<std::pair<std::string, int>> steps;
    int failedWrites;
    const char* seen;
  } cases[] = {
      {"a spilled commit", {{"BEGIN IMMEDIATE; " + spilled + "; COMMIT", SQLITE_OK}}, 0, "before 3000, spilled 20000"},
      {"a spilled rollback, then another writer's commit",
       {{"~PRAGMA wal_checkpoint(RESTART)", SQLITE_OK},
        {"BEGIN IMMEDIATE; UPDATE rows SET value = randomblob(300); ROLLBACK", SQLITE_OK},
        {"~BEGIN IMMEDIATE; UPDATE rows SET tag = 'other' WHERE id % 7 = 0; COMMIT", SQLITE_OK},
        {"BEGIN IMMEDIATE; INSERT INTO rows (tag, value) VALUES ('after', 'a'); COMMIT", SQLITE_OK}},
       0,
       "after 1, before 2572, other 428"},
      {"a held write that fails",
       {{"BEGIN IMMEDIATE; INSERT INTO rows (tag, value) VALUES ('failed', 'f'); COMMIT", SQLITE_IOERR},
        {"BEGIN IMMEDIATE; INSERT INTO rows (tag, value) VALUES ('after', 'a'); COMMIT", SQLITE_OK},
        {"~BEGIN IMMEDIATE; INSERT INTO rows (tag, value) VALUES ('other', 'o'); COMMIT", SQLITE_OK}},
       1,
       "after 1, before 3000, other 1"},
  };
  const char* const fileSystem = GatheredJournalFileSystem();
  WatchedJournals journals;
  const os::TempFolder dir;
  for (const auto& [name, steps, failedWrites, seen] : cases) {
    SCOPED_TRACE(name);
    const fs::path file = dir / fmt::format("{}.db", name);
    SmallCacheConnection store(file, fileSystem);
    ASSERT_EQ(store.Run(fmt::format("CREATE TABLE rows (id INTEGER PRIMARY KEY, tag TEXT, value BLOB); "
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
                                    "INSERT INTO rows (tag, value) SELECT 'before', randomblob(300) FROM n",
                                    kRowsBefore)),
              SQLITE_OK);
    SmallCacheConnection other(file, nullptr);
    journals.FailWrites(failedWrites);
    for (const auto& [sql, result] : steps) {
      const bool isOther = sql.starts_with('~');
      EXPECT_EQ((isOther ? other : store).Run(isOther ? sql.substr(1) : sql), result) << sql;
    }
    journals.FailWrites(0);
    const char* const census =
        "SELECT group_concat(tag || ' ' || count, ', ') FROM "
        "(SELECT tag, count(*) AS count FROM rows GROUP BY tag ORDER BY tag)";
    EXPECT_EQ(other.Text(census), seen);
    EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(store.Text(census), seen);
  }
}

// A default file system of larger files than the one beneath when the store's own was made would write past the memory
// that SQLite gave the file: the store is not opened. A store in the process, on that system itself, is.
TEST(SqliteStoreTest, AStoreOnTheDiskIsNotOpenedOverAFileSystemOfLargerFiles) {
  constexpr int kMoreBytes = 256;
  GatheredJournalFileSystem();
  static sqlite3_vfs* real = nullptr;
  const DefaultFileSystem<sqlite3_vfs> wide(
      real, sqlite3_vfs_find(nullptr), "wide-files",
      [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        const int result = real->xOpen(real, name, file, flags, outFlags);
        std::memset(reinterpret_cast<unsigned char*>(file) + real->szOsFile, 0, kMoreBytes);
        return result;
      },
      kMoreBytes);
  const os::TempFolder dir;
  EXPECT_THROW(OpenSqliteStore(dir / "store.db", Durability::Disk), StoreError);
  const auto inProcess = OpenSqliteStore(dir / "local.db", Durability::Process);
  PutRows(*inProcess, 0, 3);
}

// While it lives, no file of this process grows past `bytes`: a write past it fails rather than ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : signal(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit limit{bytes, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*signal)(int);
  rlimit before{};
};

// Should the zeros fail part-way, the journal is cut back to what it held, and commits lengthen it as they go.
TEST(SqliteStoreTest, AJournalThatFailsToBeWrittenOutIsCutBackAndTakesCommitsAsBefore) {
  const os::TempFolder dir;
  const fs::path file = dir / "store.db";
  const fs::path journal = file.string() + "-wal";
  {
    const auto store = OpenSqliteStore(file, Durability::Disk);
    PutRows(*store, 0, kRows / 2);
    const uintmax_t held = fs::file_size(journal);
    {
      const FileSizeLimit limit(std::max(held, fs::file_size(file)) + (1 << 20));
      store->LengthenJournal();
    }
    EXPECT_EQ(fs::file_size(journal), held);
    PutRows(*store, kRows / 2, kRows);
    EXPECT_GT(fs::file_size(journal), held);
  }
  EXPECT_EQ(RowsIn(file), kRows);
}

size_t Count(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// On a full disk, commits go on landing in a journal written out until it or its shared index must grow, while every
// copy into the store fails for want of room, which is told once; they are then refused as the disk's being full. The
// reserve, released, lets the operator remove data, and no commit acknowledged is lost.
TEST(SqliteStoreTest, OnAFullDiskAJournalWrittenOutTakesCommitsUntilItMustGrowAndLosesNone) {
  constexpr int kKeys = 1'000;
  // Far more than the journal has room for.
  constexpr int kMostCommits = 20'000;
  const os::TempFolder dir;
  const SmallDisk disk(dir / "disk", 64);
  if (!disk.IsMounted()) GTEST_SKIP() << "this test needs the right to mount a small filesystem";
  const fs::path file = dir / "disk" / "store.db";
  auto store = OpenSqliteStore(file, Durability::Process);
  store->LengthenJournal();
  ASSERT_GE(fs::file_size(file.string() + "-wal"), kJournalBoundPages * 4096u);
  disk.Fill();

  std::map<std::string, std::string> rows;
  int acknowledged = 0;
  testing::internal::CaptureStderr();
  try {
    for (; acknowledged < kMostCommits; ++acknowledged) {
      Transaction transaction(*store, Store::Access::Write);
      const std::string key = fmt::format("nrow{:05}", acknowledged % kKeys);
      const std::string value = fmt::format("{:<600}", fmt::format("commit {}", acknowledged));
      store->Put(key, value);
      transaction.Commit();
      rows[key] = value;
    }
  } catch (const StoreError& error) {
    EXPECT_TRUE(error.IsFullDisk()) << error.what();
  }
  EXPECT_GT(acknowledged, kKeys);
  EXPECT_LT(acknowledged, kMostCommits);
  EXPECT_TRUE(store->ReleaseReserve());
  {
    Transaction transaction(*store, Store::Access::Write);
    store->Erase("nrow00000");
    transaction.Commit();
    rows.erase("nrow00000");
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(log, "could not be copied into it"), 1u) << log;

  store.reset();
  const auto reopened = OpenSqliteStore(file, Durability::Disk);
  const Transaction transaction(*reopened, Store::Access::Read);
  std::vector<Store::Row> left;
  for (const auto& [key, value] : rows) left.push_back({key, value});
  EXPECT_EQ(reopened->ScanPrefix("nrow"), left);
}

// The store holds password hashes and private chats, and so does its copy.
TEST(SqliteStoreTest, TheStoreAndItsCopyAreReadableByTheirOwnerAlone) {
  const os::TempFolder dir;
  const auto store = OpenSqliteStore(dir / "store.db", Durability::Process);
  PutRows(*store, 0, 10);
  store->BackUp(dir / "store.db.backup");
  for (const char* file : {"store.db", "store.db.backup"}) {
    EXPECT_EQ(fs::status(dir / file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << file;
  }
}

// A copy that the full disk cuts short leaves nothing of itself behind to hold the room, and the copy before it stays.
TEST(SqliteStoreTest, ACopyThatTheFullDiskCutsShortLeavesNoPartOfItBehind) {
  const os::TempFolder dir;
  const SmallDisk disk(dir / "disk", 16);
  if (!disk.IsMounted()) GTEST_SKIP() << "this test needs the right to mount a small filesystem";
  const fs::path copy = dir / "disk/store.db.backup";
  const auto store = OpenSqliteStore(dir / "disk/store.db", Durability::Process);
  PutRows(*store, 0, kRows);
  store->BackUp(copy);
  const auto size = fs::file_size(copy);
  {
    Transaction transaction(*store, Store::Access::Write);
    for (int row = kRows; row < 20 * kRows; ++row) store->Put(fmt::format("nrow{:05}", row), std::string(100, 'x'));
    transaction.Commit();
  }
  disk.Fill();
  EXPECT_THROW(store->BackUp(copy), StoreError);
  EXPECT_FALSE(fs::exists(copy.string() + ".new"));
  EXPECT_EQ(fs::file_size(copy), size);
}

// An opening that the full disk stops removes nothing, neither the store file that it made nor a journal, since another
// server that opened the new store meanwhile holds them; only the game's own client, which alone opens its stores,
// removes what its opening made.
TEST(SqliteStoreTest, AnOpeningThatTheFullDiskStopsRemovesNeitherTheFileNorItsJournal) {
  const os::TempFolder dir;
  const SmallDisk disk(dir / "disk", 16);
  if (!disk.IsMounted()) GTEST_SKIP() << "this test needs the right to mount a small filesystem";
  const fs::path file = dir / "disk/store.db";
  const std::string journal = file.string() + "-wal";
  disk.Fill();
  const fs::path ballast = dir / "disk/ballast";
  // The other server's journal may come before or after this opening fails, so the race is run often.
  for (const std::uintmax_t kibibytes : {0, 8, 16}) {
    fs::resize_file(ballast, fs::file_size(ballast) - (kibibytes << 10));
    for (int round = 0; round < 20; ++round) {
      // The other server opens the store as soon as it is there, and makes its journal.
      const int watch = inotify_init1(IN_CLOEXEC);
      ASSERT_GE(inotify_add_watch(watch, file.parent_path().c_str(), IN_CREATE), 0);
      int held = -1;
      std::thread other([&] {
        pollfd ready{.fd = watch, .events = POLLIN, .revents = 0};
        alignas(inotify_event) char events[4096];
        if (poll(&ready, 1, 5000) > 0 && read(watch, events, sizeof events) > 0) {
          held = open(journal.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        }
      });
      try {
        OpenSqliteStore(file, Durability::Disk);
        ADD_FAILURE() << "opened with " << kibibytes << " KiB left";
      } catch (const StoreError& error) {
        EXPECT_TRUE(error.IsFullDisk()) << kibibytes << " KiB left: " << error.what();
      }
      other.join();
      close(watch);
      EXPECT_TRUE(fs::exists(file)) << kibibytes << " KiB left";
      EXPECT_TRUE(fs::exists(journal)) << kibibytes << " KiB left";
      if (held >= 0) close(held);
      for (const char* companion : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + companion);
    }
  }
}

// A place that cannot be looked at may hold the player's store, so it is neither taken for a missing one nor touched.
TEST(SqliteStoreTest, APlayersStoreThatCannotBeLookedAtStopsTheStartWithItsReason) {
  const os::TempFolder dir;
  std::ofstream(dir / "plain") << "a file";
  try {
    ClearWayForPlayersStore(dir / "plain/store.db");
    ADD_FAILURE() << "taken for a missing store";
  } catch (const StoreError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("cannot be looked at (Not a directory)")) << error.what();
  }
  EXPECT_EQ(fs::file_size(dir / "plain"), 6);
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
  {
    // The last key too, which the transaction rolls back.
    Transaction writing(*first, WriteBeside);
    first->Put("nrow/f", "f");
    EXPECT_EQ(first->LastKey("nrow/", "nrow/\xff"), "nrow/f");
    first->Erase("nrow/f");
    first->Erase("nrow/e");
    EXPECT_EQ(first->LastKey("nrow/", "nrow/\xff"), "nrow/d");
    EXPECT_EQ(first->LastKey("nrow/", "nrow/d"), "nrow/c");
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
    // A writer that never queues behind the holder fails here; the commit below still lets it finish.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (AskPostgres(address, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted") != "1") {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "No writer waited for its turn within 60 s; access " << static_cast<int>(access);
        break;
      }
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
