#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zembrel::test {

// One of the project's programs, running with its standard input and output in the test's hands. It is killed when
// this goes, and when the test process dies.
class ChildProcess {
 public:
  enum class Errors { ToTestLog, WithOutput };

  // `program` is a name in the build's bin folder.
  ChildProcess(const std::string& program, std::vector<std::string> arguments, Errors errors = Errors::ToTestLog);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void WriteLine(const std::string& line);
  // Nothing once the output has ended. Throws if the program stays silent for minutes.
  std::optional<std::string> ReadLine();
  void Signal(int signal);
  // Ends its input and waits for it to end. Gives its exit status, or 128 plus the signal that killed it.
  int Wait();

 private:
  bool ReadMore();

  pid_t id = 0;
  int channel = -1;
  std::string unread;
  std::optional<int> status;
};

}  // namespace zembrel::test
