/*
 * Queues password checks by address and runs them one at a time on its own thread, refusing new
 * ones for a growing time after wrong passwords. Submit throws Busy while a wait lasts or a queue
 * is full; otherwise the address takes turns in one of two lanes, chosen by whether it lately sent
 * a wrong password. Results are reported through Record, which sets the waits that later calls to
 * Submit read. One mutex guards this state, and Run releases it during a check.
 */
#include "realtime/service/password_gate.h"

#include <fmt/format.h>

#include <algorithm>

#include "realtime/model/error.h"
#include "realtime/service/accounts.h"

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxRememberedFailures = 100'000;

// 1 s after `free` failures, doubling with each further one.
void BackOff(PasswordGate::Failures& failed, int free, int64_t time) {
  if (++failed.count <= free) return;
  // With `free` at 5, the sixth failure gives 0 doublings and the eighth gives 2, four times the
  // first wait. The cap of 20 keeps the shift in bounds however high the count climbs.
  const int doublings = std::min(failed.count - free - 1, 20);
  failed.until = time + std::min(PasswordGate::kFirstBackOffMillis << doublings, PasswordGate::kMaxBackOffMillis);
}

Error Busy(int64_t waitMillis) {
  // Rounds up, so 1001 ms is told as 2 s and nobody is invited back too early.
  const int64_t seconds = std::max<int64_t>(1, (waitMillis + 999) / 1000);
  return Error(ErrorCode::Busy, fmt::format("Too many wrong passwords; try again in {} s", seconds));
}

}  // namespace

PasswordGate::PasswordGate(std::function<int64_t()> now) : now(std::move(now)), thread([this] { Run(); }) {}

PasswordGate::~PasswordGate() {
  {
    const std::lock_guard lock(mutex);
    isStopping = true;
  }
  arrived.notify_one();
  // Run returns only when both lanes are empty, so this waits for every check already queued.
  thread.join();
}

void PasswordGate::Submit(const std::string& address, std::string_view name, Check check) {
  const std::string account = SignInName(name);
  const int64_t time = now();
  const std::lock_guard lock(mutex);
  if (const auto failed = failures.find({address, account}); failed != failures.end() && time < failed->second.until) {
    throw Busy(failed->second.until - time);
  }
  if (const auto failed = accountFailures.find(account);
      failed != accountFailures.end() && time < failed->second.until && !IsKnown(address, account)) {
    // While the whole account is backing off, an unknown address is still let through until it has
    // kNewAddressGuesses failures of its own, so guesses from elsewhere do not at once shut out an
    // owner at a new address.
    const auto own = failures.find({address, account});
    if (own != failures.end() && own->second.count >= kNewAddressGuesses) throw Busy(failed->second.until - time);
  }
  const bool isGuessing = IsGuessing(address, time);
  // Each lane has its own count, so guessers who fill theirs leave the other's room untouched.
  size_t& count = isGuessing ? guessingCount : waitingCount;
  auto& queue = waiting[address];
  if (queue.size() >= kWaitingPerAddress || count >= kMaxWaiting) {
    // Removes the entry that the lookup above has just created; Run keeps no empty queues either.
    if (queue.empty()) waiting.erase(address);
    throw Error(ErrorCode::Busy, "The server is busy; try again in a moment");
  }
  // An address has one turn exactly while its queue holds something. A second turn could lead Run
  // to an empty queue.
  if (queue.empty()) AddTurn(address, time);
  queue.emplace_back(std::move(check), isGuessing);
  ++count;
  arrived.notify_one();
}

void PasswordGate::Record(const std::string& address, std::string_view name, bool isWrong) {
  const std::string account = SignInName(name);
  const int64_t time = now();
  const std::lock_guard lock(mutex);
  if (!isWrong) {
    // Only this pair is cleared. The account's failures and the address's lastWrong stay, so one
    // right password does not wipe out guesses at other accounts.
    failures.erase({address, account});
    if (IsKnown(address, account)) return;
    if (knownAddresses.size() >= kMaxRememberedFailures) knownAddresses.clear();
    std::deque<std::string>& known = knownAddresses[account];
    known.push_back(address);
    // Drops the address that became known first, not the one least recently used, since a known
    // address returns early above.
    if (known.size() > kKnownAddresses) known.pop_front();
    return;
  }
  if (failures.size() >= kMaxRememberedFailures || accountFailures.size() >= kMaxRememberedFailures ||
      lastWrong.size() >= kMaxRememberedFailures) {
    ForgetOldFailures(time);
  }
  lastWrong[address] = time;
  BackOff(failures[{address, account}], kFreeFailures, time);
  // The owner's own mistakes count only against his address.
  if (!IsKnown(address, account)) BackOff(accountFailures[account], kFreeAccountFailures, time);
}

bool PasswordGate::IsKnown(const std::string& address, const std::string& account) const {
  const auto known = knownAddresses.find(account);
  return known != knownAddresses.end() && std::ranges::find(known->second, address) != known->second.end();
}

bool PasswordGate::IsGuessing(const std::string& address, int64_t time) const {
  const auto wrong = lastWrong.find(address);
  return wrong != lastWrong.end() && time - wrong->second < kMaxBackOffMillis;
}

void PasswordGate::AddTurn(const std::string& address, int64_t time) {
  (IsGuessing(address, time) ? guessingTurns : turns).push_back(address);
}

// Keeps the failures that still make someone wait.
void PasswordGate::ForgetOldFailures(int64_t time) {
  // Entries last kMaxBackOffMillis beyond their wait, so the count, and with it the doubling,
  // survives a wait that has just ended.
  const auto isOld = [&](const auto& entry) { return entry.second.until + kMaxBackOffMillis < time; };
  std::erase_if(failures, isOld);
  std::erase_if(accountFailures, isOld);
  std::erase_if(lastWrong, [&](const auto& entry) { return time - entry.second >= kMaxBackOffMillis; });
  // A flood of fresh addresses, each wrong once just now, is forgotten rather than kept without bound.
  if (lastWrong.size() >= kMaxRememberedFailures) lastWrong.clear();
}

void PasswordGate::Run() {
  std::unique_lock lock(mutex);
  while (true) {
    arrived.wait(lock, [&] { return isStopping || !turns.empty() || !guessingTurns.empty(); });
    if (turns.empty() && guessingTurns.empty()) return;
    // The lanes take turns while both have checks waiting.
    const bool isGuessing = turns.empty() || (!guessingTurns.empty() && !lastWasGuessing);
    lastWasGuessing = isGuessing;
    std::deque<std::string>& lane = isGuessing ? guessingTurns : turns;
    const std::string address = std::move(lane.front());
    lane.pop_front();
    auto& queue = waiting[address];
    auto [check, counted] = std::move(queue.front());
    queue.pop_front();
    // Uses the lane noted at Submit, since the address may have changed lanes while the check
    // waited and the wrong count would drop.
    --(counted ? guessingCount : waitingCount);
    if (queue.empty()) {
      waiting.erase(address);
    } else {
      // One check a turn, then to the back of whichever lane fits the address now.
      AddTurn(address, now());
    }
    // Released so that Submit and Record can go on during the check. An exception that left the
    // check would end the process, so it must handle its own.
    lock.unlock();
    check();
    lock.lock();
  }
}

}  // namespace zembrel::realtime
