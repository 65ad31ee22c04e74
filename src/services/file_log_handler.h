#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "engine/core/log.h"

namespace zembrel::services {

// Appends the log to a file, for as long as it lives or until it is disposed.
class FileLogHandler {
 public:
  // Throws an `Error` if the file cannot be opened.
  explicit FileLogHandler(const std::filesystem::path& file);
  ~FileLogHandler() { Dispose(); }

  // Every handler that is still open.
  static void TryFlushAll();
  void Flush();
  void Dispose();

 private:
  std::mutex mutex;  // any thread may log
  std::ofstream stream;
  std::optional<LogListener> listener;
};

}  // namespace zembrel::services
