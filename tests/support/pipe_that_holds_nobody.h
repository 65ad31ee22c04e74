#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/host/file_descriptor.h"

namespace zembrel::test {

// A pipe made at a path, on which nothing waits for good, so that code that waits on a pipe fails its test rather than
// hangs it. A reader kept open from the start lets a writer through at once (what it writes, up to the pipe's size,
// stays in the pipe), and a writer that comes and goes every few milliseconds lets a reader through to the pipe's end.
// Both reach the pipe itself, wherever it is moved to.
class PipeThatHoldsNobody {
 public:
  explicit PipeThatHoldsNobody(const std::filesystem::path& path)
      : made(mkfifo(path.c_str(), S_IRUSR | S_IWUSR) == 0),
        reader(made ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1),
        comings([this, itself = "/proc/self/fd/" + std::to_string(reader.Get())] {
          while (reader && !over) {
            if (const int writer = open(itself.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~PipeThatHoldsNobody() {
    over = true;
    comings.join();
  }
  PipeThatHoldsNobody(const PipeThatHoldsNobody&) = delete;
  PipeThatHoldsNobody& operator=(const PipeThatHoldsNobody&) = delete;

  bool Made() const { return made && reader; }

 private:
  bool made;
  FileDescriptor reader;
  std::atomic<bool> over = false;
  std::thread comings;
};

}  // namespace zembrel::test
