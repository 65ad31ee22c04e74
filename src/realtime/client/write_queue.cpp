#include "realtime/client/write_queue.h"

#include <fmt/format.h>

#include <algorithm>

#include "realtime/model/keys.h"
#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

const std::string kPrefix = "writes/";
constexpr size_t kWriterLength = 12;
constexpr size_t kEnvelopeBytes = 256;
constexpr int64_t kIdsPerMillisecond = 1000;

}  // namespace

// Ids start from the clock, because after a power cut the disk may have forgotten ids that were sent.
WriteQueue::WriteQueue(LocalState& state, LocalState::Batch& unsaved)
    : state(state),
      unsaved(unsaved),
      freshWriter(RandomId(kWriterLength)),
      lastId(SystemMillis() * kIdsPerMillisecond) {}

Request WriteQueue::RequestFor(const Write& write) const {
  return {.op = Request::Op::Write,
          .id = write.id,
          .args = Value::Of({{"oldest", writes.front().id}}),
          .changes = write.changes};
}

// Only an account's own leftovers carry an earlier writer on, as only they tell how far its ids have come. Under that
// name, a clock that was set back or a copy of the data folder would make new writes pass for repeats.
std::deque<WriteQueue::Write> WriteQueue::SwitchTo(const std::string& account) {
  uid = account;
  writer = freshWriter;
  holding = false;
  auto left = std::exchange(writes, {});
  // What the disk has not taken yet stands over what it holds: a removal of a write answered meanwhile, or a write
  // that the disk refused, which would otherwise wait for the next run, behind writes with later ids.
  const std::string prefix = kPrefix + uid + "/";
  std::map<std::string, Value> stored = state.Load(prefix);
  for (auto entry = unsaved.lower_bound(prefix); entry != unsaved.end() && entry->first.starts_with(prefix); ++entry) {
    const std::string key = entry->first.substr(prefix.size());
    if (entry->second.IsNull()) {
      stored.erase(key);
    } else {
      stored.insert_or_assign(key, entry->second);
    }
  }
  // The ids are padded, so the keys come in the order of the writes.
  for (const auto& [key, fields] : stored) {
    const int64_t id = fields["id"].AsInt();
    // Held while another device had the account, and never sent: the account is about to be claimed again, and they
    // must not land over what that device played.
    if (fields["held"].AsBool()) {
      unsaved[prefix + key] = nullptr;
      lastId = std::max(lastId, id);
      continue;
    }
    Changes changes;
    try {
      changes = ChangesFrom(fields["changes"]);
    } catch (const Error& error) {
      // Damaged on the disk, so never sent: it stays there, and no new write takes its id.
      Warn("Leaving a damaged unsent write of {} unsent: {}", uid, error.what());
      lastId = std::max(lastId, id);
      continue;
    }
    writes.push_back({id, std::move(changes), fields["time"].AsInt()});
    writer = fields["writer"].AsString();
    lastId = std::max(lastId, id);
  }
  return left;
}

const WriteQueue::Write& WriteQueue::Add(Changes changes, int64_t time, const Callback<>& done) {
  if (changes.size() > kMaxChangesPerWrite) throw Error(ErrorCode::InvalidArgument, TooManyChanges(changes.size()));
  const Value list = ToValue(changes);
  if (list.ToJson().size() + kEnvelopeBytes > kMaxRequestBytes) {
    throw Error(ErrorCode::InvalidArgument, fmt::format("A write holds at most {} KiB", kMaxRequestBytes / 1024));
  }
  const int64_t id = ++lastId;
  const std::string key = KeyOf(id);
  Value stored = Value::Of({{"writer", writer}, {"id", id}, {"time", time}, {"changes", list}});
  if (holding) stored.Set(Path("held"), true);
  if (together > 0) {
    waiting[key] = std::move(stored);
    waitingIds.push_back(id);
    return writes.emplace_back(Write{id, std::move(changes), time, done, holding});
  }
  try {
    state.Save({{key, stored}});
  } catch (const StoreError& error) {
    // A full disk here need not cost the write, as the service may well have room: it is sent, and stored with the
    // next cache that the disk takes, unless its answer has come first. Only a kill before either loses it.
    Warn("A write is sent, but kept only in memory until the disk has room: {}", error.what());
    unsaved[key] = stored;
  }
  return writes.emplace_back(Write{id, std::move(changes), time, done, holding});
}

std::vector<int64_t> WriteQueue::EndTogether() {
  if (together == 0 || --together > 0) return {};
  LocalState::Batch stored = std::exchange(waiting, {});
  try {
    state.Save(stored);
  } catch (const StoreError& error) {
    // As for a single write: they are sent, and stored together with the next cache that the disk takes.
    Warn("Writes are sent, but kept only in memory until the disk has room: {}", error.what());
    for (auto& [key, value] : stored) unsaved[key] = std::move(value);
  }
  return std::exchange(waitingIds, {});
}

std::optional<WriteQueue::Write> WriteQueue::Take(int64_t id) {
  const auto found = std::ranges::find(writes, id, &Write::id);
  if (found == writes.end()) return std::nullopt;
  Write write = std::move(*found);
  writes.erase(found);
  // One still waiting for the others made with it never reaches the disk.
  if (waiting.erase(KeyOf(id)) > 0) std::erase(waitingIds, id);
  unsaved[KeyOf(id)] = nullptr;
  return write;
}

std::optional<Value> WriteQueue::Overlay(const Path& path, std::optional<Value> node) const {
  for (const Write& write : writes) {
    for (const Change& change : write.changes) {
      if (!node && change.path.Contains(path) && !HoldsIncrement(change.value.At(path.Tail(change.path.Size())))) {
        node.emplace();
      }
      if (node) ApplyChange(change, path, *node, write.time);
    }
  }
  return node;
}

std::set<std::string> WriteQueue::WrittenChildren(const Path& path) const {
  std::set<std::string> keys;
  for (const Write& write : writes) {
    for (const auto& [written, value] : write.changes) {
      if (written.Contains(path)) {
        for (const auto& [key, child] : value.At(path.Tail(written.Size())).Children()) {
          if (IsValidKey(key)) keys.insert(key);
        }
      } else if (path.Contains(written)) {
        keys.insert(written[path.Size()]);
      }
    }
  }
  return keys;
}

std::string WriteQueue::KeyOf(int64_t id) const { return fmt::format("{}{}/{:019}", kPrefix, uid, id); }

}  // namespace zembrel::realtime
