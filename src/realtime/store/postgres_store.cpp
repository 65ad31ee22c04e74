#include <libpq-fe.h>

#include <algorithm>
#include <map>
#include <utility>

#include "realtime/store/encoding.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {
namespace {

// Writers of all processes take turns under this advisory lock, which gives the change log its one order. A writer
// beside the others does its reads first, on a snapshot and without the lock, and keeps its writes; then, in its turn,
// stores them only if no commit since its snapshot wrote a key that it read. For that each commit leaves the keys it
// wrote under kWrittenSpace, numbered in the order of the turns. A turn reads committed rows statement by statement,
// whatever the database's default, so that it sees the commit of the writer it waited for.
constexpr const char* kBeginWrite = "BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(1516594530)";
constexpr const char* kTakeTurn =
    "COMMIT; BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(1516594530)";
constexpr const char* kBeginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
constexpr const char* kSetUp =
    "SET client_min_messages = warning; SET enable_seqscan = off; SET enable_bitmapscan = off;"
    "SET plan_cache_mode = force_generic_plan; SET jit = off;"
    "CREATE TABLE IF NOT EXISTS zembrel_entries (key bytea PRIMARY KEY, value bytea NOT NULL); COMMIT";

constexpr std::pair<const char*, const char*> kStatements[] = {
    {"get", "SELECT key, value FROM zembrel_entries WHERE key = $1"},
    {"put", "INSERT INTO zembrel_entries VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
    {"erase", "DELETE FROM zembrel_entries WHERE key = $1"},
    {"ascending", "SELECT key, value FROM zembrel_entries WHERE key >= $1 AND key < $2 ORDER BY key LIMIT $3"},
    {"descending", "SELECT key, value FROM zembrel_entries WHERE key >= $1 AND key < $2 ORDER BY key DESC LIMIT $3"},
    {"last key", "SELECT key, ''::bytea FROM zembrel_entries WHERE key >= $1 AND key < $2 ORDER BY key DESC LIMIT 1"},
    {"put all",
     "INSERT INTO zembrel_entries SELECT * FROM unnest($1::bytea[], $2::bytea[]) "
     "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
    {"erase all", "DELETE FROM zembrel_entries WHERE key = ANY($1::bytea[])"},
    {"last written",
     "SELECT key, ''::bytea FROM zembrel_entries WHERE key >= 'v' AND key < 'w' ORDER BY key DESC LIMIT 1"},
};

constexpr char kWrittenSpace = 'v';
// Enough for the commits of a few seconds; a writer whose snapshot is older reads all it read again instead.
constexpr int64_t kKeptWrittenKeys = 1024;

// Keeps the unread results of a pipeline well below the size of a socket's buffer.
constexpr size_t kMaxUnreadResults = 256;

std::string WrittenKey(int64_t number) {
  std::string key(1, kWrittenSpace);
  AppendBigEndian(key, static_cast<uint64_t>(number), sizeof(int64_t));
  return key;
}

uint64_t FromBigEndian(std::string_view bytes) {
  uint64_t number = 0;
  for (const char byte : bytes) number = number << 8 | static_cast<unsigned char>(byte);
  return number;
}

int64_t NumberOfWritten(std::string_view key) { return static_cast<int64_t>(FromBigEndian(key.substr(1))); }

// PostgreSQL's binary form of a bytea[].
std::string AsArray(const std::vector<std::string_view>& items) {
  constexpr uint32_t kByteaType = 17;
  std::string bytes;
  for (const uint32_t word : {1u, 0u, kByteaType, static_cast<uint32_t>(items.size()), 1u}) {
    AppendBigEndian(bytes, word, sizeof(uint32_t));
  }
  for (const std::string_view item : items) {
    AppendBigEndian(bytes, item.size(), sizeof(uint32_t));
    bytes += item;
  }
  return bytes;
}

// Each key with its length before it.
std::string Encode(const std::vector<std::string>& keys) {
  std::string bytes;
  for (const std::string& key : keys) {
    AppendBigEndian(bytes, key.size(), sizeof(uint32_t));
    bytes += key;
  }
  return bytes;
}

void DecodeInto(std::string_view bytes, std::vector<std::string>& keys) {
  while (bytes.size() >= sizeof(uint32_t)) {
    const auto size = static_cast<size_t>(FromBigEndian(bytes.substr(0, sizeof(uint32_t))));
    keys.emplace_back(bytes.substr(sizeof(uint32_t), size));
    bytes.remove_prefix(std::min(bytes.size(), sizeof(uint32_t) + size));
  }
}

std::string AsBigint(size_t number) {
  std::string bytes;
  AppendBigEndian(bytes, std::min<uint64_t>(number, INT64_MAX), sizeof(int64_t));
  return bytes;
}

// Writes are pipelined: they cost no round trip, and their failure shows at the next read or at the commit.
class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string address) : address(std::move(address)) { Connect(); }

  std::optional<std::string> Get(std::string_view key) override {
    if (isApart) {
      if (const auto found = kept.find(key); found != kept.end()) return found->second;
    }
    SendGet(key);
    auto rows = Collect();
    if (isApart) reads.push_back({.key = std::string(key), .rows = rows});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().value);
  }

