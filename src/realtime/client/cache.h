#pragma once

#include <map>
#include <optional>

#include "realtime/client/local_state.h"
#include "realtime/model/change.h"
#include "realtime/model/query.h"

namespace zembrel::realtime {

// What the service last said about each node and window that was read. It tells a missing node from an unknown one.
// Its changes are noted in `unsaved`, for the owner to store.
class Cache {
 public:
  // Loads the most recently used entries, and always those of `keep`.
  Cache(LocalState& state, LocalState::Batch& unsaved, const std::vector<Path>& keep);

  std::optional<Value> Find(const Path& path) const;
  std::optional<Value> FindWindow(const Query& query) const;

  void Put(const Query& query, const Value& value);
  // Brings what is known up to date with an acknowledged write.
  void Apply(const Changes& changes, int64_t time);
  // Forgets everything at or below the path.
  void Forget(const Path& path);

 private:
  struct Entry {
    Path path;
    Value value;
    int64_t run = 0;
  };

  void Assign(const std::string& id, Entry& entry, Value value);

  LocalState::Batch& unsaved;
  // No node here lies below another.
  std::map<Path, Entry> nodes;
  // By Query::Id.
  std::map<std::string, Entry> windows;
  // Counts the starts of the game.
  int64_t run = 1;
};

}  // namespace zembrel::realtime
