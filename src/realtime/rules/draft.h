#pragma once

#include <map>

#include "realtime/model/change.h"
#include "realtime/store/tree.h"

namespace zembrel::realtime {

// A write that is not stored yet: the tree as it is, and as it would be. Without changes it is just the tree.
class Draft {
 public:
  // Fills in the placeholders of the validated `write`. No node of more than `maxLeaves` is ever read.
  Draft(Tree& tree, size_t maxLeaves, const Changes& write = {}, int64_t now = 0);

  const Changes& Written() const { return changes; }
  const Value& Before(const Path& path) const;
  Value After(const Path& path) const;
  // Cheaper than Before for a large node.
  bool Existed(const Path& path) const;

  // Adds a change that overlaps none of the others.
  void Add(Change change) { changes.push_back(std::move(change)); }
  // Stores the write. Returns those of its changes that made a difference.
  Changes Store();

 private:
  Tree& tree;
  size_t maxLeaves;
  Changes changes;
  mutable std::map<Path, Value> nodes;
  mutable std::map<Path, bool> existence;
};

}  // namespace zembrel::realtime
