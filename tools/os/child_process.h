#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace zembrel::os {

struct ChildOptions {
  // Its standard error is read with its output, instead of going where ours does.
  bool errorsWithOutput = false;
  // Root runs it as `kNobody`, because PostgreSQL refuses to run as root.
  bool unprivileged = false;
  int stopSignal = SIGKILL;
  // Its limit of open files, soft and hard, if not ours.
  std::optional<rlim_t> openFiles;
  // `NAME=value` entries of its environment, beside ours and over ours of the same name.
  std::vector<std::string> environment;
};

// A running program whose standard input and output are in our hands. It gets its stop signal when this goes, and when
// our own process dies.
class ChildProcess {
 public:
  static constexpr uid_t kNobody = 65534;

  // `program` is a name in the build's bin folder, or an absolute path.
  ChildProcess(const std::string& program, std::vector<std::string> arguments, ChildOptions options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Id() const { return id; }
  void WriteLine(const std::string& line);
  // Nothing once the output has ended. Throws if the program stays silent for minutes.
  std::optional<std::string> ReadLine();
  void Signal(int signal);
  // Ends its input and waits for it to end. Gives its exit status, or 128 plus the signal that killed it.
  int Wait();

 private:
  bool ReadMore();

  int stopSignal;
  pid_t id = 0;
  int channel = -1;
  std::string unread;
  std::optional<int> status;
};

}  // namespace zembrel::os
