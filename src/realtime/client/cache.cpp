/*
 * Keeps values read from the service in two maps, whole nodes by path and partial query results by
 * query id, and loads them from the local state at the start. Reads answer from these maps, while
 * new values and acknowledged changes pass through Assign, which notes in the batch what has to be
 * stored. A dropped entry is noted there as null. Each entry carries the number of the run that
 * last wrote it, which decides what is kept at the next start.
 */
#include "realtime/client/cache.h"

#include <algorithm>

#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

const std::string kPrefix = "cache/";
constexpr size_t kMaxLoadedEntries = 4000;

// Since no node lies below another, only the last key not after the path can cover it. With nodes
// "a" and "c", a search for "a/b" stops at "c" and steps back to "a".
auto Covering(auto& nodes, const Path& path) {
  auto node = nodes.upper_bound(path);
  return node != nodes.begin() && (--node)->first.Contains(path) ? node : nodes.end();
}

}  // namespace

Cache::Cache(LocalState& state, LocalState::Batch& unsaved, const std::vector<Path>& keep) : unsaved(unsaved) {
  const auto stored = state.Load(kPrefix);
  std::vector<std::pair<std::string, Value>> entries(stored.begin(), stored.end());
  // Latest run first, so that the limit below cuts the entries that have gone longest without
  // being written.
  std::ranges::stable_sort(entries, std::greater(), [](const auto& entry) { return entry.second["run"].AsInt(); });
  for (const auto& [id, fields] : entries) {
    std::optional<Path> path;
    try {
      path.emplace(fields["path"].AsString());
    } catch (const Error& error) {
      // Damaged on the disk: what it knew is asked of the service again.
      Warn("Forgetting a damaged entry of the cache: {}", error.what());
      unsaved[kPrefix + id] = nullptr;
      continue;
    }
    Entry entry{*path, fields["value"], fields["run"].AsInt()};
    // One above the highest stored run: if that is 7, this run is 8, and every loaded entry counts
    // as older.
    run = std::max(run, entry.run + 1);
    if (nodes.size() + windows.size() >= kMaxLoadedEntries && std::ranges::count(keep, entry.path) == 0) {
      unsaved[kPrefix + id] = nullptr;
    } else if (id == entry.path.ToString()) {
      nodes[entry.path] = entry;
    } else {
      windows[id] = entry;
    }
  }
}

std::optional<Value> Cache::Find(const Path& path) const {
  const auto node = Covering(nodes, path);
  if (node == nodes.end()) return std::nullopt;
  return node->second.value.At(path.Tail(node->first.Size()));
}

std::optional<Value> Cache::FindWindow(const Query& query) const {
  const auto window = windows.find(query.Id());
  if (window == windows.end()) return std::nullopt;
  return window->second.value;
}

void Cache::Put(const Query& query, const Value& value) {
  const Path& path = query.path;
  if (!query.IsWhole()) return Assign(query.Id(), windows.try_emplace(query.Id(), Entry{path}).first->second, value);
  auto node = Covering(nodes, path);
  if (node == nodes.end()) {
    // The new node's value takes in everything below it, so the nodes there go first; leaving them
    // would break the lookup in Covering.
    for (node = nodes.lower_bound(path); node != nodes.end() && path.Contains(node->first); node = nodes.erase(node)) {
      unsaved[kPrefix + node->first.ToString()] = nullptr;
    }
    node = nodes.emplace(path, Entry{path}).first;
  }
  // Worked on as a copy, so that Assign can still compare the result with the old value.
  Value whole = node->second.value;
  whole.Set(path.Tail(node->first.Size()), value);
  Assign(node->first.ToString(), node->second, std::move(whole));
}

void Cache::Apply(const Changes& changes, int64_t time) {
  for (const Change& change : changes) {
    auto node = Covering(nodes, change.path);
    // Without a covering node, the change may touch several nodes below its path, which follow one
    // another from here.
    if (node == nodes.end()) node = nodes.lower_bound(change.path);
    for (; node != nodes.end() && node->first.Overlaps(change.path); ++node) {
      Value value = node->second.value;
      ApplyChange(change, node->first, value, time);
      Assign(node->first.ToString(), node->second, std::move(value));
    }
    for (auto& [id, window] : windows) {
      // A part of a row that the window does not hold would pass for the whole row.
      const size_t depth = window.path.Size();
      if (!window.path.Overlaps(change.path)) continue;
      if (change.path.Size() > depth + 1 && window.value[change.path[depth]].IsNull()) continue;
      Value rows = window.value;
      ApplyChange(change, window.path, rows, time);
      Assign(id, window, std::move(rows));
    }
  }
}

void Cache::Forget(const Path& path) {
  const auto forgets = [&](const std::string& id, const Entry& entry) {
    if (path.Contains(entry.path)) unsaved[kPrefix + id] = nullptr;
    return path.Contains(entry.path);
  };
  std::erase_if(nodes, [&](const auto& node) { return forgets(node.first.ToString(), node.second); });
  std::erase_if(windows, [&](const auto& window) { return forgets(window.first, window.second); });
}

void Cache::Assign(const std::string& id, Entry& entry, Value value) {
  // An unchanged value is still stored once per run, to renew its run number. A new entry starts
  // with run 0, below any current run, so even a null value gets stored.
  const bool isSaved = entry.run == run && entry.value == value;
  entry.value = std::move(value);
  entry.run = run;
  if (!isSaved)
    unsaved[kPrefix + id] = Value::Of({{"path", entry.path.ToString()}, {"value", entry.value}, {"run", run}});
}

}  // namespace zembrel::realtime
