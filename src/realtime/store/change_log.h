#pragma once

#include <cstdint>
#include <optional>

#include "realtime/model/change.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// The latest commits of all processes that share a store, in order: how a write through one server reaches the
// listeners of the others. Use it inside a Transaction.
class ChangeLog {
 public:
  explicit ChangeLog(Store& store) : store(store) {}

  // The number of the latest commit; 0 before the first.
  int64_t Latest() const;
  // The last step of a write: takes the writers' turn, and returns the number of this commit.
  int64_t Append(const Changes& changes);
  // The same, with the changes as ToJson writes them.
  int64_t Append(std::string_view changesJson);
  // The changes of every commit after `position`, which moves on to the latest. Nothing if some are already forgotten.
  std::optional<Changes> ReadAfter(int64_t& position) const;

 private:
  Store& store;
};

}  // namespace zembrel::realtime
