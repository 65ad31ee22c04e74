/*
 * Keeps the client's picture of the realtime tree by combining live subscription values, the cache
 * on the device and the queue of writes without an answer. Reads go through View, which lays
 * queued writes over the best known value. Answers from the uplink change subscriptions and the
 * queue as they arrive, but watchers and write callbacks hear of them only in OnFrameEnded, values
 * first and outcomes after. A new connection sends the queued writes before the subscriptions, and
 * a lost one clears the live values so that views fall back on the cache. Disk changes gather in
 * `unsaved` until Save.
 */
#include "realtime/client/database.h"

#include <algorithm>

#include "realtime/model/keys.h"
#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

const std::string kCacheOwnerKey = "owner";

// The flag is local: ServerNode answers it from the connection state, and Listen never asks the
// service for it.
bool IsConnectedFlag(const Path& path) { return path.Size() == 2 && path.ToString() == kConnectedAlias; }

}  // namespace

// Pinned() reads `uid` while `cache` is being built, and `cache` and `queue` are both given
// `unsaved`, so `uid` and `unsaved` must stay declared before those two in the class.
Database::Database(LocalState& state, Uplink& uplink, CallbackQueue& callbacks, std::function<int64_t()> now,
                   std::string user)
    : state(state),
      uplink(uplink),
      callbacks(callbacks),
      now(std::move(now)),
      uid(std::move(user)),
      cache(state, unsaved, Pinned()),
      queue(state, unsaved) {
  // A cache left by another account is dropped before anything can be read from it, and the new
  // owner is recorded with the next Save.
  if (state.Load(kCacheOwnerKey)[""] != uid) cache.Forget(Path());
  unsaved[kCacheOwnerKey] = uid;
  queue.SwitchTo(uid);
  for (const Path& path : Pinned()) Subscribe({.path = path});
}

// With nobody signed in nothing is pinned, not even "env".
std::vector<Path> Database::Pinned() const {
  if (uid.empty()) return {};
  return {Path("env"), Path("users") / uid, Path("userStats") / uid};
}

// Reading

std::optional<Value> Database::ServerNode(const Path& path, Source source) const {
  if (IsConnectedFlag(path)) return Value(IsOnline());
  // Walks from the root down to the node itself, and the first live subscription on the way
  // answers for everything below it. With "users/u1" live, a lookup of "users/u1/name" hits at
  // depth 2 and takes "name" out of that value.
  for (size_t depth = 0; depth <= path.Size(); ++depth) {
    const auto above = subscriptions.find(path.Head(depth).ToString());
    if (above != subscriptions.end() && above->second.state == Subscription::State::Live) {
      return above->second.value.At(path.Tail(depth));
    }
  }
  return source == Source::LiveOrCache ? cache.Find(path) : std::nullopt;
}

// Only a subscription to exactly this query counts here. View has already tried the live nodes
// above it.
std::optional<Value> Database::ServerWindow(const Query& query, Source source) const {
  const auto own = subscriptions.find(query.Id());
  if (own != subscriptions.end() && own->second.state == Subscription::State::Live) return own->second.value;
  return source == Source::LiveOrCache ? cache.FindWindow(query) : std::nullopt;
}

