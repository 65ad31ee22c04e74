#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/model/error.h"

namespace zembrel::realtime {

// What a player is told when a write cannot be stored because the server's disk is full.
inline constexpr const char* kFullDiskMessage =
    "The server's disk is full, so nothing new can be saved; try again later";

// Under this key a store keeps the Unix milliseconds at which it was begun, or 0 where that is not known. A copy of
// the store is never replaced by a younger store that holds fewer rows.
inline constexpr std::string_view kBornKey = "mborn";

// Hashes a key as a string or a view alike, so that a map keyed by strings is searched without making one.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};

// A failure of the disk or of the database server. The transaction that met it is lost.
class StoreError : public Error {
 public:
  explicit StoreError(const std::string& message, bool damaged = false)
      : Error(ErrorCode::Storage, message), damaged(damaged) {}
  static StoreError FullDisk(const std::string& message) {
    StoreError error(message);
    error.full = true;
    return error;
  }
  // The transaction met another process's writes, and was rolled back so that it can run again.
  static StoreError Conflict(const std::string& message) {
    StoreError error(message);
    error.conflict = true;
    return error;
  }
  bool IsDamaged() const { return damaged; }
  bool IsFullDisk() const { return full; }
  bool IsConflict() const { return conflict; }

 private:
  bool damaged;
  bool full = false;
  bool conflict = false;
};

// Rows of bytes in the order of their keys, with transactions. The tree, its indexes, the accounts and the change log
// are all built on this, each under its own first byte, so they behave the same on every database.
// For one thread at a time, and only inside a Transaction. Everything throws StoreError.
class Store {
 public:
  enum class Access {
    // Sees one unchanging state.
    Read,
    // Waits for every other writer, in whatever process.
    Write,
    // Runs beside the writers of other processes where the database lets it, and may then fail with a conflict
    // (StoreError::IsConflict) when it takes its turn; elsewhere the same as Write.
    WriteBeside,
  };
  enum class Direction { Ascending, Descending };
  struct Row {
    std::string key;
    std::string value;
    bool operator==(const Row&) const = default;
  };

  virtual ~Store() = default;

  // A row put, or erased where it has no value.
  struct Change {
    std::string_view key;
    std::optional<std::string_view> value;
  };

  virtual std::optional<std::string> Get(std::string_view key) = 0;
  virtual void Put(std::string_view key, std::string_view value) = 0;
  virtual void Erase(std::string_view key) = 0;
  // Stores what Put and Erase would, one change after another in this order, though perhaps in fewer steps. The bytes
  // need last only until it returns.
  virtual void Write(std::span<const Change> changes);
  // At most `limit` rows with from <= key < to.
  virtual std::vector<Row> Scan(std::string_view from, std::string_view to, size_t limit, Direction direction) = 0;
  // The greatest key with from <= key < to, found without reading its value, which may be large.
  virtual std::optional<std::string> LastKey(std::string_view from, std::string_view to) = 0;
  // Outside any transaction: copies the whole store, as it stands, to a file that replaces `to` once it is complete.
  // A `to` that holds more rows than the store and was begun before it is kept, and the copy fails with a StoreError
  // that says so: the store is another, newer world, and the copy may be all that is left of the old one.
  virtual void BackUp(const std::filesystem::path& to);
  // Outside any transaction: frees the space that the store keeps aside on its disk, so that the operator can remove
  // data from a full disk. Returns whether there was any. The store keeps it aside again at its next opening.
  virtual bool ReleaseReserve() { return false; }
  // Outside any transaction, once, before a server that stays up commits to the store: writes the journal out to the
  // length that it reaches while the store is open, so that a commit writes over the file's own blocks rather than
  // making it longer, whose sync must also commit its new size. The journal then keeps at least that length while the
  // store is open; it grows past it while another process reads an older view of the store, and is removed when the
  // last process that has the store open closes it. It is left as it is where the disk lacks the room beside the
  // store's reserve, or should the writing fail.
  // Nothing on PostgreSQL, whose journal is the database server's.
  virtual void LengthenJournal() {}

