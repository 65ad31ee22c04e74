#include "realtime/model/query.h"

#include <fmt/format.h>

#include <algorithm>

namespace zembrel::realtime {
namespace {

int KindOrder(const Value& value) {
  if (value.IsBool()) return value.AsBool() ? 2 : 1;
  if (value.IsNumber()) return 3;
  return value.IsString() ? 4 : 0;
}

// Holds every 64-bit integer exactly, which a double does not.
long double Exact(const Value& number) {
  return number.IsInt() ? static_cast<long double>(number.AsInt()) : number.AsDouble();
}

std::string BoundAsKey(const Value& bound) { return bound.IsString() ? bound.AsString() : bound.ToJson(); }

}  // namespace

int CompareRanks(const Value& a, const Value& b) {
  if (const int kinds = KindOrder(a) - KindOrder(b)) return kinds;
  if (a.IsNumber()) return (Exact(a) > Exact(b)) - (Exact(a) < Exact(b));
  return a.AsString().compare(0, kRankedTextBytes, b.AsString(), 0, kRankedTextBytes);
}

bool Query::InBounds(const std::string& key, const Value& row) const {
  if (orderBy.empty()) {
    return (startAt.IsNull() || !KeyLess()(key, BoundAsKey(startAt))) &&
           (endAt.IsNull() || !KeyLess()(BoundAsKey(endAt), key));
  }
  const Value& rank = row[orderBy];
  return CompareRanks(rank, startAt) >= 0 && (endAt.IsNull() || CompareRanks(rank, endAt) <= 0);
}

bool Query::Before(const Row& a, const Row& b) const {
  const int ranks = CompareRanks(a.second[orderBy], b.second[orderBy]);
  return ranks != 0 ? ranks < 0 : KeyLess()(a.first, b.first);
}

std::vector<Query::Row> Query::Rows(const Value& node) const {
  // Children come in the order of their keys. Each one's rank is looked up once rather than at every comparison, and
  // only the rows that the limit keeps are copied, so a window of a few hundred rows is cheap to work out again.
  struct Candidate {
    const Value* rank;
    const std::string* key;
    const Value* row;
  };
  std::vector<Candidate> chosen;
  for (const auto& [key, row] : node.Children()) {
    if (InBounds(key, row)) chosen.push_back({orderBy.empty() ? nullptr : &row[orderBy], &key, &row});
  }
  if (!orderBy.empty()) {
    std::ranges::sort(chosen, [](const Candidate& a, const Candidate& b) {
      const int ranks = CompareRanks(*a.rank, *b.rank);
      return ranks != 0 ? ranks < 0 : KeyLess()(*a.key, *b.key);
    });
  }
  auto first = chosen.begin();
  auto last = chosen.end();
  if (limit && chosen.size() > *limit) {
    if (limitFromEnd) {
      first = last - static_cast<ptrdiff_t>(*limit);
    } else {
      last = first + static_cast<ptrdiff_t>(*limit);
    }
  }
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(last - first));
  for (auto candidate = first; candidate != last; ++candidate) rows.emplace_back(*candidate->key, *candidate->row);
  return rows;
}

Value Query::Apply(const Value& node) const {
  if (IsWhole()) return node;
  const std::vector<Row> rows = Rows(node);
  return Value::Map(rows.begin(), rows.end());
}

std::string Query::Id() const {
  if (IsWhole()) return path.ToString();
  // No key holds a line break.
  const std::string window = limit ? fmt::format("{}{}", limitFromEnd ? "last" : "first", *limit) : "all";
  return fmt::format("{}\n{}\n{}\n{}\n{}", path.ToString(), orderBy, startAt.ToJson(), endAt.ToJson(), window);
}

}  // namespace zembrel::realtime
