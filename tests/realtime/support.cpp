#include "realtime/support.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <thread>

#include "realtime/model/keys.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

std::string PostgresProgram(const std::string& name) {
  std::error_code missing;
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", missing)) {
    if (fs::exists(version.path() / "bin" / name)) return version.path() / "bin" / name;
  }
  throw std::runtime_error("PostgreSQL is not installed; ./test installs it");
}

// Reached only through a socket in its own folder.
class Postgres {
 public:
  Postgres() {
    if (geteuid() == 0 && chown((dir / "").c_str(), os::ChildProcess::kNobody, os::ChildProcess::kNobody) != 0)
      throw std::runtime_error("chown failed");
    os::ChildProcess init(PostgresProgram("initdb"),
                          {"-D", dir / "data", "-U", "zembrel", "-A", "trust", "--no-sync", "--no-locale"},
                          {.unprivileged = true});
    if (init.Wait() != 0) throw std::runtime_error("initdb failed");
    server.emplace(PostgresProgram("postgres"),
                   std::vector<std::string>{"-D", dir / "data", "-k", dir / "", "-F", "-c", "listen_addresses=", "-c",
                                            "log_min_messages=panic"},
                   os::ChildOptions{.unprivileged = true, .stopSignal = SIGQUIT});
    for (int tries = 0; tries < 3000 && PQping(Address("postgres").c_str()) != PQPING_OK; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string NewDatabase() {
    const std::string name = "test" + std::to_string(++databases);
    PGconn* connection = PQconnectdb(Address("postgres").c_str());
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return Address(name);
  }

 private:
  std::string Address(const std::string& database) const {
    return "postgresql://zembrel@/" + database + "?host=" + (dir / "").string();
  }

  os::TempFolder dir;
  std::optional<os::ChildProcess> server;
  int databases = 0;
};

}  // namespace

Value Json(std::string text) {
  std::ranges::replace(text, '\'', '"');
  return Value::FromJson(text);
}

Player::Player(ClientOptions settings) : options(std::move(settings)) {
  client.emplace(options);
  if (client->GetAuth().CurrentUser()) return;
  Await<Account>([&](auto done) { client->GetAuth().SignInAnonymously(done); }).Get();
}

void Player::Restart() {
  client.reset();
  client.emplace(options);
}

Result<Snapshot> Player::TryGet(const DbQuery& query) {
  return Await<Snapshot>([&](auto done) { query.Get(done); });
}

Result<> Player::Commit(const Update& update) {
  return Await<std::monostate>([&](auto done) { client->Root().UpdateChildren(update, done); });
}

Service::ConnectionId TestPeer::Greet(Service& service) {
  const Service::ConnectionId id = service.Connect(shared_from_this());
  service.Receive(
      id,
      Encode(Request{.op = Request::Op::Hello,
                     .id = 1,
                     .args = Value::Of(
                         {{"version", kProtocolVersion}, {"writer", "device"}, {"token", RandomId(kTokenLength)}})}));
  EXPECT_FALSE(Await(1).error);
  return id;
}

std::string NewStore(StoreKind kind, const os::TempFolder& dir) {
  if (kind == StoreKind::Sqlite) return dir / "store.db";
  static Postgres postgres;
  return postgres.NewDatabase();
}

}  // namespace zembrel::realtime
