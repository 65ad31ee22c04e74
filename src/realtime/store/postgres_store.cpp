#include <libpq-fe.h>

#include <algorithm>

#include "realtime/store/encoding.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {
namespace {

// Writers of all processes take turns under this advisory lock, which gives the change log its one order.
constexpr const char* kBeginWrite = "BEGIN; SELECT pg_advisory_xact_lock(1516594530)";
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
    Send("get", {key});
    auto rows = Collect();
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front().value);
  }

  void Put(std::string_view key, std::string_view value) override { Send("put", {key, value}); }
  void Erase(std::string_view key) override { Send("erase", {key}); }

  std::vector<Row> Scan(std::string_view from, std::string_view to, size_t limit, Direction direction) override {
    Send(direction == Direction::Ascending ? "ascending" : "descending", {from, to, AsBigint(limit)});
    return Collect();
  }

 private:
  struct Closer {
    void operator()(PGconn* handle) const { PQfinish(handle); }
    void operator()(PGresult* handle) const { PQclear(handle); }
  };
  using Outcome = std::unique_ptr<PGresult, Closer>;

  void Begin(Access access) override {
    if (!connection) Connect();
    Execute(access == Access::Write ? kBeginWrite : kBeginRead);
  }

  void Commit() override { Execute("COMMIT"); }

  void Rollback() noexcept override {
    try {
      if (connection) Execute("ROLLBACK");
    } catch (const StoreError&) {
      // The connection is closed by now, and that rolls back too.
    }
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
    Check(PQpipelineSync(connection.get()) == 1);
    Outcome last;
    for (; unread > 0; --unread) {
      last.reset(PQgetResult(connection.get()));
      Check(last);
      Check(Outcome(PQgetResult(connection.get())) == nullptr);
    }
    Check(Outcome(PQgetResult(connection.get())));
    const auto cell = [&](int row, int column) {
      return std::string(PQgetvalue(last.get(), row, column),
                         static_cast<size_t>(PQgetlength(last.get(), row, column)));
    };
    std::vector<Row> rows;
    for (int row = 0; row < PQntuples(last.get()); ++row) rows.push_back({cell(row, 0), cell(row, 1)});
    return rows;
  }

  std::string address;
  std::unique_ptr<PGconn, Closer> connection;
  size_t unread = 0;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& address) {
  return std::make_unique<PostgresStore>(address);
}

}  // namespace zembrel::realtime
