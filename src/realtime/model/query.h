#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "realtime/model/path.h"
#include "realtime/model/value.h"

namespace zembrel::realtime {

// Only so much of a text counts in its order, which keeps index entries small.
inline constexpr size_t kRankedTextBytes = 256;

// The order of a child's values: missing (or not a scalar), false, true, numbers, texts. Negative when a comes first.
int CompareRanks(const Value& a, const Value& b);

// A node, or a window on its children ("rows"). Rows ascend by the `orderBy` child, ties by key.
struct Query {
  using Row = std::pair<std::string, Value>;

  Path path;
  // Empty: by key, and the bounds are keys.
  std::string orderBy;
  // Both inclusive; null is no bound.
  Value startAt;
  Value endAt;
  std::optional<size_t> limit;
  bool limitFromEnd = false;

  // Whether it yields the node as it is, be it a scalar.
  bool IsWhole() const { return startAt.IsNull() && endAt.IsNull() && !limit; }
  bool InBounds(const std::string& key, const Value& row) const;
  bool Before(const Row& a, const Row& b) const;
  // The chosen children of `node`, in order.
  std::vector<Row> Rows(const Value& node) const;
  // `node` cut down to the chosen children.
  Value Apply(const Value& node) const;

  // The same text for queries that always yield the same value. For a whole node it is the path.
  std::string Id() const;
};

}  // namespace zembrel::realtime
