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
// reads all of that again, and stores its writes only if nothing it read has changed.
constexpr const char* kBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(1516594530)";
constexpr const char* kTakeTurn = "COMMIT; BEGIN; SELECT pg_advisory_xact_lock(1516594530)";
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
};

// Keeps the unread results of a pipeline well below the size of a socket's buffer.
constexpr size_t kMaxUnreadResults = 256;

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
    if (isApart) {
      kept.insert_or_assign(std::string(key), std::string(value));
    } else {
      Send("put", {key, value});
    }
  }

  void Erase(std::string_view key) override {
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

  void TakeTurn() override {
    if (!std::exchange(isApart, false)) return;
    Execute(kTakeTurn);
    // Read again as the store stands now.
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
    reads.clear();
    for (const auto& [key, value] : std::exchange(kept, {})) {
      if (value) {
        Send("put", {key, *value});
      } else {
        Send("erase", {key});
      }
    }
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
  };

  void Begin(Access access) override {
    if (!connection) Connect();
    Execute(access == Access::Write ? kBeginWrite : kBeginRead);
    Forget();
    isApart = access == Access::WriteBeside;
  }

  void Commit() override {
    // A write that read without writing anything needs no turn.
    if (kept.empty()) isApart = false;
    TakeTurn();
    Execute("COMMIT");
    Forget();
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
  bool isApart = false;
  std::vector<EarlierRead> reads;
  std::map<std::string, std::optional<std::string>, std::less<>> kept;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& address) {
  return std::make_unique<PostgresStore>(address);
}

}  // namespace zembrel::realtime
