#pragma once

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/model/pattern.h"
#include "realtime/model/query.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// What a field weighs besides its text, wherever the size of a node is limited.
inline constexpr size_t kBytesPerField = 64;
// The size of a node as its limits count it: its texts, and each field's key and kBytesPerField.
size_t BytesOf(const Value& value);

// The JSON tree in a store: a row for each leaf, and an index entry for each leaf that rows are ordered by.
// Use it inside a Transaction.
class Tree {
 public:
  // An index pattern names the ordering leaves: "board/$row/score" serves queries of "board" by "score".
  Tree(Store& store, std::vector<Pattern> indexes) : store(store), indexes(std::move(indexes)) {}

  // While one lasts, Read(path) and Exists answer from the nodes that the tree has written since it began, without
  // reading them again: the jobs of one commit read the old value that one left for the next (a clan's rows, which
  // each member's score adds to) from memory. For one transaction, in which nothing but this tree changes the tree's
  // rows: all of it is forgotten at its end.
  class Round {
   public:
    explicit Round(Tree& tree) : tree(tree) { tree.isRemembering = true; }
    Round(const Round&) = delete;
    ~Round() {
      tree.isRemembering = false;
      tree.known.clear();
      tree.writtenAtDepth.fill(0);
    }

   private:
    Tree& tree;
  };

  // Builds the indexes anew if the store was last opened under another `version` of their list.
  void UpdateIndexes(int version);

  // A read that would load more than `maxBytes` throws Error(InvalidArgument). A leaf counts with its path, its value
  // and kBytesPerField.
  Value Read(const Path& path, size_t maxBytes = SIZE_MAX) const;
  Value Read(const Query& query, size_t maxBytes = SIZE_MAX) const;
  bool Exists(const Path& path) const;
  // How many children the node has, counting no further than `most` + 1. Reads keys only, one search each.
  size_t CountChildren(const Path& path, size_t most) const;

  // `old` is the node as it is now. `value` holds no placeholders.
  void Write(const Path& path, const Value& old, const Value& value);

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  // A node as a Round wrote it, and what reading it counts; once a write below has changed it, only when.
  struct Known {
    Value value;
    size_t bytes = 0;
    bool isKnown = false;
    // The count of the Round's writes when this one was made.
    uint64_t writtenAt = 0;
  };

  Value ReadWithin(const Path& path, size_t& bytesLeft) const;
  Value ReadRows(const std::string& prefix, const Path& path, size_t& bytesLeft) const;
  // The node at `path`, whose leaf key is `key`, as the Round wrote it.
  const Known* Recall(const std::string& key, const Path& path) const;
  void Remember(const Path& path, const Value& value);
  std::optional<Value> ReadByIndex(const Query& query, size_t bytesLeft) const;
  Value ReadEndByKey(const Query& query, size_t bytesLeft) const;
  bool IsIndexed(const Path& leaf) const;
  void RemoveLeafAbove(const Path& path);
  void WriteDifference(const Path& path, const Value& old, const Value& value);
  void WriteLeaf(const Path& path, const Value& old, const Value& value);

  Store& store;
  std::vector<Pattern> indexes;
  bool isRemembering = false;
  // By leaf key.
  mutable std::unordered_map<std::string, Known, KeyHash, std::equal_to<>> known;
  // How many of them lie at each depth, so that a look for a node or for writes above it skips the depths where none
  // does.
  std::array<size_t, kMaxDepth + 1> writtenAtDepth{};
  uint64_t steps = 0;
};

}  // namespace zembrel::realtime
