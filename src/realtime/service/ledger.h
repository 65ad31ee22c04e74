#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "realtime/model/error.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// What became of one device's writes, so that a write whose answer was lost is not applied again, and one that was
// refused is refused again with the same code. A device sends its writes in the order of their rising ids.
class Ledger {
 public:
  // From the text of its row; empty for a device that has written nothing.
  explicit Ledger(std::string_view numbers);

  bool HasSeen(int64_t id) const { return id <= last; }
  bool WasApplied(int64_t id) const;
  // The code of a write that was seen and not applied. PermissionDenied where the ledger does not know it: a write
  // that never reached the store, one refused before the codes were kept, or long ago.
  ErrorCode RefusalOf(int64_t id) const;
  // `refusal` is empty for a write that was applied; a code that no refusal has is not kept. The device has had the
  // answer to everything before `oldestUnanswered`, which can therefore be forgotten.
  void Record(int64_t id, std::optional<ErrorCode> refusal, int64_t oldestUnanswered);
  // The text of its row: the last id and the runs, then, behind a mark at which a reader of the runs alone stops, the
  // codes of the refusals.
  std::string Text() const;
  // The runs and the codes that it holds, each an entry of a map in memory.
  size_t Entries() const { return unapplied.size() + refusals.size(); }

 private:
  friend class Ledgers;
  int64_t last = 0;
  // Since it was last stored.
  bool isChanged = false;
  // Its entries as the ledgers that rounds keep last counted them.
  size_t countedEntries = 0;
  // First and last id of each run that was refused, or that never reached the store.
  std::map<int64_t, int64_t> unapplied;
  // The code of each refused id of those runs, as far as they are kept.
  std::map<int64_t, ErrorCode> refusals;
};

// The devices' ledgers, each read once and stored once in a writing transaction, however many of the device's writes
// it holds. Use it inside that Transaction, and Store before its commit.
class Ledgers {
 public:
  explicit Ledgers(Store& store) : store(store) {}

  // While one lasts, a ledger is read from the store only the first time. All is forgotten at its end, unless the
  // transaction committed and the round is kept; a round that continues a kept one reads none of the ledgers that
  // that one knew, which is right only where nothing else has written to the store since, which its maker must know.
  class Round {
   public:
    Round(Ledgers& ledgers, bool continues);
    Round(const Round&) = delete;
    ~Round();
    // The round's transaction has committed, so what it stored is what the store holds.
    void Keep() { isKept = true; }

   private:
    Ledgers& ledgers;
    bool isKept = false;
  };

  // The ledger of the device `writer` of the player `uid`, as the round has left it. Valid until the round ends.
  Ledger& Of(std::string_view uid, std::string_view writer);
  // Puts the rows of the ledgers that the round has changed.
  void Store();

 private:
  // Rounds that continue one another keep no more devices than this, nor more runs and codes than this in all (some
  // 16 MiB). A device that answers its writes holds almost none, but one that never says which answers it has had
  // holds thousands, which would otherwise stay in memory after its connection has gone. Past the second bound, only
  // the ledgers that hold more than their share of it are forgotten, so that such devices cannot make every round read
  // every other device's ledger again.
  static constexpr size_t kMaxKept = 65'536;
  static constexpr size_t kMaxKeptEntries = 262'144;

  void Forget();
  void ForgetLarge();

  realtime::Store& store;
  // By row key.
  std::unordered_map<std::string, Ledger, KeyHash, std::equal_to<>> kept;
  // Those that the round has opened, some more than once.
  std::vector<std::pair<const std::string, Ledger>*> opened;
  // The entries of the kept ledgers, as last counted.
  size_t keptEntries = 0;
  std::string key;
};

}  // namespace zembrel::realtime
