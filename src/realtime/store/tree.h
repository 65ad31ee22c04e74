#pragma once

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

  // Builds the indexes anew if the store was last opened under another `version` of their list.
  void UpdateIndexes(int version);

  // A read that would load more than `maxBytes` throws Error(InvalidArgument). A leaf counts with its path, its value
  // and kBytesPerField.
  Value Read(const Path& path, size_t maxBytes = SIZE_MAX) const { return ReadWithin(path, maxBytes); }
  Value Read(const Query& query, size_t maxBytes = SIZE_MAX) const;
  bool Exists(const Path& path) const;
  // How many children the node has, counting no further than `most` + 1. Reads keys only, one search each.
  size_t CountChildren(const Path& path, size_t most) const;

  // `old` is the node as it is now. `value` holds no placeholders.
  void Write(const Path& path, const Value& old, const Value& value);

 private:
  Value ReadWithin(const Path& path, size_t& bytesLeft) const;
  std::optional<Value> ReadByIndex(const Query& query, size_t bytesLeft) const;
  Value ReadEndByKey(const Query& query, size_t bytesLeft) const;
  bool IsIndexed(const Path& leaf) const;
  void RemoveLeafAbove(const Path& path);
  void WriteDifference(const Path& path, const Value& old, const Value& value);
  void WriteLeaf(const Path& path, const Value& old, const Value& value);

  Store& store;
  std::vector<Pattern> indexes;
};

}  // namespace zembrel::realtime