// Tries the sources from most to least reliable: a live node, then this query's own window, then,
// if `source` allows it, the cached node. An empty result means that the value is unknown, which
// differs from a known null.
std::optional<Value> Database::View(const Query& query, Source source, Writes writes) const {
  const auto overlay = [&](const Path& path, std::optional<Value> node) {
    return writes == Writes::Own ? queue.Overlay(path, std::move(node)) : node;
  };
  const Path& path = query.path;
  auto node = overlay(path, ServerNode(path, Source::LiveOnly));
  auto rows = node || query.IsWhole() ? std::nullopt : ServerWindow(query, source);
  if (!node && !rows) node = overlay(path, ServerNode(path, source));
  if (node) return query.Apply(*node);
  if (!rows) return std::nullopt;

  // A row outside the window enters it only if all of the row is known.
  auto keys = writes == Writes::Own ? queue.WrittenChildren(path) : std::set<std::string>();
  // The candidates are the rows of the window plus the children that queued writes touch, since a
  // write can bring in a row that the service did not send.
  for (const auto& [key, row] : rows->Children()) keys.insert(key);
  Value::Map overlaid;
  for (const std::string& key : keys) {
    const Value& row = (*rows)[key];
    const auto stored = row.IsNull() ? ServerNode(path / key, Source::LiveOrCache) : std::optional(row);
    overlaid[key] = overlay(path / key, stored).value_or(Value());
  }
  // The query is applied a second time because the overlaid rows may have changed order or stopped
  // matching.
  return query.Apply(std::move(overlaid));
}

// Asks the service only if no live value covers the query. Offline it never asks, and Deliver
// falls back on the cache.
void Database::Get(Query query, Callback<Snapshot> done) {
  if (IsOffline() || View(query, Source::LiveOnly)) return Deliver(std::move(query), Source::LiveOnly, std::move(done));
  Fetch(std::move(query), std::move(done));
}

// Differs from Get in that a cached value is good enough even while the service can be reached.
void Database::GetHeld(Query query, Callback<Snapshot> done) {
  if (IsOffline() || View(query, Source::LiveOrCache)) {
    return Deliver(std::move(query), Source::LiveOrCache, std::move(done));
  }
  Fetch(std::move(query), std::move(done));
}

void Database::Fetch(Query query, Callback<Snapshot> done) {
  // The connection may have gone while the request was under way, in which case the cache answers.
  // Otherwise the reply is cached first and then read back through View, so writes still queued
  // are laid over it.
  uplink.Call({.op = Request::Op::Get, .query = query}, [=, this](const Result<Value>& reply) {
    if (IsOffline()) return Deliver(query, Source::LiveOnly, done);
    if (!reply.Ok()) return callbacks.Post(done, reply.Failure());
    cache.Put(query, reply.Get());
    Deliver(query, Source::LiveOrCache, done);
  });
}

// The value is taken only when its turn comes. Of two read-then-set counts begun in one frame, the second therefore
// sees the first.
void Database::Deliver(Query query, Source source, Callback<Snapshot> done) {
  callbacks.Post([=, this] {
    if (const auto value = View(query, IsOffline() ? Source::LiveOrCache : source)) {
      if (done) done(Snapshot(query.path.Key(), *value, query.orderBy));
    } else if (!IsOffline()) {
      // What was known when the callback was posted may be gone by its turn, for instance after a
      // change of user, so the value is asked for afresh.
      Fetch(query, done);
    } else if (done) {
      done(OfflineError());
    }
  });
}

// Listening

Listener Database::Watch(std::shared_ptr<Watcher> watcher) {
  Subscription& subscription = Subscribe(watcher->GetQuery());
  subscription.watchers.push_back(watcher);
  Refresh(subscription);
  // The handle holds only weak pointers, so it neither keeps the database alive nor fails if it
  // outlasts it. The subscription is sure to exist at this point, as ReleaseIfUnused keeps one
  // that still has a watcher.
  return Listener([weakSelf = weak_from_this(), weakWatcher = std::weak_ptr(watcher)] {
    const auto self = weakSelf.lock();
    const auto watcher = weakWatcher.lock();
    if (!self || !watcher) return;
    watcher->Stop();
    std::erase(self->subscriptions.at(watcher->GetQuery().Id()).watchers, watcher);
    self->ReleaseIfUnused(watcher->GetQuery());
  });
}

void Database::KeepSynced(const Query& query, bool keep) {
  if (keep) {
    Subscribe(query).isKept = true;
  } else if (const auto found = subscriptions.find(query.Id()); found != subscriptions.end()) {
    found->second.isKept = false;
    ReleaseIfUnused(query);
  }
}

