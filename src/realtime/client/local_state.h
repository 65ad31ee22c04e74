#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "realtime/model/value.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// Frees the room that these SQLite stores keep aside on a full disk, so that the player's progress is stored rather
// than refused, and says so. Each store keeps it aside again as it next opens, once the disk has the room to spare.
// Returns whether there was any.
bool SpendRoomKeptAside(const std::vector<std::filesystem::path>& stores);

// What a client keeps on disk for one service. Damaged files are set aside, never a reason not to start.
class LocalState {
 public:
  // Throws Error(Storage) if the folder cannot be used, or its store may not be read and written. A save or a start
  // that the full disk refuses spends the room that this store and `sharingTheDisk` keep aside.
  explicit LocalState(std::filesystem::path folder, std::vector<std::filesystem::path> sharingTheDisk = {});

  // The sign-in has a file of its own, written through to the disk: it is the only key to an anonymous account.
  Value LoadSignIn() const;
  void SaveSignIn(const Value& signIn) const;
  // Where SaveSignIn failed for a sign-in that holds no session: a session that has ended, and that the disk has no
  // room to say so, must not come back at the next start, while the spare token in `signIn` must. Writes it over the
  // sign-in and its copy in place, which needs no more room than they take already, and removes what cannot be
  // written so.
  void ForgetSignIn(const Value& signIn) const;

  // The cache, the unsent writes and the remote configuration, each under its own prefix.
  // By key without the prefix. What cannot be parsed is left out.
  std::map<std::string, Value> Load(const std::string& prefix);
  // All or nothing; null removes. Throws Error(Storage).
  using Batch = std::map<std::string, Value>;
  void Save(const Batch& batch);

  // Spends the room that this store and `sharingTheDisk` keep aside (SpendRoomKeptAside), for a save or a start that
  // the full disk refused. Returns whether there was any.
  bool ReleaseRoom() const;

 private:
  void Commit(const Batch& batch);

  std::filesystem::path folder;
  std::vector<std::filesystem::path> sharingTheDisk;
  std::unique_ptr<Store> store;
};

}  // namespace zembrel::realtime
