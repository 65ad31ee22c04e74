#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <thread>

#include "realtime/model/log.h"
#include "realtime/store/sqlite_gathered_journal.h"
#include "realtime/store/sqlite_journal.h"
#include "realtime/store/sqlite_schema.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {
namespace {

constexpr int kBusyTimeoutMillis = 10'000;
// Removing data from SQLite writes to its journal first, so a full disk would refuse even that. A file of this size
// beside the store keeps the room that the operator's removals need.
constexpr off_t kReserveBytes = 8 << 20;
// A disk with less room than this counts as full.
constexpr std::uintmax_t kFullBelowBytes = 1 << 20;
// Once the journal holds this many pages, a thread of its own copies them into the store. Copying them on the thread
// that commits, as SQLite does by itself, would hold up every commit behind it for as long as the disk takes.
constexpr int kCheckpointPages = 2'000;
// Should the thread fall this far behind, the next commit waits until it has copied what there is, so that the journal
// starts again from its beginning rather than grow without end.
constexpr int kMaxJournalPages = 4 * kCheckpointPages;
// A journal written out holds this many pages: its bound, and room past it for the commit that passes the bound and for
// those that a reader, still reading what it had begun to read, keeps from starting the journal again.
constexpr int kWrittenOutJournalPages = kMaxJournalPages + kCheckpointPages / 4;
constexpr int kZerosPerWrite = 64 << 10;
// Each pass syncs the journal and the store. Passes that followed each other as fast as commits asked for them found
// little new to copy and kept the disk busy for the commits' own syncs, so a pass that would copy fewer than
// kCheckpointPages new pages waits until this long after the last one; a commit that waits starts one at once.
constexpr std::chrono::milliseconds kPassSpacing{50};

// To compare a key, SQLite loads the whole of a row that overflows its page, so one long value would slow every search
// that passes it. Such a value lies in a table of its own, and its entry holds the integer id.
constexpr size_t kMaxInlineBytes = 512;
// A row is written over in place, unless it holds a long value: the update would leave that value behind.
constexpr std::string_view kInPlace =
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value WHERE typeof(value) <> 'integer'";
// Rows put by one statement at most: past this many, a longer statement would spare little.
constexpr size_t kMostRowsAStatement = 128;
const std::string kSelect =
    "SELECT key, iif(typeof(value) = 'integer', (SELECT bytes FROM long_values WHERE id = value), value) FROM entries ";

// When a store file was begun, and how many rows it holds.
struct Census {
  int64_t born = 0;
  int64_t rows = 0;
};

// Read without a lock or a journal, as a file that nothing else changes; nothing when it is no store.
std::optional<Census> CensusOf(const std::string& file) {
  std::error_code missing;
  if (!std::filesystem::is_regular_file(file, missing)) return std::nullopt;
  sqlite3* opened = nullptr;
  const std::string uri = "file:" + file + "?immutable=1";
  const int result = sqlite3_open_v2(uri.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  const std::unique_ptr<sqlite3, decltype([](sqlite3* handle) { sqlite3_close(handle); })> db(opened);
  if (result != SQLITE_OK) return std::nullopt;
  const std::string query = fmt::format(
      "SELECT coalesce((SELECT CAST(value AS TEXT) FROM entries WHERE key = CAST('{}' AS BLOB)), '0'), "
      "(SELECT count(*) FROM entries)",
      kBornKey);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<Census> census;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* born = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    census = Census{.born = born ? std::atoll(born) : 0, .rows = sqlite3_column_int64(statement, 1)};
  }
  sqlite3_finalize(statement);
  return census;
}

// The store holds password hashes and private chats. SQLite would create it readable by everyone. Returns whether
// this call made the file.
bool CreatePrivately(const std::filesystem::path& name) {
  const int file = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (file < 0) return false;
  close(file);
  return true;
}

class SqliteStore final : public Store {
 public:
  // `isNew`: this opening made the file, so that it holds nothing yet to check.
  SqliteStore(const std::filesystem::path& file, Durability durability, bool isNew) : name(file.string()) {
    // Before SQLite opens it, which would replay the journal and drop what follows a damaged frame.
    if (!isNew) CheckBeforeOpening();
    sqlite3* opened = nullptr;
    // Where each commit syncs its journal, the commit's pages are written there at once as it syncs.
    const char* fileSystem = durability == Durability::Disk ? GatheredJournalFileSystem() : nullptr;
    const int result = sqlite3_open_v2(name.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, fileSystem);
    db.reset(opened);
    Check(result);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMillis);
    Execute(durability == Durability::Disk ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    if (!isNew && name != ":memory:") CheckForDamage();
    Execute(kSqliteSetUp);
    // The table's trigger drops a long value with its entry for every writer; this one drops them itself, where it
    // knows that the entry holds one, and so spares each erasure and each REPLACE the trigger's program and the
    // statement's own journal that a statement with a trigger keeps. Done before any statement is prepared, since a
    // statement prepared with the trigger on would be prepared again.
    Check(sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr));
    if (name != ":memory:") {
      KeepReserve();
      checkpoints = std::make_unique<Checkpoints>(name);
      // Failing that, SQLite copies the journal itself.
      if (checkpoints->IsRunning()) sqlite3_wal_hook(db.get(), &Checkpoints::OnCommit, checkpoints.get());
    }
    get = Prepare(kSelect + "WHERE key = ?");
    set = Prepare(fmt::format("INSERT INTO entries VALUES (?, ?){}", kInPlace));
    put = Prepare("REPLACE INTO entries VALUES (?, ?)");
    addLong = Prepare("INSERT INTO long_values (bytes) VALUES (?)");
    setLong = Prepare(fmt::format("INSERT INTO entries VALUES (?, last_insert_rowid()){}", kInPlace));
    putLong = Prepare("REPLACE INTO entries VALUES (?, last_insert_rowid())");
    eraseShort = Prepare("DELETE FROM entries WHERE key = ? AND typeof(value) <> 'integer'");
    erase = Prepare("DELETE FROM entries WHERE key = ?");
    longId = Prepare("SELECT value FROM entries WHERE key = ? AND typeof(value) = 'integer'");
    dropLong = Prepare("DELETE FROM long_values WHERE id = ?");
    ascending = Prepare(kSelect + "WHERE key >= ? AND key < ? ORDER BY key");
    descending = Prepare(kSelect + "WHERE key >= ? AND key < ? ORDER BY key DESC");
    lastKey = Prepare("SELECT key, x'' FROM entries WHERE key >= ? AND key < ? ORDER BY key DESC LIMIT 1");
    dataVersion = Prepare("PRAGMA data_version");
    beginRead = Prepare("BEGIN");
    beginWrite = Prepare("BEGIN IMMEDIATE");
    commit = Prepare("COMMIT");
    rollback = Prepare("ROLLBACK");
  }