int Database::ListenerCount() const {
  // A subscription counts once for itself and once for each watcher, so one query with two
  // watchers adds 3. Pinned nodes count as well.
  size_t count = subscriptions.size();
  for (const auto& [id, subscription] : subscriptions) count += subscription.watchers.size();
  return static_cast<int>(count);
}

Database::Subscription& Database::Subscribe(const Query& query) {
  // Equal queries share one entry, and so one request to the service.
  Subscription& subscription = subscriptions.try_emplace(query.Id(), Subscription{query}).first->second;
  // The player may have gained the right since.
  if (subscription.state == Subscription::State::Refused) subscription.state = Subscription::State::Idle;
  Listen(subscription);
  return subscription;
}

void Database::Listen(Subscription& subscription) {
  const Query& query = subscription.query;
  if (!IsOnline() || subscription.state != Subscription::State::Idle || IsConnectedFlag(query.path)) return;
  // A query inside a pinned node sends no request of its own. It stays Idle, and ServerNode finds
  // its value in the pinned subscription above it. The pinned query itself is excepted, or it
  // would never be requested.
  const auto serves = [&](const Path& pinned) {
    return pinned.Contains(query.path) && query.Id() != pinned.ToString();
  };
  if (std::ranges::any_of(Pinned(), serves)) return;
  subscription.state = Subscription::State::Requested;
  subscription.id = uplink.NextId();
  uplink.Send({.op = Request::Op::Listen, .id = subscription.id, .query = query});
}

void Database::ReleaseIfUnused(const Query& query) {
  // The query must have a subscription, as the result of the search is used unchecked.
  const auto found = subscriptions.find(query.Id());
  const Subscription& subscription = found->second;
  const bool isPinned = query.IsWhole() && std::ranges::count(Pinned(), query.path) > 0;
  if (isPinned || subscription.isKept || !subscription.watchers.empty()) return;
  // The id is 0 unless a request is open on this connection, so there is nothing to take back for
  // an idle or refused subscription.
  if (subscription.id != 0) uplink.Send({.op = Request::Op::Unlisten, .id = subscription.id});
  subscriptions.erase(found);
}

// A first value from the cache would be followed at once by the real one, so it is given only offline.
void Database::Refresh(Subscription& subscription) {
  // The watchers have already been given the error by OnPatch.
  if (subscription.state == Subscription::State::Refused) return;
  for (const auto& watcher : subscription.watchers) {
    const Source source = IsOffline() || watcher->HasFirstValue() ? Source::LiveOrCache : Source::LiveOnly;
    const Writes writes = watcher->HearsOwnWrites() ? Writes::Own : Writes::Stored;
    if (const auto value = View(subscription.query, source, writes)) watcher->Show(*value, callbacks);
  }
}

void Database::RefreshAll() {
  for (auto& [id, subscription] : subscriptions) Refresh(subscription);
}

// Writing

void Database::Write(const std::function<Changes()>& describe, Callback<> done) {
  try {
    Changes changes = describe();
    // An empty set of changes succeeds without being queued, even with nobody signed in.
    if (changes.empty()) return callbacks.Post(std::move(done), Result<>());
    if (uid.empty()) throw Error(ErrorCode::PermissionDenied, "Permission denied: nobody is signed in");
    // The write is stamped with the service's time as estimated from the last connection. `done`
    // is copied, not moved, because the handler below still needs it if a later step throws.
    const WriteQueue::Write& write = queue.Add(std::move(changes), now() + clockOffset, done);
    // Behind a busy write, the service would hold it: it goes once that one is answered. One of several stored
    // together goes once they are all on the disk.
    if (IsOnline() && !busyWrite && !queue.IsTogether()) uplink.Send(queue.RequestFor(write));
    for (auto& [id, subscription] : subscriptions) {
      const Path& path = subscription.query.path;
      const auto touches = [&](const Change& change) { return change.path.Overlaps(path); };
      // The write shows at once, before any answer, in each subscription at, above or below a
      // changed path. A change of "users/u1/name" refreshes a watcher of "users/u1" too.
      if (std::ranges::any_of(write.changes, touches)) Refresh(subscription);
    }
  } catch (const Error& error) {
    if (!done) Warn("A write failed: {}", error.what());
    callbacks.Post(std::move(done), error);
  }
}

