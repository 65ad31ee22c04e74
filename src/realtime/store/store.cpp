#include "realtime/store/store.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

void SetAsideDamagedStore(const std::filesystem::path& file, std::string_view problem) {
  Warn("{0} {1}; kept as {0}.bad, starting a new one", file.string(), problem);
  for (const char* companion : {"", "-wal", "-shm"}) {
    std::error_code missing;
    std::filesystem::rename(file.string() + companion, file.string() + ".bad" + companion, missing);
  }
}

void ClearWayForPlayersStore(const std::filesystem::path& file) {
  std::error_code unknown;
  const auto status = std::filesystem::status(file, unknown);
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_regular_file(status)) {
    SetAsideDamagedStore(file, std::filesystem::is_directory(status) ? "is a folder" : "is no file");
  } else if (access(file.c_str(), R_OK | W_OK) != 0) {
    throw StoreError(fmt::format(
        "{} cannot be opened ({}). It may hold the player's progress, so the game does not go on without it: let the "
        "game read and write it again, then restart",
        file.string(), std::strerror(errno)));
  }
}

}  // namespace zembrel::realtime
