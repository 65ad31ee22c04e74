#pragma once

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace zembrel::realtime {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  ~TempDir();

  std::filesystem::path operator/(const std::string& name) const { return path / name; }

 private:
  std::filesystem::path path;
};

// A program started by a test or by the load generator. It ends with this object, and with its parent.
class Process {
 public:
  static constexpr uid_t kNobody = 65534;

  struct Options {
    // Root runs it as kNobody, because PostgreSQL refuses to run as root.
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

}  // namespace zembrel::realtime