  void Put(std::string_view key, std::string_view value) override {
    written.emplace_back(key);
    if (isApart) {
      kept.insert_or_assign(std::string(key), std::string(value));
    } else {
      Send("put", {key, value});
    }
  }

  void Erase(std::string_view key) override {
    written.emplace_back(key);
    if (isApart) {
      kept.insert_or_assign(std::string(key), std::nullopt);
    } else {
      Send("erase", {key});
    }
  }

  std::vector<Row> Scan(std::string_view from, std::string_view to, size_t limit, Direction direction) override {
    if (!isApart) {
      SendScan(from, to, limit, direction);
      return Collect();
    }
    // Each kept removal may take one of the stored rows away, so as many more are read.
    const auto begin = kept.lower_bound(from);
    const auto end = kept.lower_bound(to);
    const auto removals =
        static_cast<size_t>(std::count_if(begin, end, [](const auto& entry) { return !entry.second; }));
    const size_t stored = limit > SIZE_MAX - removals ? SIZE_MAX : limit + removals;
    SendScan(from, to, stored, direction);
    auto rows = Collect();
    reads.push_back(
        {.key = std::string(from), .to = std::string(to), .limit = stored, .direction = direction, .rows = rows});

    std::map<std::string, std::string, std::less<>> merged;
    for (Row& row : rows) merged.emplace(std::move(row.key), std::move(row.value));
    for (auto entry = begin; entry != end; ++entry) {
      if (entry->second) {
        merged.insert_or_assign(entry->first, *entry->second);
      } else {
        merged.erase(entry->first);
      }
    }
    std::vector<Row> result;
    const auto take = [&](auto& pair) {
      if (result.size() < limit) result.push_back({pair.first, std::move(pair.second)});
    };
    if (direction == Direction::Ascending) {
      std::ranges::for_each(merged, take);
    } else {
      std::for_each(merged.rbegin(), merged.rend(), take);
    }
    return result;
  }

