#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zembrel::realtime {

// Runs password checks on a thread of its own, taking the addresses that wait in turn, so that a flood from one
// address delays only that address. Addresses that have given a wrong password lately take their turns in a lane of
// their own, which alternates with the others', so that an honest sign-in waits for a check or two however many
// addresses guess. Each address and account pair that keeps failing waits longer before its next check, which its
// owner, signing in from elsewhere, does not. An account that many addresses keep failing at makes those addresses
// wait longer too; the addresses that have signed in to it before, and any other until it too has failed there
// kNewAddressGuesses times, are not held by that. So guessing costs a fresh address for every two guesses, and the
// owner signing in from a new address gets in at once.
class PasswordGate {
 public:
  using Check = std::function<void()>;

  static constexpr size_t kWaitingPerAddress = 4;
  // For the addresses that have guessed wrong lately, and as many again for the others.
  static constexpr size_t kMaxWaiting = 256;
  // Failures that cost nothing; then each doubles the wait, up to kMaxBackOffMillis.
  static constexpr int kFreeFailures = 3;
  static constexpr int64_t kFirstBackOffMillis = 1'000;
  static constexpr int64_t kMaxBackOffMillis = 5 * 60'000;
  // Failures at one account, from any addresses, that cost nothing; then the same doubling waits.
  static constexpr int kFreeAccountFailures = 20;
  // The addresses that an account remembers having signed in from.
  static constexpr size_t kKnownAddresses = 8;
  // Wrong passwords at an account that many addresses guess at, after which an address waits with the account.
  static constexpr int kNewAddressGuesses = 2;

  struct Failures {
    int count = 0;
    int64_t until = 0;
  };

  // `now` gives the service's time in Unix milliseconds.
  explicit PasswordGate(std::function<int64_t()> now);
  ~PasswordGate();

  // Throws Error(Busy), saying how long to wait, when this address has its share waiting or has failed too often at
  // the account of the `name` signed in with. The account is the name as SignInName stores it, so a guess under the
  // same name in letters of another case counts against the same account.
  void Submit(const std::string& address, std::string_view name, Check check);
  // What the check found: a wrong password, or the right one. From any thread.
  void Record(const std::string& address, std::string_view name, bool isWrong);

 private:
  void Run();
  void ForgetOldFailures(int64_t now);
  bool IsKnown(const std::string& address, const std::string& account) const;
  bool IsGuessing(const std::string& address, int64_t time) const;
  void AddTurn(const std::string& address, int64_t time);

  std::function<int64_t()> now;
  std::mutex mutex;
  std::condition_variable arrived;
  // Each check with whether it counts among the guessing addresses' waiting checks.
  std::map<std::string, std::deque<std::pair<Check, bool>>> waiting;
  // Addresses with checks waiting, in the order of their turns: those without a recent wrong password, and the others.
  std::deque<std::string> turns;
  std::deque<std::string> guessingTurns;
  bool lastWasGuessing = false;
  // The time of each address's latest wrong password, at any account.
  std::map<std::string, int64_t> lastWrong;
  // Of the others, and of the guessing addresses: each have kMaxWaiting, so that guessing never fills the others' room.
  size_t waitingCount = 0;
  size_t guessingCount = 0;
  std::map<std::pair<std::string, std::string>, Failures> failures;
  std::map<std::string, Failures> accountFailures;
  // Oldest first.
  std::map<std::string, std::deque<std::string>> knownAddresses;
  bool isStopping = false;
  std::thread thread;
};

}  // namespace zembrel::realtime
