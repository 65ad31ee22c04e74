/*
 * Generates random ids and time-ordered push keys from the digits of kIdDigits. A push key is
 * eight digits of time followed by twelve random ones. PushKeys keeps the key it gave last, and
 * when the time digits have not grown it counts that key up instead of drawing a new one, so keys
 * ascend even within one millisecond.
 */
#include "realtime/model/keys.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

namespace zembrel::realtime {
namespace {

constexpr size_t kTimeDigits = 8;
constexpr size_t kRandomDigits = 12;

std::string TimeDigits(int64_t now) {
  std::string digits(kTimeDigits, kIdDigits.front());
  auto rest = static_cast<uint64_t>(std::max<int64_t>(now, 0));
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, rest /= kIdDigits.size()) {
    *digit = kIdDigits[rest % kIdDigits.size()];
  }
  return digits;
}

// Adds one in base 62, carrying leftwards: "Az" becomes "B0".
void CountUp(std::string& digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    *digit = kIdDigits[(kIdDigits.find(*digit) + 1) % kIdDigits.size()];
    if (*digit != kIdDigits.front()) return;
  }
}

}  // namespace

std::string RandomId(size_t length) {
  if (sodium_init() < 0) throw std::runtime_error("The system gives no secure random numbers");
  std::string id(length, ' ');
  for (char& digit : id) digit = kIdDigits[randombytes_uniform(kIdDigits.size())];
  return id;
}

int64_t SystemMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string PushKeys::Next(int64_t now) {
  const std::string time = TimeDigits(now);
  // Before the first key `last` is empty, and every time sorts after that.
  if (time > last.substr(0, kTimeDigits)) {
    last = time + RandomId(kRandomDigits);
  } else {
    CountUp(last);
  }
  return last;
}

}  // namespace zembrel::realtime