  // In a WriteBeside transaction, before the steps that must see the latest state of the store, such as numbering the
  // commit: waits for the other writers, and fails with a conflict if what the transaction has read changed meanwhile.
  // Commit does it if it has not been done. Where writers take turns for the whole transaction it does nothing.
  virtual void TakeTurn() {}
  // Inside a writing transaction that keeps every other writer out from its beginning to its end: a number that
  // changes whenever another connection, of this process or another, has committed to the store, and that this
  // connection's own commits leave as it is. Nothing where writers may run beside the transaction.
  virtual std::optional<int64_t> ForeignCommits() { return std::nullopt; }

  // The rows whose key is `prefix` followed by text.
  std::vector<Row> ScanPrefix(const std::string& prefix, size_t limit = SIZE_MAX) {
    return Scan(prefix, prefix + '\xff', limit, Direction::Ascending);
  }

 private:
  friend class Transaction;
  virtual void Begin(Access access) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
};

// Rolls back unless it was committed.
class Transaction {
 public:
  Transaction(Store& store, Store::Access access) : store(store) { store.Begin(access); }
  Transaction(const Transaction&) = delete;
  ~Transaction() {
    if (!committed) store.Rollback();
  }

  void Commit() {
    store.Commit();
    committed = true;
  }

 private:
  Store& store;
  bool committed = false;
};

enum class Durability {
  // A commit survives the loss of power.
  Disk,
  // A commit survives the death of the process, and does not wait for the disk.
  Process,
};

// `address` is a SQLite file, ":memory:", or postgresql://...
std::unique_ptr<Store> OpenStore(const std::string& address);
std::unique_ptr<Store> OpenSqliteStore(const std::filesystem::path& file, Durability durability);
std::unique_ptr<Store> OpenPostgresStore(const std::string& address);
// Frees the room that a SQLite store keeps aside on its disk (`Store::ReleaseReserve`) without opening it, which on a
// full disk may itself need room. Returns whether there was any.
bool ReleaseSqliteReserve(const std::filesystem::path& store);

struct SalvageReport {
  size_t copied = 0;
  size_t unreadable = 0;
  // Runs of rows lost to damage in the file's structure.
  size_t damagedStretches = 0;
};
// Copies every row of a damaged SQLite store that can still be read into a new one at `fresh`.
SalvageReport SalvageSqliteStore(const std::filesystem::path& damaged, const std::filesystem::path& fresh);

// Renames a damaged SQLite file and its journal to NAME.bad, or NAME.bad2 and so on rather than replace what was set
// aside before, so that a new one can take its place, and logs that, followed by `then`. Throws StoreError, leaving
// them as they are, if the file cannot be moved.
void SetAsideDamagedStore(const std::filesystem::path& file, std::string_view problem = "is damaged",
                          std::string_view then = "");

// Readies the place of a SQLite store that holds the player's progress. A folder, or anything else that is no file,
// holds no store and is set aside as NAME.bad (see SetAsideDamagedStore). A file that this process may not read and
// write, or a place that cannot be looked at, may hold what the player has not lost yet, so it is left as it is and a
// StoreError says what to do.
void ClearWayForPlayersStore(const std::filesystem::path& file, std::string_view then = "");

// Calls `open` on a SQLite store at `file` that no other process opens, as under the lock of the game's data folder.
// Where `file` was not there and the full disk stops the opening, what the opening made goes, the file and its
// journals, but no journal that was there before: a header left there would be taken for a damaged store by the next
// try, and a journal for what a lost store left.
template <class Open>
auto OpenOwnStore(const std::filesystem::path& file, Open open) {
  std::error_code missing;
  std::vector<std::filesystem::path> made;
  for (const char* companion : {"", "-wal", "-shm"}) {
    const std::filesystem::path path = file.string() + companion;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) made.push_back(path);
  }
  try {
    return open();
  } catch (const StoreError& error) {
    if (!error.IsFullDisk() || made.empty() || made.front() != file) throw;
    for (const auto& path : made) std::filesystem::remove(path, missing);
    throw;
  }
}

// Calls `open`, and if that finds the SQLite file damaged, sets the file aside and calls it again.
template <class Open>
auto OpenOrStartAnew(const std::filesystem::path& file, Open open) {
  try {
    return open();
  } catch (const StoreError& error) {
    if (!error.IsDamaged()) throw;
  }
  SetAsideDamagedStore(file, "is damaged", ", starting a new one");
  return open();
}

}  // namespace zembrel::realtime
