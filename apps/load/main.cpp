// zembrel-load: starts zembrel-server on the loopback address, loads it for a bounded time and prints figures as JSON.
#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "realtime/service/websocket.h"
#include "scenarios.h"

int main(int argc, char** argv) {
  using namespace zembrel::realtime;
  // One table both checks the names on the command line and finds the function to run, so a new
  // scenario needs only an entry here.
  const std::map<std::string, Value (*)(const LoadOptions&)> scenarios = {
      {"listeners", MeasureListeners}, {"commits", MeasureCommits}, {"latency", MeasureLatency},
      {"top100", MeasureTopRows},      {"fanout", MeasureFanOut},   {"startup", MeasureStartup},
      {"downloads", MeasureDownloads}, {"writers", MeasureWriters}};
  LoadOptions options;
  // What runs when no scenario is named. Names on the command line replace this list, and the
  // other scenarios run only when named.
  std::vector<std::string> chosen = {"listeners", "commits", "latency", "top100"};
  CLI::App app("Measures zembrel-server. See docs/hosting.md.");
  // Has to precede the options below, which take their settings from these defaults as they are
  // added. It makes the help show each option's initial value.
  app.option_defaults()->always_capture_default();
  app.add_option("scenarios", chosen, "What to measure")->check(CLI::IsMember(scenarios));
  app.add_option("--store", options.store, "A scratch store, which is filled with junk; else a temporary SQLite file");
  app.add_option("--servers", options.servers, "Server processes on the store")->check(CLI::Range(1, 8));
  app.add_option("--seconds", options.seconds, "Of commits and of latency")->check(CLI::Range(1, 300));
  app.add_option("--listeners", options.listeners, "Connections, for listeners")->check(CLI::Range(1, 25'000));
  app.add_option("--players", options.players, "Writers, for commits and latency")->check(CLI::Range(1, 4'000));
  app.add_option("--rate", options.rate, "Commits a second, for latency")->check(CLI::Range(1, 50'000));
  app.add_option("--downloaders", options.downloaders, "Clients that download beside honest writes, for downloads")
      ->check(CLI::Range(0, 1'000));
  app.add_option("--runs", options.runs, "Of latency and of writers")->check(CLI::Range(1, 100));
  app.add_option("--writers", options.writers, "Counts of players, for writers")->check(CLI::Range(1, 4'000));
  app.add_option("--rows", options.rows, "Of the large board, for top100 and startup")
      ->check(CLI::Range(100, 5'000'000));
  CLI11_PARSE(app, argc, argv);

  AllowManyConnections();
  try {
    Value::Map figures{{"servers", options.servers}};
    // The lookup cannot miss, since the given names were checked and the default ones are in the
    // table. Scenarios run one after another in the order given, so they do not compete for the
    // machine.
    for (const std::string& name : chosen) figures[name] = scenarios.at(name)(options);
    // Printed once all scenarios are done. If one throws, standard output gets no figures, not
    // even those of the scenarios before it, and the message goes to the error stream.
    fmt::print("{}\n", Value(figures).ToJson());
  } catch (const std::exception& error) {
    fmt::print(stderr, "zembrel-load: {}\n", error.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