void Database::EndWritesTogether() {
  for (const int64_t id : queue.EndTogether()) {
    // Looked up by id because a purge may have removed the write in the meantime. One not sent
    // here stays queued and goes on the next connection or once the busy write is answered.
    const auto write = std::ranges::find(queue.Writes(), id, &WriteQueue::Write::id);
    if (write != queue.Writes().end() && IsOnline() && !busyWrite) uplink.Send(queue.RequestFor(*write));
  }
}

void Database::Purge() {
  while (!queue.Writes().empty()) {
    completions.emplace_back(queue.Take(queue.Writes().front().id)->done,
                             Error(ErrorCode::WriteCanceled, "The write was canceled"));
  }
  ForgetBusyWrite();
  // Refreshes the views without the purged writes first, then posts their failures, so a callback
  // that reads the database sees the rolled back state.
  OnFrameEnded();
  Save();
}

void Database::PurgeHeld() {
  PurgeWhere([](const WriteQueue::Write& write) { return write.held; });
}

void Database::PurgeWithin(const std::vector<Path>& nodes) {
  // Every change of the write must lie inside one of the nodes. With only "users/u1" given, a
  // write that also changes "clans/c1" stays queued.
  PurgeWhere([&](const WriteQueue::Write& write) {
    return std::ranges::all_of(write.changes, [&](const Change& change) {
      return std::ranges::any_of(nodes, [&](const Path& node) { return node.Contains(change.path); });
    });
  });
}

// A write resent for being busy may be left, and is resent in its turn: the resend goes to the oldest one still queued.
void Database::PurgeWhere(const std::function<bool(const WriteQueue::Write&)>& isPurged) {
  // The ids are collected first, since Take removes entries from the queue that is being walked.
  std::vector<int64_t> purged;
  for (const WriteQueue::Write& write : queue.Writes()) {
    if (isPurged(write)) purged.push_back(write.id);
  }
  if (purged.empty()) return;
  for (const int64_t id : purged) {
    completions.emplace_back(queue.Take(id)->done, Error(ErrorCode::WriteCanceled, "The write was canceled"));
  }
  OnFrameEnded();
  Save();
}

void Database::Save() {
  try {
    state.Save(unsaved);
    // Cleared only after a successful save, so what failed to reach the disk is tried again by the
    // next one. The warning comes once for each run of failures.
    unsaved.clear();
    isSaveFailing = false;
  } catch (const Error& error) {
    if (!std::exchange(isSaveFailing, true)) Warn("The cache cannot be saved: {}", error.what());
  }
}

// The connection

void Database::SetEnabled(bool enabled) {
  const bool wasOffline = IsOffline();
  // Repeating the current setting does nothing, except that enabling while the service is out of
  // reach restarts the uplink.
  if (std::exchange(isEnabled, enabled) == enabled && !(enabled && wasOffline)) return;
  uplink.Restart();
  RefreshAll();
}

void Database::SetUser(const std::string& user) {
  if (user == uid) return;
  // Taken before `uid` changes, because Pinned() depends on it and the old account's nodes have to
  // be released below.
  const std::vector<Path> unpinned = Pinned();
  uid = user;
  ForgetBusyWrite();
  for (WriteQueue::Write& write : queue.SwitchTo(uid)) {
    callbacks.Post(std::move(write.done), Error(ErrorCode::WriteCanceled,
                                                "The write was canceled for now; it waits for its account to sign in"));
  }
  cache.Forget(Path());
  unsaved[kCacheOwnerKey] = uid;
  // Clears every live value and id, so nothing of the previous account is shown and the releases
  // below send no Unlisten.
  OnDisconnected();
  for (const Path& path : unpinned) ReleaseIfUnused({.path = path});
  // Only entered here, not requested: OnConnected sends the Listen once the uplink is online for
  // the new user.
  for (const Path& path : Pinned()) subscriptions.try_emplace(path.ToString(), Subscription{{.path = path}});
}

