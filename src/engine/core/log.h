#pragma once

#include <functional>
#include <string_view>

#include <fmt/format.h>

namespace zembrel {

// `Error` is a failure that the game dealt with. `Unhandled` is a fault in the game itself: a task or hook that ended
// in an error, or a missing asset. It fails a test that does not expect it.
enum class LogLevel { Debug, Info, Warning, Error, Unhandled };

// Writes one line to standard error. Safe on any thread.
void Log(LogLevel level, std::string_view message);

// Lines below this level are not written, though listeners still hear them. Info at first.
void SetLogLevel(LogLevel level);

template <class... Args>
void LogDebug(fmt::format_string<Args...> format, Args&&... args) {
  Log(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void LogInfo(fmt::format_string<Args...> format, Args&&... args) {
  Log(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void LogWarning(fmt::format_string<Args...> format, Args&&... args) {
  Log(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void LogError(fmt::format_string<Args...> format, Args&&... args) {
  Log(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

// Hears every line for as long as it lives, on the thread that logs it.
class LogListener {
 public:
  using Callback = std::function<void(LogLevel, std::string_view)>;

  explicit LogListener(Callback callback);
  ~LogListener();
  LogListener(const LogListener&) = delete;
  LogListener& operator=(const LogListener&) = delete;

 private:
  Callback callback;
};

}  // namespace zembrel
