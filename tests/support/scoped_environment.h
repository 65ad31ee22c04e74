#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace zembrel::test {

// Sets an environment variable (or, given nullptr, removes it) until the end of the scope. `ScopedEnvironment
// zone("TZ", "Europe/Berlin")` moves the device to another time zone.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string variable, const char* value) : name(std::move(variable)) {
    if (const char* old = std::getenv(name.c_str())) {
      previous = old;
    }
    Apply(value);
  }
  ~ScopedEnvironment() { Apply(previous ? previous->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Apply(const char* value) const {
    if (value != nullptr) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
    tzset();
  }

  std::string name;
  std::optional<std::string> previous;
};

}  // namespace zembrel::test
