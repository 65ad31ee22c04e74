#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace zembrel::headless {

// Keeps what is logged while it lives, from any thread.
class LogRecorder {
 public:
  LogRecorder();

  // The messages of exactly that level since the last time it was asked for.
  std::vector<std::string> Take(LogLevel level);

 private:
  std::mutex mutex;
  std::map<LogLevel, std::vector<std::string>> messages;
  LogListener listener;
};

}  // namespace zembrel::headless
