/*
 * Wraps a program's main: it parses the command line into a fresh LaunchOptions, hands that to
 * `body`, and turns exceptions into an exit status. The common options are registered first, then
 * the program's extra ones. Their `read` functions run during parsing, so they have finished
 * before `body` starts.
 */
#include "engine/host/program.h"

#include <CLI/CLI.hpp>
#include <csignal>

#include "engine/core/install.h"

namespace zembrel {
namespace {

constexpr int kFailure = 1;
constexpr int kBadUsage = 2;

std::string CheckServerAddress(const std::string& address) {
  // CLI11 takes an empty string as approval and any other text as the reason for refusal.
  return address.starts_with("ws://") || address.starts_with("wss://") ? "" : "must start with ws:// or wss://";
}

void AddLaunchOptions(CLI::App& app, LaunchOptions& options) {
  app.add_option("--data", options.dataFolder, "Keep the player's files in this folder")->type_name("DIR");
  app.add_option("--server", options.server, "Play on a hosted service, such as ws://127.0.0.1:7878")
      ->type_name("URL")
      ->check(CheckServerAddress);
  app.add_option("--scene", options.scene, "Start another scene than the game; an unknown name lists the scenes")
      ->type_name("NAME");
  app.add_flag("--dev", options.dev, "Show the developer's buttons and panels");
  app.add_flag("--demo", options.demo, "Fill the embedded service with demonstration players and clans");
}

}  // namespace

int Program::Run(int argc, const char* const* argv, const std::function<int(LaunchOptions)>& body) const {
  LaunchOptions options;
  CLI::App app(description, name);
  app.set_version_flag("--version", fmt::format("{} {}", name, AppVersion()));
  AddLaunchOptions(app, options);
  for (const Option& option : extraOptions) {
    // An exception from `read` leaves through the parse below, so a refused value ends as bad
    // usage.
    app.add_option_function<std::string>(option.name, option.read, option.help)->type_name(option.valueName);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& helpOrVersion) {
    // CLI11 reports --help and --version by throwing a type that is itself a std::exception, so
    // this handler must stand before the general one, or both would count as bad usage.
    return app.exit(helpOrVersion);
  } catch (const std::exception& error) {
    fmt::print(stderr, "{0}: {1} (see {0} --help)\n", name, error.what());
    return kBadUsage;
  }

  // A connection or a pipe that closes is an error to handle, not a reason to die with progress unsaved.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return body(std::move(options));
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}: {}\n", name, error.what());
    return kFailure;
  }
}

}  // namespace zembrel
