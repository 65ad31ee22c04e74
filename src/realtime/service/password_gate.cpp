#include "realtime/service/password_gate.h"

#include <fmt/format.h>

#include <algorithm>

#include "realtime/model/error.h"

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxRememberedFailures = 100'000;

// 1 s after `free` failures, doubling with each further one.
void BackOff(PasswordGate::Failures& failed, int free, int64_t time) {
  if (++failed.count <= free) return;
  const int doublings = std::min(failed.count - free - 1, 20);
  failed.until = time + std::min(PasswordGate::kFirstBackOffMillis << doublings, PasswordGate::kMaxBackOffMillis);
}

Error Busy(int64_t waitMillis) {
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
  thread.join();
}

void PasswordGate::Submit(const std::string& address, const std::string& account, Check check) {
  const int64_t time = now();
  const std::lock_guard lock(mutex);
  if (const auto failed = failures.find({address, account}); failed != failures.end() && time < failed->second.until) {
    throw Busy(failed->second.until - time);
  }
  if (const auto failed = accountFailures.find(account);
      failed != accountFailures.end() && time < failed->second.until && !IsKnown(address, account)) {
    throw Busy(failed->second.until - time);
  }
  std::deque<Check>& queue = waiting[address];
  if (queue.size() >= kWaitingPerAddress || waitingCount >= kMaxWaiting) {
    if (queue.empty()) waiting.erase(address);
    throw Error(ErrorCode::Busy, "The server is busy; try again in a moment");
  }
  if (queue.empty()) turns.push_back(address);
  queue.push_back(std::move(check));
  ++waitingCount;
  arrived.notify_one();
}

void PasswordGate::Record(const std::string& address, const std::string& account, bool isWrong) {
  const int64_t time = now();
  const std::lock_guard lock(mutex);
  if (!isWrong) {
    failures.erase({address, account});
    if (IsKnown(address, account)) return;
    if (knownAddresses.size() >= kMaxRememberedFailures) knownAddresses.clear();
    std::deque<std::string>& known = knownAddresses[account];
    known.push_back(address);
    if (known.size() > kKnownAddresses) known.pop_front();
    return;
  }
  if (failures.size() >= kMaxRememberedFailures || accountFailures.size() >= kMaxRememberedFailures) {
    ForgetOldFailures(time);
  }
  BackOff(failures[{address, account}], kFreeFailures, time);
  // The owner's own mistakes count only against his address.
  if (!IsKnown(address, account)) BackOff(accountFailures[account], kFreeAccountFailures, time);
}

bool PasswordGate::IsKnown(const std::string& address, const std::string& account) const {
  const auto known = knownAddresses.find(account);
  return known != knownAddresses.end() && std::ranges::find(known->second, address) != known->second.end();
}

// Keeps the failures that still make someone wait.
void PasswordGate::ForgetOldFailures(int64_t time) {
  const auto isOld = [&](const auto& entry) { return entry.second.until + kMaxBackOffMillis < time; };
  std::erase_if(failures, isOld);
  std::erase_if(accountFailures, isOld);
}

void PasswordGate::Run() {
  std::unique_lock lock(mutex);
  while (true) {
    arrived.wait(lock, [&] { return isStopping || !turns.empty(); });
    if (turns.empty()) return;
    const std::string address = std::move(turns.front());
    turns.pop_front();
    std::deque<Check>& queue = waiting[address];
    Check check = std::move(queue.front());
    queue.pop_front();
    --waitingCount;
    if (queue.empty()) {
      waiting.erase(address);
    } else {
      turns.push_back(address);
    }
    lock.unlock();
    check();
    lock.lock();
  }
}

}  // namespace zembrel::realtime
