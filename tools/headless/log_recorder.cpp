/*
 * Sorts logged messages by level as the listener hears them; listener and Take share one mutex,
 * and Take leaves an empty list behind.
 */
#include "headless/log_recorder.h"

namespace zembrel::headless {

LogRecorder::LogRecorder()
    : listener([this](LogLevel level, std::string_view message) {
        const std::lock_guard lock(mutex);
        messages[level].emplace_back(message);
      }) {}

std::vector<std::string> LogRecorder::Take(LogLevel level) {
  const std::lock_guard lock(mutex);
  return std::exchange(messages[level], {});
}

}  // namespace zembrel::headless
