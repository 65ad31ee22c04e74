#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zembrel::realtime {

// Runs password checks on a thread of its own, taking the addresses that wait in turn, so that a flood from one
// address delays only that address. Each address and account pair that keeps failing waits longer before its next
// check, which its owner, signing in from elsewhere, does not. An account that many addresses keep failing at waits
// longer too, but for the addresses that have signed in to it before.
class PasswordGate {
 public:
  using Check = std::function<void()>;

  static constexpr size_t kWaitingPerAddress = 4;
  static constexpr size_t kMaxWaiting = 256;
  // Failures that cost nothing; then each doubles the wait, up to kMaxBackOffMillis.
  static constexpr int kFreeFailures = 3;
  static constexpr int64_t kFirstBackOffMillis = 1'000;
  static constexpr int64_t kMaxBackOffMillis = 5 * 60'000;
  // Failures at one account, from any addresses, that cost nothing; then the same doubling waits.
  static constexpr int kFreeAccountFailures = 20;
  // The addresses that an account remembers having signed in from.
  static constexpr size_t kKnownAddresses = 8;

  struct Failures {
    int count = 0;
    int64_t until = 0;
  };

  // `now` gives the service's time in Unix milliseconds.
  explicit PasswordGate(std::function<int64_t()> now);
  ~PasswordGate();

  // Throws Error(Busy), saying how long to wait, when this address has its share waiting or has failed too often at
  // this account.
  void Submit(const std::string& address, const std::string& account, Check check);
  // What the check found: a wrong password, or the right one. From any thread.
  void Record(const std::string& address, const std::string& account, bool isWrong);

 private:
  void Run();
  void ForgetOldFailures(int64_t now);
  bool IsKnown(const std::string& address, const std::string& account) const;

  std::function<int64_t()> now;
  std::mutex mutex;
  std::condition_variable arrived;
  std::map<std::string, std::deque<Check>> waiting;
  // Addresses with checks waiting, in the order of their turns.
  std::deque<std::string> turns;
  size_t waitingCount = 0;
  std::map<std::pair<std::string, std::string>, Failures> failures;
  std::map<std::string, Failures> accountFailures;
  // Oldest first.
  std::map<std::string, std::deque<std::string>> knownAddresses;
  bool isStopping = false;
  std::thread thread;
};

}  // namespace zembrel::realtime
