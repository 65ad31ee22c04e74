#pragma once

#include <vector>

#include "realtime/model/pattern.h"
#include "realtime/model/query.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// The JSON tree in a store: a row for each leaf, and an index entry for each leaf that rows are ordered by.
// Use it inside a Transaction.
class Tree {
 public:
  // An index pattern names the ordering leaves: "board/$row/score" serves queries of "board" by "score".
  Tree(Store& store, std::vector<Pattern> indexes) : store(store), indexes(std::move(indexes)) {}

  // Builds the indexes anew if the store was last opened under another `version` of their list.
  void UpdateIndexes(int version);

  // Reading a node of more than `maxLeaves` throws Error(InvalidArgument).
  Value Read(const Path& path, size_t maxLeaves = SIZE_MAX) const;
  Value Read(const Query& query, size_t maxLeaves = SIZE_MAX) const;
  bool Exists(const Path& path) const;

  // `old` is the node as it is now. `value` holds no placeholders.
  void Write(const Path& path, const Value& old, const Value& value);

 private:
  std::optional<Value> ReadByIndex(const Query& query, size_t maxLeaves) const;
  Value ReadEndByKey(const Query& query, size_t maxLeaves) const;
  bool IsIndexed(const Path& leaf) const;
  void RemoveLeafAbove(const Path& path);
  void WriteDifference(const Path& path, const Value& old, const Value& value);
  void WriteLeaf(const Path& path, const Value& old, const Value& value);

  Store& store;
  std::vector<Pattern> indexes;
};

}  // namespace zembrel::realtime
