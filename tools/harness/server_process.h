#pragma once

#include <string>
#include <vector>

#include "os/child_process.h"

namespace zembrel::realtime {

// zembrel-server, listening: on a free port of the loopback address, unless the options of `serve` are given.
class ServerProcess : public os::ChildProcess {
 public:
  explicit ServerProcess(const std::string& store, std::vector<std::string> options = {"--listen", "127.0.0.1:0"},
                         os::ChildOptions child = {});

  const std::string& Url() const { return url; }
  std::string Endpoint() const { return url.substr(url.rfind('/') + 1); }

 private:
  std::string url;
};

}  // namespace zembrel::realtime