  bool ReleaseReserve() override { return ReleaseSqliteReserve(name); }

  // Zeros past the end of what the journal holds are never taken for a commit: SQLite replays the journal up to its
  // first page whose header does not carry the journal's own salt and checksum, and a page of zeros carries neither.
  // So a crash while they are written, or at any later point, leaves a journal that reads as one that never had them.
  // The write lock keeps every commit out of the journal meanwhile, and the zeros go through SQLite's own handle of the
  // file, as its commits do.
  void LengthenJournal() override {
    if (name == ":memory:") return;
    const Transaction transaction(*this, Access::Write);
    sqlite3_file* journal = nullptr;
    Check(sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal));
    if (journal == nullptr || journal->pMethods == nullptr) return;
    sqlite3_int64 held = 0;
    Check(journal->pMethods->xFileSize(journal, &held));
    const auto frameBytes = static_cast<int64_t>(kJournalFrameHeaderBytes) + PageBytes();
    const int64_t headerBytes = kJournalHeaderBytes;
    const int64_t length = headerBytes + kWrittenOutJournalPages * frameBytes;
    if (held >= length) return;
    // A kill may have left the file ending inside a frame, or inside the header; the zeros start where that began, so
    // that none of them completes it. SQLite replays neither a frame cut short nor any frame behind a header cut short.
    held = held >= headerBytes ? held - (held - headerBytes) % frameBytes : 0;
    std::error_code unknown;
    const auto space = std::filesystem::space(std::filesystem::absolute(name).parent_path(), unknown);
    // As much room stays free as the reserve needs to be made again.
    if (unknown || space.available < static_cast<std::uintmax_t>(length - held) + kReserveBytes + kReserveBytes / 4) {
      return;
    }
    // SQLite cuts the journal back to this limit as it starts again from its beginning; with none, it keeps its length
    // while the store is open.
    Execute("PRAGMA journal_size_limit = -1");
    const std::string zeros(static_cast<size_t>(kZerosPerWrite), '\0');
    int result = SQLITE_OK;
    for (int64_t at = held; at < length && result == SQLITE_OK; at += kZerosPerWrite) {
      const auto size = static_cast<int>(std::min<int64_t>(kZerosPerWrite, length - at));
      result = journal->pMethods->xWrite(journal, zeros.data(), size, at);
    }
    if (result == SQLITE_OK) result = journal->pMethods->xSync(journal, SQLITE_SYNC_NORMAL);
    if (result == SQLITE_OK) return;
    // The room goes back to the disk, and commits lengthen the journal as they go.
    journal->pMethods->xTruncate(journal, held);
    Warn("The journal of {} could not be written out to its length: {}", name, sqlite3_errstr(result));
  }

  std::optional<std::string> Get(std::string_view key) override {
    auto rows = Run(get, {key});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().value);
  }

  ~SqliteStore() override {
    // Before the store closes, which copies what is left itself.
    if (db) sqlite3_wal_hook(db.get(), nullptr, nullptr);
    checkpoints.reset();
  }

  // A row is written over in place, unless it held a long value: a REPLACE then takes its place, and its long value
  // goes after it, as the table's trigger drops it. A new long value is added first, so its id is the one that the
  // trigger's writers give it.
  void Put(std::string_view key, std::string_view value) override {
    if (value.size() <= kMaxInlineBytes) {
      Run(set, {key, value});
      if (sqlite3_changes(db.get()) == 0) ReplaceLong(put, key, value);
    } else {
      Run(addLong, {value});
      Run(setLong, {key});
      if (sqlite3_changes(db.get()) == 0) ReplaceLong(putLong, key);
    }
  }

  // An entry of a short value goes by itself; one of a long value is erased, then its value, as the trigger would.
  void Erase(std::string_view key) override {
    Run(eraseShort, {key});
    if (sqlite3_changes(db.get()) != 0) return;
    const std::optional<int64_t> id = LongIdOf(key);
    if (!id) return;
    Run(erase, {key});
    DropLong(*id);
  }

  // The short values that the changes put are written by statements of many rows, each in place of as many
  // statements of one row; erasures still take one each, since a statement that erases many rows builds a table of
  // their keys, which costs as much. A put waits to go with the next ones, but never past a change whose outcome it
  // changes: an erasure of its row, or the put of a long value, which is numbered one past the greatest in its table
  // and so must come after every long value that the changes before it drop, and before those that the changes after
  // it drop.
  void Write(std::span<const Change> changes) override {
    // What a write that failed left waiting belongs to its lost transaction.
    waiting.Clear();
    for (const Change& change : changes) {
      if (!change.value) {
        if (waiting.MayHold(change.key)) PutWaiting();
        Erase(change.key);
      } else if (change.value->size() > kMaxInlineBytes) {
        PutWaiting();
        Put(change.key, *change.value);
      } else {
        waiting.Add(change.key, *change.value);
        if (waiting.Rows() == kMostRowsAStatement) PutWaiting();
      }
    }
    PutWaiting();
  }

  // A writing transaction begins by taking the store's one write lock, and SQLite counts the commits of the other
  // connections that it has seen.
  std::optional<int64_t> ForeignCommits() override {
    sqlite3_stmt* statement = dataVersion.get();
    const int result = sqlite3_step(statement);
    const int64_t version = result == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_reset(statement);
    Check(result);
    return result == SQLITE_ROW ? std::optional(version) : std::nullopt;
  }

  std::vector<Row> Scan(std::string_view from, std::string_view to, size_t limit, Direction direction) override {
    return Run(direction == Direction::Ascending ? ascending : descending, {from, to}, limit);
  }

  std::optional<std::string> LastKey(std::string_view from, std::string_view to) override {
    auto rows = Run(lastKey, {from, to});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().key);
  }

  void BackUp(const std::filesystem::path& to) override {
    const std::string draft = to.string() + ".new";
    std::error_code missing;
    std::filesystem::remove(draft, missing);
    // The copy holds what the store does, and SQLite would create it readable by everyone; so would be the store that
    // is brought back from it.
    const int made = open(draft.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (made >= 0) close(made);
    int result = SQLITE_OK;
    {
      sqlite3* opened = nullptr;
      result = sqlite3_open_v2(draft.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      const std::unique_ptr<sqlite3, Closer> copy(opened);
      if (result == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", db.get(), "main");
        result = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(copy.get());
        if (backup) sqlite3_backup_finish(backup);
      }
    }
    // A part of a copy is no copy, and would hold room that a full disk lacks.
    if (result != SQLITE_DONE) {
      std::filesystem::remove(draft, missing);
      throw StoreError(fmt::format("{} cannot be written: {}", draft, sqlite3_errstr(result)));
    }
    const auto old = CensusOf(to.string());
    const auto fresh = CensusOf(draft);
    if (old && fresh && fresh->born > old->born && fresh->rows < old->rows) {
      std::filesystem::remove(draft, missing);
      throw StoreError(fmt::format(
          "{} was begun after its copy {} and holds less ({} rows against {}), so the copy was kept rather than "
          "replaced. To keep the new store's copy instead, remove {}",
          name, to.string(), fresh->rows, old->rows, to.string()));
    }
    // The backup's own commit has put the copy on the disk before it takes the old one's place.
    if (std::rename(draft.c_str(), to.c_str()) != 0) {
      std::filesystem::remove(draft, missing);
      throw StoreError(fmt::format("{} cannot be written; the disk may be full", to.string()));
    }
  }

 private:
  struct Closer {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
    void operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

  // Copies the journal into the store on a connection and a thread of their own, without waiting for readers or
  // writers. A commit meanwhile goes on appending to the journal, which starts again from its beginning once all of it
  // has been copied.
  class Checkpoints {
   public:
    explicit Checkpoints(const std::string& file) {
      sqlite3* opened = nullptr;
      const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
      db.reset(opened);
      if (result != SQLITE_OK) return;
      sqlite3_busy_timeout(db.get(), kBusyTimeoutMillis);
      // A connection learns that the store keeps a journal only when it first reads; until then a checkpoint on it
      // copies nothing, and the journal would grow for as long as the server runs.
      if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) return;
      thread = std::thread([this] { Run(); });
    }
    ~Checkpoints() {
      {
        const std::scoped_lock lock(mutex);
        isStopping = true;
      }
      wake.notify_one();
      copied.notify_all();
      if (thread.joinable()) thread.join();
    }

    bool IsRunning() const { return thread.joinable(); }

    // After each commit, when the commit's locks are released.
    static int OnCommit(void* self, sqlite3*, const char*, int pages) {
      if (pages >= kCheckpointPages) static_cast<Checkpoints*>(self)->Request(pages, pages >= kMaxJournalPages);
      return SQLITE_OK;
    }

   private:
    // Waits, if asked, for a copy that begins after this call.
    void Request(int pages, bool waits) {
      std::unique_lock lock(mutex);
      // The journal starts again from its beginning once all of it has been copied.
      const int fresh = pages >= copiedPages ? pages - copiedPages : pages;
      const bool isDue = waits || fresh >= kCheckpointPages;
      if (!isWanted || (isDue && !isUrgent)) {
        isWanted = true;
        isUrgent = isUrgent || isDue;
        wake.notify_one();
      }
      // A pass already asked for has not begun, so it too begins after this call. A commit that came back without
      // waiting for it would let the journal grow for as long as the pass before it takes.
      if (!waits) return;
      const uint64_t pass = started + 1;
      copied.wait(lock, [&] { return finished >= pass || isStopping; });
    }

    void Run() {
      // The last pass that was not turned away failed, and said so.
      bool isFailing = false;
      std::unique_lock lock(mutex);
      while (true) {
        wake.wait(lock, [this] { return isWanted || isStopping; });
        wake.wait_until(lock, lastFinished + kPassSpacing, [this] { return isUrgent || isStopping; });
        if (isStopping) return;
        isWanted = false;
        isUrgent = false;
        const uint64_t pass = ++started;
        lock.unlock();
        int copiedNow = 0;
        const int result = sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copiedNow);
        // On a full disk, commits go on landing in a journal written out, and each asks for a pass that fails.
        if (result != SQLITE_OK && result != SQLITE_BUSY && !isFailing) {
          Warn("The journal of {} could not be copied into it: {}", sqlite3_db_filename(db.get(), nullptr),
               sqlite3_errstr(result));
        } else if (result == SQLITE_OK && isFailing) {
          Warn("The journal of {} is copied into it again", sqlite3_db_filename(db.get(), nullptr));
        }
        if (result != SQLITE_BUSY) isFailing = result != SQLITE_OK;
        lock.lock();
        finished = pass;
        copiedPages = std::max(copiedNow, 0);
        lastFinished = std::chrono::steady_clock::now();
        copied.notify_all();
      }
    }

    std::unique_ptr<sqlite3, Closer> db;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable copied;
    bool isWanted = false;
    // A commit waits for the next pass, or the journal holds enough that the pass need not wait.
    bool isUrgent = false;
    // Of the journal, by the last pass.
    int copiedPages = 0;
    std::chrono::steady_clock::time_point lastFinished;
    // Copies begun and done.
    uint64_t started = 0;
    uint64_t finished = 0;
    bool isStopping = false;
    std::thread thread;
  };

  // Prepared once, as every round begins and ends two transactions.
  void Begin(Access access) override { Step(access == Access::Read ? beginRead : beginWrite); }
  void Commit() override { Step(commit); }
  void Rollback() noexcept override {
    sqlite3_step(rollback.get());
    sqlite3_reset(rollback.get());
  }

  std::string ReservePath() const { return name + "-reserve"; }

  // A missing reserve is made again only while a quarter as much again stays free: taken back from a disk that is
  // still short, it would leave no room for the very removals that it is for.
  void KeepReserve() const {
    const std::string path = ReservePath();
    std::error_code unknown;
    if (!std::filesystem::exists(path, unknown)) {
      const auto space = std::filesystem::space(std::filesystem::absolute(name).parent_path(), unknown);
      if (unknown || space.available < kReserveBytes + kReserveBytes / 4) {
        Warn(
            "{} is not kept aside, since the disk has too little room; on a full disk, data could then not even be "
            "removed. Free space on the disk, then restart",
            path);
        return;
      }
    }
    const int file = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const int failure = file < 0 ? errno : posix_fallocate(file, 0, kReserveBytes);
    if (file >= 0) close(file);
    if (failure == 0) return;
    std::error_code missing;
    std::filesystem::remove(path, missing);
    Warn("{} cannot be kept aside ({}); on a full disk, data could then not even be removed", path,
         std::strerror(failure));
  }

  void CheckBeforeOpening() const {
    std::error_code unreadable;
    if (std::filesystem::file_size(name, unreadable) == 0 && !unreadable) Damaged("it is empty");
    if (const auto lost = FindLostCommits(name)) Damaged(*lost);
  }

  // Every page is read once at each start, so that a damaged store is never served in part.
  void CheckForDamage() {
    const auto tables = Run(Prepare("SELECT name, '' FROM sqlite_schema WHERE name = 'entries'"), {});
    if (tables.empty()) Damaged("it holds no realtime data");
    const auto problems = Run(Prepare("SELECT *, '' FROM pragma_integrity_check(1)"), {});
    if (problems.at(0).key != "ok") Damaged(problems.at(0).key);
  }

  int64_t PageBytes() {
    const Statement pageSize = Prepare("PRAGMA page_size");
    const int result = sqlite3_step(pageSize.get());
    Check(result);
    return sqlite3_column_int64(pageSize.get(), 0);
  }

  bool IsDiskFull() const {
    if (name == ":memory:") return false;
    std::error_code unknown;
    const auto space = std::filesystem::space(std::filesystem::absolute(name).parent_path(), unknown);
    return !unknown && space.available < kFullBelowBytes;
  }

  [[noreturn]] void Damaged(const std::string& reason) const {
    throw StoreError(fmt::format("{} is damaged: {}", name, reason), true);
  }

  void Check(int result) const {
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW) return;
    // Where the disk has no room for its journal or its shared index, SQLite says only that it could not write them.
    if (result == SQLITE_FULL || ((result & 0xff) == SQLITE_IOERR && IsDiskFull())) {
      throw StoreError::FullDisk(fmt::format("The disk under {} is full", name));
    }
    throw StoreError(fmt::format("{}: {}", name, sqlite3_errstr(result)),
                     result == SQLITE_CORRUPT || result == SQLITE_NOTADB);
  }

  void Execute(const char* sql) { Check(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr)); }

  void Step(const Statement& prepared) {
    const int result = sqlite3_step(prepared.get());
    sqlite3_reset(prepared.get());
    Check(result);
  }

  Statement Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v3(db.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
    return Statement(statement);
  }

  static std::string Column(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
  }

  // Short values to put, and a filter of their keys.
  class Waiting {
   public:
    void Add(std::string_view key, std::string_view value) {
      keysAndValues.push_back(key);
      keysAndValues.push_back(value);
      const size_t bit = KeyHash()(key) % kFilterBits;
      filter[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    // Whether a put of the key waits, or, seldom, a put of another key whose hash shares its bit.
    bool MayHold(std::string_view key) const {
      const size_t bit = KeyHash()(key) % kFilterBits;
      return !keysAndValues.empty() && (filter[bit / 64] >> (bit % 64) & 1) != 0;
    }
    size_t Rows() const { return keysAndValues.size() / 2; }
    // Each row's key, then its value.
    std::span<const std::string_view> KeysAndValues() const { return keysAndValues; }
    void Clear() {
      keysAndValues.clear();
      filter.fill(0);
    }

   private:
    static constexpr size_t kFilterBits = 2'048;
    std::vector<std::string_view> keysAndValues;
    std::array<uint64_t, kFilterBits / 64> filter{};
  };

  void PutWaiting() {
    const size_t rows = waiting.Rows();
    const std::span<const std::string_view> arguments = waiting.KeysAndValues();
    if (rows <= 1) {
      if (rows == 1) Put(arguments[0], arguments[1]);
      return waiting.Clear();
    }
    Statement& statement = setMany[rows];
    if (!statement) {
      std::string list = "(?, ?)";
      for (size_t row = 1; row < rows; ++row) list += ", (?, ?)";
      statement = Prepare(fmt::format("INSERT INTO entries VALUES {}{}", list, kInPlace));
    }
    Bind(statement.get(), arguments);
    Step(statement);
    // Rows that held a long value were left as they were. Each row is put again, in order, as Put puts it, which
    // writes those, and the others over with the value that they have.
    if (sqlite3_changes(db.get()) < static_cast<int>(rows)) {
      for (size_t row = 0; row < rows; ++row) Put(arguments[2 * row], arguments[2 * row + 1]);
    }
    waiting.Clear();
  }

  // Of the entry that holds a long value.
  std::optional<int64_t> LongIdOf(std::string_view key) {
    sqlite3_stmt* statement = longId.get();
    Bind(statement, {&key, 1});
    const int result = sqlite3_step(statement);
    const std::optional<int64_t> id =
        result == SQLITE_ROW ? std::optional(sqlite3_column_int64(statement, 0)) : std::nullopt;
    sqlite3_reset(statement);
    Check(result);
    return id;
  }

  void DropLong(int64_t id) {
    Check(sqlite3_bind_int64(dropLong.get(), 1, id));
    Step(dropLong);
  }

  // Writes an entry that holds a long value over with a REPLACE, then drops that value.
  void ReplaceLong(const Statement& replace, std::string_view key, std::optional<std::string_view> value = {}) {
    const std::optional<int64_t> id = LongIdOf(key);
    if (value) {
      Run(replace, {key, *value});
    } else {
      Run(replace, {key});
    }
    if (id) DropLong(*id);
  }

  // The bytes must last until the statement is reset.
  void Bind(sqlite3_stmt* statement, std::span<const std::string_view> arguments) const {
    int position = 0;
    for (const std::string_view argument : arguments) {
      Check(sqlite3_bind_blob64(statement, ++position, argument.empty() ? "" : argument.data(), argument.size(),
                                SQLITE_STATIC));
    }
  }

  std::vector<Row> Run(const Statement& prepared, std::initializer_list<std::string_view> arguments, size_t limit = 1) {
    sqlite3_stmt* statement = prepared.get();
    Bind(statement, {arguments.begin(), arguments.size()});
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
  std::unique_ptr<Checkpoints> checkpoints;
  Statement get;
  Statement set;
  Statement put;
  Statement addLong;
  Statement setLong;
  Statement putLong;
  Statement eraseShort;
  Statement erase;
  Statement longId;
  Statement dropLong;
  // By their count of rows, each prepared as first needed.
  std::array<Statement, kMostRowsAStatement + 1> setMany;
  Waiting waiting;
  Statement ascending;
  Statement descending;
  Statement lastKey;
  Statement dataVersion;
  Statement beginRead;
  Statement beginWrite;
  Statement commit;
  Statement rollback;
};

// Reads a damaged file as far as it can be read, without checking it first.
class DamagedFile {
 public:
  explicit DamagedFile(const std::filesystem::path& file) {
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    db.reset(opened);
    if (result != SQLITE_OK)
      throw StoreError(fmt::format("{} cannot be opened: {}", file.string(), sqlite3_errstr(result)));
    keys = Prepare("SELECT key FROM entries WHERE key > ? ORDER BY key");
    value = Prepare(kSelect + "WHERE key = ?");
  }

  // The keys after `from` in order, up to the first that cannot be read or is out of order, as damage to the pages
  // that link rows can make them. Returns whether it reached the end.
  template <class Visit>
  bool ForEachKeyAfter(const std::string& from, Visit visit) {
    sqlite3_stmt* statement = keys.get();
    sqlite3_bind_blob64(statement, 1, from.data(), from.size(), SQLITE_TRANSIENT);
    int result = SQLITE_ROW;
    std::string last = from;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      std::string key = Column(statement, 0);
      if (key <= last) break;
      last = key;
      visit(std::move(key));
    }
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
  }

  std::optional<std::string> ValueOf(const std::string& key) {
    sqlite3_stmt* statement = value.get();
    sqlite3_bind_blob64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT);
    std::optional<std::string> found;
    if (sqlite3_step(statement) == SQLITE_ROW) found = Column(statement, 1);
    sqlite3_reset(statement);
    return found;
  }

 private:
  struct Closer {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
    void operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }
  };

  std::unique_ptr<sqlite3_stmt, Closer> Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw StoreError(fmt::format("Nothing can be read: {}", sqlite3_errmsg(db.get())));
    }
    return std::unique_ptr<sqlite3_stmt, Closer>(statement);
  }

  static std::string Column(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
  }

  std::unique_ptr<sqlite3, Closer> db;
  std::unique_ptr<sqlite3_stmt, Closer> keys;
  std::unique_ptr<sqlite3_stmt, Closer> value;
};

}  // namespace

