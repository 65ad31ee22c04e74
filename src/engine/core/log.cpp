/*
 * Writes each line to standard error through spdlog, then passes it to the registered listeners.
 * One mutex is held across both steps, so lines logged on different threads do not interleave. A
 * listener registers the address of its own callback and takes it out on destruction.
 */
#include "engine/core/log.h"

#include <mutex>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace zembrel {
namespace {

struct LogState {
  LogState() { logger.set_pattern("%H:%M:%S.%e %l: %v"); }

  // Recursive, so that a callback may itself log while Log holds the lock.
  std::recursive_mutex mutex;
  spdlog::logger logger{"zembrel", std::make_shared<spdlog::sinks::stderr_sink_mt>()};
  std::vector<const LogListener::Callback*> listeners;
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
  using namespace spdlog::level;
  // Indexed by LogLevel's value, so the order must follow the enum: Unhandled is 4 and gives
  // critical.
  constexpr level_enum kLevels[] = {debug, info, warn, err, critical};
  return kLevels[static_cast<int>(level)];
}

}  // namespace

void Log(LogLevel level, std::string_view message) {
  const std::lock_guard lock(State().mutex);
  State().logger.log(ToSpdlog(level), spdlog::string_view_t(message.data(), message.size()));
  for (const auto* listener : State().listeners) (*listener)(level, message);
}

void SetLogLevel(LogLevel level) { State().logger.set_level(ToSpdlog(level)); }

LogListener::LogListener(Callback callback) : callback(std::move(callback)) {
  const std::lock_guard lock(State().mutex);
  State().listeners.push_back(&this->callback);
}

LogListener::~LogListener() {
  const std::lock_guard lock(State().mutex);
  std::erase(State().listeners, &callback);
}

}  // namespace zembrel
