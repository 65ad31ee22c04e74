#pragma once

#include <cstdint>
#include <string>

namespace zembrel::realtime {

// The 62 digits of generated ids, in the order of their bytes.
inline constexpr std::string_view kIdDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Letters and digits from the system's source of secure randomness.
std::string RandomId(size_t length);

// The system clock in Unix milliseconds.
int64_t SystemMillis();
// The last millisecond of the year 9999: no calendar shows a later time.
inline constexpr int64_t kLatestMillis = 253'402'300'799'999;

// Makes keys that no other device makes and that sort by time. Each sorts after the one before, even if the clock
// stands still or steps back.
class PushKeys {
 public:
  std::string Next(int64_t now);

 private:
  std::string last;
};

}  // namespace zembrel::realtime
