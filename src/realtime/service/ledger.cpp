#include "realtime/service/ledger.h"

#include <charconv>
#include <utility>

#include "realtime/model/protocol.h"

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxRuns = 1024;
constexpr size_t kMaxRefusals = 1024;
// Parts the codes from the runs. A ledger that reads runs alone stops at it, and so reads its runs as they are.
constexpr char kCodesMark = ';';

// A write is refused for what it asks (InvalidArgument), by the rules (PermissionDenied, TooSoon) or for want of what
// it takes (NotEnough). Any other code, such as one that the client takes for a cancel, is never a refusal's, so it is
// not kept, nor read back from a row.
std::optional<ErrorCode> RefusalCode(int64_t number) {
  switch (const auto code = KnownErrorCode(number).value_or(ErrorCode::Protocol)) {
    case ErrorCode::InvalidArgument:
    case ErrorCode::PermissionDenied:
    case ErrorCode::NotEnough:
    case ErrorCode::TooSoon: return code;
    default: return std::nullopt;
  }
}

void AppendNumber(std::string& text, int64_t number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  text.append(digits, end);
}

}  // namespace

Ledger::Ledger(std::string_view numbers) {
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
  while (at < end && *at == ' ') ++at;
  if (at == end || *at != kCodesMark) return;
  ++at;
  for (int64_t id = 0, code = 0; next(id) && next(code);) {
    if (const auto known = RefusalCode(code)) refusals[id] = *known;
  }
}

bool Ledger::WasApplied(int64_t id) const {
  const auto later = unapplied.upper_bound(id);
  return HasSeen(id) && (later == unapplied.begin() || std::prev(later)->second < id);
}

ErrorCode Ledger::RefusalOf(int64_t id) const {
  const auto found = refusals.find(id);
  return found == refusals.end() ? ErrorCode::PermissionDenied : found->second;
}

void Ledger::Record(int64_t id, std::optional<ErrorCode> refusal, int64_t oldestUnanswered) {
  if (const int64_t to = refusal ? id : id - 1; to > last) {
    const bool continuesRun = !unapplied.empty() && unapplied.rbegin()->second == last;
    unapplied[continuesRun ? unapplied.rbegin()->first : last + 1] = to;
  }
  if (const auto kept = refusal ? RefusalCode(static_cast<int64_t>(*refusal)) : std::nullopt) refusals[id] = *kept;
  last = id;
  isChanged = true;
  std::erase_if(unapplied, [&](const auto& run) { return run.second < oldestUnanswered; });
  if (unapplied.size() > kMaxRuns) unapplied.erase(unapplied.begin());
  // Without a run, every id up to the last is answered; the last may be the largest id there is.
  const auto isAnswered = [&](int64_t id) { return unapplied.empty() ? id <= last : id < unapplied.begin()->first; };
  std::erase_if(refusals, [&](const auto& entry) { return isAnswered(entry.first); });
  if (refusals.size() > kMaxRefusals) refusals.erase(refusals.begin());
}

std::string Ledger::Text() const {
  std::string numbers;
  AppendNumber(numbers, last);
  for (const auto& [from, to] : unapplied) {
    numbers += ' ';
    AppendNumber(numbers, from);
    numbers += ' ';
    AppendNumber(numbers, to);
  }
  if (refusals.empty()) return numbers;
  numbers += ' ';
  numbers += kCodesMark;
  for (const auto& [id, code] : refusals) {
    numbers += ' ';
    AppendNumber(numbers, id);
    numbers += ' ';
    AppendNumber(numbers, static_cast<int64_t>(code));
  }
  return numbers;
}

Ledgers::Round::Round(Ledgers& ledgers, bool continues) : ledgers(ledgers) {
  if (!continues || ledgers.kept.size() > kMaxKept) ledgers.Forget();
  if (ledgers.keptEntries > kMaxKeptEntries) ledgers.ForgetLarge();
  ledgers.opened.clear();
}

Ledgers::Round::~Round() {
  if (!isKept) ledgers.Forget();
  ledgers.opened.clear();
}

void Ledgers::Forget() {
  kept.clear();
  keptEntries = 0;
}

// What is left holds no more than kMaxKept ledgers of their share each, so no more than kMaxKeptEntries in all.
void Ledgers::ForgetLarge() {
  std::erase_if(kept, [](const auto& entry) { return entry.second.countedEntries > kMaxKeptEntries / kMaxKept; });
  keptEntries = 0;
  for (const auto& [key, ledger] : kept) keptEntries += ledger.countedEntries;
}

Ledger& Ledgers::Of(std::string_view uid, std::string_view writer) {
  key.assign("w").append(uid).append("/").append(writer);
  auto found = kept.find(key);
  if (found == kept.end()) found = kept.emplace(key, Ledger(store.Get(key).value_or(""))).first;
  opened.push_back(&*found);
  return found->second;
}

void Ledgers::Store() {
  for (auto* const entry : opened) {
    Ledger& ledger = entry->second;
    if (std::exchange(ledger.isChanged, false)) store.Put(entry->first, ledger.Text());
    keptEntries += ledger.Entries() - std::exchange(ledger.countedEntries, ledger.Entries());
  }
  opened.clear();
}

}  // namespace zembrel::realtime