bool Database::AwaitsAnswerFor(const std::vector<Path>& nodes) const {
  return std::ranges::any_of(queue.Writes(), [&](const WriteQueue::Write& write) {
    // One single write has to touch all the nodes. Two writes that each touch one of two nodes do
    // not count.
    return std::ranges::all_of(nodes, [&](const Path& node) {
      return std::ranges::any_of(write.changes, [&](const Change& change) { return change.path.Overlaps(node); });
    });
  });
}

bool Database::AwaitsAnswer(bool throughResend) const {
  const auto isRequested = [](const auto& entry) { return entry.second.state == Subscription::State::Requested; };
  // Only queued writes and requested subscriptions are looked at, not the Gets that Fetch has
  // under way.
  const bool writesOwed = !queue.Writes().empty() && (throughResend || !isResendTimed);
  return IsOnline() && (writesOwed || std::ranges::any_of(subscriptions, isRequested));
}

// The writes go first. Each value that arrives on this connection then comes with or after the acknowledgement of
// every write that it includes, and no increment is ever shown twice.
void Database::OnConnected(int64_t serverTime) {
  // A time that no clock shows, before 1970 or past the year 9999, is none: the device's clock stands in for it.
  const bool isTime = serverTime >= 0 && serverTime <= kLatestMillis;
  // For example, with the service at 5'000 and the device at 4'200 the offset is 800, which is
  // added to the device's time for new keys and writes.
  clockOffset = isTime ? serverTime - now() : 0;
  if (!IsOnline()) return;
  // Every queued write is about to be sent again, so waiting for a busy one has no more purpose.
  ForgetBusyWrite();
  for (const WriteQueue::Write& write : queue.Writes()) uplink.Send(queue.RequestFor(write));
  for (auto& [id, subscription] : subscriptions) Listen(subscription);
}

void Database::OnDisconnected() {
  for (auto& [id, subscription] : subscriptions) {
    // Refused subscriptions become Idle as well, so the next connection asks for them again.
    subscription.state = Subscription::State::Idle;
    subscription.id = 0;
    subscription.value = nullptr;
  }
  RefreshAll();
}

void Database::OnAnswer(const Answer& answer) { answer.kind == Answer::Kind::Ack ? OnAck(answer) : OnPatch(answer); }

void Database::OnAck(const Answer& ack) {
  // Busy judged nothing: the write stays, and goes again after a moment. The service holds the later ones behind it,
  // and answers each as busy too; those answers neither put the resend off nor join it.
  const auto isQueued = [&](const std::deque<WriteQueue::Write>& writes) {
    return std::ranges::find(writes, ack.id, &WriteQueue::Write::id) != writes.end();
  };
  if (ack.error && ack.error->Code() == ErrorCode::Busy && isQueued(queue.Writes())) {
    // Only the earliest busy write is tracked. If write 7 is busy, the busy answers to 8 and 9 end
    // here.
    if (busyWrite && ack.id > *busyWrite) return;
    busyWrite = ack.id;
    if (!std::exchange(isResendTimed, true)) {
      // The deadline is set on both clocks, and ResendBusyWrites goes by whichever is reached
      // first.
      resendAt = now() + busyWaitMillis;
      resendAtSteady = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyWaitMillis);
    }
    return;
  }
  auto write = queue.Take(ack.id);
  if (busyWrite && ack.id == *busyWrite) {
    // The service judges the writes that it held behind this one as they come again, in their order.
    ForgetBusyWrite();
    for (const WriteQueue::Write& later : queue.Writes()) {
      if (later.id > ack.id) uplink.Send(queue.RequestFor(later));
    }
  }
  // Nothing is left to report for a write that was purged, or set aside by a change of user,
  // before its answer came.
  if (!write) return;
  if (!ack.error) {
    // What the service took is known now, whatever this device last saw of the node.
    for (Change& change : write->changes) change.value = AsTaken(change.value);
    // Having left the queue, the write no longer overlays the views, so its changes go into the
    // cache to remain visible there.
    cache.Apply(write->changes, ack.value.AsInt());
  }
  if (ack.error && !write->done) {
    Warn("A write was refused: {}", ack.error->what());
    if (hearRefusal) {
      // Heard after the events of the frame, as an answer would be.
      completions.emplace_back([hear = hearRefusal, changes = std::move(write->changes),
                                error = *ack.error](const Result<>&) { hear(changes, error); },
                               Result<>());
    }
    return;
  }
  // Held back until OnFrameEnded, so that the caller hears the outcome after the values of the
  // same frame.
  completions.emplace_back(std::move(write->done), ack.error ? Result<>(*ack.error) : Result<>());
}