SalvageReport SalvageSqliteStore(const std::filesystem::path& damaged, const std::filesystem::path& fresh) {
  constexpr size_t kRowsPerCommit = 10'000;
  std::error_code missing;
  if (std::filesystem::exists(fresh, missing)) throw StoreError(fresh.string() + " exists already; name a new file");
  DamagedFile source(damaged);
  const auto target = OpenSqliteStore(fresh, Durability::Disk);
  SalvageReport report;
  std::optional<Transaction> transaction;
  std::string last;
  const auto copy = [&](const std::string& key) {
    last = key;
    // The indexes are built anew from the leaves at the next start.
    if (key.starts_with('i') || key == "mindexes") return;
    const auto value = source.ValueOf(key);
    if (!value) return void(++report.unreadable);
    if (!transaction) transaction.emplace(*target, Store::Access::Write);
    target->Put(key, *value);
    if (++report.copied % kRowsPerCommit != 0) return;
    transaction->Commit();
    transaction.reset();
  };
  // Past a page that cannot be read, the search starts again after ever shorter beginnings of the last key read.
  std::string prefix;
  for (std::string from; !source.ForEachKeyAfter(from, copy);) {
    if (last > from) {
      prefix = last;
      ++report.damagedStretches;
    } else if (prefix.empty()) {
      break;
    } else {
      prefix.pop_back();
    }
    from = prefix + std::string(8, '\xff');
  }
  if (transaction) transaction->Commit();
  return report;
}

bool ReleaseSqliteReserve(const std::filesystem::path& store) {
  std::error_code missing;
  return std::filesystem::remove(store.string() + "-reserve", missing);
}

std::unique_ptr<Store> OpenSqliteStore(const std::filesystem::path& file, Durability durability) {
  if (file.empty()) throw StoreError("No store was named");
  // SQLite would count every allocation that it makes under a lock that all its connections share, for figures that
  // nothing here asks for. It can be told so only before its first use.
  [[maybe_unused]] static const int kUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  if (file == ":memory:") return std::make_unique<SqliteStore>(file, durability, true);
  return std::make_unique<SqliteStore>(file, durability, CreatePrivately(file));
}

}  // namespace zembrel::realtime
