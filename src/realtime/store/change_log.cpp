#include "realtime/store/change_log.h"

#include <fmt/format.h>

namespace zembrel::realtime {
namespace {

constexpr int64_t kKeptCommits = 2048;
// The oldest commits are forgotten this many at a time, so that most commits leave the pages at the log's start, and
// the long values that its rows point to, as they were: a commit then writes fewer pages to the journal. Between
// kKeptCommits and kKeptCommits + kForgottenTogether - 1 commits are kept.
constexpr int64_t kForgottenTogether = 64;
constexpr std::string_view kFirstKey = "c";
constexpr std::string_view kEndKey = "d";
// The number of the latest commit, apart from the commits themselves: each round asks for it, and a commit may be
// large, such as the operator's import of a whole board.
constexpr std::string_view kLatestKey = "blatest";

std::string KeyOf(int64_t number) { return fmt::format("{}{:018}", kFirstKey, number); }

int64_t NumberOf(const Store::Row& row) { return std::stoll(row.key.substr(kFirstKey.size())); }

}  // namespace

int64_t ChangeLog::Latest() const {
  if (const auto latest = store.Get(kLatestKey)) return std::stoll(*latest);
  // A store whose log was begun before the number was kept apart.
  const auto last = store.Scan(kFirstKey, kEndKey, 1, Store::Direction::Descending);
  return last.empty() ? 0 : NumberOf(last.front());
}

int64_t ChangeLog::Append(const Changes& changes) { return Append(ToJson(changes)); }

int64_t ChangeLog::Append(std::string_view changesJson) {
  store.TakeTurn();
  const int64_t number = Latest() + 1;
  store.Put(KeyOf(number), changesJson);
  store.Put(kLatestKey, std::to_string(number));
  if (number % kForgottenTogether == 0) {
    for (int64_t old = number - kKeptCommits - kForgottenTogether + 1; old <= number - kKeptCommits; ++old) {
      if (old > 0) store.Erase(KeyOf(old));
    }
  }
  return number;
}

std::optional<Changes> ChangeLog::ReadAfter(int64_t& position) const {
  const auto rows = store.Scan(KeyOf(position + 1), kEndKey, SIZE_MAX, Store::Direction::Ascending);
  if (rows.empty()) return Changes();
  const bool complete = NumberOf(rows.front()) == position + 1;
  position = NumberOf(rows.back());
  if (!complete) return std::nullopt;
  Changes changes;
  for (const Store::Row& row : rows) {
    for (Change& change : ChangesFrom(Value::FromJson(row.value))) changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace zembrel::realtime
