#include "realtime/store/store.h"

#include "realtime/model/log.h"

namespace zembrel::realtime {

std::unique_ptr<Store> OpenStore(const std::string& address) {
  if (address.starts_with("postgresql://") || address.starts_with("postgres://")) return OpenPostgresStore(address);
  return OpenSqliteStore(address, Durability::Disk);
}

void Store::Write(std::span<const Change> changes) {
  for (const Change& change : changes) {
    if (change.value) {
      Put(change.key, *change.value);
    } else {
      Erase(change.key);
    }
  }
}

void Store::BackUp(const std::filesystem::path&) {
  throw StoreError("This store is backed up by its own database server's tools");
}

void SetAsideDamagedStore(const std::filesystem::path& file) {
  Warn("{0} is damaged; kept as {0}.bad, starting a new one", file.string());
  for (const char* companion : {"", "-wal", "-shm"}) {
    std::error_code missing;
    std::filesystem::rename(file.string() + companion, file.string() + ".bad" + companion, missing);
  }
}

}  // namespace zembrel::realtime
