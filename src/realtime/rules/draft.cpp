#include "realtime/rules/draft.h"

namespace zembrel::realtime {

Draft::Draft(Tree& tree, size_t maxLeaves, const Changes& write, int64_t now) : tree(tree), maxLeaves(maxLeaves) {
  for (const auto& [path, value] : write) {
    changes.push_back({path, Resolve(value, HoldsIncrement(value) ? Before(path) : Value(), now)});
  }
}

const Value& Draft::Before(const Path& path) const {
  auto node = nodes.upper_bound(path);
  if (node != nodes.begin() && (--node)->first.Contains(path)) return node->second.At(path.Tail(node->first.Size()));
  return nodes.emplace(path, tree.Read(path, maxLeaves)).first->second;
}

Value Draft::After(const Path& path) const {
  Value node = Before(path);
  for (const Change& change : changes) ApplyChange(change, path, node, 0);
  return node;
}

bool Draft::Existed(const Path& path) const {
  const auto known = existence.find(path);
  return known != existence.end() ? known->second : existence.emplace(path, tree.Exists(path)).first->second;
}

Changes Draft::Store() {
  // Everything is read before anything is written, so a node that is too large leaves no half of the write behind.
  Changes effective;
  for (const Change& change : changes) {
    if (Before(change.path) != change.value) effective.push_back(change);
  }
  for (const auto& [path, value] : effective) tree.Write(path, Before(path), value);
  return effective;
}

}  // namespace zembrel::realtime
