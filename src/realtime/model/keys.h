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

// Makes keys that no other device makes and that sort by time. Each sorts after the one before, even if the clock
// stands still or steps back.
class PushKeys {
 public:
  std::string Next(int64_t now);

 private:
  std::string last;
};

}  // namespace zembrel::realtime
