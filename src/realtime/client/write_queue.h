#pragma once

#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "realtime/client/local_state.h"
#include "realtime/model/protocol.h"

namespace zembrel::realtime {

// The signed-in player's writes that have no answer yet, oldest first. Each is on disk before it is sent, unless the
// disk refused it: then it waits in `unsaved` for the disk to have room. Its removal is noted in `unsaved` too, to be
// stored in one step with the cache that then holds its effect.
class WriteQueue {
 public:
  struct Write {
    int64_t id = 0;
    Changes changes;
    // Stands in for the server's time until the answer comes.
    int64_t time = 0;
    Callback<> done;
    // Made while holding: stored as held.
    bool held = false;
  };

  WriteQueue(LocalState& state, LocalState::Batch& unsaved);

  // Names this queue to the service. It may change with the account.
  const std::string& Writer() const { return writer; }
  const std::deque<Write>& Writes() const { return writes; }
  Request RequestFor(const Write& write) const;

  // Loads what the account left unsent, less the writes that were held, which it drops. Ends holding. Returns the
  // writes of the account before, which stay on disk.
  std::deque<Write> SwitchTo(const std::string& account);
  // Throws Error if the write is too large.
  const Write& Add(Changes changes, int64_t time, const Callback<>& done);
  std::optional<Write> Take(int64_t id);
  // Whether the writes added from now on are stored as held (Client::HoldWrites).
  void Hold(bool hold) { holding = hold; }
  // The writes added from now on wait to be stored, and sent, until the last of these ends (Client::WritesTogether).
  void BeginTogether() { ++together; }
  bool IsTogether() const { return together > 0; }
  // Stores at once, in one step, the writes that waited, once the last has ended; returns their ids, to be sent.
  std::vector<int64_t> EndTogether();

  // The node as these writes leave it. One that is unknown becomes known if a write replaces it whole.
  std::optional<Value> Overlay(const Path& path, std::optional<Value> node) const;
  // The keys of the children of `path` that are written to.
  std::set<std::string> WrittenChildren(const Path& path) const;

 private:
  std::string KeyOf(int64_t id) const;

  LocalState& state;
  LocalState::Batch& unsaved;
  const std::string freshWriter;
  std::string writer;
  std::string uid;
  int64_t lastId = 0;
  bool holding = false;
  int together = 0;
  LocalState::Batch waiting;
  std::vector<int64_t> waitingIds;
  std::deque<Write> writes;
};

}  // namespace zembrel::realtime
