#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "realtime/model/value.h"

namespace zembrel::realtime {

// A node as it was when it was read.
class Snapshot {
 public:
  Snapshot() = default;
  Snapshot(std::string key, Value value, std::string orderBy = {})
      : key(std::move(key)), value(std::move(value)), orderBy(std::move(orderBy)) {}

  const std::string& Key() const { return key; }
  const Value& GetValue() const { return value; }
  bool Exists() const { return !value.IsNull(); }

  // `relative` may hold several keys. A missing child is a snapshot that does not exist.
  Snapshot Child(std::string_view relative) const;
  bool HasChild(std::string_view relative) const { return Child(relative).Exists(); }
  size_t ChildrenCount() const { return value.Children().size(); }
  // In the order of the query that was read; else by key.
  std::vector<Snapshot> Children() const;

 private:
  std::string key;
  Value value;
  std::string orderBy;
};

}  // namespace zembrel::realtime
