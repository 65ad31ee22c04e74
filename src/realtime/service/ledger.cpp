#include "realtime/service/ledger.h"

#include <charconv>

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxRuns = 1024;

}  // namespace

Ledger::Ledger(Store& store, const std::string& uid, const std::string& writer)
    : store(store), key("w" + uid + "/" + writer) {
  const std::string numbers = store.Get(key).value_or("0");
  const char* at = numbers.data();
  const char* const end = at + numbers.size();
  const auto next = [&](int64_t& number) {
    while (at < end && *at == ' ') ++at;
    const auto [after, error] = std::from_chars(at, end, number);
    at = after;
    return error == std::errc();
  };
  next(last);
  for (int64_t from = 0, to = 0; next(from) && next(to);) unapplied[from] = to;
}

bool Ledger::WasApplied(int64_t id) const {
  const auto later = unapplied.upper_bound(id);
  return HasSeen(id) && (later == unapplied.begin() || std::prev(later)->second < id);
}

void Ledger::Record(int64_t id, bool applied, int64_t oldestUnanswered) {
  if (const int64_t to = applied ? id - 1 : id; to > last) {
    const bool continuesRun = !unapplied.empty() && unapplied.rbegin()->second == last;
    unapplied[continuesRun ? unapplied.rbegin()->first : last + 1] = to;
  }
  last = id;
  std::erase_if(unapplied, [&](const auto& run) { return run.second < oldestUnanswered; });
  if (unapplied.size() > kMaxRuns) unapplied.erase(unapplied.begin());

  std::string numbers = std::to_string(last);
  for (const auto& [from, to] : unapplied) numbers += " " + std::to_string(from) + " " + std::to_string(to);
  store.Put(key, numbers);
}

}  // namespace zembrel::realtime