  std::optional<std::string> LastKey(std::string_view from, std::string_view to) override {
    // Before its turn a writer sees its own kept writes over the store, and its turn checks what it read again.
    if (isApart) {
      auto rows = Scan(from, to, 1, Direction::Descending);
      if (rows.empty()) return std::nullopt;
      return std::move(rows.front().key);
    }
    Send("last key", {from, to});
    auto rows = Collect();
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().key);
  }

  void TakeTurn() override {
    if (!std::exchange(isApart, false)) return;
    Execute(kTakeTurn);
    SendScan(WrittenKey(seenWrites + 1), std::string(1, kWrittenSpace + 1), SIZE_MAX, Direction::Ascending);
    const auto since = Collect();
    if (since.empty() || NumberOfWritten(since.front().key) != seenWrites + 1) {
      if (!since.empty()) ReadAllAgain();
    } else {
      std::vector<std::string> changed;
      for (const Row& row : since) DecodeInto(row.value, changed);
      std::ranges::sort(changed);
      for (const EarlierRead& earlier : reads) {
        if (earlier.Meets(changed)) throw StoreError::Conflict("Another server changed what this write read");
      }
    }
    if (!since.empty()) seenWrites = NumberOfWritten(since.back().key);
    reads.clear();
    // In two statements, since the turn holds up the other writers.
    std::vector<std::string_view> keys;
    std::vector<std::string_view> values;
    std::vector<std::string_view> erased;
    for (const auto& [key, value] : kept) {
      if (value) {
        keys.push_back(key);
        values.push_back(*value);
      } else {
        erased.push_back(key);
      }
    }
    if (!keys.empty()) Send("put all", {AsArray(keys), AsArray(values)});
    if (!erased.empty()) Send("erase all", {AsArray(erased)});
    kept.clear();
  }

 private:
  struct Closer {
    void operator()(PGconn* handle) const { PQfinish(handle); }
    void operator()(PGresult* handle) const { PQclear(handle); }
  };
  using Outcome = std::unique_ptr<PGresult, Closer>;

  struct EarlierRead {
    // Of a Get, or the first of a Scan's range.
    std::string key;
    std::optional<std::string> to;
    size_t limit = 0;
    Direction direction = Direction::Ascending;
    std::vector<Row> rows;

    // Whether a key of the sorted `changed` may have changed what this read. A scan that stopped at its limit saw
    // only as far as its last row.
    bool Meets(const std::vector<std::string>& changed) const {
      if (!to) return std::ranges::binary_search(changed, key);
      std::string_view low = key;
      std::string_view high = *to;
      bool isHighSeen = false;
      if (!rows.empty() && rows.size() == limit) {
        (direction == Direction::Ascending ? high : low) = rows.back().key;
        isHighSeen = direction == Direction::Ascending;
      }
      const auto first = std::ranges::lower_bound(changed, low);
      return first != changed.end() && (*first < high || (isHighSeen && *first == high));
    }
  };

  void Begin(Access access) override {
    if (!connection) Connect();
    Execute(access == Access::Write ? kBeginWrite : kBeginRead);
    Forget();
    isBeside = isApart = access == Access::WriteBeside;
    if (isApart) seenWrites = LatestWritten();
  }

  void Commit() override {
    // A write that read without writing anything needs no turn.
    if (kept.empty()) isApart = false;
    TakeTurn();
    if (!written.empty()) {
      // In its turn: this commit's keys go to those that come after it.
      const int64_t number = (isBeside ? seenWrites : LatestWritten()) + 1;
      std::ranges::sort(written);
      const auto [end, last] = std::ranges::unique(written);
      written.erase(end, last);
      Send("put", {WrittenKey(number), Encode(written)});
      if (number > kKeptWrittenKeys) Send("erase", {WrittenKey(number - kKeptWrittenKeys)});
    }
    Execute("COMMIT");
    Forget();
  }

  int64_t LatestWritten() {
    Send("last written", {});
    const auto rows = Collect();
    return rows.empty() ? 0 : NumberOfWritten(rows.front().key);
  }

  // Where the keys that others wrote are no longer known.
  void ReadAllAgain() {
    for (size_t first = 0; first < reads.size(); first += kMaxUnreadResults) {
      const size_t end = std::min(reads.size(), first + kMaxUnreadResults);
      for (size_t i = first; i < end; ++i) {
        const EarlierRead& earlier = reads[i];
        if (earlier.to) {
          SendScan(earlier.key, *earlier.to, earlier.limit, earlier.direction);
        } else {
          SendGet(earlier.key);
        }
      }
      const auto now = CollectEach();
      for (size_t i = first; i < end; ++i) {
        if (now[i - first] != reads[i].rows) throw StoreError::Conflict("Another server changed what this write read");
      }
    }
  }

  void Rollback() noexcept override {
    Forget();
    try {
      if (connection) Execute("ROLLBACK");
    } catch (const StoreError&) {
      // The connection is closed by now, and that rolls back too.
    }
  }

  void Forget() {
    isApart = false;
    reads.clear();
    kept.clear();
    written.clear();
  }

  void SendGet(std::string_view key) { Send("get", {key}); }
  void SendScan(std::string_view from, std::string_view to, size_t limit, Direction direction) {
    Send(direction == Direction::Ascending ? "ascending" : "descending", {from, to, AsBigint(limit)});
  }

  void Connect() {
    // libpq quotes a malformed address in its message, password and all.
    PQconninfoOption* parsed = PQconninfoParse(address.c_str(), nullptr);
    if (!parsed) throw StoreError("The PostgreSQL address is malformed");
    PQconninfoFree(parsed);
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {"5", address.c_str(), nullptr};
    connection.reset(PQconnectdbParams(keys, values, 1));
    if (PQstatus(connection.get()) != CONNECTION_OK) Fail(PQerrorMessage(connection.get()));
    Execute(kBeginWrite);
    Execute(kSetUp);
    for (const auto& [name, sql] : kStatements) Check(Outcome(PQprepare(connection.get(), name, sql, 0, nullptr)));
  }

  // Whatever went wrong, the next transaction starts on a fresh connection.
  [[noreturn]] void Fail(const std::string& message) {
    const StoreError error("PostgreSQL: " + message.substr(0, message.find('\n')));
    connection.reset();
    unread = 0;
    throw error;
  }

  void Check(bool succeeded) {
    if (!succeeded) Fail(PQerrorMessage(connection.get()));
  }

  void Check(const Outcome& outcome) {
    const ExecStatusType status = PQresultStatus(outcome.get());
    Check(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_PIPELINE_SYNC);
  }

  void Execute(const char* sql) {
    if (unread > 0) Collect();
    Check(PQexitPipelineMode(connection.get()) == 1);
    Check(Outcome(PQexec(connection.get(), sql)));
  }

  void Send(const char* statement, std::initializer_list<std::string_view> arguments) {
    if (unread >= kMaxUnreadResults) Collect();
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string_view argument : arguments) {
      values.push_back(argument.empty() ? "" : argument.data());
      lengths.push_back(static_cast<int>(argument.size()));
    }
    const std::vector<int> binary(arguments.size(), 1);
    Check(PQenterPipelineMode(connection.get()) == 1);
    Check(PQsendQueryPrepared(connection.get(), statement, static_cast<int>(values.size()), values.data(),
                              lengths.data(), binary.data(), 1) == 1);
    ++unread;
  }

  // Waits for everything that was sent; gives the rows of the last statement.
  std::vector<Row> Collect() {
    Outcome last;
    Gather([&](Outcome result) { last = std::move(result); });
    return RowsOf(last);
  }

  // Waits for everything that was sent; gives the rows of each statement.
  std::vector<std::vector<Row>> CollectEach() {
    std::vector<std::vector<Row>> each;
    Gather([&](const Outcome& result) { each.push_back(RowsOf(result)); });
    return each;
  }

  template <class Take>
  void Gather(Take take) {
    Check(PQpipelineSync(connection.get()) == 1);
    for (; unread > 0; --unread) {
      Outcome result(PQgetResult(connection.get()));
      Check(result);
      take(std::move(result));
      Check(Outcome(PQgetResult(connection.get())) == nullptr);
    }
    Check(Outcome(PQgetResult(connection.get())));
  }

  static std::vector<Row> RowsOf(const Outcome& result) {
    const auto cell = [&](int row, int column) {
      return std::string(PQgetvalue(result.get(), row, column),
                         static_cast<size_t>(PQgetlength(result.get(), row, column)));
    };
    std::vector<Row> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row) rows.push_back({cell(row, 0), cell(row, 1)});
    return rows;
  }

  std::string address;
  std::unique_ptr<PGconn, Closer> connection;
  size_t unread = 0;
  // In a write beside the others, until its turn: what it read from the store, and the writes it keeps till then.
  bool isBeside = false;
  bool isApart = false;
  std::vector<EarlierRead> reads;
  std::map<std::string, std::optional<std::string>, std::less<>> kept;
  // The number of the latest commit's keys that the snapshot holds.
  int64_t seenWrites = 0;
  // Of the transaction in whatever mode, for the writers that come after.
  std::vector<std::string> written;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& address) {
  return std::make_unique<PostgresStore>(address);
}

}  // namespace zembrel::realtime
