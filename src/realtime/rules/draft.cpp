#include "realtime/rules/draft.h"

#include <algorithm>

namespace zembrel::realtime {

Draft::Write::Write(Changes changes) : changes(std::move(changes)) {
  adds.reserve(this->changes.size());
  for (const auto& [path, value] : this->changes) {
    adds.push_back(HoldsIncrement(value));
    if (adds.back()) incremented.insert(path);
  }
}

Draft::Draft(Tree& tree, size_t maxBytes, Write&& write, int64_t now)
    : tree(tree), maxBytes(maxBytes), now(now), incremented(std::move(write.incremented)) {
  changes.reserve(write.changes.size());
  for (size_t i = 0; i < write.changes.size(); ++i) {
    auto& [path, value] = write.changes[i];
    Value resolved = Resolve(value, write.adds[i] ? Before(path) : Value(), now);
    changes.push_back({std::move(path), std::move(resolved)});
  }
}

const Value& Draft::Before(const Path& path) const {
  auto node = nodes.upper_bound(path);
  if (node != nodes.begin() && (--node)->first.Contains(path)) return node->second.At(path.Tail(node->first.Size()));
  return nodes.emplace(path, tree.Read(path, maxBytes)).first->second;
}

const Value& Draft::After(const Path& path) const {
  if (const auto known = results.find(path); known != results.end()) return known->second;
  Value node = Before(path);
  auto change = std::ranges::lower_bound(changes, path, {}, &Change::path);
  if (change != changes.begin() && std::prev(change)->path.Contains(path)) --change;
  for (; change != changes.end() && change->path.Overlaps(path); ++change) ApplyChange(*change, path, node, now);
  return results.emplace(path, std::move(node)).first->second;
}

bool Draft::Existed(const Path& path) const {
  if (const auto known = existence.find(path); known != existence.end()) return known->second;
  auto node = nodes.upper_bound(path);
  if (node != nodes.begin() && std::prev(node)->first.Contains(path)) {
    return !std::prev(node)->second.At(path.Tail(std::prev(node)->first.Size())).IsNull();
  }
  // A node below that held a value; one that held none says nothing of its siblings.
  for (; node != nodes.end() && path.Contains(node->first); ++node) {
    if (!node->second.IsNull()) return true;
  }
  // So may a node that the write changes below, where the tree's round still knows it. Its old value is read anyway,
  // for the write.
  for (auto change = std::ranges::lower_bound(changes, path, {}, &Change::path);
       change != changes.end() && path.Contains(change->path); ++change) {
    if (const Value* known = tree.Remembered(change->path, maxBytes)) {
      if (!nodes.emplace(change->path, *known).first->second.IsNull()) return true;
    }
  }
  return existence.emplace(path, tree.Exists(path)).first->second;
}

bool Draft::ExistsAfter(const Path& path) const {
  auto change = std::ranges::lower_bound(changes, path, {}, &Change::path);
  if (change == changes.begin() || !std::prev(change)->path.Contains(path)) {
    for (; change != changes.end() && path.Contains(change->path); ++change) {
      if (!change->value.IsNull()) return true;
    }
  }
  return !After(path).IsNull();
}

size_t Draft::CountAfter(const Path& path, size_t most) const {
  auto change = std::ranges::lower_bound(changes, path, {}, &Change::path);
  if (change != changes.begin() && std::prev(change)->path.Contains(path)) return After(path).Children().size();
  if (change != changes.end() && change->path == path) return After(path).Children().size();
  // Only changes below the node remain: each may add or take away one child.
  std::set<std::string> touched;
  for (; change != changes.end() && path.Contains(change->path); ++change) touched.insert(change->path[path.Size()]);
  size_t count = tree.CountChildren(path, most + touched.size());
  for (const std::string& key : touched) {
    const bool existed = Existed(path / key);
    const bool exists = !After(path / key).IsNull();
    if (exists && !existed) ++count;
    if (existed && !exists) --count;
  }
  return count;
}

void Draft::Add(Change change) {
  const auto place = std::ranges::lower_bound(changes, change.path, {}, &Change::path);
  changes.insert(place, std::move(change));
  results.clear();
}

void Draft::Amend(const Path& path, Value value) {
  results.clear();
  auto holder = std::ranges::upper_bound(changes, path, {}, &Change::path);
  if (holder != changes.begin() && std::prev(holder)->path.Contains(path)) {
    Change& change = *std::prev(holder);
    if (change.path == path) {
      change.value = std::move(value);
    } else {
      change.value.Set(path.Tail(change.path.Size()), std::move(value));
    }
    return;
  }
  std::erase_if(changes, [&](const Change& change) { return path.Contains(change.path); });
  Add({path, std::move(value)});
}

Changes Draft::Store() {
  // Everything is read before anything is written, so a node that is too large leaves no half of the write behind.
  Changes effective;
  std::vector<const Value*> olds;
  for (Change& change : changes) {
    const Value& old = Before(change.path);
    if (old == change.value) continue;
    olds.push_back(&old);
    effective.push_back(std::move(change));
  }
  changes.clear();
  results.clear();
  for (size_t i = 0; i < effective.size(); ++i) tree.Write(effective[i].path, *olds[i], effective[i].value);
  return effective;
}

}  // namespace zembrel::realtime
