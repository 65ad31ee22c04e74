/*
 * Runs a program over a socket pair and talks to it in lines. The constructor forks; the parent
 * keeps one end as `channel`, and the child makes the other its standard streams. ReadLine and
 * Wait both fill `unread` through ReadMore, so output drained by Wait can still be read as lines.
 * Once Wait has set `status`, the process is reaped and its id may be reused, so no more signals
 * are sent to it.
 */
#include "os/child_process.h"

#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "engine/core/errors.h"
#include "engine/core/install.h"

namespace zembrel::os {
namespace {

constexpr int kPatienceMs = 300'000;
constexpr int kCannotStart = 127;
constexpr int kKilledBySignal = 128;

bool BecomeNobody() {
  constexpr uid_t kNobody = ChildProcess::kNobody;
  // setuid comes last, because the calls before it need root's rights.
  return chdir("/") == 0 && setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> arguments, ChildOptions options)
    : stopSignal(options.stopSignal) {
  arguments.insert(arguments.begin(), (ProgramFolder() / program).string());
  std::vector<char*> argv;
  // These pointers reach into `arguments`, which must stay unchanged until execve.
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // Its own entries first, since a lookup takes the first of a name.
  std::vector<char*> envp;
  for (std::string& entry : options.environment) envp.push_back(entry.data());
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);

  int ends[2];
  // Checked before the fork, so a missing program throws here; later failures show only as exit
  // status 127.
  if (access(argv[0], X_OK) != 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
      (id = fork()) < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start " + arguments[0]);
  }
  if (id == 0) {
    if (options.unprivileged && geteuid() == 0 && !BecomeNobody()) {
      _exit(kCannotStart);
    }
    if (options.openFiles) {
      const rlimit files{*options.openFiles, *options.openFiles};
      if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(kCannotStart);
    }
    // After the change of user, which would clear it.
    prctl(PR_SET_PDEATHSIG, stopSignal);
    // Copies made by dup2 lack close-on-exec, so they outlive execve while the originals close.
    dup2(ends[1], STDIN_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    if (options.errorsWithOutput) {
      dup2(ends[1], STDERR_FILENO);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(kCannotStart);
  }
  // While we held this end open, reading would never meet the end of the output.
  close(ends[1]);
  channel = ends[0];
}

ChildProcess::~ChildProcess() {
  if (!status) {
    kill(id, stopSignal);
    waitpid(id, nullptr, 0);
  }
  close(channel);
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  if (send(channel, text.data(), text.size(), MSG_NOSIGNAL) != std::ssize(text)) {
    throw Error("the program ended before it could be told: " + line);
  }
}

std::optional<std::string> ChildProcess::ReadLine() {
  while (unread.find('\n') == std::string::npos) {
    if (!ReadMore()) {
      return std::nullopt;
    }
  }
  std::string line = unread.substr(0, unread.find('\n'));
  // Drops the newline too: "ok\nne" gives "ok" and keeps "ne".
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
    shutdown(channel, SHUT_WR);
    // Drained before waitpid, since a child blocked on a full socket would never end.
    while (ReadMore()) {
    }
    int raw = 0;
    waitpid(id, &raw, 0);
    // A child killed by SIGKILL, signal 9, gives 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : kKilledBySignal + WTERMSIG(raw);
  }
  return *status;
}

bool ChildProcess::ReadMore() {
  pollfd request{.fd = channel, .events = POLLIN};
  // The limit of five minutes covers each silence, not the whole run.
  if (poll(&request, 1, kPatienceMs) == 0) {
    throw TimedOut("the program has stopped answering");
  }
  std::array<char, 4096> buffer;
  const ssize_t count = read(channel, buffer.data(), buffer.size());
  unread.append(buffer.data(), std::max<ssize_t>(count, 0));
  return count > 0;
}

}  // namespace zembrel::os
