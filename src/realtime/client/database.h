#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "realtime/client/cache.h"
#include "realtime/client/uplink.h"
#include "realtime/client/watcher.h"
#include "realtime/client/write_queue.h"
#include "realtime/model/keys.h"

namespace zembrel::realtime {

// ".info/connected" is no valid path, so inside the client it goes by this one.
inline constexpr std::string_view kConnectedAlias = "$info/connected";

// The client's view of the tree: what the service last said, overlaid with the writes that it has not answered.
// A subscription that is live is the truth about its node; the cache speaks only while the service cannot, or where a
// reader asks for the device's copy.
class Database : public std::enable_shared_from_this<Database> {
 public:
  Database(LocalState& state, Uplink& uplink, CallbackQueue& callbacks, std::function<int64_t()> now, std::string uid);

  void Get(Query query, Callback<Snapshot> done);
  void GetHeld(Query query, Callback<Snapshot> done);
  Listener Watch(std::shared_ptr<Watcher> watcher);
  void KeepSynced(const Query& query, bool keep);
  // An Error from `describe` fails the write.
  void Write(const std::function<Changes()>& describe, Callback<> done);
  std::string NewKey() { return keys.Next(now() + clockOffset); }
  void Purge();
  void PurgeHeld();
  void PurgeWithin(const std::vector<Path>& nodes);
  void HoldWrites(bool hold) { queue.Hold(hold); }
  void BeginWritesTogether() { queue.BeginTogether(); }
  void EndWritesTogether();
  bool AwaitsAnswerFor(const std::vector<Path>& nodes) const;
  void OnUnheardRefusal(std::function<void(const Changes&, const Error&)> hear) { hearRefusal = std::move(hear); }

  bool IsOnline() const { return isEnabled && uplink.GetState() == Uplink::State::Online; }
  void SetEnabled(bool enabled);
  // Empty for nobody. Call it before the uplink speaks for that user.
  void SetUser(const std::string& user);
  const std::string& Writer() const { return queue.Writer(); }
  // With `throughResend` false, a busy write that waits for its moment to go again owes nothing, nor do those behind
  // it, whose answers can only be busy, until it goes.
  bool AwaitsAnswer(bool throughResend = true) const;
  int ListenerCount() const;
  // Stores the cache and forgets the answered writes.
  void Save();

  // From the uplink. A service time before 1970 or past the year 9999 is none: the device's clock stands in for it.
  void OnConnected(int64_t serverTime);
  void OnDisconnected();
  void OnAnswer(const Answer& answer);
  void OnFrameEnded();
  // Sends again, once it is time, the write that the service was too busy to judge.
  void ResendBusyWrites();
  void ForgetBusyWrite();

 private:
  struct Subscription {
    enum class State { Idle, Requested, Live, Refused };

    Query query;
    State state = State::Idle;
    int64_t id = 0;
    Value value;
    bool isKept = false;
    std::vector<std::shared_ptr<Watcher>> watchers;
  };
  enum class Source { LiveOnly, LiveOrCache };
  // Whether a view lays this client's unanswered writes over what the service holds.
  enum class Writes { Own, Stored };

  bool IsOffline() const { return !isEnabled || uplink.GetState() == Uplink::State::Offline; }
  void PurgeWhere(const std::function<bool(const WriteQueue::Write&)>& isPurged);
  // The limits and the player's own nodes, which are always synced.
  std::vector<Path> Pinned() const;

  std::optional<Value> ServerNode(const Path& path, Source source) const;
  std::optional<Value> ServerWindow(const Query& query, Source source) const;
  std::optional<Value> View(const Query& query, Source source, Writes writes = Writes::Own) const;
  void Fetch(Query query, Callback<Snapshot> done);
  void Deliver(Query query, Source source, Callback<Snapshot> done);

  Subscription& Subscribe(const Query& query);
  void Listen(Subscription& subscription);
  void ReleaseIfUnused(const Query& query);
  void Refresh(Subscription& subscription);
  void RefreshAll();
  void OnAck(const Answer& ack);
  void OnPatch(const Answer& patch);

  LocalState& state;
  Uplink& uplink;
  CallbackQueue& callbacks;
  std::function<int64_t()> now;
  std::string uid;
  bool isEnabled = true;
  int64_t clockOffset = 0;
  PushKeys keys;
  LocalState::Batch unsaved;
  bool isSaveFailing = false;
  Cache cache;
  WriteQueue queue;
  // By Query::Id.
  std::map<std::string, Subscription> subscriptions;
  // The first of the writes that the service was too busy to judge, and, while it waits, when it goes again: whichever
  // clock comes first, as the game's may stand still. The wait grows while the service stays busy.
  std::optional<int64_t> busyWrite;
  bool isResendTimed = false;
  static constexpr int64_t kBusyWaitMillis = 250;
  static constexpr int64_t kLongestBusyWaitMillis = 4'000;
  int64_t busyWaitMillis = kBusyWaitMillis;
  int64_t resendAt = 0;
  std::chrono::steady_clock::time_point resendAtSteady;
  // The outcomes of the current frame's writes, which follow its events.
  std::vector<std::pair<Callback<>, Result<>>> completions;
  std::function<void(const Changes&, const Error&)> hearRefusal;
};

}  // namespace zembrel::realtime
