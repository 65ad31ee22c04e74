#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zembrel {

// What the command line asked for. Game code reads `Shared<LaunchOptions>()`.
struct LaunchOptions {
  // Empty: the user's own data folder.
  std::filesystem::path dataFolder;
  // A ws:// or wss:// address. Empty: the service runs inside the game.
  std::string server;
  // Empty: the game.
  std::string scene;
  // Shows the developer's buttons and panels.
  bool dev = false;
  // Fills the embedded service with demonstration players and clans.
  bool demo = false;
  // Set by tools and tests, to make a run repeatable.
  std::optional<std::int64_t> seed;
};

}  // namespace zembrel
