/*
 * Starts child programs for the tests and reads their standard output through a pipe. Two servers
 * build on that: a PostgreSQL that is initialized and then polled until it answers, and
 * zembrel-server, whose first line of output ends with its address. A child's stop signal is sent
 * by the destructor, or by the kernel if the parent dies first.
 */
#include "realtime/processes.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string PostgresProgram(const std::string& name) {
  std::error_code missing;
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", missing)) {
    if (fs::exists(version.path() / "bin" / name)) return version.path() / "bin" / name;
  }
  throw std::runtime_error("PostgreSQL is not installed; ./test installs it");
}

// Reached only through a socket in its own folder.
class Postgres {
 public:
  Postgres() {
    // The children give up root for kNobody, so the folder must belong to that user before initdb
    // writes in it.
    if (geteuid() == 0 && chown((dir / "").c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
    Process init(
        {PostgresProgram("initdb"), "-D", dir / "data", "-U", "zembrel", "-A", "trust", "--no-sync", "--no-locale"},
        {.unprivileged = true});
    if (init.Wait() != 0) throw std::runtime_error("initdb failed");
    // On SIGQUIT PostgreSQL ends its own child processes at once, for which SIGKILL would leave it
    // no chance.
    server.emplace(std::vector<std::string>{PostgresProgram("postgres"), "-D", dir / "data", "-k", dir / "", "-F", "-c",
                                            "listen_addresses=", "-c", "log_min_messages=panic"},
                   Process::Options{.unprivileged = true, .stopSignal = SIGQUIT});
    for (int tries = 0; tries < 3000 && PQping(Address("postgres").c_str()) != PQPING_OK; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string NewDatabase() {
    const std::string name = "test" + std::to_string(++databases);
    PGconn* connection = PQconnectdb(Address("postgres").c_str());
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return Address(name);
  }

 private:
  std::string Address(const std::string& database) const {
    return "postgresql://zembrel@/" + database + "?host=" + (dir / "").string();
  }

  // Declared before the server, so that the server has ended before the folder's object is
  // destroyed.
  TempDir dir;
  std::optional<Process> server;
  int databases = 0;
};

std::vector<std::string> ServeCommand(const std::string& store, std::vector<std::string> options) {
  options.insert(options.begin(), {Program("zembrel-server"), "serve", "--store", store});
  return options;
}

}  // namespace

Process::Process(const std::vector<std::string>& command, Options options) : stopSignal(options.stopSignal) {
  std::vector<char*> arguments;
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  int ends[2];
  // Close-on-exec keeps these ends out of children started later: one that held the writing end
  // would keep ReadLine from seeing the end of the output.
  if (pipe2(ends, O_CLOEXEC) != 0 || (id = fork()) < 0) throw std::runtime_error("Cannot start " + command.front());
  if (id == 0) {
    dup2(ends[1], STDOUT_FILENO);
    const bool dropsRoot = options.unprivileged && geteuid() == 0;
    // The groups go first, since after setuid the process may no longer change them.
    if (dropsRoot && (chdir("/") || setgroups(0, nullptr) || setgid(kNobody) || setuid(kNobody))) _exit(126);
    // A change of user clears this setting, so it comes after.
    prctl(PR_SET_PDEATHSIG, stopSignal);
    execvp(arguments.front(), arguments.data());
    _exit(127);
  }
  close(ends[1]);
  output = ends[0];
}

Process::~Process() {
  if (id > 0) kill(id, stopSignal);
  Wait();
  close(output);
}

// Reads byte by byte, so that what follows the newline is left for the next call.
std::string Process::ReadLine() {
  std::string line;
  for (char c = 0; read(output, &c, 1) == 1 && c != '\n';) line += c;
  return line;
}

int Process::Wait() {
  int status = -1;
  // The id is given up here, so a second call returns -1 and the destructor signals no process
  // that has already been waited for.
  if (id > 0) waitpid(std::exchange(id, 0), &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program(const std::string& name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

ServerProcess::ServerProcess(const std::string& store, std::vector<std::string> options)
    : Process(ServeCommand(store, std::move(options))) {
  // Blocks until the server says that it listens, so a test can connect as soon as this object
  // exists.
  const std::string line = ReadLine();
  if (!line.starts_with("listening on ")) throw std::runtime_error("zembrel-server did not start");
  url = line.substr(line.rfind(' ') + 1);
}

std::string NewPostgresDatabase() {
  static Postgres postgres;
  return postgres.NewDatabase();
}

}  // namespace zembrel::realtime
