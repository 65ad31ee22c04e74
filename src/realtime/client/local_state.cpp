#include "realtime/client/local_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSignInFile = "sign-in.json";
constexpr const char* kStoreFile = "cache.db";
constexpr const char* kBackUpSuffix = ".backup";

// Gives the error number of the failure, or 0.
int WriteThrough(const fs::path& path, const std::string& text) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (file < 0) return errno;
  const ssize_t wrote = write(file, text.data(), text.size());
  // A short write without an error number is the disk's running out of room.
  int failure = wrote < 0 ? errno : wrote < std::ssize(text) ? ENOSPC : 0;
  if (failure == 0 && fsync(file) != 0) failure = errno;
  if (close(file) != 0 && failure == 0) failure = errno;
  return failure;
}

bool IsOutOfRoom(int failure) { return failure == ENOSPC || failure == EDQUOT; }

void SyncFolder(const fs::path& path) {
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

std::optional<Value> Read(const fs::path& path) {
  std::error_code ignored;
  if (!fs::exists(path, ignored)) return std::nullopt;
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  try {
    return Value::FromJson(text.str());
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

bool SpendRoomKeptAside(const std::vector<fs::path>& stores) {
  bool released = false;
  for (const fs::path& store : stores) released = ReleaseSqliteReserve(store) || released;
  if (released) {
    Warn(
        "The disk is full: the room kept aside on it is spent on the player's progress. Free some space; the game "
        "keeps the room aside again at its next start");
  }
  return released;
}

LocalState::LocalState(fs::path path, std::vector<fs::path> sharingTheDisk)
    : folder(std::move(path)), sharingTheDisk(std::move(sharingTheDisk)) {
  std::error_code reportedByStore;
  fs::create_directories(folder, reportedByStore);
  const fs::path file = folder / kStoreFile;
  ClearWayForPlayersStore(file, ", starting a new one");
  const auto open = [&] {
    return OpenOrStartAnew(
        file, [&] { return OpenOwnStore(file, [&] { return OpenSqliteStore(file, Durability::Process); }); });
  };
  try {
    store = open();
  } catch (const StoreError& error) {
    if (!error.IsFullDisk() || !ReleaseRoom()) throw;
    store = open();
  }
}

Value LocalState::LoadSignIn() const {
  const fs::path path = folder / kSignInFile;
  std::error_code ignored;
  if (const auto signIn = Read(path)) return *signIn;
  const bool isDamaged = fs::exists(path, ignored);
  // A file that cannot be opened counts as damaged, so that the next sign-in does not overwrite it.
  if (isDamaged) fs::rename(path, path.string() + ".bad", ignored);
  if (const auto copy = Read(path.string() + kBackUpSuffix)) {
    Warn("{} is {}; signing in with its copy", path.string(), isDamaged ? "damaged, kept as .bad" : "missing");
    return *copy;
  }
  if (isDamaged) Warn("{0} is damaged; kept as {0}.bad, signing in anew", path.string());
  return {};
}

// The copy is written first, so that one of the two is whole whenever the game stops.
void LocalState::SaveSignIn(const Value& signIn) const {
  const fs::path path = folder / kSignInFile;
  for (const fs::path& target : {fs::path(path.string() + kBackUpSuffix), path}) {
    const fs::path draft = target.string() + ".new";
    int failure = WriteThrough(draft, signIn.ToJson());
    if (IsOutOfRoom(failure) && ReleaseRoom()) failure = WriteThrough(draft, signIn.ToJson());
    if (failure != 0 || std::rename(draft.c_str(), target.c_str()) != 0) {
      std::error_code ignored;
      fs::remove(draft, ignored);
      throw StoreError(target.string() + " cannot be written; the disk may be full");
    }
    SyncFolder(folder);
  }
}

// A draft beside the file, as SaveSignIn writes, would need room of its own. The copy goes last, so that a start after
// a kill in between finds one of the two whole, or the copy and goes on as before the sign-out.
void LocalState::ForgetSignIn(const Value& signIn) const {
  const fs::path path = folder / kSignInFile;
  for (const fs::path& file : {path, fs::path(path.string() + kBackUpSuffix)}) {
    std::error_code ignored;
    if (WriteThrough(file, signIn.ToJson()) != 0) fs::remove(file, ignored);
  }
  SyncFolder(folder);
}

std::map<std::string, Value> LocalState::Load(const std::string& prefix) {
  const Transaction transaction(*store, Store::Access::Read);
  std::map<std::string, Value> values;
  for (const Store::Row& row : store->ScanPrefix(prefix)) {
    try {
      values[row.key.substr(prefix.size())] = Value::FromJson(row.value);
    } catch (const Error&) {
      Warn("Skipping a damaged entry of {}", (folder / kStoreFile).string());
    }
  }
  return values;
}

void LocalState::Save(const Batch& batch) {
  if (batch.empty()) return;
  try {
    Commit(batch);
  } catch (const StoreError& error) {
    if (!error.IsFullDisk() || !ReleaseRoom()) throw;
    Commit(batch);
  }
}

bool LocalState::ReleaseRoom() const {
  std::vector<fs::path> stores = sharingTheDisk;
  stores.push_back(folder / kStoreFile);
  return SpendRoomKeptAside(stores);
}

void LocalState::Commit(const Batch& batch) {
  Transaction transaction(*store, Store::Access::Write);
  for (const auto& [key, value] : batch) {
    if (value.IsNull()) {
      store->Erase(key);
    } else {
      store->Put(key, value.ToJson());
    }
  }
  transaction.Commit();
}

}  // namespace zembrel::realtime
