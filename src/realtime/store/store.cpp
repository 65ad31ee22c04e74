/*
 * Chooses the database behind a store from its address, gives backends a default batch write and a
 * default refusal to back up, and clears the path of a SQLite store before it is opened.
 * ClearWayForPlayersStore examines what stands at the path and passes anything but a regular file
 * to SetAsideDamagedStore, which OpenOrStartAnew also calls between a failed opening and the next.
 * Both report failure by StoreError, so a caller goes on to open only when they return.
 */
#include "realtime/store/store.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
    // An empty string is still a value and is put; only an absent one erases.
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

void SetAsideDamagedStore(const std::filesystem::path& file, std::string_view problem, std::string_view then) {
  namespace fs = std::filesystem;
  constexpr std::array<const char*, 2> kJournals = {"-wal", "-shm"};
  const auto isTaken = [&](const std::string& name) {
    std::error_code unknown;
    // Links are not followed, so even one whose target is gone counts as taken; the rename would
    // replace it.
    return fs::exists(fs::symlink_status(name, unknown)) || std::ranges::any_of(kJournals, [&](const char* journal) {
             return fs::exists(fs::symlink_status(name + journal, unknown));
           });
  };
  // The first name that neither the file nor its journal takes, so that nothing set aside before is replaced.
  std::string kept = file.string() + ".bad";
  // With a.db.bad gone but a.db.bad-wal left over, a.db becomes a.db.bad2.
  for (int number = 2; isTaken(kept); ++number) kept = fmt::format("{}.bad{}", file.string(), number);
  std::error_code failure;
  // The main file goes first, so a failure here leaves the journals still beside it.
  fs::rename(file, kept, failure);
  if (failure) {
    throw StoreError(fmt::format("{} {} and cannot be set aside as {} ({}): move it away, then restart", file.string(),
                                 problem, kept, failure.message()));
  }
  Warn("{} {}; kept as {}{}", file.string(), problem, kept, then);
  // SQLite finds a journal by its database's name, so these must not stay for the new store to
  // meet. Either may be absent, hence the ignored error.
  for (const char* journal : kJournals) {
    std::error_code missing;
    fs::rename(file.string() + journal, kept + journal, missing);
  }
}

void ClearWayForPlayersStore(const std::filesystem::path& file, std::string_view then) {
  std::error_code unknown;
  const auto status = std::filesystem::status(file, unknown);
  // A missing file can also set the error, but that only means there is nothing to clear.
  if (unknown && unknown != std::errc::no_such_file_or_directory) {
    throw StoreError(fmt::format(
        "{} cannot be looked at ({}). It may hold the player's progress, so the game does not go on without it: let "
        "the game read its folder again, then restart",
        file.string(), unknown.message()));
  }
  if (!std::filesystem::exists(status)) return;
  if (!std::filesystem::is_regular_file(status)) {
    SetAsideDamagedStore(file, std::filesystem::is_directory(status) ? "is a folder" : "is no file", then);
  } else if (access(file.c_str(), R_OK | W_OK) != 0) {
    throw StoreError(fmt::format(
        "{} cannot be opened ({}). It may hold the player's progress, so the game does not go on without it: let the "
        "game read and write it again, then restart",
        file.string(), std::strerror(errno)));
  }
}

}  // namespace zembrel::realtime
