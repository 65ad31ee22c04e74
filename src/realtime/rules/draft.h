#pragma once

#include <map>
#include <set>

#include "realtime/model/change.h"
#include "realtime/store/tree.h"

namespace zembrel::realtime {

// A write that is not stored yet: the tree as it is, and as it would be. Without changes it is just the tree.
class Draft {
 public:
  // A validated write's changes, and those of its paths whose value adds to what is stored. Reads no tree, so the
  // thread that received the write makes it before the write's turn.
  struct Write {
    explicit Write(Changes changes);
    Changes changes;
    std::set<Path> incremented;
    // Whether each change adds to what is stored.
    std::vector<bool> adds;
  };

  // Fills in the placeholders of the validated `write`. No node of more than `maxBytes` is ever read.
  Draft(Tree& tree, size_t maxBytes, const Changes& write = {}, int64_t now = 0)
      : Draft(tree, maxBytes, Write(write), now) {}
  Draft(Tree& tree, size_t maxBytes, Changes&& write, int64_t now = 0)
      : Draft(tree, maxBytes, Write(std::move(write)), now) {}
  // Takes the write's paths and values instead of copying them.
  Draft(Tree& tree, size_t maxBytes, Write&& write, int64_t now = 0);

  const Changes& Written() const { return changes; }
  // The time that stands for the placeholder.
  int64_t Now() const { return now; }
  const Value& Before(const Path& path) const;
  const Value& After(const Path& path) const;
  // Whether the write adds to that node, and so does not depend on what the writer took it to hold.
  bool Increments(const Path& path) const { return incremented.contains(path); }
  // Cheaper than Before for a large node, and free where a node at, above or below it was read already.
  bool Existed(const Path& path) const;
  // Whether the node will hold anything. Reads nothing where the write gives a value to a node inside it.
  bool ExistsAfter(const Path& path) const;
  // How many children the node will have, counting no further than `most` + 1; cheaper than After for a large node.
  size_t CountAfter(const Path& path, size_t most) const;

  // A window on the tree as it was before the write, read by an index where one serves.
  Value ReadStored(const Query& query) const { return tree.Read(query, maxBytes); }

  // Adds a change that overlaps none of the others.
  void Add(Change change);
  // Makes the write leave `value` at `path`, inside whichever change holds that node.
  void Amend(const Path& path, Value value);
  // Stores the write, which the draft then no longer holds. Returns those of its changes that made a difference.
  Changes Store();

 private:
  Tree& tree;
  size_t maxBytes;
  int64_t now;
  // Sorted by path.
  Changes changes;
  std::set<Path> incremented;
  // The rules ask about the same nodes again for each change of the write.
  mutable std::map<Path, Value> nodes;
  mutable std::map<Path, Value> results;
  mutable std::map<Path, bool> existence;
};

}  // namespace zembrel::realtime
