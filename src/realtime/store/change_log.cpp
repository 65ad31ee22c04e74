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
// Servers of the code before kept the number of the latest commit here as well, and read it wherever they find it,
// else the last commit's key. Rewriting it cost every commit a page of its own, far from the log's end, so each commit
// erases it instead: the number then never lies behind the log, and the last key is what every server reads.
constexpr std::string_view kLatestKey = "blatest";

std::string KeyOf(int64_t number) { return fmt::format("{}{:018}", kFirstKey, number); }

int64_t NumberOf(std::string_view key) { return std::stoll(std::string(key.substr(kFirstKey.size()))); }

}  // namespace

int64_t ChangeLog::Latest() const {
  const auto last = store.LastKey(kFirstKey, kEndKey);
  return last ? NumberOf(*last) : 0;
}

int64_t ChangeLog::Append(const Changes& changes) { return Append(ToJson(changes)); }

int64_t ChangeLog::Append(std::string_view changesJson) {
  store.TakeTurn();
  const int64_t number = Latest() + 1;
  store.Put(KeyOf(number), changesJson);
  // Erasing what is not there writes nothing.
  store.Erase(kLatestKey);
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
  const bool complete = NumberOf(rows.front().key) == position + 1;
  position = NumberOf(rows.back().key);
  if (!complete) return std::nullopt;
  Changes changes;
  for (const Store::Row& row : rows) {
    for (Change& change : ChangesFrom(Value::FromJson(row.value))) changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace zembrel::realtime
