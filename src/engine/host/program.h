#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/launch_options.h"

namespace zembrel {

// A program that runs the game: its options, and how it reports that it cannot go on.
struct Program {
  // An option beyond those of `LaunchOptions`. `read` refuses a value by throwing.
  struct Option {
    std::string name;
    std::string valueName;
    std::string help;
    std::function<void(const std::string&)> read;
  };

  // The whole of main(): answers --help and --version, or calls `body` and returns its exit status. A bad option
  // (status 2) or an error from `body` (status 1) is one line on standard error.
  int Run(int argc, const char* const* argv, const std::function<int(LaunchOptions)>& body) const;

  std::string name;
  std::string description;
  std::vector<Option> extraOptions;
};

}  // namespace zembrel
