#include "realtime/support.h"

#include "realtime/processes.h"

namespace zembrel::realtime {

Value Json(std::string text) {
  std::ranges::replace(text, '\'', '"');
  return Value::FromJson(text);
}

TempDir::TempDir() {
  std::string name = (std::filesystem::temp_directory_path() / "zembrel-realtime-XXXXXX").string();
  if (!mkdtemp(name.data())) throw std::runtime_error("Cannot make " + name);
  path = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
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

std::string NewStore(StoreKind kind, const TempDir& dir) {
  return kind == StoreKind::Sqlite ? (dir / "store.db").string() : NewPostgresDatabase();
}

}  // namespace zembrel::realtime
