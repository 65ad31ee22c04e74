/*
 * Copies log messages to a file through a listener, under a mutex that writing and flushing share.
 * Open handlers register in a shared list, which TryFlushAll walks.
 */
#include "services/file_log_handler.h"

#include <vector>

#include "engine/core/errors.h"
#include "engine/core/shared.h"

namespace zembrel::services {
namespace {

struct OpenHandlers : std::vector<FileLogHandler*> {};

}  // namespace

// Append mode keeps what earlier runs wrote.
FileLogHandler::FileLogHandler(const std::filesystem::path& file) : stream(file, std::ios::app) {
  if (!stream) throw Error(file.string() + " cannot be opened for the log");
  Shared<OpenHandlers>().push_back(this);
  listener.emplace([this](LogLevel, std::string_view message) {
    const std::lock_guard lock(mutex);
    stream << message << '\n';
  });
}

void FileLogHandler::TryFlushAll() {
  for (FileLogHandler* handler : Shared<OpenHandlers>()) handler->Flush();
}

void FileLogHandler::Flush() {
  const std::lock_guard lock(mutex);
  stream.flush();
}

void FileLogHandler::Dispose() {
  // The listener goes first, so that no message is sent to a closed stream. A second call, such as
  // the destructor's after an explicit one, finds nothing left to do.
  listener.reset();
  stream.close();
  if (auto* open = FindShared<OpenHandlers>()) std::erase(*open, this);
}

}  // namespace zembrel::services
