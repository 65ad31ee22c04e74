#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include "realtime/store/store.h"

namespace zembrel::realtime {
namespace {

constexpr int kBusyTimeoutMillis = 10'000;
constexpr uintmax_t kMaxCheckedBytes = 32 << 20;

// To compare a key, SQLite loads the whole of a row that overflows its page, so one long value would slow every search
// that passes it. Such a value lies in a table of its own, and its entry holds the integer id.
constexpr size_t kMaxInlineBytes = 512;
constexpr const char* kSetUp = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA wal_autocheckpoint = 8000;
  PRAGMA cache_size = -65536;
  PRAGMA temp_store = MEMORY;
  PRAGMA recursive_triggers = ON;
  CREATE TABLE IF NOT EXISTS entries (key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS long_values (id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);
  CREATE TRIGGER IF NOT EXISTS drop_long_value AFTER DELETE ON entries WHEN typeof(old.value) = 'integer'
    BEGIN DELETE FROM long_values WHERE id = old.value; END)";
const std::string kSelect =
    "SELECT key, iif(typeof(value) = 'integer', (SELECT bytes FROM long_values WHERE id = value), value) FROM entries ";

class SqliteStore final : public Store {
 public:
  SqliteStore(const std::filesystem::path& file, Durability durability) : name(file.string()) {
    CreatePrivately();
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(name.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(opened);
    Check(result);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMillis);
    Execute(durability == Durability::Disk ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    Execute(kSetUp);
    CheckForDamage();
    get = Prepare(kSelect + "WHERE key = ?");
    put = Prepare("REPLACE INTO entries VALUES (?, ?)");
    addLong = Prepare("INSERT INTO long_values (bytes) VALUES (?)");
    putLong = Prepare("REPLACE INTO entries VALUES (?, last_insert_rowid())");
    erase = Prepare("DELETE FROM entries WHERE key = ?");
    ascending = Prepare(kSelect + "WHERE key >= ? AND key < ? ORDER BY key");
    descending = Prepare(kSelect + "WHERE key >= ? AND key < ? ORDER BY key DESC");
  }

  std::optional<std::string> Get(std::string_view key) override {
    auto rows = Run(get, {key});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().value);
  }

  void Put(std::string_view key, std::string_view value) override {
    if (value.size() <= kMaxInlineBytes) {
      Run(put, {key, value});
    } else {
      Run(addLong, {value});
      Run(putLong, {key});
    }
  }

  void Erase(std::string_view key) override { Run(erase, {key}); }

  std::vector<Row> Scan(std::string_view from, std::string_view to, size_t limit, Direction direction) override {
    return Run(direction == Direction::Ascending ? ascending : descending, {from, to}, limit);
  }

 private:
  struct Closer {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
    void operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

  void Begin(Access access) override { Execute(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  void Commit() override { Execute("COMMIT"); }
  void Rollback() noexcept override { sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr); }

  // The store holds password hashes and private chats. SQLite would create it readable by everyone.
  void CreatePrivately() const {
    if (name == ":memory:") return;
    const int file = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file >= 0) close(file);
  }

  // A player's store is small enough to look through at each start. Damage in a server's shows when it is met.
  void CheckForDamage() {
    std::error_code inMemory;
    if (std::filesystem::file_size(name, inMemory) > kMaxCheckedBytes) return;
    if (Run(Prepare("SELECT *, '' FROM pragma_quick_check"), {}).at(0).key != "ok") Check(SQLITE_CORRUPT);
  }

  void Check(int result) const {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
    throw StoreError(fmt::format("{}: {}", name, sqlite3_errstr(result)),
                     result == SQLITE_CORRUPT || result == SQLITE_NOTADB);
  }

  void Execute(const char* sql) { Check(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr)); }

  Statement Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v3(db.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
    return Statement(statement);
  }

  static std::string Column(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
  }

  std::vector<Row> Run(const Statement& prepared, std::initializer_list<std::string_view> arguments, size_t limit = 1) {
    sqlite3_stmt* statement = prepared.get();
    int position = 0;
    for (const std::string_view argument : arguments) {
      Check(sqlite3_bind_blob64(statement, ++position, argument.empty() ? "" : argument.data(), argument.size(),
                                SQLITE_STATIC));
    }
    std::vector<Row> rows;
    int result = SQLITE_DONE;
    while (rows.size() < limit && (result = sqlite3_step(statement)) == SQLITE_ROW) {
      rows.push_back({Column(statement, 0), Column(statement, 1)});
    }
    sqlite3_reset(statement);
    Check(result);
    return rows;
  }

  std::string name;
  std::unique_ptr<sqlite3, Closer> db;
  Statement get;
  Statement put;
  Statement addLong;
  Statement putLong;
  Statement erase;
  Statement ascending;
  Statement descending;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::filesystem::path& file, Durability durability) {
  if (file.empty()) throw StoreError("No store was named");
  return std::make_unique<SqliteStore>(file, durability);
}

}  // namespace zembrel::realtime