void Database::ResendBusyWrites() {
  if (!isResendTimed || !IsOnline() || (now() < resendAt && std::chrono::steady_clock::now() < resendAtSteady)) return;
  isResendTimed = false;
  // The wait doubles with each resend: 250, 500, 1'000, 2'000, then 4'000 ms from there on.
  // ForgetBusyWrite sets it back to 250.
  busyWaitMillis = std::min(2 * busyWaitMillis, kLongestBusyWaitMillis);
  const auto& writes = queue.Writes();
  // A timed resend implies that `busyWrite` is set. That write may have been purged, so the next
  // one still queued takes its place.
  const auto first = std::ranges::find_if(writes, [&](const auto& write) { return write.id >= *busyWrite; });
  if (first == writes.end()) return ForgetBusyWrite();
  busyWrite = first->id;
  // Only this one goes. `busyWrite` stays set until it is answered, which keeps new writes back,
  // and OnAck then sends those behind it.
  uplink.Send(queue.RequestFor(*first));
}

void Database::ForgetBusyWrite() {
  busyWrite.reset();
  isResendTimed = false;
  busyWaitMillis = kBusyWaitMillis;
}

void Database::OnPatch(const Answer& patch) {
  const auto found = std::ranges::find(subscriptions, patch.id, [](const auto& entry) { return entry.second.id; });
  // Idle and refused subscriptions all have id 0, so an answer with that id must not be matched to
  // one of them. An answer to a released subscription is dropped here too.
  if (found == subscriptions.end() || patch.id == 0) return;
  Subscription& subscription = found->second;
  if (patch.error) {
    subscription.state = Subscription::State::Refused;
    subscription.id = 0;
    // A player who may no longer read the node must not go on seeing its cached copy. Other errors
    // leave the cache alone.
    if (patch.error->Code() == ErrorCode::PermissionDenied) cache.Forget(subscription.query.path);
    for (const auto& watcher : subscription.watchers) watcher->Fail(*patch.error, callbacks);
    return;
  }
  subscription.state = Subscription::State::Live;
  // Watchers are not told yet, so several patches in one frame reach them as one consistent value.
  for (const auto& [path, value] : patch.changes) subscription.value.Set(path, value);
}

void Database::OnFrameEnded() {
  for (const auto& [id, subscription] : subscriptions) {
    // Live values are copied into the cache each frame, so that views still have them once
    // OnDisconnected clears the subscriptions.
    if (subscription.state == Subscription::State::Live) cache.Put(subscription.query, subscription.value);
  }
  RefreshAll();
  // The list is emptied before its entries are posted, so no outcome is delivered twice.
  for (auto& [done, outcome] : std::exchange(completions, {})) callbacks.Post(std::move(done), std::move(outcome));
}

}  // namespace zembrel::realtime
