#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "realtime/store/store.h"

namespace zembrel::realtime {

// What became of one device's writes, so that a write whose answer was lost is not applied again. A device sends its
// writes in the order of their rising ids. Use it inside the Transaction of the write.
class Ledger {
 public:
  Ledger(Store& store, const std::string& uid, const std::string& writer);

  bool HasSeen(int64_t id) const { return id <= last; }
  bool WasApplied(int64_t id) const;
  // The device has had the answer to everything before `oldestUnanswered`, which can therefore be forgotten.
  void Record(int64_t id, bool applied, int64_t oldestUnanswered);

 private:
  Store& store;
  std::string key;
  int64_t last = 0;
  // First and last id of each run that was refused, or that never reached the store.
  std::map<int64_t, int64_t> unapplied;
};

}  // namespace zembrel::realtime
