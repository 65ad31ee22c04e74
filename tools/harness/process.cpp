/*
 * Runs a program with its standard output on a pipe, so that the caller can read its lines and
 * collect its exit status. The forked child sheds root, if asked, before it becomes the program.
 * The destructor signals it, reaps it and then closes the pipe.
 */
#include "harness/process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <utility>

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ServeCommand(const std::string& store, std::vector<std::string> options) {
  options.insert(options.begin(), {Program("zembrel-server"), "serve", "--store", store});
  return options;
}

}  // namespace

TempDir::TempDir() {
  std::string name = (std::filesystem::temp_directory_path() / "zembrel-realtime-XXXXXX").string();
  if (!mkdtemp(name.data())) throw std::runtime_error("Cannot make " + name);
  path = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

Process::Process(const std::vector<std::string>& command, Options options) : stopSignal(options.stopSignal) {
  std::vector<char*> arguments;
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  int ends[2];
  // The copy that dup2 puts on standard output lacks the close-on-exec flag, so the program keeps
  // that one and neither original end.
  if (pipe2(ends, O_CLOEXEC) != 0 || (id = fork()) < 0) throw std::runtime_error("Cannot start " + command.front());
  if (id == 0) {
    dup2(ends[1], STDOUT_FILENO);
    const bool dropsRoot = options.unprivileged && geteuid() == 0;
    // The groups go before the user, since setuid takes away the right to change them.
    if (dropsRoot && (chdir("/") || setgroups(0, nullptr) || setgid(kNobody) || setuid(kNobody))) _exit(126);
    // A change of user clears this setting, so it has to come after.
    prctl(PR_SET_PDEATHSIG, stopSignal);
    execvp(arguments.front(), arguments.data());
    _exit(127);
  }
  // With this end still open here, ReadLine would never see the output end.
  close(ends[1]);
  output = ends[0];
}

Process::~Process() {
  if (id > 0) kill(id, stopSignal);
  Wait();
  close(output);
}

std::string Process::ReadLine() {
  std::string line;
  for (char c = 0; read(output, &c, 1) == 1 && c != '\n';) line += c;
  return line;
}

int Process::Wait() {
  int status = -1;
  // Clearing id keeps a later Wait or the destructor from touching a process number that may be in
  // use again. Such a Wait gives -1, as does a death by signal.
  if (id > 0) waitpid(std::exchange(id, 0), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program(const std::string& name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

ServerProcess::ServerProcess(const std::string& store, std::vector<std::string> options)
    : Process(ServeCommand(store, std::move(options))) {
  const std::string line = ReadLine();
  if (!line.starts_with("listening on ")) throw std::runtime_error("zembrel-server did not start");
  url = line.substr(line.rfind(' ') + 1);
}

}  // namespace zembrel::realtime
