/*
 * Starts the server as a child process and holds the constructor until the first line of output
 * names the address, so a finished object has its URL.
 */
#include "harness/server_process.h"

#include <stdexcept>
#include <utility>

namespace zembrel::realtime {
namespace {

std::vector<std::string> ServeArguments(const std::string& store, std::vector<std::string> options) {
  options.insert(options.begin(), {"serve", "--store", store});
  return options;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& store, std::vector<std::string> options, os::ChildOptions child)
    : ChildProcess("zembrel-server", ServeArguments(store, std::move(options)), child) {
  // No line at all fails the check below, like any other wrong first line.
  const std::string line = ReadLine().value_or("");
  if (!line.starts_with("listening on ")) throw std::runtime_error("zembrel-server did not start");
  url = line.substr(line.rfind(' ') + 1);
}

}  // namespace zembrel::realtime
