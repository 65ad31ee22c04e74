#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

namespace zembrel::realtime {

// A program started by a test. It is killed with this object, and with the test program.
class Process {
 public:
  struct Options {
    // PostgreSQL refuses to run as root.
    bool unprivileged = false;
    // What ends it.
    int stopSignal = SIGKILL;
  };

  explicit Process(const std::vector<std::string>& command) : Process(command, Options{false, SIGKILL}) {}
  Process(const std::vector<std::string>& command, Options options);
  Process(const Process&) = delete;
  ~Process();

  pid_t Id() const { return id; }
  // Of its standard output; empty at the end.
  std::string ReadLine();
  // The exit status.
  int Wait();

 private:
  pid_t id = 0;
  int output = -1;
  int stopSignal;
};

// The path of one of the project's programs.
std::string Program(const std::string& name);

// zembrel-server on a free port of the loopback address, or on the given endpoint.
class ServerProcess : public Process {
 public:
  explicit ServerProcess(const std::string& store, std::vector<std::string> options = {"--listen", "127.0.0.1:0"});

  const std::string& Url() const { return url; }
  std::string Endpoint() const { return url.substr(url.rfind('/') + 1); }

 private:
  std::string url;
};

// The address of an empty database in a throwaway PostgreSQL, which starts with the first call.
std::string NewPostgresDatabase();

}  // namespace zembrel::realtime
