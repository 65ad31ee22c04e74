/*
 * Runs a program over one socket pair that serves as both its input and its output. Output gathers
 * in `unread`, from which lines are cut, and waiting closes the input, drains what is left and
 * collects the exit status. Once `status` is set the process id is no longer ours, so nothing
 * signals or waits for it again.
 */
#include "support/journey/child_process.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "engine/core/errors.h"
#include "engine/core/install.h"

namespace zembrel::test {
namespace {

// Five minutes for each wait for output, not for the whole run.
constexpr int kPatienceMs = 300'000;
constexpr int kCannotStart = 127;
constexpr int kKilledBySignal = 128;

}  // namespace

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> arguments, Errors errors) {
  arguments.insert(arguments.begin(), (ProgramFolder() / program).string());
  std::vector<char*> argv;
  // The pointers are taken only after the program's path is inserted, since inserting moves the
  // strings.
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  int ends[2];
  if (access(argv[0], X_OK) != 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
      (id = fork()) < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start " + arguments[0]);
  }
  if (id == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Both ends close on exec, but the copies made here stay open, so the program holds no other
    // end of the channel.
    dup2(ends[1], STDIN_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    if (errors == Errors::WithOutput) {
      dup2(ends[1], STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    // Leaves without running the exit handlers or flushing the buffers copied from the test
    // process.
    _exit(kCannotStart);
  }
  // Kept open here, this end would stop reads from ever seeing the output end.
  close(ends[1]);
  channel = ends[0];
}

ChildProcess::~ChildProcess() {
  if (!status) {
    kill(id, SIGKILL);
    waitpid(id, nullptr, 0);
  }
  close(channel);
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  // Without this flag, writing to a program that has gone would raise SIGPIPE and kill the test
  // process.
  if (send(channel, text.data(), text.size(), MSG_NOSIGNAL) != std::ssize(text)) {
    throw Error("the program ended before it could be told: " + line);
  }
}

std::optional<std::string> ChildProcess::ReadLine() {
  // Text after the last newline is never given as a line; it stays in `unread` when the output
  // ends.
  while (unread.find('\n') == std::string::npos) {
    if (!ReadMore()) {
      return std::nullopt;
    }
  }
  std::string line = unread.substr(0, unread.find('\n'));
  unread.erase(0, line.size() + 1);
  return line;
}

void ChildProcess::Signal(int signal) {
  if (!status) {
    kill(id, signal);
  }
}

int ChildProcess::Wait() {
  if (!status) {
    // Only the writing side closes. The rest of the output is read before waiting, since a program
    // blocked on a full channel would never exit.
    shutdown(channel, SHUT_WR);
    while (ReadMore()) {
    }
    int raw = 0;
    waitpid(id, &raw, 0);
    // A program killed by SIGKILL, signal 9, gives 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : kKilledBySignal + WTERMSIG(raw);
  }
  return *status;
}

bool ChildProcess::ReadMore() {
  pollfd request{.fd = channel, .events = POLLIN};
  if (poll(&request, 1, kPatienceMs) == 0) {
    throw TimedOut("the program has stopped answering");
  }
  std::array<char, 4096> buffer;
  const ssize_t count = read(channel, buffer.data(), buffer.size());
  // A failed read gives -1, which adds nothing and counts as the end of the output.
  unread.append(buffer.data(), std::max<ssize_t>(count, 0));
  return count > 0;
}

}  // namespace zembrel::test
