#include "realtime/service/password_gate.h"

#include <fmt/format.h>

#include <algorithm>

#include "realtime/model/error.h"

namespace zembrel::realtime {
namespace {

constexpr size_t kMaxRememberedFailures = 100'000;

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
    return;
  }
  if (failures.size() >= kMaxRememberedFailures) ForgetOldFailures(time);
  Failures& failed = failures[{address, account}];
  if (++failed.count <= kFreeFailures) return;
  const int doublings = std::min(failed.count - kFreeFailures - 1, 20);
  failed.until = time + std::min(kFirstBackOffMillis << doublings, kMaxBackOffMillis);
}

// Keeps the failures that still make someone wait.
void PasswordGate::ForgetOldFailures(int64_t time) {
  std::erase_if(failures, [&](const auto& entry) { return entry.second.until + kMaxBackOffMillis < time; });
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
